"""HTML for the demo pages.

The desktop shell and its tests drive these pages by element id, so keep the
ids below stable:

  every page   <h1>; nav#tabs with a#tab-overview, a#tab-roasts, a#tab-labels,
               a#tab-profiles, a#tab-more (the current one has aria-current)
  overview     #inbox-count (number of recordings), #session (session state)
  roasts       #roast-list (table, one tr.roast per recording, newest first,
               td.size carries data-bytes) or #roast-empty when there are none
  labels       <html data-paper="62x29">; #label-preview (the 62x29 mm card: the
               canvas #label-image, with its texts #label-bean, #label-roast,
               #label-date for readers); button#print-label (window.print),
               button#print-sheet (posts three PNGs to the "print" message
               handler), #print-status; window.labelPng() returns the previewed
               canvas as a PNG data URL, labelPng(i) batch i of the sheet;
               window.labelPrinted(ok) reports back
  profiles     #profile-list with a#profile-<id> links to /profiles/<id>.alog
  more         button#notify, #notify-clear, #notify-result

Every text comes in English and in Simplified Chinese (emberly.texts); each page function
takes the language, and the root element carries it in lang. A page for a client on another
computer (remote=True) does not claim to stay on "this computer".
"""

import datetime
import html
import json

from emberly import profiles, texts
from emberly.texts import ENGLISH

TABS = [
    ("overview", "Overview"),
    ("roasts", "Roasts"),
    ("labels", "Labels"),
    ("profiles", "Profiles"),
    ("more", "More"),
]
TAB_IDS = {tab for tab, _ in TABS}

# The three batches printed by "Print sheet" (bean, roast, batch number); the first is the one
# previewed.
BATCHES = [
    ("Ethiopia Yirgacheffe", "Light roast · Batch %d", 12),
    ("Brazil Cerrado", "Medium roast · Batch %d", 13),
    ("Colombia Huila", "Medium-dark roast · Batch %d", 14),
]


def _batches(t):
    return [{"bean": t(bean), "roast": t(roast) % number} for bean, roast, number in BATCHES]

_CSS = """
:root { color-scheme: light; }
* { box-sizing: border-box; }
html { background: #f6f4ef; }
body {
  margin: 0; color: #3b322c; background: #f6f4ef;
  font: 15px/1.55 %(latin_first)s;
}
:lang(zh) { font-family: %(cjk_first)s; }
header.site { background: #3f3129; color: #f6efe6; }
.wrap { max-width: 860px; margin: 0 auto; padding: 0 24px; }
header.site .wrap { display: flex; align-items: baseline; gap: 12px; padding-top: 18px; padding-bottom: 14px; }
.brand { font-size: 22px; font-weight: 650; letter-spacing: .02em; }
.brand-sub { color: #d9c6b0; font-size: 15px; letter-spacing: .15em; }
.mark { display: inline-block; width: 12px; height: 12px; border-radius: 50% 50% 50% 0;
        background: #d08a4b; transform: rotate(-45deg); margin-right: 4px; }
nav#tabs { background: #4b3b31; }
nav#tabs .wrap { display: flex; gap: 4px; flex-wrap: wrap; }
nav#tabs a { color: #e9dccd; text-decoration: none; padding: 9px 14px 8px; border-bottom: 3px solid transparent; }
nav#tabs a:hover { color: #fff; }
nav#tabs a[aria-current="page"] { color: #fff; border-bottom-color: #d08a4b; }
main.wrap { padding-top: 28px; padding-bottom: 48px; }
footer.wrap { padding-top: 14px; padding-bottom: 28px; }
h1 { font-size: 26px; font-weight: 650; margin: 0 0 6px; color: #2f2620; }
h2 { font-size: 17px; margin: 28px 0 10px; color: #4b3b31; }
p.lead { color: #6f635a; margin: 0 0 22px; max-width: 640px; }
a { color: #8a5a3b; }
.cards { display: grid; grid-template-columns: repeat(auto-fill, minmax(220px, 1fr)); gap: 14px; }
.card { background: #fffdf9; border: 1px solid #e6ded3; border-radius: 10px; padding: 16px 18px; }
.card .num { font-size: 30px; font-weight: 650; color: #8a5a3b; line-height: 1.2; }
.card .label { color: #7a6f66; font-size: 13px; text-transform: uppercase; letter-spacing: .06em; }
.card a { text-decoration: none; }
table { width: 100%; border-collapse: collapse; background: #fffdf9; border: 1px solid #e6ded3; border-radius: 10px; overflow: hidden; }
th, td { text-align: left; padding: 9px 14px; border-bottom: 1px solid #eee7dd; }
th { font-size: 12px; text-transform: uppercase; letter-spacing: .06em; color: #7a6f66; background: #f8f4ee; }
tr:last-child td { border-bottom: none; }
td.size, td.when { color: #6f635a; white-space: nowrap; }
.empty { background: #fffdf9; border: 1px dashed #d8cdbf; border-radius: 10px; padding: 22px; color: #7a6f66; }
button { font: inherit; color: #3b322c; background: #fffdf9; border: 1px solid #cdbfae; border-radius: 8px;
         padding: 7px 14px; cursor: pointer; }
button:hover { background: #f3ece3; }
button.primary { background: #8a5a3b; border-color: #7a4e32; color: #fff; }
button.primary:hover { background: #7a4e32; }
.row { display: flex; flex-wrap: wrap; align-items: center; gap: 10px; margin: 10px 0; }
.result { color: #6f635a; font-size: 14px; min-height: 1.4em; }
code { background: #efe8de; padding: 1px 5px; border-radius: 4px; font-size: 13px; }
footer { color: #9a8e84; font-size: 13px; padding-bottom: 28px; }
"""

