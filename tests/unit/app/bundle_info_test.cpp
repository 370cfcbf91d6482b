/*
 * Checks how BundleInfo turns JSON text into optional lookups. A row builds its own BundleInfo
 * from raw text, asks for a single key and compares the answer, so rows share no state. A lookup
 * answers nullopt alike for a document that doesn't parse, a missing key and a value of the wrong
 * type.
 */
#include <gtest/gtest.h>

#include "app/BundleInfo.h"

namespace hearthmill {
namespace {

using Dictionary = std::map<std::string, std::string>;

TEST(BundleInfoTest, ValueCountsOnlyWhenItIsAValidText) {
    struct Case {
        const char* name;
        std::string json;
        // The optional keeps an empty text apart from no text: {"Key": ""} gives "", while 42
        // gives nullopt.
        std::optional<std::string> value;
    };
    const Case cases[] = {
        {"text", R"({"Key": "Kiln"})", "Kiln"},
        {"text with spaces kept", R"({"Key": " Kiln "})", " Kiln "},
        {"empty text", R"({"Key": ""})", ""},
        {"number", R"({"Key": 42})", std::nullopt},
        {"list", R"({"Key": ["Kiln"]})", std::nullopt},
        {"absent", R"({"Other": "Kiln"})", std::nullopt},
        {"NUL inside", R"({"Key": "Ki\u0000ln"})", std::nullopt},
        {"corrupt JSON", R"({"Key": "Kiln")", std::nullopt},
        {"not an object", R"(["Key", "Kiln"])", std::nullopt},
        {"not UTF-8", "{\"Key\": \"K\xff\"}", std::nullopt},
        {"empty file", "", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BundleInfo(c.json, std::nullopt).string("Key"), c.value);
    }
}

TEST(BundleInfoTest, DictionaryCountsOnlyWhenAllValuesAreTexts) {
    struct Case {
        const char* name;
        std::string json;
        std::optional<Dictionary> value;
    };
    // A single wrong value rejects the whole dictionary: A = "1" beside B = 2 gives nullopt, not a
    // dictionary holding A alone.
    const Case cases[] = {
        {"texts", R"({"Env": {"A": "1", "B": ""}})", Dictionary{{"A", "1"}, {"B", ""}}},
        {"empty", R"({"Env": {}})", Dictionary{}},
        {"a number among texts", R"({"Env": {"A": "1", "B": 2}})", std::nullopt},
        {"a nested object", R"({"Env": {"A": {"B": "1"}}})", std::nullopt},
        {"a list", R"({"Env": ["A"]})", std::nullopt},
        {"a text", R"({"Env": "A=1"})", std::nullopt},
        {"absent", R"({})", std::nullopt},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        EXPECT_EQ(BundleInfo(c.json, std::nullopt).stringDictionary("Env"), c.value);
    }
}

TEST(BundleInfoTest, SupportFolderKeyIsReadLikeAnyText) {
    EXPECT_EQ(BundleInfo(R"({"EmberlySupportFolder": "Kiln"})", std::nullopt)
                  .string("EmberlySupportFolder"),
              "Kiln");
    EXPECT_EQ(BundleInfo("{}", "/opt/app/Resources").resourcePath(), "/opt/app/Resources");
}

}  // namespace
}  // namespace hearthmill
