"""The window, its start page, its menus and the zoom of its page, as a user and assistive
technology see them."""

import desktop
from desktop import check_equal, start_app, wait_for

SEPARATOR = ("separator", "", "", False)


def item(name, accelerator="", checked=False, kind="menu item"):
    return (kind, name, accelerator, checked)


def check_item(name, accelerator="", checked=False):
    return item(name, accelerator, checked, "check menu item")


# The menu bar in English, in local mode.
ENGLISH_MENUS = [
    ("Hearthmill", [
        item("About Hearthmill"),
        SEPARATOR,
        check_item("Connect to Server…", "Ctrl+,"),
        check_item("Use This Computer", checked=True),
        item("Send Recordings Now"),
        SEPARATOR,
        item("Hide Hearthmill", "Ctrl+H"),
        item("Quit Hearthmill", "Ctrl+Q"),
    ]),
    ("Edit", [
        item("Undo", "Ctrl+Z"),
        item("Redo", "Ctrl+Shift+Z"),
        SEPARATOR,
        item("Cut", "Ctrl+X"),
        item("Copy", "Ctrl+C"),
        item("Paste", "Ctrl+V"),
        item("Select All", "Ctrl+A"),
    ]),
    ("View", [
        item("Reload", "Ctrl+R"),
        item("Back", "Ctrl+["),
        item("Forward", "Ctrl+]"),
        SEPARATOR,
        item("Actual Size", "Ctrl+0"),
        item("Zoom In", "Ctrl++"),
        item("Zoom Out", "Ctrl+-"),
        SEPARATOR,
        item("Print…", "Ctrl+P"),
        item("Full Screen", "F11"),
    ]),
    ("Window", [
        item("Minimize", "Ctrl+M"),
        item("Close", "Ctrl+W"),
    ]),
]

# (LANGUAGE, the start page's message, the menu titles, the server items)
LANGUAGES = [
    (None, "Starting Hearthmill…", ["Hearthmill", "Edit", "View", "Window"],
     ["Connect to Server…", "Use This Computer"]),
    # The Chinese titles carry their mnemonic's letter, which assistive technology reads too.
    ("zh_CN", "正在启动炉边豆舍…", ["炉边豆舍(H)", "编辑(E)", "显示(V)", "窗口(W)"],
     ["连接服务器(C)…", "使用本机(U)"]),
]


def test_start_page_and_names_follow_the_language():
    # A server that never answers keeps the start page on screen.
    project = desktop.make_project(desktop.SILENT_SERVER)
    for language, message, menu_titles, server_items in LANGUAGES:
        app = start_app({"EMBERLY_PROJECT": project}, language=language)
        wait_for(app.title, "the window title", until=lambda t: t == desktop.TITLE)
        wait_for(app.page_text, "the start message %r" % message,
                 until=lambda text: text.strip() == message)
        menus = app.menus()
        check_equal([title for title, _ in menus], menu_titles, "menu titles (%s)" % language)
        check_equal([name for _, name, _, _ in menus[0][1][2:4]], server_items,
                    "server items (%s)" % language)
        app.stop()


def test_menu_bar_holds_the_four_menus():
    app = start_app({"EMBERLY_PROJECT": desktop.make_project(desktop.SILENT_SERVER)})
    menus = wait_for(app.menus, "the four menus", until=lambda m: len(m) == 4)
    for (title, items), (expected_title, expected_items) in zip(menus, ENGLISH_MENUS):
        check_equal(title, expected_title, "menu title")
        check_equal(items, expected_items, "the items of %s" % title)


# A page that shows its own width in CSS pixels: zooming in makes it narrower.
WIDTH_PAGE = """<!DOCTYPE html><html><head><meta charset="utf-8"><title>Width</title></head>
<body><h1 id="width">width ?</h1>
<script>
function show() { document.getElementById('width').textContent = 'width ' + window.innerWidth; }
show(); addEventListener('resize', show); setInterval(show, 100);
</script></body></html>"""


def page_width(app):
    heading = desktop.first_descendant(app.document(), lambda o: desktop.role(o) == "heading")
    text = desktop.text_of(heading) if heading is not None else ""
    return int(text.split()[1]) if text.startswith("width ") and text[6:].isdigit() else None


# (how, what, the zoom level after it)
ZOOM_STEPS = [
    ("action", "zoomIn", 1.1),
    ("action", "zoomIn", 1.2),
    ("action", "zoomOut", 1.1),
    ("action", "zoomReset", 1.0),
    ("key", "ctrl+minus", 0.9),
    ("key", "ctrl+equal", 1.0),
    ("key", "ctrl+plus", 1.1),
]


def test_zoom_changes_the_page_zoom():
    app = start_app({"EMBERLY_PROJECT": desktop.page_server_project(WIDTH_PAGE)})
    natural = wait_for(lambda: page_width(app), "the page to show its width")
    window = app.main_window()
    for how, what, zoom in ZOOM_STEPS:
        if how == "action":
            app.activate_action(what, wait=True)
        else:
            desktop.key(window, what)
        expected = natural / zoom
        wait_for(lambda: page_width(app), "a width of about %.0f after %s (zoom %.1f)"
                 % (expected, what, zoom), until=lambda w: w is not None and abs(w - expected) <= 1.5)


if __name__ == "__main__":
    desktop.run_cases(
        test_start_page_and_names_follow_the_language,
        test_menu_bar_holds_the_four_menus,
        test_zoom_changes_the_page_zoom,
    )
