"""The demo web application speaks the shell's language: the web view asks for it in each
request's Accept-Language, and the demo answers in it; served on this computer, it says so."""

import desktop
from desktop import check, check_equal, start_app, wait_for

TABS = ["overview", "roasts", "labels", "profiles", "more"]

# (LANGUAGE, the overview's heading, the names of the tabs, the Labels tab's heading, where the
# demo says it runs)
LANGUAGES = [
    (None, "Welcome to Hearthmill", ["Overview", "Roasts", "Labels", "Profiles", "More"],
     "Labels", "Hearthmill demo · runs on this computer only"),
    ("zh_CN", "欢迎使用炉边豆舍", ["概览", "烘焙记录", "标签", "烘焙曲线", "更多"], "标签",
     "炉边豆舍演示 · 仅在本机运行"),
]


def heading(app):
    found = desktop.first_descendant(app.document(), lambda o: desktop.role(o) == "heading")
    return desktop.text_of(found).strip() if found is not None else None


def test_the_demo_follows_the_language_of_the_shell():
    for language, welcome, tab_names, labels, where in LANGUAGES:
        app = start_app(language=language)
        app.wait_for_page_text(welcome, timeout=30)
        check(where in app.page_text(), "the local server's footer %r" % where)
        check_equal([desktop.text_of(app.element("tab-" + tab)).strip() for tab in TABS],
                    tab_names, "the tabs under LANGUAGE=%s" % language)
        # A page the user moves to is asked for in the same language.
        desktop.do_action(app.element("tab-labels"), "jump", "click")
        wait_for(lambda: heading(app), "the Labels tab's heading %r" % labels,
                 until=lambda found: found == labels)
        app.stop()


if __name__ == "__main__":
    desktop.run_cases(test_the_demo_follows_the_language_of_the_shell)
