"""The Labels tab's script, run in JavaScriptCore against a stand-in page: the label printed is
the very canvas the preview shows."""

import re
import unittest

from emberly import pages
from emberly.texts import ENGLISH, SIMPLIFIED_CHINESE

try:
    import gi

    gi.require_version("JavaScriptCore", "4.1")
    from gi.repository import JavaScriptCore
except (ImportError, ValueError):
    JavaScriptCore = None

# Canvases that note what is drawn on them; a canvas's image names the canvas and its texts.
STAND_IN_PAGE = """
function Canvas(name) {
  var self = this;
  this.name = name;
  this.texts = [];
  this.getContext = function () {
    return {
      fillRect: function () {}, beginPath: function () {}, moveTo: function () {},
      lineTo: function () {}, stroke: function () {},
      fillText: function (text) { self.texts.push(text); },
      measureText: function (text) { return {width: 10 * text.length}; }
    };
  };
  this.toDataURL = function (type) { return type + ' ' + self.name + ': ' + self.texts.join(' | '); };
  this.addEventListener = function () {};
}
var created = 0;
var elements = {'label-image': new Canvas('label-image'), 'print-label': new Canvas('button'),
                'print-sheet': new Canvas('button'), 'print-status': {}};
var document = {
  getElementById: function (id) { return elements[id]; },
  createElement: function (tag) { created += 1; return new Canvas('new canvas ' + created); }
};
var window = {};
"""


def label_script(markup):
    return re.search(r"<script>(.*?)</script>", markup, re.S).group(1)


@unittest.skipIf(JavaScriptCore is None, "needs JavaScriptCore's introspection data")
class LabelScriptTest(unittest.TestCase):
    def run_page(self, lang):
        context = JavaScriptCore.Context()
        markup = pages.labels("2024-05-14", lang)
        context.evaluate(STAND_IN_PAGE + label_script(markup), -1)
        self.assertIsNone(context.get_exception())

        def value(expression):
            result = context.evaluate(expression, -1)
            self.assertIsNone(context.get_exception(), expression)
            return result.to_string()

        return markup, value

    def test_the_printed_label_is_the_previewed_canvas(self):
        for lang, bean, second in (
            (ENGLISH, "Ethiopia Yirgacheffe", "Brazil Cerrado"),
            (SIMPLIFIED_CHINESE, "埃塞俄比亚 耶加雪菲", "巴西 喜拉朵"),
        ):
            with self.subTest(lang=lang):
                markup, value = self.run_page(lang)
                self.assertRegex(markup, r'<figure id="label-preview">\s*<canvas id="label-image"')
                # Drawn on loading, before anything is printed.
                preview = value("elements['label-image'].toDataURL('image/png')")
                self.assertIn(bean, preview)
                self.assertEqual(value("window.labelPng()"), preview)
                self.assertEqual(value("window.labelPng(0)"), preview)
                self.assertEqual(value("created"), "0")
                # The sheet's other batches are drawn alike on canvases of their own.
                other = value("window.labelPng(1)")
                self.assertTrue(other.startswith("image/png new canvas 1: "), other)
                self.assertIn(second, other)
                self.assertEqual(other.split(" | ")[0].split(": ")[1], preview.split(" | ")[0].split(": ")[1])


if __name__ == "__main__":
    unittest.main()
