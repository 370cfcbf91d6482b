#include <gtest/gtest.h>

#include "print/LabelViews.h"
#include "print/Paper.h"
#include "print/PrintSettingsTable.h"

namespace hearthmill::test {
namespace {

using platform::Orientation;
using platform::Pagination;

TEST(PrintSettingsTest, LabelsPrintOnTheirPaperWithoutMarginsFittedAndCentred) {
    const struct {
        const char* paper;
        Orientation orientation;
    } cases[] = {
        {"62x29", Orientation::landscape},
        {"29x62", Orientation::portrait},
        {"50x50", Orientation::portrait},
    };
    for (const auto& [paper, orientation] : cases) {
        SCOPED_TRACE(paper);
        auto size = *hearthmill::paper(paper);
        platform::PrintSettings settings = labelInfo(size);
        EXPECT_EQ(settings.orientation, orientation);
        EXPECT_EQ(settings.paperSize, size);
        EXPECT_EQ(settings.margins, 0);
        EXPECT_EQ(settings.horizontalPagination, Pagination::fit);
        EXPECT_EQ(settings.verticalPagination, Pagination::fit);
        EXPECT_EQ(settings.horizontallyCentered, true);
        EXPECT_EQ(settings.verticallyCentered, true);
    }
}

TEST(PrintSettingsTest, ASheetStacksItsLabelsTopDownOneLabelHighEach) {
    auto size = *paper("62x29");
    std::vector<std::shared_ptr<const platform::Image>> images(3);
    platform::ImageView sheet = pagesView(images, size);
    EXPECT_EQ(sheet.width, size.width);
    EXPECT_EQ(sheet.height, 3 * size.height);
    ASSERT_EQ(sheet.images.size(), 3u);
    for (std::size_t i = 0; i < 3; ++i) {
        EXPECT_EQ(sheet.images[i].frame,
                  (platform::Rect{0, size.height * double(i), size.width, size.height}));
    }
    platform::ImageView one = labelView(nullptr, size);
    ASSERT_EQ(one.images.size(), 1u);
    EXPECT_EQ(one.images[0].frame, (platform::Rect{0, 0, size.width, size.height}));
}

}  // namespace
}  // namespace hearthmill::test
