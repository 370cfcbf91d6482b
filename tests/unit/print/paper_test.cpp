/*
 * Checks how a text such as "62x29" is read as a paper size in millimetres and given back in
 * points. One test goes through accepted and refused spellings, comparing almost exactly; the
 * other fixes a few results to three decimals.
 */
#include <gtest/gtest.h>

#include <cmath>
#include <optional>
#include <string>

#include "print/Paper.h"

namespace hearthmill::test {
namespace {

struct PaperCase {
    std::string text;
    // In millimetres; none when the text gives no size.
    std::optional<std::pair<double, double>> millimetres;
};

// An inch has 72 points and 25.4 mm, so 62 mm come to 62 * 72 / 25.4 = 175.748 points.
constexpr double pointsPerMillimetre = 72 / 25.4;

TEST(PaperTest, ReadsLabelSizesInMillimetresWithinTheBounds) {
    // Empty parts around an "x" are skipped, so "62xx29" still has two, while "0x10x29" has three
    // and is refused. 5 and 400 lie outside the bounds, 5.01 and 399.9 inside. The text with the
    // multiplication sign is split because a hex escape would swallow the digits "29".
    const PaperCase cases[] = {
        {"62x29", {{62, 29}}},
        {"100x150", {{100, 150}}},
        {"29x62", {{29, 62}}},
        {"62.5x29.5", {{62.5, 29.5}}},
        {"x62x29", {{62, 29}}},
        {"62xx29", {{62, 29}}},
        {"62x29x", {{62, 29}}},
        {"62x29xA", {{62, 29}}},
        {"6.2e1x29", {{62, 29}}},
        {"+62x29", {{62, 29}}},
        {"5.01x29", {{5.01, 29}}},
        {"399.9x29", {{399.9, 29}}},
        {"62X29", std::nullopt},
        {"62\xC3\x97"
         "29",
         std::nullopt},
        {"62 x 29", std::nullopt},
        {" 62x29", std::nullopt},
        {"62x29mm", std::nullopt},
        {"62x29x10", std::nullopt},
        {"nanx62x29", std::nullopt},
        {"NaNx29", std::nullopt},
        {"infx29", std::nullopt},
        {"Infinityx29", std::nullopt},
        {"-62x29", std::nullopt},
        {"5x29", std::nullopt},
        {"400x29", std::nullopt},
        {"62x5", std::nullopt},
        {"1e999x29", std::nullopt},
        {"0x10x29", std::nullopt},
        {"", std::nullopt},
        {"x", std::nullopt},
        {"62", std::nullopt},
    };
    for (const auto& [text, millimetres] : cases) {
        SCOPED_TRACE(text);
        auto size = paper(text);
        // Stops on a mismatch, as millimetres is dereferenced below whenever size is set.
        ASSERT_EQ(size.has_value(), millimetres.has_value());
        if (size) {
            EXPECT_NEAR(size->width, millimetres->first * pointsPerMillimetre, 1e-9);
            EXPECT_NEAR(size->height, millimetres->second * pointsPerMillimetre, 1e-9);
        }
    }
}

TEST(PaperTest, GivesPointsRoundedAsPrintersShowThem) {
    auto label = paper("62x29");
    ASSERT_TRUE(label);
    EXPECT_EQ(std::round(label->width * 1000) / 1000, 175.748);
    EXPECT_EQ(std::round(label->height * 1000) / 1000, 82.205);
    auto large = paper("100x150");
    ASSERT_TRUE(large);
    EXPECT_EQ(std::round(large->width * 1000) / 1000, 283.465);
    EXPECT_EQ(std::round(large->height * 1000) / 1000, 425.197);
}

}  // namespace
}  // namespace hearthmill::test
