"""The menus a keyboard user can find: Alt and a menu's letter opens it and an item's letter
chooses it, in English and in Chinese (whose items carry the letter after the title); the View
menu holds Print… and Full Screen, Escape leaves full screen and otherwise reaches the page; the
Edit commands act on the field of the window that has focus, the address dialog's included.
Under a window manager, so that focus and full screen are real (X11, through xdotool)."""

import desktop
from desktop import check_equal, start_app, wait_for

PAGES = {
    "/": "<h1>Roast log</h1><p id='printed'>not printed</p><p id='keys'>no key</p>"
         "<script>window.print = function () {"
         " document.getElementById('printed').textContent = 'printed by the page'; };"
         "addEventListener('keydown', function (event) {"
         " if (event.key === 'Escape') {"
         "  document.getElementById('keys').textContent = 'Escape reached the page'; } });"
         "</script>",
}

# (LANGUAGE, the View menu's title, its last two items)
LANGUAGES = [
    (None, "View", ["Print…", "Full Screen"]),
    ("zh_CN", "显示(V)", ["打印(P)…", "全屏(S)"]),
]


def full_screen(window):
    return "_NET_WM_STATE_FULLSCREEN" in desktop.run(
        ["xprop", "-id", str(window), "_NET_WM_STATE"]).stdout


def keys(window, *names):
    desktop.run(["xdotool", "windowactivate", "--sync", str(window)])
    for name in names:
        desktop.run(["xdotool", "key", "--clearmodifiers", name])


def text(app, element):
    return desktop.text_of(app.element(element)).strip()


def test_menus_open_from_the_keyboard_and_escape_leaves_full_screen():
    site = desktop.Site(PAGES)
    desktop.write_defaults({"serverURL": site.url("/")})
    with desktop.window_manager():
        for language, view, last_items in LANGUAGES:
            app = start_app(language=language)
            window = app.main_window()
            app.wait_for_page_text("Roast log")
            menus = app.menus()
            titles = [title for title, _ in menus]
            check_equal([name for _, name, _, _ in menus[titles.index(view)][1][-2:]],
                        last_items, "the View menu's last items (%s)" % language)

            # Escape belongs to the page while the window is not full screen.
            keys(window, "Escape")
            wait_for(lambda: text(app, "keys"), "Escape to reach the page (%s)" % language,
                     until=lambda seen: seen == "Escape reached the page")

            # Alt+V opens View, S chooses Full Screen; Escape leaves it.
            keys(window, "alt+v")
            keys(window, "s")
            wait_for(lambda: full_screen(window), "Alt+V S to go full screen (%s)" % language)
            keys(window, "Escape")
            wait_for(lambda: full_screen(window), "Escape to leave full screen (%s)" % language,
                     until=lambda state: not state)

            # Alt+V P runs the page's print function.
            keys(window, "alt+v")
            keys(window, "p")
            wait_for(lambda: text(app, "printed"), "Alt+V P to print (%s)" % language,
                     until=lambda printed: printed == "printed by the page")
            app.stop()
    site.stop()


def field_text(app, dialog):
    field = desktop.first_descendant(dialog, lambda o: desktop.role(o) == "text")
    return desktop.text_of(field)


def test_edit_commands_act_on_the_address_dialogs_field():
    site = desktop.Site(PAGES)
    desktop.write_defaults({"serverURL": site.url("/")})
    with desktop.window_manager():
        app = start_app()
        main = app.main_window()
        app.wait_for_page_text("Roast log")
        keys(main, "ctrl+comma")
        dialog = app.wait_for_dialog()
        field_window = app.dialog_window()
        keys(field_window, "ctrl+a", "BackSpace")
        wait_for(lambda: field_text(app, dialog), "the field to empty", until=lambda t: t == "")
        desktop.run(["xdotool", "type", "--delay", "10", "--clearmodifiers", "abc"])
        wait_for(lambda: field_text(app, dialog), "abc in the field", until=lambda t: t == "abc")
        # Select All, then typing replaces the whole text.
        keys(field_window, "ctrl+a")
        desktop.run(["xdotool", "type", "--delay", "10", "--clearmodifiers", "x"])
        wait_for(lambda: field_text(app, dialog), "Ctrl+A to select the field's text",
                 until=lambda t: t == "x")
        # Copy and Paste go through the field too.
        keys(field_window, "ctrl+a", "ctrl+c", "End", "ctrl+v")
        wait_for(lambda: field_text(app, dialog), "Ctrl+C, Ctrl+V in the field",
                 until=lambda t: t == "xx")
        keys(field_window, "ctrl+a", "ctrl+x")
        wait_for(lambda: field_text(app, dialog), "Ctrl+X to cut the field's text",
                 until=lambda t: t == "")
        keys(field_window, "Escape")
        wait_for(app.dialogs, "the dialog to close", until=lambda dialogs: not dialogs)
        app.stop()
    site.stop()


if __name__ == "__main__":
    desktop.run_cases(test_menus_open_from_the_keyboard_and_escape_leaves_full_screen,
                      test_edit_commands_act_on_the_address_dialogs_field)
