"""The page bridge as a user meets it: a label page's print command opens the print dialog at
the label's size, printing to a file or cancelling, and the page learns which; a sheet of labels
prints one label per page; notifications of the page arrive on the desktop while the window is
minimised, and only those of its main frame. Hostile pages get no further: a burst of print
requests loads one page off screen in no new web process, a sandboxed frame opens no dialog,
and label images that are no PNG or too large are refused while the window keeps answering."""

import contextlib
import json
import os
import base64
import re
import signal
import struct
import subprocess
import zlib

import desktop
from desktop import check, check_equal, start_app, wait_for

HERE = os.path.dirname(os.path.abspath(__file__))
LABEL_SIZE = (175.748, 82.205)


def seed_print_settings(pdf):
    """The user's print settings, as the shell keeps them: the file printer, writing to pdf."""
    folder = os.path.join(desktop.xdg("XDG_CONFIG_HOME"), desktop.SUPPORT_FOLDER)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "print-settings.ini"), "w", encoding="utf-8") as f:
        f.write("[Print Settings]\nprinter=Print to File\noutput-file-format=pdf\n"
                "output-uri=file://%s\n" % pdf)


def page_sizes(pdf):
    found = desktop.run(["pdfinfo", "-f", "1", "-l", "1000", pdf]).stdout
    return [(float(w), float(h))
            for w, h in re.findall(r"Page +\d+ size: +([0-9.]+) x ([0-9.]+) pts", found)]


@contextlib.contextmanager
def demo_server():
    """The demo web application on a port of its own, shown as the remote server: the shell's
    own server child is not what these cases are about."""
    data = desktop.scratch_folder("demo-data")
    server = subprocess.Popen(["/usr/bin/python3", "-m", "emberly.cli", "web", "--port", "0"],
                              cwd=desktop.SOURCE_DIR, env=dict(os.environ, EMBERLY_DATA=data),
                              stdout=subprocess.PIPE, stderr=subprocess.DEVNULL,
                              stdin=subprocess.DEVNULL, text=True)
    try:
        line = server.stdout.readline()
        found = re.search(r"serving on (http://\S+)", line)
        check(found, "the demo server to start: %r" % line)
        desktop.write_defaults({"serverURL": found.group(1)})
        yield
    finally:
        server.terminate()
        server.wait()


def open_labels_tab(app):
    app.wait_for_page_text("Welcome to Hearthmill", timeout=40)
    desktop.do_action(app.element("tab-labels"), "jump", "click")
    wait_for(app.page_address, "the Labels tab", until=lambda a: a.endswith("/?tab=labels"))


def print_status(app):
    return desktop.text_of(app.element("print-status")).strip()


def press(app, element_id):
    desktop.do_action(app.element(element_id), "press", "click", "activate")


def print_dialog(app, timeout=20.0):
    window = app.dialog_window(timeout)
    found = desktop.run(["xprop", "-id", str(window), "WM_TRANSIENT_FOR"]).stdout
    check("0x%x" % app.main_window() in found, "the print dialog belongs to the main window")
    return window


def print_until_written(app, window, pdf):
    """Return prints once the dialog has found the file printer; until then it does nothing.
    Once the dialog is gone, a key would go to the page: the file is only waited for."""
    def written():
        if os.path.exists(pdf):
            return True
        if window in app.x_windows():
            desktop.key(window, "Return")
        return False
    wait_for(written, "the print dialog to write %s" % pdf, timeout=40)
    wait_for(lambda: page_sizes(pdf), "a readable PDF", timeout=20)


def test_label_prints_at_its_size_and_the_page_learns_the_outcome():
    pdf = os.path.join(desktop.scratch_folder("labels"), "label.pdf")
    seed_print_settings(pdf)
    with demo_server():
        label_prints_and_is_cancelled(pdf)


