"""The notice of recordings that do not reach the server, and Send Recordings Now, on GNOME's
compositor: the same case as on X11 (test_artisan_notices), since nothing of it may depend on
the window system."""

import desktop
import wayland_desktop
from test_artisan_notices import test_recordings_the_server_refuses_are_reported_until_sent_now

if __name__ == "__main__":
    wayland_desktop.check_wayland()
    desktop.run_cases(test_recordings_the_server_refuses_are_reported_until_sent_now)
