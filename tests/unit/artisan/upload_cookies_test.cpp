#include <string>
#include <vector>

#include "unit/artisan/ArtisanTest.h"

namespace hearthmill::test {
namespace {

class UploadCookiesTest : public ArtisanTest {};

// The web view is asked for what would go to the upload address, so a cookie of another path
// of the server, or a Secure one on plain HTTP, stays behind.
TEST_F(UploadCookiesTest, ARunAsksForTheCookiesOfTheUploadAddress) {
    struct Case {
        const char* server;
        const char* address;
    };
    const Case cases[] = {
        {"http://roaster.local:8765/", "http://roaster.local:8765/inbox/upload?name="},
        {"https://roaster.local/shop", "https://roaster.local/shop/inbox/upload?name="},
        {"http://roaster.local/shop/?tab=roasts", "http://roaster.local/shop/inbox/upload?name="},
    };
    for (const auto& c : cases) {
        FakePlatform platform;
        platform.artisan.preferences = fake.artisan.preferences;
        platform.folderContents.folders[folder] = {{"a.alog", FakeFolderContents::epoch - 60}};
        platform.defaults.strings["serverURL"] = c.server;
        auto shell = platform.makeDelegate();
        shell->applicationDidFinishLaunching();
        platform.application.webView->cookies = &platform.cookies;
        shell->applicationDidBecomeActive();
        platform.queue.advance(100);
        // The chain that finds no answer is tried again by itself; every run asks the same.
        ASSERT_FALSE(platform.cookies.addresses.empty()) << c.server;
        for (const auto& asked : platform.cookies.addresses) {
            EXPECT_EQ(asked, c.address) << c.server;
        }
    }
}

}  // namespace
}  // namespace hearthmill::test
