#pragma once

#include <string>
#include <vector>

namespace hearthmill {

class BundleInfo;

// Process-wide values, settled once by main before the application object exists.
extern bool chinese;
extern std::string appNameEN;
extern std::string appNameZH;
extern std::string appName;
extern std::string appTitle;

// The English text, or the Chinese one when Chinese was chosen.
const std::string& tr(const std::string& english, const std::string& chinese);

// The notice of a server that no longer accepts the session uploads go with.
std::string signInAgainNotice();

// Chinese exactly when the first preferred language begins with "zh".
bool prefersChinese(const std::vector<std::string>& preferredLanguages);

// Sets the language and the display names from the languages and the bundle.
void settleLanguageAndNames(const std::vector<std::string>& preferredLanguages,
                            const BundleInfo& bundle);

}  // namespace hearthmill