# The desktop's own font first; then English names Latin faces before the CJK one, whose curly
# quotes are full width, while Chinese text takes the CJK face first, full-width quotes and all.
LATIN_FIRST = 'system-ui, Cantarell, "DejaVu Sans", "Noto Sans CJK SC", sans-serif'
CJK_FIRST = '"Noto Sans CJK SC", system-ui, sans-serif'
_CSS = _CSS.replace("%(latin_first)s", LATIN_FIRST).replace("%(cjk_first)s", CJK_FIRST)

_LABEL_CSS = """
#label-preview { margin: 8px 0 18px; }
/* The card is the very image that is printed, drawn once by the page's script. */
#label-image {
  display: block; width: 372px; aspect-ratio: 62 / 29; background: #fff; border-radius: 6px;
  box-shadow: 0 1px 2px rgba(60,40,30,.12), 0 6px 18px rgba(60,40,30,.10);
  border: 1px solid #e6ded3;
}
/* The label's texts, for readers only: what is seen and printed is the image. */
.lb-text { position: absolute; width: 1px; height: 1px; overflow: hidden; clip: rect(0 0 0 0);
           white-space: nowrap; }
@page { size: 62mm 29mm; margin: 0; }
@media print {
  html, body { background: #fff; }
  body * { visibility: hidden; }
  #label-image { visibility: visible; position: fixed; left: 0; top: 0; width: 62mm; height: 29mm;
                 margin: 0; border: none; border-radius: 0; box-shadow: none; }
}
"""

