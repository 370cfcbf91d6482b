"""Remote mode: connecting to a server of the test's own on 127.0.0.2 through the address dialog
as a user does, which pages stay in the window and which addresses go to the desktop, the choice
surviving a restart, the message page when the server cannot be reached, and the way back to
the local server."""

import pyatspi

import desktop
from desktop import check, check_equal, start_app, wait_for

CONNECT_MESSAGE = "Connect to a Hearthmill server"
UNREACHABLE = "The server could not be reached."

# The links of the remote page: (id, address, whether the desktop is handed the address).
LINKS = [
    ("custom-scheme", "foo://bar", False),
    ("data-link", "data:text/html,%3Ch1%3EA%20data%20page%3C/h1%3E", False),
    ("mail-link", "mailto:roaster@example.com", True),
    ("other-host", "http://example.com/beans?from=remote", True),
]


def remote_pages():
    links = "".join('<p><a id="%s" href="%s">%s</a></p>' % (i, href, i) for i, href, _ in LINKS)
    # The page notes each click on a link, so the test knows the click reached the page.
    noting = ("<p id='clicked'>clicked:</p><script>document.addEventListener('click', e => {"
              "const a = e.target.closest('a'); if (a) "
              "document.getElementById('clicked').textContent += ' ' + a.id; });</script>")
    return {
        "/": "<!DOCTYPE html><title>Remote</title><h1>Remote roastery</h1>"
             '<p><a id="second" href="/second">Second page</a></p>' + links + noting,
        "/second": "<!DOCTYPE html><title>Second</title><h1>Second remote page</h1>",
    }


def mode_items(app):
    """(the server item's title, checked), (the local item's title, checked)."""
    items = [entry for entry in app.menus()[0][1] if entry[0] == "check menu item"]
    return [(name, checked) for _, name, _, checked in items]


def check_no_dialog(app, when):
    check_equal([desktop.role(d) for d in app.dialogs()], [], "dialogs open %s" % when)


def connect_through_the_dialog(app, address):
    """Ctrl+, in the window, the address typed into the dialog's field, then Return."""
    desktop.key(app.main_window(), "ctrl+comma")
    dialog = app.wait_for_dialog()
    labels = wait_for(lambda: app.dialog_labels(dialog), "the address dialog's text",
                      until=lambda texts: CONNECT_MESSAGE in texts)
    check(any("192.168." in text and ":8765" in text for text in labels),
          "the dialog gives example addresses: %r" % labels)
    check_equal(app.dialog_buttons(dialog), ["Cancel", "Connect"], "the dialog's buttons")
    field = desktop.first_descendant(dialog, lambda o: desktop.role(o) == "text")
    check(field is not None, "the dialog has an address field")
    # No window manager gives the dialog the keyboard: the test does, as a click would.
    window = app.dialog_window()
    desktop.focus(window)
    wait_for(lambda: desktop.has_state(field, pyatspi.STATE_FOCUSED),
             "the address field to have the keyboard in its dialog")
    desktop.type_text(window, address)
    wait_for(lambda: desktop.text_of(field), "the typed address in the field",
             until=lambda text: text == address)
    desktop.key(window, "Return")
    wait_for(app.dialogs, "the dialog to close", until=lambda dialogs: not dialogs)


def follow(app, element_id):
    """Presses Return on the page's link in the window, as a user does: only what the user
    starts is handed to the desktop."""
    element = app.element(element_id)
    element.queryComponent().grabFocus()
    wait_for(lambda: desktop.has_state(element, pyatspi.STATE_FOCUSED),
             "#%s to have the focus" % element_id)
    desktop.key(app.main_window(), "Return")


def clicks_noted(app):
    return desktop.text_of(app.element("clicked")).split()[1:]


