"""An Escape in the main window leaves the next print alone: the key the page does not use ends
there, and the print dialog that comes next opens and waits for the user."""

import os

import desktop
import test_page_bridge as bridge
from desktop import check, start_app, wait_for


def test_the_print_dialog_opens_after_an_escape():
    pdf = os.path.join(desktop.scratch_folder("labels"), "label.pdf")
    bridge.seed_print_settings(pdf)
    with bridge.demo_server():
        app = start_app()
        bridge.open_labels_tab(app)
        desktop.key(app.main_window(), "Escape")
        bridge.press(app, "print-label")
        window = bridge.print_dialog(app)
        check(bridge.print_status(app) != "Not printed.",
              "the page is not told that nothing printed while the dialog is open")
        desktop.key(window, "Escape")
        wait_for(lambda: bridge.print_status(app), "the page to be told it did not print",
                 until=lambda text: text == "Not printed.")


if __name__ == "__main__":
    desktop.run_cases(test_the_print_dialog_opens_after_an_escape)
