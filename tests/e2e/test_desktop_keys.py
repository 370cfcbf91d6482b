"""The keys and mouse buttons a GNOME user expects: Alt+Left/Right, the XF86Back/XF86Forward
keys and mouse buttons 8/9 go back and forward, F5 reloads, and the View menu's keys: Ctrl+P
runs the page's own print function, F11 toggles full screen. Under a window manager, so that
focus and full screen are real."""

import desktop
from desktop import check, check_equal, start_app, wait_for

# Each load of a page writes a new number, so a reload shows.
STAMP = ("<p id='stamp'></p><script>document.getElementById('stamp').textContent ="
         " 'load ' + Math.random();</script>")
PAGES = {
    "/": "<h1>First batch</h1><a id='next' href='/two'>Next batch</a>" + STAMP,
    # The page's own print function, in place of the shell's.
    "/two": "<h1>Second batch</h1><p id='printed'>not printed</p>" + STAMP +
            "<script>window.print = function () {"
            " document.getElementById('printed').textContent = 'printed by the page'; };"
            "</script>",
}

# (what goes back, what goes forward), each an xdotool command after the window is active.
BACK_AND_FORWARD = [
    (["key", "--clearmodifiers", "alt+Left"], ["key", "--clearmodifiers", "alt+Right"]),
    (["key", "--clearmodifiers", "XF86Back"], ["key", "--clearmodifiers", "XF86Forward"]),
    (["click", "8"], ["click", "9"]),
]


def press(window, command):
    desktop.run(["xdotool", "windowactivate", "--sync", str(window)])
    # The pointer over the page, for the mouse buttons.
    desktop.run(["xdotool", "mousemove", "--window", str(window), "400", "300"])
    desktop.run(["xdotool", *command])


def stamp(app):
    return desktop.text_of(app.element("stamp")).strip()


def full_screen(window):
    return "_NET_WM_STATE_FULLSCREEN" in desktop.run(
        ["xprop", "-id", str(window), "_NET_WM_STATE"]).stdout


def test_desktop_keys_and_buttons():
    site = desktop.Site(PAGES)
    desktop.write_defaults({"serverURL": site.url("/")})
    with desktop.window_manager():
        app = start_app()
        window = app.main_window()
        app.wait_for_page_text("First batch")
        desktop.do_action(app.element("next"), "jump", "click")
        app.wait_for_page_text("Second batch")
        for back, forward in BACK_AND_FORWARD:
            press(window, back)
            wait_for(app.page_address, "%s to go back" % back[-1],
                     until=lambda address: address == site.url("/"))
            press(window, forward)
            wait_for(app.page_address, "%s to go forward" % forward[-1],
                     until=lambda address: address == site.url("/two"))
        app.wait_for_page_text("Second batch")

        before = wait_for(lambda: stamp(app), "the page's stamp")
        press(window, ["key", "F5"])
        wait_for(lambda: stamp(app), "F5 to load the page again",
                 until=lambda now: now.startswith("load") and now != before)
        check_equal(app.page_address(), site.url("/two"), "the page after F5")

        press(window, ["key", "--clearmodifiers", "ctrl+p"])
        wait_for(lambda: desktop.text_of(app.element("printed")).strip(),
                 "Ctrl+P to run the page's print function",
                 until=lambda text: text == "printed by the page")

        press(window, ["key", "F11"])
        wait_for(lambda: full_screen(window), "F11 to make the window full screen")
        press(window, ["key", "F11"])
        wait_for(lambda: full_screen(window), "F11 again to leave full screen",
                 until=lambda state: not state)
        check(app.exit_status() is None, "the application still runs")
    site.stop()


if __name__ == "__main__":
    desktop.run_cases(test_desktop_keys_and_buttons)
