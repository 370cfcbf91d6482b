"""Two habits of real web applications, on a server of the test's own
(fixtures/windows_and_files_server.py): a window opened without an address and given one
afterwards (a page of the server shows in the window, an outside address goes to the desktop),
and a link answered with a file to save, through GTK's save dialog, saved or cancelled, while
the page stays."""

import json
import os

import desktop
from desktop import check, check_equal, start_app, wait_for
from test_gate import click, press, settled_hand_overs
from test_page_bridge import notification_service

FIXTURES = os.path.join(os.path.dirname(os.path.abspath(__file__)), "fixtures")
NOTES = "Ethiopia light, first crack at 9:40\n"


def downloads_folder():
    """An empty folder made the user's XDG Download folder, as the desktop names it
    (user-dirs.dirs)."""
    folder = desktop.scratch_folder("downloads")
    with open(os.path.join(desktop.xdg("XDG_CONFIG_HOME"), "user-dirs.dirs"), "w",
              encoding="utf-8") as f:
        f.write('XDG_DOWNLOAD_DIR="%s"\n' % folder)
    return folder


def start_files_app():
    with open(os.path.join(FIXTURES, "windows_and_files_server.py"), encoding="utf-8") as f:
        project = desktop.make_project(f.read(), "files")
    app = start_app({"EMBERLY_PROJECT": project})
    app.wait_for_page_text("File list")
    return app


def other_windows(app):
    return [w for w in app.windows() if desktop.role(w) != "frame"]


def test_a_blank_window_given_a_page_of_the_server_shows_it_in_the_window():
    app = start_files_app()
    click(app, "new-here")
    app.wait_for_page_text("Untitled notebook")
    check(app.page_address().endswith("/notebooks/Untitled.ipynb"),
          "the window shows the page the blank window was given: %s" % app.page_address())
    check_equal(other_windows(app), [], "the application's other windows")
    app.stop()


def test_a_blank_window_given_an_outside_address_hands_it_to_the_desktop():
    handler = desktop.UrlHandler()
    app = start_files_app()
    click(app, "new-outside")
    wait_for(handler.opened, "the desktop to be handed https://example.com/docs",
             until=lambda opened: "https://example.com/docs" in opened)
    check_equal(settled_hand_overs(handler), ["https://example.com/docs"], "the hand-overs")
    check("File list" in app.page_text(), "the window keeps its page")
    check_equal(other_windows(app), [], "the application's other windows")
    app.stop()


def save_dialog(app, by=click):
    by(app, "download")
    chooser = app.wait_for_dialog()
    check_equal(desktop.role(chooser), "file chooser", "the dialog of the download")
    return chooser


def stray_partials(folder):
    return [name for name in os.listdir(folder) if name.endswith(".wkdownload")]


def test_an_attachment_is_saved_where_the_user_says_and_the_page_stays():
    folder = downloads_folder()
    with notification_service() as calls:
        app = start_files_app()
        chooser = save_dialog(app)
        # Offered under its own name in the Download folder.
        app.click_button(chooser, "Save")
        saved = os.path.join(folder, "roast notes.txt")
        wait_for(lambda: os.path.exists(saved), "the file in %s" % folder)
        with open(saved, encoding="utf-8") as f:
            check_equal(f.read(), NOTES, "the saved file")
        notices = wait_for(lambda: [c for c in calls() if c.get("call") == "Notify"],
                           "the notification of the save")
        check_equal(notices[-1]["summary"], "Saved “roast notes.txt”.", "the notification")
        check_equal(stray_partials(folder), [], "partial files")
        check("File list" in app.page_text(), "the window keeps its page: %r"
              % app.page_text()[:200])
        check_equal(other_windows(app), [], "the application's other windows")
        app.stop()


def test_a_cancelled_save_writes_nothing_and_the_page_stays():
    folder = downloads_folder()
    app = start_files_app()
    # By the keyboard: the pointer still rests where the last case clicked the link.
    chooser = save_dialog(app, by=press)
    app.click_button(chooser, "Cancel")
    wait_for(app.dialogs, "the dialog to close", until=lambda dialogs: not dialogs)
    # A second attempt shows that the first left nothing behind that holds the next up.
    app.click_button(save_dialog(app, by=press), "Cancel")
    wait_for(app.dialogs, "the dialog to close", until=lambda dialogs: not dialogs)
    check_equal(os.listdir(folder), [], "files in the Download folder")
    check_equal([name for name in os.listdir(os.path.expanduser("~"))
                 if name.startswith("roast notes")], [], "files in the home folder")
    check("File list" in app.page_text(), "the window keeps its page")
    app.stop()


if __name__ == "__main__":
    desktop.run_cases(
        test_a_blank_window_given_a_page_of_the_server_shows_it_in_the_window,
        test_a_blank_window_given_an_outside_address_hands_it_to_the_desktop,
        test_an_attachment_is_saved_where_the_user_says_and_the_page_stays,
        test_a_cancelled_save_writes_nothing_and_the_page_stays,
    )
