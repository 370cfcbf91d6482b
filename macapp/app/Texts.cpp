/*
 * Holds the language and display names and picks between English and Chinese text. Text made
 * before settleLanguageAndNames runs keeps the earlier language and names.
 */
#include "app/Texts.h"

#include "app/BundleInfo.h"

namespace hearthmill {

bool chinese = false;
std::string appNameEN = "Hearthmill";
std::string appNameZH = "炉边豆舍";
std::string appName = appNameEN;
std::string appTitle = appNameZH + " " + appNameEN;

// Returns a reference to an argument. String literals make temporaries here, so the result must be
// copied within the same full expression.
const std::string& tr(const std::string& english, const std::string& chineseText) {
    return chinese ? chineseText : english;
}

std::string signInAgainNotice() {
    return tr("The server asks you to sign in again.", "服务器要求重新登录。");
}

bool prefersChinese(const std::vector<std::string>& preferredLanguages) {
    return !preferredLanguages.empty() && preferredLanguages.front().starts_with("zh");
}

void settleLanguageAndNames(const std::vector<std::string>& preferredLanguages,
                            const BundleInfo& bundle) {
    chinese = prefersChinese(preferredLanguages);
    appNameEN = bundle.string("AppNameEnglish").value_or("Hearthmill");
    appNameZH = bundle.string("AppNameChinese").value_or("炉边豆舍");
    // Needs the language and both names, so it comes after them.
    appName = chinese ? appNameZH : appNameEN;
    appTitle = appNameZH + " " + appNameEN;
}

}  // namespace hearthmill