_LABEL_JS = """
(function () {
  var batches = %(batches)s;
  var roastDate = %(date)s;
  var texts = %(texts)s;
  var family = %(family)s;
  // 62 x 29 mm at 300 dpi.
  var W = 732, H = 343;

  function fit(g, text, weight, size, maxWidth) {
    do {
      g.font = weight + ' ' + size + 'px ' + family;
      size -= 2;
    } while (size > 10 && g.measureText(text).width > maxWidth);
  }

  function draw(batch, c) {
    c.width = W; c.height = H;
    var g = c.getContext('2d');
    g.fillStyle = '#fff'; g.fillRect(0, 0, W, H);
    // Label printers are monochrome: black on white only.
    g.fillStyle = '#000'; g.strokeStyle = '#000';
    g.textBaseline = 'alphabetic';
    g.font = '600 26px ' + family;
    g.fillText('HEARTHMILL \u00b7 \u7089\u8fb9\u8c46\u820d', 36, 58);
    fit(g, batch.bean, '700', 64, W - 72);
    g.fillText(batch.bean, 36, 160);
    g.lineWidth = 3;
    g.beginPath(); g.moveTo(36, 200); g.lineTo(W - 36, 200); g.stroke();
    g.font = '400 32px ' + family;
    g.fillText(batch.roast, 36, 262);
    g.fillText(texts.roasted.replace('%%s', roastDate), 36, 310);
    return c;
  }

  // The preview is drawn once; printing it hands over that very canvas.
  var preview = draw(batches[0], document.getElementById('label-image'));

  // labelPng() is the previewed label; labelPng(i) batch i of the sheet (0 is the preview).
  window.labelPng = function (i) {
    var batch = batches[i || 0];
    var c = batch && i ? draw(batch, document.createElement('canvas')) : preview;
    return c.toDataURL('image/png');
  };

  function status(text) {
    document.getElementById('print-status').textContent = text;
  }

  window.labelPrinted = function (ok) {
    status(ok ? texts.printed : texts.notPrinted);
  };

  document.getElementById('print-label').addEventListener('click', function () {
    window.print();
  });

  document.getElementById('print-sheet').addEventListener('click', function () {
    if (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.print) {
      var pngs = [window.labelPng(0), window.labelPng(1), window.labelPng(2)];
      status(texts.sending);
      window.webkit.messageHandlers.print.postMessage({paper: '62x29', pngs: pngs});
    } else {
      status(texts.needsApp);
    }
  });
})();
"""

_MORE_JS = """
(function () {
  var texts = %(texts)s;
  function $(id) { return document.getElementById(id); }
  function show(id, text) { $(id).textContent = text; }
  function on(id, fn) { $(id).addEventListener('click', fn); }

  // The roast "finishes" a few seconds after the press, so that there is time to switch to
  // another window: the shell posts notifications only while its window is not in front.
  var finished = 0;
  on('notify', function () {
    if (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.notify) {
      var delay = 5000;
      show('notify-result', texts.inFive);
      setTimeout(function () {
        finished += 1;
        window.webkit.messageHandlers.notify.postMessage({
          title: texts.finished,
          body: texts.ready.replace('%%d', 11 + finished),
          badge: finished});
        show('notify-result', texts.sent.replace('%%d', finished));
      }, delay);
    } else {
      show('notify-result', texts.unavailable);
    }
  });
  on('notify-clear', function () {
    if (window.webkit && window.webkit.messageHandlers && window.webkit.messageHandlers.notify) {
      finished = 0;
      window.webkit.messageHandlers.notify.postMessage({clear: true});
      show('notify-result', texts.cleared);
    } else {
      show('notify-result', texts.unavailable);
    }
  });
})();
"""


# A client on another computer is not told that the demo runs, or keeps its data, on its own.
_LOCAL_FOOTER = "Hearthmill demo · runs on this computer only"
_REMOTE_FOOTER = "Hearthmill demo · served over the network"
_LOCAL_KEPT = "Kept on this computer only."
_REMOTE_KEPT = "Kept on the computer that runs this demo."


def _e(text):
    return html.escape(str(text), quote=True)


def _script_json(value):
    # Safe inside <script>: no "</script>" or "<!--" can be formed.
    return json.dumps(value).replace("<", "\\u003c").replace(">", "\\u003e").replace("&", "\\u0026")


def _layout(t, tab, title, body, extra_css="", script="", html_attrs="", remote=False):
    nav = "".join(
        '<a id="tab-%s" href="/?tab=%s"%s>%s</a>'
        % (name, name, ' aria-current="page"' if name == tab else "", _e(t(label)))
        for name, label in TABS
    )
    # The brand stays in both languages; the half in the other language says which it is.
    brand_lang = ' lang="en"' if t.chinese else ""
    return (
        "<!DOCTYPE html>\n"
        '<html lang="%s"%s>\n<head>\n<meta charset="utf-8">\n'
        '<meta name="viewport" content="width=device-width, initial-scale=1">\n'
        "<title>%s</title>\n<style>%s%s</style>\n</head>\n<body>\n"
        '<header class="site"><div class="wrap"><span class="brand"%s><span class="mark"></span>Hearthmill</span>'
        '<span class="brand-sub" lang="zh-Hans">炉边豆舍</span></div></header>\n'
        '<nav id="tabs"><div class="wrap">%s</div></nav>\n'
        '<main class="wrap">\n%s\n</main>\n'
        '<footer class="wrap">%s</footer>\n'
        "%s</body>\n</html>\n"
    ) % (
        t.lang,
        html_attrs,
        _e(t("%s · Hearthmill") % title),
        _CSS,
        extra_css,
        brand_lang,
        nav,
        body,
        _e(t(_REMOTE_FOOTER if remote else _LOCAL_FOOTER)),
        ("<script>%s</script>\n" % script) if script else "",
    )


