/*
 * Builds the start page in two forms from one localised text, which serves as title and body:
 * startPage adds a spinner, stillStartPage leaves it out.
 */
#include "app/StartPage.h"

#include "app/GeneratedPage.h"
#include "app/Texts.h"

namespace hearthmill {

namespace {
std::string startPageText() {
    return tr("Starting " + appNameEN + "…", "正在启动" + appNameZH + "…");
}
}  // namespace

std::string startPage() {
    std::string text = startPageText();
    return generatedPage(
        text, "<div>" + text + "<div class=\"spinner\" role=\"progressbar\"></div></div>");
}

std::string stillStartPage() {
    std::string text = startPageText();
    return generatedPage(text, "<div>" + text + "</div>");
}

}  // namespace hearthmill