def label_prints_and_is_cancelled(pdf):
    app = start_app()
    open_labels_tab(app)

    press(app, "print-label")
    print_until_written(app, print_dialog(app), pdf)
    sizes = page_sizes(pdf)
    check_equal(len(sizes), 1, "pages of one label")
    check(abs(sizes[0][0] - LABEL_SIZE[0]) < 0.01 and abs(sizes[0][1] - LABEL_SIZE[1]) < 0.01,
          "a 62 x 29 mm landscape page, got %r" % (sizes,))
    wait_for(lambda: print_status(app), "the page to be told it printed",
             until=lambda text: text == "Printed.")
    # The printer chosen is kept for the next time; the label's paper is not the user's paper.
    with open(os.path.join(desktop.xdg("XDG_CONFIG_HOME"), desktop.SUPPORT_FOLDER,
                           "print-settings.ini"), encoding="utf-8") as f:
        kept = f.read()
    check("printer=Print to File" in kept, "the printer kept: %s" % kept)
    lines = kept.splitlines()
    check(not {"Width=62", "Height=29", "Width=29", "Height=62"} & set(lines)
          and "custom" not in kept, "the user's paper kept as it was: %s" % kept)

    press(app, "print-label")
    window = print_dialog(app)
    desktop.key(window, "Escape")
    wait_for(lambda: print_status(app), "the page to be told it did not print",
             until=lambda text: text == "Not printed.")

    # A second request while the dialog is open opens no second dialog; quitting still ends.
    press(app, "print-label")
    window = print_dialog(app)
    press(app, "print-sheet")
    wait_for(lambda: print_status(app), "the page to have sent the sheet",
             until=lambda text: text.startswith("Sending"))
    press(app, "print-label")
    check_equal([w for w in app.x_windows() if w != app.main_window()], [window],
                "the print dialogs open")
    app.activate_action("quit")
    check_equal(app.wait_exit(), 0, "the exit status after quitting with a print dialog open")


def test_a_sheet_prints_one_label_per_page():
    pdf = os.path.join(desktop.scratch_folder("sheet"), "sheet.pdf")
    seed_print_settings(pdf)
    with demo_server():
        sheet_prints(pdf)


def sheet_prints(pdf):
    app = start_app()
    open_labels_tab(app)
    press(app, "print-sheet")
    print_until_written(app, print_dialog(app), pdf)
    sizes = wait_for(lambda: page_sizes(pdf), "three pages", until=lambda s: len(s) == 3)
    for width, height in sizes:
        check(abs(width - LABEL_SIZE[0]) < 0.01 and abs(height - LABEL_SIZE[1]) < 0.01,
              "each page one 62 x 29 mm label, got %r" % (sizes,))
    wait_for(lambda: print_status(app), "the page to be told it printed",
             until=lambda text: text == "Printed.")


# Pages of a server without a label image: one declares a label size (three label heights
# long, coloured), the other none.
LABEL_SIZED_PAGE = """<!doctype html><html data-paper="62x29"><body style="margin:0">
<div style="height:300px;background:#1428dc"></div>
<button id="print" onclick="print()">Print</button></body></html>"""
PLAIN_PAGE = """<!doctype html><html><body><h1>Roast log</h1>
<button id="print" onclick="print()">Print</button></body></html>"""
FRAMED_PAGE = """<!doctype html><html><body><h1>Main page</h1>
<iframe src="/inner" style="width:600px;height:200px"></iframe></body></html>"""
INNER_PAGE = """<!doctype html><html><body><h1>Inner page</h1>
<button id="print" onclick="print()">Print</button></body></html>"""
USERS_PAPER = [(595, 842), (612, 792)]


def test_pages_without_a_label_image_print_at_label_size_or_on_the_users_paper():
    site = desktop.Site({"/label": LABEL_SIZED_PAGE, "/plain": PLAIN_PAGE,
                         "/framed": FRAMED_PAGE, "/inner": INNER_PAGE})
    cases = [("/label", [(176, 82)]), ("/plain", None), ("/framed", None)]
    try:
        for path, expected in cases:
            pdf = os.path.join(desktop.scratch_folder("page"), "page.pdf")
            seed_print_settings(pdf)
            desktop.write_defaults({"serverURL": site.url(path)})
            app = start_app()
            press(app, "print")
            print_until_written(app, print_dialog(app), pdf)
            sizes = [(round(w), round(h)) for w, h in page_sizes(pdf)]
            if expected:
                # The page again, off screen at the label's size, shrunk onto one label.
                check_equal(sizes, expected, "the pages of %s" % path)
            else:
                check(len(sizes) == 1 and sizes[0] in USERS_PAPER,
                      "%s on the user's paper, got %r" % (path, sizes))
            if path == "/framed":
                # The frame that asked is printed, loaded again off screen; not the main page.
                text = desktop.run(["pdftotext", pdf, "-"]).stdout
                check("Inner page" in text and "Main page" not in text,
                      "the frame's page printed, got %r" % text)
            app.activate_action("quit")
            app.wait_exit()
    finally:
        site.stop()


