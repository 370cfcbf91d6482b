/*
 * Checks the list of recent servers: what it accepts from storage, how a connection reorders it
 * and what a removal leaves. A list is built from the stored value, changed with connected() or
 * remove() and read back with addresses(), newest first. The stored value is treated as outside
 * input, so it may be absent or hold items that are no texts.
 */
#include "selection/RecentServers.h"

#include <gtest/gtest.h>

namespace hearthmill::test {
namespace {

using Texts = std::vector<std::string>;
using Stored = std::optional<std::vector<std::optional<std::string>>>;

TEST(RecentServersTest, ReadsOnlyServerAddressesOnceEachUpToTheLimit) {
    struct Case {
        const char* name;
        // The outer optional is empty when nothing is stored, an inner one when that item is not a
        // text.
        Stored stored;
        Texts read;
    };
    const Case cases[] = {
        {"nothing stored", std::nullopt, {}},
        {"an empty list", Stored::value_type{}, {}},
        {"in the stored order",
         Stored::value_type{"http://b:8765/", "https://a"},
         {"http://b:8765/", "https://a"}},
        {"items that are no texts",
         Stored::value_type{std::nullopt, "http://a:1/", std::nullopt},
         {"http://a:1/"}},
        {"texts that are no server address",
         Stored::value_type{"", "roaster", "file:///etc/passwd", "javascript:alert(1)", "http://",
                            "http://a b/", "http://ok:1/"},
         {"http://ok:1/"}},
        {"two spellings of one address",
         Stored::value_type{"HTTP://Roaster:8765/", "http://roaster:8765/", "http://x:1/"},
         {"http://roaster:8765/", "http://x:1/"}},
        {"more than the limit",
         Stored::value_type{"http://a/", "http://b/", "http://a/", "http://c/", "http://d/",
                            "http://e/", "http://f/"},
         {"http://a/", "http://b/", "http://c/", "http://d/", "http://e/"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(RecentServers(c.stored).addresses(), c.read);
    }
}

TEST(RecentServersTest, TheServerConnectedToGoesFirstOnceAndTheOldestDropsOff) {
    struct Case {
        const char* name;
        Texts before;
        std::string connected;
        Texts after;
    };
    // Whether the oldest drops off depends on the length after the move. With a to e listed, f
    // makes six and pushes e out, while connecting to e only reorders the five.
    const Case cases[] = {
        {"into an empty list", {}, "http://a/", {"http://a/"}},
        {"before the others",
         {"http://a/", "http://b/"},
         "http://c/",
         {"http://c/", "http://a/", "http://b/"}},
        {"one already listed moves up",
         {"http://a/", "http://b/", "http://c/"},
         "http://c/",
         {"http://c/", "http://a/", "http://b/"}},
        {"a full list loses its oldest",
         {"http://a/", "http://b/", "http://c/", "http://d/", "http://e/"},
         "http://f/",
         {"http://f/", "http://a/", "http://b/", "http://c/", "http://d/"}},
        {"a full list keeps all when one moves up",
         {"http://a/", "http://b/", "http://c/", "http://d/", "http://e/"},
         "http://e/",
         {"http://e/", "http://a/", "http://b/", "http://c/", "http://d/"}},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        // The range constructor turns the plain texts into the optional ones that the stored form
        // is made of.
        RecentServers recent(Stored::value_type(c.before.begin(), c.before.end()));
        recent.connected(c.connected);
        EXPECT_EQ(recent.addresses(), c.after);
    }
}

TEST(RecentServersTest, RemovingTakesOutOnlyThatServer) {
    RecentServers recent(Stored::value_type{"http://a/", "http://b/", "http://c/"});
    recent.remove("http://b/");
    EXPECT_EQ(recent.addresses(), (Texts{"http://a/", "http://c/"}));
    // Removing a server that is not listed is no error and changes nothing.
    recent.remove("http://unknown/");
    EXPECT_EQ(recent.addresses(), (Texts{"http://a/", "http://c/"}));
}

}  // namespace
}  // namespace hearthmill::test
