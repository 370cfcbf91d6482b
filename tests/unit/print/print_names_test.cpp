/*
 * Checks the names given to label jobs and label papers in English and Chinese. The language is
 * global state, so each case switches it through a scoped object before asking for the name.
 */
#include <gtest/gtest.h>

#include "app/Texts.h"
#include "print/Paper.h"
#include "print/PrintNames.h"

namespace hearthmill::test {
namespace {

// The interface language for one test, back to English after it.
class InLanguage {
  public:
    explicit InLanguage(bool inChinese) {
        chinese = inChinese;
        appName = inChinese ? appNameZH : appNameEN;
    }
    // Returns to English whatever was set before, also when a test leaves early.
    ~InLanguage() {
        chinese = false;
        appName = appNameEN;
    }
    // A copy's destructor would reset the language while the first object is still in use.
    InLanguage(const InLanguage&) = delete;
    InLanguage& operator=(const InLanguage&) = delete;
};

TEST(PrintNamesTest, LabelJobsAreTheApplicationsLabelOrLabels) {
    // Zero labels take the plural in English; the Chinese name is the same for 1 and 3.
    const struct {
        bool chinese;
        std::size_t labels;
        const char* name;
    } cases[] = {
        {false, 1, "Hearthmill label"},  {false, 3, "Hearthmill labels"},
        {false, 0, "Hearthmill labels"}, {true, 1, "炉边豆舍 标签"},
        {true, 3, "炉边豆舍 标签"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        InLanguage language(c.chinese);
        EXPECT_EQ(labelJobName(c.labels), c.name);
    }
}

TEST(PrintNamesTest, ALabelPaperIsNamedByItsSizeInMillimetres) {
    // Sizes round to tenths: 29.26 gives 29.3, and 152.04 gives 152 with no ".0".
    const struct {
        bool chinese;
        const char* paper;
        const char* name;
    } cases[] = {
        {false, "62x29", "Label 62 × 29 mm"},
        {false, "29x62", "Label 29 × 62 mm"},
        // Tenths stay, whatever the locale's decimal mark; finer parts round.
        {false, "62.5x29.26", "Label 62.5 × 29.3 mm"},
        {false, "102x152.04", "Label 102 × 152 mm"},
        {true, "62x29", "标签 62 × 29 毫米"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paper);
        InLanguage language(c.chinese);
        EXPECT_EQ(labelPaperName(*paper(c.paper)), c.name);
    }
}

}  // namespace
}  // namespace hearthmill::test