def test_connect_follow_links_restart_lose_the_server_and_come_back():
    handler = desktop.UrlHandler()
    remote = desktop.Site(remote_pages(), host="127.0.0.2")
    home = remote.url("/")
    remote_title = desktop.TITLE + " — 127.0.0.2"

    app = start_app()
    app.wait_for_page_text("Welcome to Hearthmill")
    local = wait_for(lambda: desktop.server_child(app.pid), "the local server child")

    # Connecting as a user does: no scheme typed.
    connect_through_the_dialog(app, remote.address)
    app.wait_for_page_text("Remote roastery")
    check_equal(app.page_address(), home, "the page's address")
    wait_for(app.title, "the window title to name the remote host",
             until=lambda title: title == remote_title)
    wait_for(lambda: desktop.is_running(local), "the local server child to stop", timeout=5,
             until=lambda running: not running)
    check_equal(mode_items(app), [("Connect to Server… (127.0.0.2)", True),
                                  ("Use This Computer", False)], "the mode items")
    stored = desktop.read_defaults().get("serverURL")
    check(isinstance(stored, str) and stored.rstrip("/") == "http://" + remote.address,
          "the address is stored with its scheme: %r" % stored)
    check_no_dialog(app, "after connecting")

    # A page of the attached server stays in the window.
    follow(app, "second")
    app.wait_for_page_text("Second remote page")
    app.activate_action("goBack")
    app.wait_for_page_text("Remote roastery")

    # Other addresses: web and mail ones go to the desktop, nothing else does; the page stays.
    for element_id, _, _ in LINKS:
        follow(app, element_id)
        wait_for(lambda: clicks_noted(app), "the page to note the click on #%s" % element_id,
                 until=lambda noted: noted[-1:] == [element_id])
    handed = [href for _, href, to_desktop in LINKS if to_desktop]
    wait_for(handler.opened, "the desktop to be handed %r" % handed,
             until=lambda opened: sorted(opened) == sorted(handed))
    # Once more the last one: whatever was handed before it has arrived by now.
    follow(app, LINKS[-1][0])
    wait_for(handler.opened, "the second hand-over of %s" % LINKS[-1][1],
             until=lambda opened: opened.count(LINKS[-1][1]) == 2)
    check_equal(sorted(set(handler.opened())), sorted(handed), "the addresses handed over")
    check_equal(app.page_address(), home, "the window's page after the links")
    check("Remote roastery" in app.page_text(), "the window keeps its page")
    check_equal(app.title(), remote_title, "the window title after the links")
    check_no_dialog(app, "after the links")

    # The choice survives a restart: the remote page comes back and no local server starts.
    app.stop()
    again = start_app()
    again.wait_for_page_text("Remote roastery")
    check_equal(again.page_address(), home, "the page after a restart")
    wait_for(again.title, "the remote title after a restart",
             until=lambda title: title == remote_title)
    check_equal(desktop.server_child(again.pid), None, "a local server child in remote mode")

    # The address dialog offers the stored address; Cancel leaves everything as it was.
    again.activate_action("connectToServer")
    dialog = again.wait_for_dialog()
    field = wait_for(lambda: desktop.first_descendant(dialog, lambda o: desktop.role(o) == "text"),
                     "the address field")
    check_equal(desktop.text_of(field), desktop.read_defaults()["serverURL"],
                "the address offered in the field")
    again.click_button(dialog, "Cancel")
    wait_for(again.dialogs, "the dialog to close", until=lambda dialogs: not dialogs)
    check_equal(again.page_address(), home, "the page after Cancel")
    check_equal(again.title(), remote_title, "the title after Cancel")

    # The server goes away: a reload shows the message page with the address.
    remote.stop()
    again.activate_action("reload")
    text = again.wait_for_page_text(UNREACHABLE)
    check(remote.address in text, "the message page names the address: %r" % text)
    check("Connect to Server…" in text and "Use This Computer" in text,
          "the message page names the menu items: %r" % text)
    check_equal(again.title(), remote_title, "the window title on the message page")
    check_no_dialog(again, "on the message page")

    # Use This Computer: the local overview again.
    again.activate_action("useThisMac")
    again.wait_for_page_text("Welcome to Hearthmill")
    wait_for(again.title, "the local title", until=lambda title: title == desktop.TITLE)
    check(desktop.server_child(again.pid) is not None, "a local server child again")
    check_equal(mode_items(again), [("Connect to Server…", False), ("Use This Computer", True)],
                "the mode items in local mode")
    check("serverURL" not in desktop.read_defaults(), "the stored address is removed")


if __name__ == "__main__":
    desktop.run_cases(test_connect_follow_links_restart_lose_the_server_and_come_back)
