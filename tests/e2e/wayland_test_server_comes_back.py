"""On GNOME's compositor: the message page counts down and the server started late is shown."""

import desktop
import wayland_desktop
from test_server_comes_back import test_the_page_counts_down_and_the_server_started_late_is_shown

if __name__ == "__main__":
    wayland_desktop.check_wayland()
    desktop.run_cases(test_the_page_counts_down_and_the_server_started_late_is_shown)
