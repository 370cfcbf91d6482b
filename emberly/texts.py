"""The demo's texts in English and Simplified Chinese, and which of the two a request gets.

A text is looked up by its English wording; the Chinese one stands beside it in CHINESE.
"""

ENGLISH = "en"
SIMPLIFIED_CHINESE = "zh-CN"


def language(accept_language):
    """The page language for an Accept-Language header (None when the request has none).

    The language range of highest weight that one of ours matches wins, ties going to the
    earlier one; every "zh" range gives Chinese (Simplified is all we have), "en" and "*" give
    English. A weight of 0 rules a range out. Anything else, including no usable range, gives
    English.
    """
    best, best_weight = ENGLISH, 0.0
    for item in (accept_language or "").split(","):
        tag, _, parameters = item.partition(";")
        weight = _weight(parameters)
        primary = tag.strip().replace("_", "-").split("-")[0].lower()
        if primary == "zh":
            found = SIMPLIFIED_CHINESE
        elif primary in ("en", "*"):
            found = ENGLISH
        else:
            continue
        if weight is not None and weight > best_weight:
            best, best_weight = found, weight
    return best


def _weight(parameters):
    """The q value of a range's parameters ("q=0.5"), 1 without one, None when malformed."""
    for parameter in parameters.split(";"):
        key, _, value = parameter.partition("=")
        if key.strip().lower() == "q":
            try:
                weight = float(value.strip())
            except ValueError:
                return None
            return weight if 0.0 <= weight <= 1.0 else None
    return 1.0


class Texts:
    """The texts of one language: tr("Roasts") is "Roasts" or "烘焙记录"."""

    def __init__(self, lang):
        self.lang = SIMPLIFIED_CHINESE if lang == SIMPLIFIED_CHINESE else ENGLISH

    @property
    def chinese(self):
        return self.lang == SIMPLIFIED_CHINESE

    def __call__(self, english):
        # Looked up in both languages, so that a text without its translation fails at once.
        chinese = CHINESE[english]
        return chinese if self.chinese else english


CHINESE = {
    # Every page
    "Overview": "概览",
    "Roasts": "烘焙记录",
    "Labels": "标签",
    "Profiles": "烘焙曲线",
    "More": "更多",
    "%s · Hearthmill": "%s · 炉边豆舍",
    "Hearthmill demo · runs on this computer only": "炉边豆舍演示 · 仅在本机运行",
    "Hearthmill demo · served over the network": "炉边豆舍演示 · 通过网络提供",
    "%d bytes": "%d 字节",
    "1 byte": "1 字节",
    # Overview
    "Welcome to Hearthmill": "欢迎使用炉边豆舍",
    "Your roasting companion for small batches. Recordings you send from the roaster land in the "
    "inbox; from here you can look them over, print bag labels and fetch starter profiles.":
        "小批量烘焙的好帮手。从烘焙机发送的记录会进入收件箱；在这里可以查看记录、打印包装标签、"
        "下载入门烘焙曲线。",
    "Recordings in inbox": "收件箱中的记录",
    "View roasts →": "查看烘焙记录 →",
    "Session": "会话",
    "New session started": "已开始新会话",
    "Session active": "会话进行中",
    "Kept on this computer only.": "仅保存在本机。",
    "Kept on the computer that runs this demo.": "保存在运行本演示的电脑上。",
    "Next up": "接下来",
    "Print a bag label": "打印包装标签",
    "Download a starter profile": "下载入门烘焙曲线",
    "Latest received": "最近收到",
    # Roasts
    "Recordings received in the inbox, newest first.": "收件箱中收到的记录，最新的在前。",
    "Recording": "记录",
    "Size": "大小",
    "Received": "收到时间",
    "No recordings yet. Send a roast from the roaster and it will show up here.":
        "还没有记录。从烘焙机发送一次烘焙记录，它就会出现在这里。",
    # Labels
    "Bag labels for a 62 × 29 mm label roll. The preview below is what gets printed.":
        "适用于 62 × 29 毫米标签卷的包装标签。下方的预览就是打印出来的样子。",
    "Print label": "打印标签",
    "Print sheet": "打印一组",
    "“Print sheet” sends labels for the next three batches at once.":
        "“打印一组”会一次送出接下来三批的标签。",
    "Roasted %s": "烘焙于 %s",
    "Printed.": "已打印。",
    "Not printed.": "未打印。",
    "Sending to the printer…": "正在发送到打印机…",
    "Sheet printing needs the Hearthmill app.": "打印一组需要炉边豆舍应用。",
    "Ethiopia Yirgacheffe": "埃塞俄比亚 耶加雪菲",
    "Brazil Cerrado": "巴西 喜拉朵",
    "Colombia Huila": "哥伦比亚 慧兰",
    "Light roast · Batch %d": "浅烘 · 第 %d 批",
    "Medium roast · Batch %d": "中烘 · 第 %d 批",
    "Medium-dark roast · Batch %d": "中深烘 · 第 %d 批",
    # Profiles
    "Starter roast profiles to load into Artisan as a background curve.":
        "入门烘焙曲线，可载入 Artisan 作为背景曲线。",
    "Download %s": "下载 %s",
    "Ethiopia Light": "埃塞俄比亚 浅烘",
    "Brazil Medium": "巴西 中烘",
    "Ethiopia Yirgacheffe, washed": "埃塞俄比亚 耶加雪菲，水洗",
    "Brazil Cerrado, natural": "巴西 喜拉朵，日晒",
    "Light roast, dropped soon after first crack.": "浅烘，一爆后不久出锅。",
    "Medium roast with a longer development.": "中烘，发展时间较长。",
    # More
    "Extras that work together with the Hearthmill app.": "与炉边豆舍应用配合使用的附加功能。",
    "Notifications": "通知",
    "Notify: roast finished": "通知：烘焙完成",
    "Clear badge": "清除标记",
    "notification: in 5 s": "通知：5 秒后发出",
    "notification: sent (%d)": "通知：已发出（%d）",
    "notification: unavailable": "通知：不可用",
    "badge: cleared": "标记：已清除",
    "Roast finished": "烘焙完成",
    "Batch %d is ready to cool.": "第 %d 批可以冷却了。",
    # Error pages
    "Not found": "未找到",
    "There is no page at this address.": "这个地址没有页面。",
    "Method not allowed": "不允许的请求方法",
    "This address does not accept %s.": "这个地址不接受 %s 请求。",
    "Back to the overview": "返回概览",
}
