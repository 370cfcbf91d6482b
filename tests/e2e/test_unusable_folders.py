"""A user folder that cannot be used (a file where the folder should be) ends in the fatal alert
naming it, before the web view's sandbox could fail on it, and Quit ends the shell in order."""

import os

import desktop
from desktop import check, check_equal, start_app


def test_a_file_in_place_of_the_config_folder_is_named_in_the_alert():
    in_the_way = os.path.join(desktop.scratch_folder("config"), "a-file")
    with open(in_the_way, "w", encoding="utf-8") as f:
        f.write("not a folder")
    app = start_app({"XDG_CONFIG_HOME": in_the_way})
    dialog = app.wait_for_dialog()
    labels = app.dialog_labels(dialog)
    check("Hearthmill cannot use one of your folders." in labels, "the alert's title: %r" % labels)
    check(any("XDG_CONFIG_HOME" in text and in_the_way in text for text in labels),
          "the alert names the variable and the path: %r" % labels)
    app.click_button(dialog, "Quit")
    check_equal(app.wait_exit(), 0, "the exit status after Quit")


if __name__ == "__main__":
    desktop.run_cases(test_a_file_in_place_of_the_config_folder_is_named_in_the_alert)
