/*
 * Checks the HTML pages the shell builds itself: their head, their font list and the escaping of
 * text put into them.
 */
#include <gtest/gtest.h>

#include "app/GeneratedPage.h"

namespace hearthmill {
namespace {

TEST(GeneratedPageTest, TitledEscapedAndStyledForLightAndDark) {
    // The title is escaped by generatedPage, but the content goes in as markup, so callers must
    // escape text in it themselves.
    std::string page = generatedPage("R&D <Lab>", "<p>x</p>");
    EXPECT_TRUE(page.starts_with("<!DOCTYPE html>"));
    EXPECT_NE(page.find("<title>R&amp;D &lt;Lab&gt;</title>"), std::string::npos);
    EXPECT_NE(page.find("prefers-color-scheme:dark"), std::string::npos);
    EXPECT_TRUE(page.ends_with("<body><p>x</p></body>"));
    EXPECT_EQ(page.find("<script"), std::string::npos);
}

TEST(GeneratedPageTest, TextInTheDesktopsOwnFontWithAChineseFallback) {
    std::string page = generatedPage("x", "");
    EXPECT_NE(page.find("font:15px system-ui,Cantarell,\"Noto Sans CJK SC\",sans-serif;"),
              std::string::npos);
    EXPECT_EQ(page.find("apple"), std::string::npos);
}

TEST(GeneratedPageTest, EscapedTextStaysTextInContentAndQuotedAttributes) {
    // An ampersand must not be escaped after the other characters: "<" would become "&lt;" and
    // then "&amp;lt;". Both quote characters are covered because the result may stand inside an
    // attribute.
    const std::pair<const char*, const char*> cases[] = {
        {"plain", "plain"},
        {"R&D <Lab>", "R&amp;D &lt;Lab&gt;"},
        {"say \"hi\" it's", "say &quot;hi&quot; it&apos;s"},
        {"烘焙 &", "烘焙 &amp;"},
        {"", ""},
    };
    for (const auto& [text, escaped] : cases) {
        SCOPED_TRACE(text);
        EXPECT_EQ(htmlEscaped(text), escaped);
    }
}

}  // namespace
}  // namespace hearthmill
