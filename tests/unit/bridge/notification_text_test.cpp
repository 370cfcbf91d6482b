#include <gtest/gtest.h>

#include "bridge/NotificationText.h"

namespace hearthmill::test {
namespace {

TEST(NotificationTextTest, KeepsWhatAServiceShowingThreeCharactersReads) {
    const std::string sixteen = "abcdefghijklmnop";
    const std::string fourEmoji = "\U0001F525\U0001F525\U0001F525\U0001F525";
    const struct {
        std::string text;
        std::string kept;
    } cases[] = {
        {"", ""},
        {"abc", "abc"},
        {"abcd", "abcd"},
        // Four characters of four bytes each: the most that says a text goes on.
        {sixteen, sixteen},
        {sixteen + "q", sixteen},
        {fourEmoji, fourEmoji},
        {fourEmoji + "\U0001F525", fourEmoji},
        // A character cut in two is the service's to replace.
        {"a" + fourEmoji, "a" + fourEmoji.substr(0, 15)},
        {std::string("ab\0cd", 5), std::string("ab\0cd", 5)},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        EXPECT_EQ(notificationText(c.text, 3), c.kept);
    }
}

}  // namespace
}  // namespace hearthmill::test
