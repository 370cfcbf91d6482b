"""A user folder that cannot be used (a file where the folder should be) ends in the fatal alert
naming it, before the web view's sandbox could fail on it; every action the shell exports
leaves it standing meanwhile, though there is no window or web view to act on; and Quit ends
the shell in order."""

import os

from gi.repository import Gio, GLib

import desktop
from desktop import check, check_equal, start_app, wait_for


def exported_actions():
    bus = Gio.bus_get_sync(Gio.BusType.SESSION, None)
    reply = bus.call_sync(desktop.APP_ID, desktop.OBJECT_PATH, "org.gtk.Actions", "List", None,
                          GLib.VariantType.new("(as)"), Gio.DBusCallFlags.NO_AUTO_START, 10000,
                          None)
    return sorted(reply.unpack()[0])


def start_with_a_file_as_the_config_folder():
    in_the_way = os.path.join(desktop.scratch_folder("config"), "a-file")
    with open(in_the_way, "w", encoding="utf-8") as f:
        f.write("not a folder")
    app = start_app({"XDG_CONFIG_HOME": in_the_way})
    return app, in_the_way


def test_a_file_in_place_of_the_config_folder_is_named_in_the_alert():
    app, in_the_way = start_with_a_file_as_the_config_folder()
    dialog = app.wait_for_dialog()
    labels = app.dialog_labels(dialog)
    check("Hearthmill cannot use one of your folders." in labels, "the alert's title: %r" % labels)
    check(any("XDG_CONFIG_HOME" in text and in_the_way in text for text in labels),
          "the alert names the variable and the path: %r" % labels)
    app.click_button(dialog, "Quit")
    check_equal(app.wait_exit(), 0, "the exit status after Quit")


def test_every_action_while_the_alert_is_up_leaves_the_shell_standing():
    app, _ = start_with_a_file_as_the_config_folder()
    dialog = app.wait_for_dialog()
    actions = wait_for(exported_actions, "the exported actions",
                       until=lambda names: "reload" in names)
    # Sent without waiting for replies, as an action may open a dialog; Quit comes last.
    for name in actions:
        if name != "quit":
            app.activate_action(name)
    # A List answered after them shows they were handled, one after the other.
    check_equal(exported_actions(), actions, "the actions exported after all were activated")
    check(app.exit_status() is None, "the shell still runs (status %s)" % app.exit_status())
    check(dialog in app.dialogs(), "the alert is still up")

    app.activate_action("quit")
    check_equal(app.wait_exit(), 0, "the exit status after Quit")


if __name__ == "__main__":
    desktop.run_cases(test_a_file_in_place_of_the_config_folder_is_named_in_the_alert,
                      test_every_action_while_the_alert_is_up_leaves_the_shell_standing)
