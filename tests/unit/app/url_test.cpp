/*
 * Checks that addresses are normalised to the form the web engine loads and that they survive
 * printing and parsing again. Url::parse reads an address as given, while parseNormalised also
 * rewrites its host; both answer nullopt for an address they refuse. The shared form matters
 * because origins are compared as text, so a typed address and the loaded page must spell their
 * host alike.
 */
#include "app/Url.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace hearthmill::test {
namespace {

// Turns a refused address into nullopt and a parsed one into its text, so one comparison covers
// both outcomes.
std::optional<std::string> textOf(const std::optional<Url>& url) {
    return url ? std::optional(url->absoluteString()) : std::nullopt;
}

// GLib reads these (no host, a path that begins with "//") but cannot print them back.
TEST(UrlTest, AnAddressThatCannotBePrintedBackIsNoAddress) {
    // Resolving ".." in "http:/..//x" leaves the path "//x" with no host. Printed after the
    // scheme, it would be read back with x as the host.
    for (const char* text : {"http:/..//x", "t:/.//x", "t:/..//?://", "https:/.//", "x:/..//y#z"}) {
        SCOPED_TRACE(text);
        EXPECT_EQ(textOf(Url::parse(text)), std::nullopt);
        EXPECT_EQ(textOf(Url::parseNormalised(text)), std::nullopt);
    }
    // Neighbours that print back stay addresses.
    EXPECT_EQ(textOf(Url::parse("t:/./x")), "t:/x");
    // Here the host part is present but empty, so the path "//x" keeps its own slashes behind it
    // and prints back unchanged.
    EXPECT_EQ(textOf(Url::parse("http:////x")), "http:////x");
}

// The forms WebKitGTK 2.50 gives these hosts (its `new URL(…).href`), or none where it refuses
// the address.
TEST(UrlTest, HostsAreNormalisedAsTheEngineLoadsThem) {
    struct Case {
        const char* text;
        std::optional<std::string> normalised;
    };
    const Case cases[] = {
        {"http://127.0.0.5.:8765", "http://127.0.0.5:8765"},
        {"http://0x7f.0.0.5:8765", "http://127.0.0.5:8765"},
        {"http://0X7F.0.0.5:8765", "http://127.0.0.5:8765"},
        {"http://2130706437:8765", "http://127.0.0.5:8765"},
        {"http://0177.0.0.5:8765", "http://127.0.0.5:8765"},
        {"http://127.1:8765", "http://127.0.0.1:8765"},
        {"http://127.0.1.:8765", "http://127.0.0.1:8765"},
        {"http://0x:8765", "http://0.0.0.0:8765"},
        {"http://1.2.3.0x/", "http://1.2.3.0/"},
        {"http://4294967295/", "http://255.255.255.255/"},
        {"http://0xffffffff/", "http://255.255.255.255/"},
        {"http://0x7f.00000000000000000001/", "http://127.0.0.1/"},
        {"http://1.2.3.4./x", "http://1.2.3.4/x"},
        {"http://[::ffff:127.0.0.5]:8765", "http://[::ffff:7f00:5]:8765"},
        {"http://[::FFFF:7F00:5]:8765", "http://[::ffff:7f00:5]:8765"},
        {"http://[0:0:0:0:0:0:0:1]/", "http://[::1]/"},
        {"http://[1:0:0:2:0:0:0:3]/", "http://[1:0:0:2::3]/"},
        {"http://[::127.0.0.1]/", "http://[::7f00:1]/"},
        {"http://[1:0::]/", "http://[1::]/"},
        {"http://[0:0:1:0:0:1:0:0]/", "http://[::1:0:0:1:0:0]/"},
        {"http://[1::2:3:4:5:6:7]/", "http://[1:0:2:3:4:5:6:7]/"},
        {"http://[1:2:3:4:5:6:7:8]/", "http://[1:2:3:4:5:6:7:8]/"},
        {"http://ROASTER.local./", "http://roaster.local./"},
        {"http://127.0.0.1..:1/", "http://127.0.0.1..:1/"},
        // Refused by the engine.
        {"http://1.2.3.256/", std::nullopt},
        {"http://foo.123/", std::nullopt},
        {"http://foo.0x1/", std::nullopt},
        {"http://foo.09/", std::nullopt},
        {"http://1.2.3.4.5/", std::nullopt},
        {"http://08.1.1.1/", std::nullopt},
        {"http://0x100000000/", std::nullopt},
        {"http://99999999999999999999/", std::nullopt},
        {"http://0.0.0.0x100/", std::nullopt},
        {"http://.1.2.3/", std::nullopt},
        {"http://1..2/", std::nullopt},
        {"http://[fe80::1%25eth0]/", std::nullopt},
        {"http://a%2Fb/", std::nullopt},
        // Only the web's own schemes read numbers as IPv4 addresses.
        {"t://0x7f.1/", "t://0x7f.1/"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.text);
        auto url = Url::parseNormalised(c.text);
        EXPECT_EQ(textOf(url), c.normalised);
        // A refused row has no text to normalise again.
        if (url) {
            EXPECT_EQ(textOf(Url::parseNormalised(url->absoluteString())), c.normalised)
                << "normalising twice is normalising once";
        }
    }
}

TEST(UrlTest, TheOriginOfTheEnginesFormIsTheOriginOfTheTypedForm) {
    auto typed = Url::parseNormalised("http://[::ffff:127.0.0.5]:8765");
    // Plain parse is enough on this side, since the address is already in the engine's form.
    auto loaded = Url::parse("http://[::ffff:7f00:5]:8765/");
    // Both must hold a value before they are dereferenced below.
    ASSERT_TRUE(typed && loaded);
    EXPECT_EQ(typed->origin(), loaded->origin());
    // The origin keeps scheme, host and port and leaves out the path, so the trailing slash of the
    // loaded address makes no difference.
    EXPECT_EQ(typed->origin(), "http://[::ffff:7f00:5]:8765");
    EXPECT_EQ(Url::parseNormalised("http://2130706437:8765")->origin(), "http://127.0.0.5:8765");
}

}  // namespace
}  // namespace hearthmill::test
