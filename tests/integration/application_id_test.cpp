#include <gtest/gtest.h>

#include "app/ApplicationId.h"
#include "app/BundleInfo.h"
#include "platform/gtk/GtkShellApplication.h"

namespace hearthmill {
namespace {

TEST(ApplicationIdTest, BundleIdWhenValidOtherwiseDerivedFromTheSupportFolder) {
    struct Case {
        std::string info;
        const char* folder;
        const char* expected;
    };
    const Case cases[] = {
        {R"({"ApplicationId": "org.example.Roaster"})", "Emberly", "org.example.Roaster"},
        {"{}", "Emberly", "io.hearthmill.Emberly"},
        {"{}", "My Shop-2", "io.hearthmill.My_Shop_2"},
        {"{}", "2nd", "io.hearthmill._2nd"},
        {"{}", "", "io.hearthmill._"},
        // Ids GApplication refuses fall back to the derived one.
        {R"({"ApplicationId": "single"})", "Emberly", "io.hearthmill.Emberly"},
        {R"({"ApplicationId": "org..empty"})", "Emberly", "io.hearthmill.Emberly"},
        {R"({"ApplicationId": "org.9lives"})", "Emberly", "io.hearthmill.Emberly"},
        {R"({"ApplicationId": "org.exa mple"})", "Emberly", "io.hearthmill.Emberly"},
        {R"({"ApplicationId": 7})", "Emberly", "io.hearthmill.Emberly"},
        // A valid bus name, but longer than WebKit copes with.
        {R"({"ApplicationId": "org.)" + std::string(200, 'a') + "\"}", "Emberly",
         "io.hearthmill.Emberly"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.info.substr(0, 40) + " / " + c.folder);
        EXPECT_EQ(applicationIdFor(BundleInfo(c.info, std::nullopt), c.folder,
                                   gtk::GtkShellApplication::isValidId),
                  c.expected);
    }
}

}  // namespace
}  // namespace hearthmill
