"""The installed package, run from its own files: the launcher that the desktop entry names,
found on PATH in a scratch root where the package was unpacked (dpkg -x), shows the demo
overview from the bundle's own copy of the web application, keeps its data in the user's
folders, and tells the package's version alike in --version, the About dialog and the
metainfo. Run by packaging/check-package, which sets:

  HEARTHMILL_INSTALLED_ROOT   the scratch root
  HEARTHMILL_BUNDLE           ROOT/usr/lib/hearthmill
  HEARTHMILL_PACKAGE_VERSION  the package's Version field
"""

import os
import shutil
import subprocess
import xml.etree.ElementTree as ElementTree

from gi.repository import GLib

import desktop
from desktop import check, check_equal, start_app, wait_for

ROOT = os.environ.get("HEARTHMILL_INSTALLED_ROOT", "")
VERSION = os.environ.get("HEARTHMILL_PACKAGE_VERSION", "")
USR = os.path.join(ROOT, "usr")
NAME = desktop.INFO.get("AppNameEnglish", "Hearthmill")
TITLE = desktop.INFO.get("AppNameChinese", "炉边豆舍") + " " + NAME


def desktop_entry_command():
    """The Exec command of the installed desktop entry, as the application grid runs it."""
    entry = GLib.KeyFile()
    entry.load_from_file(os.path.join(USR, "share", "applications", desktop.APP_ID + ".desktop"),
                         GLib.KeyFileFlags.NONE)
    _, argv = GLib.shell_parse_argv(entry.get_string("Desktop Entry", "Exec"))
    return argv


def installed_path():
    """PATH as an installed system has it: the scratch root's bin folder first."""
    return os.path.join(USR, "bin") + os.pathsep + os.environ.get("PATH", "/usr/bin:/bin")


def launcher():
    argv = desktop_entry_command()
    check_equal(len(argv), 1, "arguments in the desktop entry's Exec (%r)" % argv)
    found = shutil.which(argv[0], path=installed_path())
    check(found == os.path.join(USR, "bin", "hearthmill"),
          "the desktop entry's command %r is the installed launcher (found %r)" % (argv, found))
    check_equal(os.path.realpath(found),
                os.path.realpath(os.path.join(desktop.BUNDLE, "hearthmill")),
                "where the launcher leads")
    return found


def files_under(folder):
    found = set()
    for parent, folders, names in os.walk(folder):
        for name in folders + names:
            found.add(os.path.relpath(os.path.join(parent, name), folder))
    return found


def compiled_python(path):
    # Python, when it may write there (as root), leaves compiled files beside the code it runs.
    return "__pycache__" in path.split(os.sep)


def test_the_launcher_answers_help_version_and_a_wrong_option_without_a_desktop():
    command = launcher()
    bare = {key: value for key, value in os.environ.items()
            if key not in ("DISPLAY", "WAYLAND_DISPLAY", "DBUS_SESSION_BUS_ADDRESS")}
    # (arguments, exit status, standard output starts with, standard error holds)
    cases = [
        (["--version"], 0, "%s %s\n" % (NAME, VERSION), ""),
        (["--help"], 0, "Usage: hearthmill [OPTION…]\n", ""),
        (["--no-such-option"], 2, "", "unknown option --no-such-option"),
    ]
    for arguments, status, output, error in cases:
        done = subprocess.run([command, *arguments], env=bare, capture_output=True, text=True,
                              timeout=10)
        check_equal(done.returncode, status, "the exit status of %r" % arguments)
        check(done.stdout.startswith(output) and (output or not done.stdout),
              "the output of %r: %r" % (arguments, done.stdout))
        check(error in done.stderr, "the error of %r: %r" % (arguments, done.stderr))
    release = ElementTree.parse(os.path.join(
        USR, "share", "metainfo", desktop.APP_ID + ".metainfo.xml")).find("releases/release")
    check_equal(release.get("version"), VERSION, "the release the metainfo names")


def test_the_installed_launcher_shows_the_demo_overview_with_data_in_the_user_folders():
    before = files_under(ROOT)
    desktop.EXECUTABLE = launcher()
    app = start_app({"PATH": installed_path()})
    app.wait_for_page_text("Welcome to Hearthmill", timeout=40)
    check_equal(app.title(), TITLE, "the window title")

    server = desktop.server_child(app.pid)
    check(server is not None, "the overview came from a child of the application")
    check_equal(os.path.realpath(os.readlink("/proc/%d/cwd" % server)),
                os.path.realpath(os.path.join(desktop.BUNDLE, "Resources")),
                "the server runs the bundle's own copy of the demo")
    check_equal(desktop.environment_of(server).get("EMBERLY_DATA", ""),
                os.path.join(desktop.xdg("XDG_DATA_HOME"), desktop.SUPPORT_FOLDER, "data"),
                "the demo's data folder")

    # A second launch while it runs still answers --version itself, not by handing over.
    version = subprocess.run([desktop.EXECUTABLE, "--version"], capture_output=True, text=True,
                             timeout=10)
    check_equal((version.returncode, version.stdout), (0, "%s %s\n" % (NAME, VERSION)),
                "--version beside a running instance")

    app.activate_action("about")
    about = wait_for(lambda: [w for w in app.windows() if desktop.role(w) == "dialog"],
                     "the About dialog")[0]
    wait_for(lambda: app.dialog_labels(about), "the About dialog to show the version",
             until=lambda labels: VERSION in labels)

    app.stop()
    written = sorted(path for path in files_under(ROOT) - before if not compiled_python(path))
    check_equal(written, [], "files the running application wrote into the installed tree")


if __name__ == "__main__":
    check(os.path.isdir(USR) and VERSION, "HEARTHMILL_INSTALLED_ROOT and "
          "HEARTHMILL_PACKAGE_VERSION name the unpacked package and its version")
    desktop.run_cases(
        test_the_launcher_answers_help_version_and_a_wrong_option_without_a_desktop,
        test_the_installed_launcher_shows_the_demo_overview_with_data_in_the_user_folders,
    )
