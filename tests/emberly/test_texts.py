"""The demo's language: which one a request's Accept-Language gives, and pages wholly in it."""

import html.parser
import itertools
import json
import re
import unittest

from emberly import pages, profiles, texts
from emberly.texts import ENGLISH, SIMPLIFIED_CHINESE

# (Accept-Language, the page language)
ACCEPT_LANGUAGE = [
    (None, ENGLISH),
    ("", ENGLISH),
    ("en-US", ENGLISH),
    ("zh-CN", SIMPLIFIED_CHINESE),
    ("zh", SIMPLIFIED_CHINESE),
    ("zh-Hans", SIMPLIFIED_CHINESE),
    ("zh-Hans-CN", SIMPLIFIED_CHINESE),
    ("zh-TW", SIMPLIFIED_CHINESE),
    ("ZH-cn", SIMPLIFIED_CHINESE),
    ("zh_CN", SIMPLIFIED_CHINESE),
    ("zh-cn, en;q=0.9", SIMPLIFIED_CHINESE),
    ("en-us, zh;q=0.9", ENGLISH),
    # The range of highest weight wins, wherever it stands.
    ("en;q=0.5, zh-CN", SIMPLIFIED_CHINESE),
    ("zh;q=0.4, en;q=0.8", ENGLISH),
    ("en;q=0.7 , zh ; q=0.8", SIMPLIFIED_CHINESE),
    # A language we do not have steps aside for the next one we do.
    ("fr-FR, zh;q=0.8", SIMPLIFIED_CHINESE),
    ("de, fr;q=0.9", ENGLISH),
    # Equal weights: the first one.
    ("zh;q=0.5, en;q=0.5", SIMPLIFIED_CHINESE),
    ("*, zh;q=0.5", ENGLISH),
    # Weight 0 means "not this one"; malformed weights count for nothing.
    ("zh;q=0", ENGLISH),
    ("zh;q=0, fr", ENGLISH),
    ("zh;q=abc, fr", ENGLISH),
    ("zh;q=2", ENGLISH),
    ("C", ENGLISH),
    ("zhx, zhongwen", ENGLISH),
    (",,;q=1,", ENGLISH),
]


class LanguageTest(unittest.TestCase):
    def test_accept_language(self):
        for header, expected in ACCEPT_LANGUAGE:
            with self.subTest(header=header):
                self.assertEqual(texts.language(header), expected)


class _VisibleText(html.parser.HTMLParser):
    """The text a reader sees, outside elements marked as being in another language (lang) and
    outside script and style; the script's texts object separately."""

    def __init__(self, page_lang):
        super().__init__()
        self.page_lang = page_lang
        self.stack = []  # (tag, in another language or hidden)
        self.texts = []
        self.root_lang = None

    def handle_starttag(self, tag, attrs):
        attrs = dict(attrs)
        if tag == "html":
            self.root_lang = attrs.get("lang")
            return
        outside = bool(self.stack and self.stack[-1][1])
        lang = attrs.get("lang")
        other = lang is not None and lang.split("-")[0] != self.page_lang.split("-")[0]
        if tag not in ("meta", "br", "input"):
            self.stack.append((tag, outside or other or tag in ("script", "style")))

    def handle_endtag(self, tag):
        while self.stack:
            if self.stack.pop()[0] == tag:
                break

    def handle_data(self, data):
        if not (self.stack and self.stack[-1][1]) and data.strip():
            self.texts.append(data.strip())


# Names that stay as they are in Chinese: the profile files keep their names (Artisan and the
# shell's targets folder see them), Artisan is a program's name, sizes keep their units.
KEPT = [profiles.download_name(pid) for pid in profiles.PROFILES] + ["Artisan"]
KEPT_PATTERNS = [r"\S+\.alog", r"\b[KMG]B\b"]
CJK = re.compile(r"[\u3000-\u9fff\uff00-\uffef]")
LATIN = re.compile(r"[A-Za-z]")
# Names of the user's own, in neither language.
RECORDINGS = [("batch-12.alog", 4096, 1700000000), ("2024-05-14.alog", 1, 1700000100)]

# Each tab for a client on this computer or, remote, on another one.
TABS = {
    "overview": lambda lang, remote=False: pages.overview(RECORDINGS, True, lang, remote),
    "roasts": lambda lang, remote=False: pages.roasts(RECORDINGS, lang, remote),
    "no roasts": lambda lang, remote=False: pages.roasts([], lang, remote),
    "labels": lambda lang, remote=False: pages.labels("2024-05-14", lang, remote),
    "profiles": lambda lang, remote=False: pages.profiles_tab(lang, remote),
    "more": lambda lang, remote=False: pages.more(lang, remote),
    "not found": lambda lang, remote=False: pages.error_page(
        404, texts.Texts(lang)("Not found"), texts.Texts(lang)("There is no page at this address."), lang, remote
    ),
}


