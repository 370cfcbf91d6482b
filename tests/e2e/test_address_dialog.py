"""The address dialog holds no loop of its own: while it is up the application's actions are
answered over D-Bus, and Ctrl+, opens it every time it is pressed."""

import pyatspi

import desktop
from desktop import check, check_equal, start_app, wait_for

PRESSES = 25


def test_actions_are_answered_while_the_dialog_is_up_and_every_press_opens_it():
    app = start_app()
    app.wait_for_page_text("Welcome to Hearthmill")

    app.activate_action("connectToServer")
    dialog = app.wait_for_dialog()
    # Screen readers name the dialog by its message and the field by the dialog's text.
    check_equal(desktop.fresh(dialog).name, "Connect to a Hearthmill server", "the dialog's name")
    field = desktop.first_descendant(dialog, lambda o: desktop.role(o) == "text")
    relations = [r.getRelationType() for r in field.getRelationSet()]
    check(pyatspi.RELATION_LABELLED_BY in relations, "the field is labelled: %r" % relations)
    # A call that waits for its reply: a nested loop in the dialog would hold it until it closed.
    app.activate_action("zoomIn", wait=True)
    app.activate_action("connectToServer", wait=True)
    check_equal(len(app.dialogs()), 1, "address dialogs open after asking twice")
    desktop.key(app.dialog_window(), "Escape")
    wait_for(app.dialogs, "the dialog to close", until=lambda dialogs: not dialogs)

    main = app.main_window()
    for press in range(PRESSES):
        desktop.focus(main)
        desktop.key(main, "ctrl+comma")
        wait_for(app.dialogs, "the dialog after press %d" % (press + 1), timeout=10,
                 until=lambda dialogs: len(dialogs) == 1)
        desktop.key(app.dialog_window(), "Escape")
        wait_for(app.dialogs, "the dialog to close after press %d" % (press + 1), timeout=10,
                 until=lambda dialogs: not dialogs)


if __name__ == "__main__":
    desktop.run_cases(test_actions_are_answered_while_the_dialog_is_up_and_every_press_opens_it)
