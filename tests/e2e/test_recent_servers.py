"""The servers used before: the address dialog's field offers them in a list under it, most
recent first, damaged entries left out; one chosen there is connected to and goes first."""

import pyatspi

import desktop
from desktop import check_equal, start_app, wait_for

CONNECT_MESSAGE = "Connect to a Hearthmill server"


def sites():
    first = desktop.Site({"/": "<!DOCTYPE html><title>A</title><h1>Roastery A</h1>"},
                         host="127.0.0.2")
    second = desktop.Site({"/": "<!DOCTYPE html><title>B</title><h1>Roastery B</h1>"},
                          host="127.0.0.2")
    return first, second


def open_the_list(app):
    """The address dialog, and its list of servers opened as assistive technology does;
    returns the dialog, the list's items and the field."""
    app.activate_action("connectToServer")
    dialog = app.wait_for_dialog()
    wait_for(lambda: app.dialog_labels(dialog), "the address dialog's text",
             until=lambda texts: CONNECT_MESSAGE in texts)
    box = wait_for(lambda: desktop.first_descendant(dialog,
                                                    lambda o: desktop.role(o) == "combo box"),
                   "the field's list of servers")
    field = desktop.first_descendant(box, lambda o: desktop.role(o) == "text")
    desktop.do_action(box, "press")

    def items():
        found = desktop.descendants(box, lambda o: desktop.role(o) == "menu item")
        return [item for item in found if desktop.has_state(item, pyatspi.STATE_SHOWING)]
    return dialog, wait_for(items, "the listed servers"), field


def stored_servers():
    return desktop.read_defaults().get("recentServers")


def test_a_server_chosen_in_the_list_is_connected_to_and_goes_first():
    first, second = sites()
    try:
        desktop.write_defaults({"serverURL": first.url(),
                                "recentServers": [first.url(), 7, second.url(), "file:///x"]})
        app = start_app()
        app.wait_for_page_text("Roastery A")
        dialog, items, field = open_the_list(app)
        check_equal([item.name for item in items], [first.url(), second.url()],
                    "the servers offered, damaged entries left out")
        check_equal(desktop.text_of(field), first.url(), "the field's initial text")
        desktop.do_action(items[1], "click", "activate", "press")
        wait_for(lambda: desktop.text_of(field), "the chosen server in the field",
                 until=lambda text: text == second.url())
        app.click_button(dialog, "Connect")
        app.wait_for_page_text("Roastery B")
        wait_for(stored_servers, "the stored list",
                 until=lambda servers: servers == [second.url(), first.url()])
    finally:
        first.stop()
        second.stop()


def test_delete_on_a_listed_server_forgets_it():
    first, second = sites()
    try:
        desktop.write_defaults({"serverURL": first.url(),
                                "recentServers": [first.url(), second.url()]})
        app = start_app()
        app.wait_for_page_text("Roastery A")
        app.activate_action("connectToServer")
        dialog = app.wait_for_dialog()
        box = wait_for(lambda: desktop.first_descendant(dialog,
                                                        lambda o: desktop.role(o) == "combo box"),
                       "the field's list of servers")

        def listed():
            return [item for item in desktop.descendants(box,
                                                         lambda o: desktop.role(o) == "menu item")
                    if desktop.has_state(item, pyatspi.STATE_SHOWING)]

        # Opened from the keyboard, as a user does, so that the list holds the keys.
        desktop.key(app.dialog_window(), "alt+Down")
        items = wait_for(listed, "the open list", until=lambda found: len(found) == 2)
        desktop.run(["xdotool", "key", "Down"])
        wait_for(lambda: desktop.has_state(items[1], pyatspi.STATE_SELECTED),
                 "the second server selected")
        desktop.run(["xdotool", "key", "Delete"])
        wait_for(stored_servers, "the stored list without the deleted server",
                 until=lambda servers: servers == [first.url()])
        check_equal([item.name for item in listed()], [first.url()], "the servers still listed")
    finally:
        first.stop()
        second.stop()


if __name__ == "__main__":
    desktop.run_cases(test_a_server_chosen_in_the_list_is_connected_to_and_goes_first,
                      test_delete_on_a_listed_server_forgets_it)
