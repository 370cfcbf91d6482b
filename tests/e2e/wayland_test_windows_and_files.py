"""Blank new windows and saved attachments on GNOME's compositor: the page is pressed and the
save dialog answered through assistive technology."""

import os

import desktop
import wayland_desktop
from desktop import check, check_equal, wait_for
from test_windows_and_files import (NOTES, downloads_folder, other_windows, start_files_app,
                                    stray_partials)


def start_focused():
    """The application with its window focused, as a user finds it."""
    log = wayland_desktop.CompositorLog()
    app = start_files_app()
    main = wayland_desktop.main_window_of(log)
    wait_for(log.focused, "the window to have the focus", until=lambda f: f == main)
    return app


def test_a_blank_window_given_a_page_of_the_server_shows_it_in_the_window():
    app = start_focused()
    # An accessible press: a page of the server needs no gesture of the user's.
    desktop.do_action(app.element("new-here"), "press", "click", "activate")
    app.wait_for_page_text("Untitled notebook")
    check_equal(other_windows(app), [], "the application's other windows")
    app.stop()


def test_an_attachment_is_saved_where_the_user_says():
    folder = downloads_folder()
    app = start_focused()
    # A download of the server's needs no gesture of the user's: an accessible press is enough,
    # and unlike a key typed through the compositor's remote desktop it always arrives.
    desktop.do_action(app.element("download"), "jump", "click", "press")
    chooser = app.wait_for_dialog()
    check_equal(desktop.role(chooser), "file chooser", "the dialog of the download")
    app.click_button(chooser, "Save")
    saved = os.path.join(folder, "roast notes.txt")
    wait_for(lambda: os.path.exists(saved), "the file in %s" % folder)
    with open(saved, encoding="utf-8") as f:
        check_equal(f.read(), NOTES, "the saved file")
    check_equal(stray_partials(folder), [], "partial files")
    check("File list" in app.page_text(), "the window keeps its page")
    app.stop()


if __name__ == "__main__":
    wayland_desktop.check_wayland()
    desktop.run_cases(
        test_a_blank_window_given_a_page_of_the_server_shows_it_in_the_window,
        test_an_attachment_is_saved_where_the_user_says,
    )
