#include "app/StartPage.h"

#include "app/GeneratedPage.h"
#include "app/Texts.h"

namespace hearthmill {

std::string startPage() {
    std::string text = tr("Starting " + appNameEN + "…", "正在启动" + appNameZH + "…");
    return generatedPage(text, "<div>" + text + "<div class=\"spinner\"></div></div>");
}

}  // namespace hearthmill
