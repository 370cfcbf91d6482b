/*
 * Checks the print settings derived for label papers and the views that lay label images out for
 * printing. The first test compares the settings from labelInfo with a complete expected value per
 * paper, the second the frames placed by pagesView and labelView. Both look a paper up by its name
 * and dereference the result at once, so a name used here must be one that paper() knows.
 */
#include <gtest/gtest.h>

#include "print/LabelViews.h"
#include "print/Paper.h"
#include "print/PrintSettingsTable.h"

namespace hearthmill::test {
namespace {

using platform::Orientation;
using platform::Pagination;
using platform::PrintSettings;

TEST(PrintSettingsTest, LabelsPrintOnTheirPaperWithoutMarginsFittedAndCentred) {
    const struct {
        const char* paper;
        PrintSettings settings;
    } cases[] = {
        {"62x29",
         {.orientation = Orientation::landscape,
          .paperSize = platform::PaperSize{175.748, 82.205},
          .margins = 0,
          .horizontalPagination = Pagination::fit,
          .verticalPagination = Pagination::fit,
          .horizontallyCentered = true,
          .verticallyCentered = true,
          .paperName = "Label 62 × 29 mm"}},
        {"29x62",
         {.orientation = Orientation::portrait,
          .paperSize = platform::PaperSize{82.205, 175.748},
          .margins = 0,
          .horizontalPagination = Pagination::fit,
          .verticalPagination = Pagination::fit,
          .horizontallyCentered = true,
          .verticallyCentered = true,
          .paperName = "Label 29 × 62 mm"}},
        // A square label is portrait.
        {"50x50",
         {.orientation = Orientation::portrait,
          .paperSize = platform::PaperSize{141.732, 141.732},
          .margins = 0,
          .horizontalPagination = Pagination::fit,
          .verticalPagination = Pagination::fit,
          .horizontallyCentered = true,
          .verticallyCentered = true,
          .paperName = "Label 50 × 50 mm"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.paper);
        PrintSettings settings = labelInfo(*paper(c.paper));
        // The sizes to a thousandth of a point; everything else exactly.
        ASSERT_TRUE(settings.paperSize);
        // The sizes are millimetres turned into points, at 72 points to 25.4 mm: 62 × 72 / 25.4 =
        // 175.748 and 29 × 72 / 25.4 = 82.205.
        EXPECT_NEAR(settings.paperSize->width, c.settings.paperSize->width, 5e-4);
        EXPECT_NEAR(settings.paperSize->height, c.settings.paperSize->height, 5e-4);
        // The sizes have passed with their tolerance, so the expected ones are copied in;
        // otherwise their rounding would make the exact comparison of the whole struct fail.
        settings.paperSize = c.settings.paperSize;
        EXPECT_EQ(settings, c.settings);
    }
}

TEST(PrintSettingsTest, ASheetStacksItsLabelsTopDownOneLabelHighEach) {
    auto size = *paper("62x29");
    // No labels must give a sheet of height 0 without images. The images are null pointers
    // throughout, as only the layout is checked.
    for (std::size_t count : {0u, 1u, 3u}) {
        SCOPED_TRACE(count);
        std::vector<std::shared_ptr<const platform::Image>> images(count);
        platform::ImageView sheet = pagesView(images, size);
        EXPECT_EQ(sheet.width, size.width);
        EXPECT_EQ(sheet.height, double(count) * size.height);
        ASSERT_EQ(sheet.images.size(), count);
        for (std::size_t i = 0; i < count; ++i) {
            // Label i starts i label heights down, so three labels start at about 0, 82.205 and
            // 164.41 points and leave no gap.
            EXPECT_EQ(sheet.images[i].frame,
                      (platform::Rect{0, size.height * double(i), size.width, size.height}));
        }
    }
    platform::ImageView one = labelView(nullptr, size);
    EXPECT_EQ(one.width, size.width);
    EXPECT_EQ(one.height, size.height);
    ASSERT_EQ(one.images.size(), 1u);
    EXPECT_EQ(one.images[0].frame, (platform::Rect{0, 0, size.width, size.height}));
}

}  // namespace
}  // namespace hearthmill::test
