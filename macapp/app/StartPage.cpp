#include "app/StartPage.h"

#include "app/GeneratedPage.h"
#include "app/Texts.h"

namespace hearthmill {

std::string startPage() {
    return generatedPage(tr("Starting " + appNameEN + "…", "正在启动" + appNameZH + "…"));
}

}  // namespace hearthmill