def _human_size(t, n):
    if n < 1024:
        return t("%d bytes") % n if n != 1 else t("1 byte")
    for unit in ("KB", "MB", "GB"):
        n /= 1024.0
        if n < 1024 or unit == "GB":
            return "%.1f %s" % (n, unit)


def overview(recordings, session_new, lang=ENGLISH, remote=False):
    t = texts.Texts(lang)
    count = len(recordings)
    session = t("New session started") if session_new else t("Session active")
    body = """
<h1>%s</h1>
<p class="lead">%s</p>
<div class="cards">
  <div class="card"><div class="label">%s</div>
    <div class="num" id="inbox-count">%d</div><a href="/?tab=roasts">%s</a></div>
  <div class="card"><div class="label">%s</div>
    <div class="num" style="font-size:18px;padding:8px 0 6px" id="session">%s</div>
    <span class="result">%s</span></div>
  <div class="card"><div class="label">%s</div>
    <div style="padding:6px 0 2px"><a href="/?tab=labels">%s</a><br>
    <a href="/?tab=profiles">%s</a></div></div>
</div>
%s
""" % (
        _e(t("Welcome to Hearthmill")),
        _e(t("Your roasting companion for small batches. Recordings you send from the roaster land in "
             "the inbox; from here you can look them over, print bag labels and fetch starter profiles.")),
        _e(t("Recordings in inbox")),
        count,
        _e(t("View roasts →")),
        _e(t("Session")),
        _e(session),
        _e(t(_REMOTE_KEPT if remote else _LOCAL_KEPT)),
        _e(t("Next up")),
        _e(t("Print a bag label")),
        _e(t("Download a starter profile")),
        _latest(t, recordings),
    )
    return _layout(t, "overview", t("Overview"), body, remote=remote)


def _latest(t, recordings, shown=5):
    """The newest recordings received, so an upload shows on the overview at once."""
    if not recordings:
        return ""
    items = "".join('<li class="received">%s</li>' % _e(name) for name, _, _ in recordings[:shown])
    return '<h2>%s</h2><ul id="latest">%s</ul>' % (_e(t("Latest received")), items)


def roasts(recordings, lang=ENGLISH, remote=False):
    t = texts.Texts(lang)
    if recordings:
        rows = "".join(
            '<tr class="roast"><td class="name">%s</td><td class="size" data-bytes="%d">%s</td>'
            '<td class="when">%s</td></tr>'
            % (
                _e(name),
                size,
                _e(_human_size(t, size)),
                _e(datetime.datetime.fromtimestamp(mtime).strftime("%Y-%m-%d %H:%M")),
            )
            for name, size, mtime in recordings
        )
        listing = (
            '<table id="roast-list"><thead><tr><th>%s</th><th>%s</th><th>%s</th></tr>'
            "</thead><tbody>%s</tbody></table>"
            % (_e(t("Recording")), _e(t("Size")), _e(t("Received")), rows)
        )
    else:
        listing = '<div class="empty" id="roast-empty">%s</div>' % _e(
            t("No recordings yet. Send a roast from the roaster and it will show up here.")
        )
    body = '<h1>%s</h1>\n<p class="lead">%s</p>\n%s' % (
        _e(t("Roasts")),
        _e(t("Recordings received in the inbox, newest first.")),
        listing,
    )
    return _layout(t, "roasts", t("Roasts"), body, remote=remote)


