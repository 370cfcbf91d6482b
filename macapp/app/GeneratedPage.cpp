#include "app/GeneratedPage.h"

namespace hearthmill {

const char* const generatedPageStyle =
    "<style>body{font:15px "
    "-apple-system;color:#8a857b;background:#f6f4ef;display:grid;place-items:center;"
    "height:100vh;margin:0;text-align:center}</style>";

std::string generatedPage(const std::string& bodyContent) {
    return std::string(generatedPageStyle) + "<body>" + bodyContent + "</body>";
}

}  // namespace hearthmill