def latin_left(text):
    for kept in KEPT:
        text = text.replace(kept, "")
    for pattern in KEPT_PATTERNS:
        text = re.sub(pattern, "", text)
    return LATIN.findall(text)


class PagesInOneLanguageTest(unittest.TestCase):
    def test_every_tab_is_in_the_language_asked_for(self):
        languages = ((SIMPLIFIED_CHINESE, latin_left), (ENGLISH, CJK.findall))
        for (tab, page), (lang, foreign), remote in itertools.product(TABS.items(), languages, (False, True)):
            with self.subTest(tab=tab, lang=lang, remote=remote):
                markup = page(lang, remote)
                parser = _VisibleText(lang)
                parser.feed(markup)
                self.assertEqual(parser.root_lang, lang)
                self.assertTrue(parser.texts)
                for text in parser.texts:
                    self.assertEqual(foreign(text), [], text)
                # What the page's script writes into the page.
                found = re.search(r"var texts = (\{.*?\});", markup)
                for text in json.loads(found.group(1)).values() if found else ():
                    self.assertEqual(foreign(re.sub(r"%[sd]", "", text)), [], text)

    def test_the_same_ids_in_both_languages(self):
        ids = re.compile(r'\sid="([^"]+)"')
        for tab, page in TABS.items():
            with self.subTest(tab=tab):
                self.assertEqual(ids.findall(page(SIMPLIFIED_CHINESE)), ids.findall(page(ENGLISH)))


# (language, remote, the footer, the overview's note on the session)
WHERE = [
    (ENGLISH, False, "Hearthmill demo · runs on this computer only", "Kept on this computer only."),
    (ENGLISH, True, "Hearthmill demo · served over the network",
     "Kept on the computer that runs this demo."),
    (SIMPLIFIED_CHINESE, False, "炉边豆舍演示 · 仅在本机运行", "仅保存在本机。"),
    (SIMPLIFIED_CHINESE, True, "炉边豆舍演示 · 通过网络提供", "保存在运行本演示的电脑上。"),
]
THIS_COMPUTER = re.compile(r"this computer|本机")


class RemoteWordingTest(unittest.TestCase):
    def test_pages_say_where_the_demo_runs(self):
        for lang, remote, footer, note in WHERE:
            with self.subTest(lang=lang, remote=remote):
                overview = pages.overview(RECORDINGS, True, lang, remote)
                self.assertIn("<footer class=\"wrap\">%s</footer>" % footer, overview)
                self.assertIn('<span class="result">%s</span>' % note, overview)
                for tab, page in TABS.items():
                    markup = page(lang, remote)
                    self.assertIn(footer, markup, tab)
                    if remote:
                        self.assertIsNone(THIS_COMPUTER.search(markup), tab)


def font_stack(css, selector):
    found = re.search(re.escape(selector) + r"\s*\{[^}]*?font(?:-family)?:\s*(?:15px/1\.55 )?([^;]+);", css)
    return [face.strip().strip('"') for face in found.group(1).split(",")]


class StylesheetFontTest(unittest.TestCase):
    def test_english_names_a_latin_face_before_the_cjk_one_and_chinese_the_cjk_one_first(self):
        english = font_stack(pages._CSS, "body")
        chinese = font_stack(pages._CSS, ":lang(zh)")
        # The desktop's own font first, then Latin faces whose quotes are not full width.
        self.assertEqual(english[0], "system-ui")
        self.assertLess(english.index("DejaVu Sans"), english.index("Noto Sans CJK SC"))
        self.assertLess(english.index("Cantarell"), english.index("Noto Sans CJK SC"))
        self.assertEqual(chinese[0], "Noto Sans CJK SC")
        self.assertNotIn("-apple-system", pages._CSS)

    def test_the_label_is_drawn_in_the_pages_faces(self):
        for lang, stack in ((ENGLISH, pages.LATIN_FIRST), (SIMPLIFIED_CHINESE, pages.CJK_FIRST)):
            with self.subTest(lang=lang):
                self.assertIn("var family = %s;" % json.dumps(stack), pages.labels("2024-05-14", lang))


if __name__ == "__main__":
    unittest.main()