def labels(today=None, lang=ENGLISH, remote=False):
    t = texts.Texts(lang)
    today = today or datetime.date.today().isoformat()
    batches = _batches(t)
    first = batches[0]
    body = """
<h1>%s</h1>
<p class="lead">%s</p>
<figure id="label-preview">
  <canvas id="label-image" width="732" height="343" aria-hidden="true"></canvas>
  <figcaption class="lb-text"><span id="label-bean">%s</span> · <span id="label-roast">%s</span> ·
    <span>%s</span></figcaption>
</figure>
<div class="row">
  <button type="button" class="primary" id="print-label">%s</button>
  <button type="button" id="print-sheet">%s</button>
  <span class="result" id="print-status" role="status"></span>
</div>
<p class="result">%s</p>
""" % (
        _e(t("Labels")),
        _e(t("Bag labels for a 62 × 29 mm label roll. The preview below is what gets printed.")),
        _e(first["bean"]),
        _e(first["roast"]),
        _e(t("Roasted %s")) % ('<span id="label-date">%s</span>' % _e(today)),
        _e(t("Print label")),
        _e(t("Print sheet")),
        _e(t("“Print sheet” sends labels for the next three batches at once.")),
    )
    script_texts = {
        "roasted": t("Roasted %s"),
        "printed": t("Printed."),
        "notPrinted": t("Not printed."),
        "sending": t("Sending to the printer…"),
        "needsApp": t("Sheet printing needs the Hearthmill app."),
    }
    script = _LABEL_JS % {
        "batches": _script_json(batches),
        "date": _script_json(today),
        "texts": _script_json(script_texts),
        "family": _script_json(CJK_FIRST if t.chinese else LATIN_FIRST),
    }
    return _layout(
        t,
        "labels",
        t("Labels"),
        body,
        extra_css=_LABEL_CSS,
        script=script,
        html_attrs=' data-paper="62x29"',
        remote=remote,
    )


def profiles_tab(lang=ENGLISH, remote=False):
    t = texts.Texts(lang)
    items = "".join(
        '<div class="card"><div class="label">%s</div><div style="font-weight:600;padding:4px 0 2px">%s</div>'
        '<div class="result" style="padding-bottom:8px">%s</div>'
        '<a id="profile-%s" href="/profiles/%s.alog">%s</a></div>'
        % (
            _e(t(p["title"])),
            _e(t(p["beans"])),
            _e(t(p["notes"])),
            _e(pid),
            _e(pid),
            # The file keeps its one name: it is what Artisan and the shell's targets see.
            _e(t("Download %s") % profiles.download_name(pid)),
        )
        for pid, p in profiles.PROFILES.items()
    )
    body = '<h1>%s</h1>\n<p class="lead">%s</p>\n<div class="cards" id="profile-list">%s</div>' % (
        _e(t("Profiles")),
        _e(t("Starter roast profiles to load into Artisan as a background curve.")),
        items,
    )
    return _layout(t, "profiles", t("Profiles"), body, remote=remote)


def more(lang=ENGLISH, remote=False):
    t = texts.Texts(lang)
    body = """
<h1>%s</h1>
<p class="lead">%s</p>
<h2>%s</h2>
<div class="row"><button type="button" id="notify">%s</button>
  <button type="button" id="notify-clear">%s</button>
  <span class="result" id="notify-result" role="status"></span></div>
""" % (
        _e(t("More")),
        _e(t("Extras that work together with the Hearthmill app.")),
        _e(t("Notifications")),
        _e(t("Notify: roast finished")),
        _e(t("Clear badge")),
    )
    script_texts = {
        "inFive": t("notification: in 5 s"),
        "finished": t("Roast finished"),
        "ready": t("Batch %d is ready to cool."),
        "sent": t("notification: sent (%d)"),
        "unavailable": t("notification: unavailable"),
        "cleared": t("badge: cleared"),
    }
    return _layout(
        t, "more", t("More"), body, script=_MORE_JS % {"texts": _script_json(script_texts)}, remote=remote
    )


def error_page(status, title, message, lang=ENGLISH, remote=False):
    """A page for a failed request; title and message are texts already in the page's language."""
    t = texts.Texts(lang)
    body = '<h1>%s</h1>\n<p class="lead">%s</p>\n<p><a href="/">%s</a></p>' % (
        _e(title),
        _e(message),
        _e(t("Back to the overview")),
    )
    return _layout(t, None, "%d %s" % (status, title), body, remote=remote)
