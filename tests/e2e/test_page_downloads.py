"""Downloads a page starts that the shell never asked for: a remote server's page asks, with no
click, for a page of its own to be printed; that page, loaded off screen, clicks download links
of every kind (same origin, data:, blob:, a name that climbs out of its folder) while the print
dialog waits. None of them writes a byte: the user's files of the same names stay as they were,
and no file of theirs appears in the home folder, its Downloads, or anywhere but "targets"."""

import os

import desktop
from desktop import check_equal, start_app, wait_for

NAMES = ("notes.txt", "evil.desktop", "escape.txt", "big.bin")


def pages():
    clicks = ("var links = [['/notes.txt', 'notes.txt'],"
              " ['data:application/x-desktop,[Desktop Entry]', 'evil.desktop'],"
              " ['/notes.txt', '../escape.txt'],"
              " [URL.createObjectURL(new Blob([new Uint8Array(8 * 1024 * 1024)])), 'big.bin']];"
              # One at a time: a frame's next navigation would call off the one before.
              "links.forEach(function (link, i) { setTimeout(function () {"
              " var a = document.createElement('a'); a.href = link[0]; a.download = link[1];"
              " document.body.appendChild(a); a.click(); }, 300 * i); });"
              # Then the page says it has tried them all.
              "setTimeout(function () { fetch('/clicked'); }, 300 * links.length + 500);")
    return {
        "/": "<!DOCTYPE html><title>Roastery</title><h1>Remote roastery</h1><script>"
             "webkit.messageHandlers.print.postMessage("
             "{paper: '62x29', url: location.origin + '/label'});</script>",
        "/label": "<!DOCTYPE html><body><p>Label</p><script>%s</script></body>" % clicks,
        "/notes.txt": "not yours",
    }


def read(path):
    try:
        with open(path, encoding="utf-8") as f:
            return f.read()
    except OSError:
        return None


def stray_files(home, targets):
    found = []
    for folder, _, files in os.walk(home):
        for name in files:
            path = os.path.join(folder, name)
            if (name in NAMES or name.endswith(".wkdownload")) and \
                    not path.startswith(targets + os.sep):
                found.append(path)
    return sorted(found)


def test_downloads_of_the_page_loaded_for_printing_write_nothing():
    home = os.path.expanduser("~")
    downloads = os.path.join(home, "Downloads")
    os.makedirs(downloads, exist_ok=True)
    mine = {os.path.join(home, "notes.txt"): "mine", os.path.join(downloads, "notes.txt"): "too"}
    for path, text in mine.items():
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
    site = desktop.Site(pages(), host="127.0.0.2")
    desktop.write_defaults({"serverURL": site.url("/")})
    app = start_app()
    try:
        app.wait_for_page_text("Remote roastery")
        targets = os.path.join(desktop.xdg("XDG_DATA_HOME"), desktop.SUPPORT_FOLDER, "targets")

        def tried():
            # The page has clicked every link; a download let through shows as a file instead.
            return "/clicked" in site.requested or stray_files(home, targets) != sorted(mine)
        wait_for(tried, "the label page's downloads", timeout=40)
        check_equal(app.dialogs() != [], True, "the print dialog still waits")
        for path, text in mine.items():
            check_equal(read(path), text, "the user's own %s" % path)
        check_equal(stray_files(home, targets), sorted(mine), "the download names in the home")
        check_equal(os.path.exists(targets), False, "a targets folder made for these")
    finally:
        app.stop()
        site.stop()


if __name__ == "__main__":
    desktop.run_cases(test_downloads_of_the_page_loaded_for_printing_write_nothing)