# A server page whose button has its frame post a notification, and then its main frame.
NOTIFY_PAGE = """<!doctype html><html><head><title>Cooling</title></head><body>
<h1>Cooling</h1>
<iframe id="frame" src="/frame"></iframe>
<button id="later" onclick="setTimeout(function () {
  document.getElementById('frame').contentWindow.postFromFrame();
  setTimeout(function () {
    webkit.messageHandlers.notify.postMessage({title: 'From the main frame', body: 'Batch 12',
                                               badge: 2});
  }, 500);
}, 2000)">Later</button>
</body></html>"""
FRAME_PAGE = """<!doctype html><html><body><p>frame</p><script>
window.postFromFrame = function () {
  webkit.messageHandlers.notify.postMessage({title: 'From a frame', badge: 5});
};
</script></body></html>"""


@contextlib.contextmanager
def notification_service():
    record = os.path.join(desktop.scratch_folder("notifications"), "record")
    service = subprocess.Popen(["/usr/bin/python3", os.path.join(HERE, "notification_service.py"),
                                record], stdin=subprocess.DEVNULL)

    def calls():
        try:
            with open(record, encoding="utf-8") as f:
                return [json.loads(line) for line in f if line.strip()]
        except OSError:
            return []
    # What a click on the latest notification does; the service sends the activation token
    # written beside the record, when there is one, as the compositor's for that click.
    calls.click = lambda: service.send_signal(signal.SIGUSR1)
    calls.token_file = record + ".token"
    try:
        wait_for(lambda: any(c["call"] == "ready" for c in calls()), "the notification service")
        yield calls
    finally:
        service.terminate()
        service.wait()


@contextlib.contextmanager
def window_manager():
    log = open(os.path.join(desktop.scratch_folder("openbox"), "openbox.log"), "wb")
    manager = subprocess.Popen(["openbox", "--sm-disable"], stdout=log, stderr=log,
                               stdin=subprocess.DEVNULL)
    try:
        wait_for(lambda: "window id" in desktop.run(
            ["xprop", "-root", "_NET_SUPPORTING_WM_CHECK"]).stdout, "openbox to manage the screen")
        yield
    finally:
        manager.terminate()
        manager.wait()
        log.close()


def test_only_the_main_frame_notifies_while_the_window_is_minimised():
    site = desktop.Site({"/": NOTIFY_PAGE, "/frame": FRAME_PAGE})
    desktop.write_defaults({"serverURL": site.url("/")})
    try:
        with notification_service() as calls, window_manager():
            app = start_app()
            app.wait_for_page_text("Cooling")
            app.find_in_page(lambda o: desktop.text_of(o).strip() == "frame", "the frame's text")
            press(app, "later")
            desktop.run(["xdotool", "windowminimize", "--sync", str(app.main_window())])
            notified = wait_for(
                lambda: [c for c in calls() if c["call"] == "Notify"], "a notification",
                timeout=30)
            check_equal([c["summary"] for c in notified], ["From the main frame"],
                        "the notifications posted (the frame's came first and is ignored)")
            check_equal(notified[0]["body"], "Batch 12", "the notification's text")
            check_equal(notified[0]["hints"].get("sound-name"), "message-new-instant",
                        "the notification's sound")
            # Becoming active at the start clears the badge; the frame's 5 never shows.
            badges = [c for c in calls() if c["call"] == "LauncherEntry" and c["visible"]]
            check_equal([b["count"] for b in badges], [2], "the launcher badge")
            check_equal(badges[0]["entry"], "application://%s.desktop" % desktop.APP_ID,
                        "the launcher entry")
            check_equal(notified[0]["actions"], ["default"], "the notification's actions")
            # A click on it brings the window back, which clears the badge.
            calls.click()
            wait_for(lambda: "_NET_WM_STATE_HIDDEN" not in desktop.run(
                ["xprop", "-id", str(app.main_window()), "_NET_WM_STATE"]).stdout,
                "the window to come back on the click")
            wait_for(lambda: [c for c in calls() if c["call"] == "LauncherEntry"][-1]["visible"]
                     is False, "the badge to go")
    finally:
        site.stop()


