#include <glib.h>
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "platform/gtk/JsonUserDefaults.h"

namespace hearthmill::gtk {
namespace {

std::optional<std::string> readText(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    if (!in) {
        return std::nullopt;
    }
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

class JsonUserDefaultsTest : public ::testing::Test {
  protected:
    void SetUp() override {
        g_autofree gchar* made = g_dir_make_tmp("hearthmill-defaults-XXXXXX", nullptr);
        ASSERT_NE(made, nullptr);
        root = made;
        folder = root + "/config/Emberly";
        path = folder + "/defaults.json";
    }
    void TearDown() override { std::filesystem::remove_all(root); }

    void writeFile(const std::string& text) {
        std::filesystem::create_directories(folder);
        std::ofstream(path, std::ios::binary) << text;
    }

    // The set-aside copies, oldest first.
    std::vector<std::string> corruptCopies() const {
        std::vector<std::string> copies;
        for (const auto& entry : std::filesystem::directory_iterator(folder)) {
            if (entry.path().filename().string().starts_with("defaults.json.corrupt")) {
                copies.push_back(entry.path().string());
            }
        }
        std::sort(copies.begin(), copies.end());
        return copies;
    }

    std::string root;
    std::string folder;
    std::string path;
};

TEST_F(JsonUserDefaultsTest, ValuesOutliveTheInstanceInAPrivateJsonObject) {
    {
        JsonUserDefaults defaults(path);
        defaults.setString("serverURL", "http://192.168.1.20:8000/");
        defaults.setNumber("zoom", 1.25);
        defaults.setString("gone", "soon");
        defaults.remove("gone");
    }
    JsonUserDefaults reread(path);
    EXPECT_EQ(reread.string("serverURL"), "http://192.168.1.20:8000/");
    EXPECT_EQ(reread.number("zoom"), 1.25);
    EXPECT_EQ(reread.string("gone"), std::nullopt);

    auto text = readText(path);
    ASSERT_TRUE(text);
    EXPECT_EQ(nlohmann::json::parse(*text),
              (nlohmann::json{{"serverURL", "http://192.168.1.20:8000/"}, {"zoom", 1.25}}));
    struct stat status;
    ASSERT_EQ(stat(path.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0600u);
    ASSERT_EQ(stat(folder.c_str(), &status), 0);
    EXPECT_EQ(status.st_mode & 0777, 0700u);
}

TEST_F(JsonUserDefaultsTest, ValuesOfAnotherKindReadAsAbsent) {
    writeFile(R"({"text": "x", "mark": 2, "flag": true, "nothing": null, "list": [1]})");
    JsonUserDefaults defaults(path);
    struct Case {
        const char* key;
        std::optional<std::string> text;
        std::optional<double> number;
    } cases[] = {
        {"text", "x", std::nullopt},          {"mark", std::nullopt, 2},
        {"flag", std::nullopt, std::nullopt}, {"nothing", std::nullopt, std::nullopt},
        {"list", std::nullopt, std::nullopt}, {"absent", std::nullopt, std::nullopt},
    };
    for (const auto& c : cases) {
        EXPECT_EQ(defaults.string(c.key), c.text) << c.key;
        EXPECT_EQ(defaults.number(c.key), c.number) << c.key;
    }
}

std::string nested(int depth) {
    return R"({"serverURL": "http://a/", "x": )" + std::string(depth - 1, '[') +
           std::string(depth - 1, ']') + "}";
}

TEST_F(JsonUserDefaultsTest, CorruptFileReadsAsEmptyAndIsMovedAsideBeforeTheFirstWrite) {
    const std::string corruptTexts[] = {R"({"serverURL": "http://a/", )", R"(["serverURL"])",
                                        R"("serverURL")", "",
                                        // Deeper than settings ever are; writing it back would
                                        // recurse as deep.
                                        nested(65), nested(200000)};
    for (const auto& corrupt : corruptTexts) {
        SCOPED_TRACE(corrupt.substr(0, 60));
        std::filesystem::remove_all(folder);
        writeFile(corrupt);
        JsonUserDefaults defaults(path);
        EXPECT_EQ(defaults.string("serverURL"), std::nullopt);

        // Removing what is not there is no change, so nothing is written or moved yet.
        defaults.remove("serverURL");
        EXPECT_EQ(readText(path), corrupt);

        defaults.setString("fresh", "value");
        auto copies = corruptCopies();
        ASSERT_EQ(copies.size(), 1u);
        EXPECT_EQ(readText(copies[0]), corrupt);
        auto text = readText(path);
        ASSERT_TRUE(text);
        EXPECT_EQ(nlohmann::json::parse(*text), (nlohmann::json{{"fresh", "value"}}));
    }
}

TEST_F(JsonUserDefaultsTest, NestingUpToTheLimitIsRead) {
    writeFile(nested(64));
    JsonUserDefaults defaults(path);
    EXPECT_EQ(defaults.string("serverURL"), "http://a/");
}

TEST_F(JsonUserDefaultsTest, EachCorruptFileKeepsItsOwnCopyAndOnlyTheNewestFewStay) {
    for (int round = 0; round < 5; ++round) {
        writeFile("damaged " + std::to_string(round));
        JsonUserDefaults defaults(path);
        defaults.setString("fresh", "value");
    }
    auto copies = corruptCopies();
    ASSERT_EQ(copies.size(), 3u);
    EXPECT_EQ(readText(copies[0]), "damaged 2");
    EXPECT_EQ(readText(copies[1]), "damaged 3");
    EXPECT_EQ(readText(copies[2]), "damaged 4");
}

TEST_F(JsonUserDefaultsTest, FailedWriteKeepsTheValueInMemory) {
    // The settings folder cannot be made where a file stands.
    std::filesystem::create_directories(root + "/config");
    std::ofstream(root + "/config/Emberly") << "a file";
    JsonUserDefaults defaults(path);
    defaults.setString("serverURL", "http://a/");
    EXPECT_EQ(defaults.string("serverURL"), "http://a/");
    EXPECT_EQ(readText(root + "/config/Emberly"), "a file");
}

}  // namespace
}  // namespace hearthmill::gtk
