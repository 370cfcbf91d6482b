"""The bundle carries its icon: run without it installed (the private desktop's XDG_DATA_HOME
has no icon of the application), the window and the About dialog still show it."""

import os
import re

import pyatspi

import desktop
from desktop import check, start_app, wait_for


def window_icon_sizes(window):
    """The sizes of the icons the X window offers its window manager (_NET_WM_ICON)."""
    found = desktop.run(["xprop", "-id", str(window), "_NET_WM_ICON"]).stdout
    return [(int(w), int(h)) for w, h in re.findall(r"Icon \((\d+) x (\d+)\)", found)]


# The bean of the application's icon.
BEAN = (0x7a, 0x4a, 0x2a)


def bean_share(image):
    """How much of what the screen shows of an image is the icon's bean colour."""
    box = image.queryComponent().getExtents(pyatspi.DESKTOP_COORDS)
    found = desktop.run(["import", "-window", "root", "-depth", "8", "-crop",
                         "%dx%d+%d+%d" % (box.width, box.height, box.x, box.y), "txt:-"],
                        timeout=20).stdout
    colours = re.findall(r"#([0-9A-Fa-f]{6})", found)
    bean = [c for c in colours
            if all(abs(int(c[i * 2:i * 2 + 2], 16) - BEAN[i]) <= 16 for i in range(3))]
    return len(bean) / max(1, len(colours))


def test_window_and_about_dialog_show_the_bundled_icon():
    themes = os.path.join(desktop.xdg("XDG_DATA_HOME"), "icons")
    check(not os.path.exists(themes), "the private desktop has no icons installed")
    app = start_app()
    window = app.main_window()
    sizes = wait_for(lambda: window_icon_sizes(window), "the window's icon")
    check(max(sizes) >= (48, 48), "the window's icon is the application's, not a stand-in: %r"
          % sizes)
    # The pictures come drawn with the bundle: an SVG renderer would stay loaded for good.
    with open("/proc/%d/maps" % app.pid, encoding="utf-8") as f:
        check("librsvg" not in f.read(), "the window's icon was drawn from the SVG at start")

    app.activate_action("about")
    about = wait_for(lambda: ([d for d in app.dialogs() if d.name.startswith("About")]
                              or [None])[0], "the About dialog")
    logo = wait_for(lambda: desktop.first_descendant(
        about, lambda o: desktop.role(o) in ("icon", "image")), "the About dialog's logo")
    share = wait_for(lambda: bean_share(logo), "the logo to show the application's icon",
                     until=lambda found: found > 0.03)
    check(share < 0.9, "the logo is the icon, not a patch of its colour: %.2f" % share)


if __name__ == "__main__":
    desktop.run_cases(test_window_and_about_dialog_show_the_bundled_icon)