def test_the_demo_notifies_a_few_seconds_after_its_button():
    with demo_server(), notification_service() as calls, window_manager():
        app = start_app()
        app.wait_for_page_text("Welcome to Hearthmill", timeout=40)
        desktop.do_action(app.element("tab-more"), "jump", "click")
        wait_for(app.page_address, "the More tab", until=lambda a: a.endswith("/?tab=more"))
        press(app, "notify")
        # Time to switch away: the shell posts only while its window is not in front.
        desktop.run(["xdotool", "windowminimize", "--sync", str(app.main_window())])
        notified = wait_for(lambda: [c for c in calls() if c["call"] == "Notify"],
                            "the demo's notification", timeout=30)
        check_equal([(c["summary"], c["body"]) for c in notified],
                    [("Roast finished", "Batch 12 is ready to cool.")], "the notification")
        badges = [c["count"] for c in calls() if c["call"] == "LauncherEntry" and c["visible"]]
        check_equal(badges, [1], "the launcher badge")


def png_file(width, height):
    """A valid blank PNG of that size, one bit a pixel: tiny, however many pixels it has."""
    def chunk(kind, data):
        return (struct.pack(">I", len(data)) + kind + data
                + struct.pack(">I", zlib.crc32(kind + data) & 0xffffffff))
    row = b"\0" * ((width + 7) // 8 + 1)
    pixels = zlib.compressobj(9)
    data = b"".join(pixels.compress(row) for _ in range(height)) + pixels.flush()
    return (b"\x89PNG\r\n\x1a\n" + chunk(b"IHDR", struct.pack(">IIBBBBB", width, height, 1, 0, 0, 0, 0))
            + chunk(b"IDAT", data) + chunk(b"IEND", b""))


def png_text(width, height):
    return base64.b64encode(png_file(width, height)).decode()


# A page that posts a thousand requests for a page at label size, and its frame three hundred
# body-less ones.
BURST_PAGE = """<!doctype html><html><body><h1>Burst</h1>
<iframe src="/inner" style="width:300px;height:100px"></iframe>
<button id="burst" onclick="burst()">Burst</button>
<script>
function burst() {
  for (var i = 0; i < 1000; i++) {
    webkit.messageHandlers.print.postMessage({paper: '62x29', url: location.href});
  }
  var inner = frames[0].webkit.messageHandlers.print;
  for (var j = 0; j < 300; j++) { inner.postMessage(); }
}
</script></body></html>"""


def test_a_burst_of_print_requests_loads_one_page_in_no_new_process():
    site = desktop.Site({"/": BURST_PAGE, "/inner": INNER_PAGE})
    desktop.write_defaults({"serverURL": site.url("/")})
    try:
        app = start_app()
        app.wait_for_page_text("Burst")
        app.find_in_page(lambda o: desktop.text_of(o).strip() == "Inner page", "the frame's text")
        shown = len(desktop.web_processes(app.pid))
        press(app, "burst")
        window = print_dialog(app)
        check(len(desktop.web_processes(app.pid)) <= shown,
              "web processes after the burst: %d, before it %d"
              % (len(desktop.web_processes(app.pid)), shown))
        check_equal([w for w in app.x_windows() if w != app.main_window()], [window],
                    "the print dialogs open")
        app.activate_action("quit")
        check_equal(app.wait_exit(timeout=10), 0, "the exit status after the burst")
    finally:
        site.stop()


# The sandboxed frame asks for a label of another size first; then the page's own button asks.
LABEL = png_text(62, 29)
SANDBOXED_PAGE = """<!doctype html><html><body><h1>Sandboxed</h1>
<iframe sandbox="allow-scripts" srcdoc="<script>
webkit.messageHandlers.print.postMessage({paper: '29x62', png: '%(png)s'});
window.print();
parent.postMessage('asked', '*');
</script>"></iframe>
<p id="state">waiting</p>
<button id="print" onclick="webkit.messageHandlers.print.postMessage(
  {paper: '62x29', png: '%(png)s'})">Print</button>
<script>
window.addEventListener('message', function () {
  document.getElementById('state').textContent = 'frame asked';
});
</script></body></html>""" % {"png": LABEL}


def test_a_sandboxed_frame_opens_no_print_dialog():
    pdf = os.path.join(desktop.scratch_folder("sandboxed"), "label.pdf")
    seed_print_settings(pdf)
    site = desktop.Site({"/": SANDBOXED_PAGE})
    desktop.write_defaults({"serverURL": site.url("/")})
    try:
        app = start_app()
        wait_for(lambda: desktop.text_of(app.element("state")).strip(), "the frame to ask",
                 until=lambda text: text == "frame asked")
        # Had the frame's request opened a dialog, this one would only bring it to the front
        # and the frame's label (29 x 62 mm, upright) would be printed.
        press(app, "print")
        print_until_written(app, print_dialog(app), pdf)
        sizes = page_sizes(pdf)
        check(len(sizes) == 1 and abs(sizes[0][0] - LABEL_SIZE[0]) < 0.01
              and abs(sizes[0][1] - LABEL_SIZE[1]) < 0.01,
              "the page's own 62 x 29 mm label, got %r" % (sizes,))
    finally:
        site.stop()


# Label images that cost much to decode: twenty PNGs of 8192 x 8192 and a 360-byte SVG.
HUGE = png_text(8192, 8192)
SVG = base64.b64encode(b"""<svg xmlns="http://www.w3.org/2000/svg" width="8000" height="8000">\
<filter id="f"><feTurbulence baseFrequency="0.9" numOctaves="10"/><feGaussianBlur \
stdDeviation="40"/></filter><rect width="8000" height="8000" filter="url(#f)"/></svg>""").decode()
COSTLY_PAGE = """<!doctype html><html><body><h1>Costly labels</h1>
<button id="costly" onclick="costly()">Costly</button>
<script>
function costly() {
  var huge = [];
  for (var i = 0; i < 20; i++) { huge.push('%(huge)s'); }
  webkit.messageHandlers.print.postMessage({paper: '62x29', pngs: huge});
  webkit.messageHandlers.print.postMessage({paper: '62x29', url: location.href});
}
function svg() {
  webkit.messageHandlers.print.postMessage(
      {paper: '62x29', png: 'data:image/png;base64,%(svg)s', url: location.href});
}
</script>
<button id="svg" onclick="svg()">SVG</button></body></html>""" % {"huge": HUGE, "svg": SVG}


def test_costly_label_images_are_refused_while_the_window_keeps_answering():
    site = desktop.Site({"/": COSTLY_PAGE})
    desktop.write_defaults({"serverURL": site.url("/")})
    try:
        for button in ("costly", "svg"):
            app = start_app()
            app.wait_for_page_text("Costly labels")
            press(app, button)
            # No image is decoded: the page itself is soon loaded at the label size and its
            # print dialog opens (decoding the images took the window 20 s and 55 s).
            print_dialog(app, timeout=10)
            app.activate_action("quit")
            check_equal(app.wait_exit(timeout=5, what="the application to quit after %s" % button),
                        0, "the exit status")
    finally:
        site.stop()


if __name__ == "__main__":
    desktop.run_cases(
        test_label_prints_at_its_size_and_the_page_learns_the_outcome,
        test_a_sheet_prints_one_label_per_page,
        test_pages_without_a_label_image_print_at_label_size_or_on_the_users_paper,
        test_only_the_main_frame_notifies_while_the_window_is_minimised,
        test_the_demo_notifies_a_few_seconds_after_its_button,
        test_a_burst_of_print_requests_loads_one_page_in_no_new_process,
        test_a_sandboxed_frame_opens_no_print_dialog,
        test_costly_label_images_are_refused_while_the_window_keeps_answering,
    )
