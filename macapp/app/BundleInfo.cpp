/*
 * Keeps the build settings as one parsed JSON object and hands them out by key. The constructor
 * parses once; each getter then looks in that object and checks the type of what it finds, so a
 * missing key and a value of the wrong kind both come back as nullopt. One process-wide instance
 * is shared: setMainBundle replaces its contents, and mainBundle gives a reference to it.
 */
#include "app/BundleInfo.h"

#include <glib.h>

#include <utility>

namespace hearthmill {

namespace {

// Built on the first call, so a read before setMainBundle finds a bundle without settings.
BundleInfo& mainBundleStorage() {
    static BundleInfo bundle;
    return bundle;
}

std::optional<std::string> asText(const nlohmann::json& value) {
    if (!value.is_string()) {
        return std::nullopt;
    }
    const auto& text = value.get_ref<const std::string&>();
    if (text.find('\0') != std::string::npos ||
        !g_utf8_validate(text.data(), static_cast<gssize>(text.size()), nullptr)) {
        return std::nullopt;
    }
    return text;
}

}  // namespace

BundleInfo::BundleInfo(const std::string& infoJson, std::optional<std::string> resourcePath)
    : resourcePath_(std::move(resourcePath)) {
    // A file that is not JSON (including one that is not UTF-8) counts as no settings.
    auto parsed = nlohmann::json::parse(infoJson, nullptr, false);
    if (parsed.is_object()) {
        info_ = std::move(parsed);
        readable_ = true;
    }
}

std::optional<std::string> BundleInfo::string(const std::string& key) const {
    auto found = info_.find(key);
    return found == info_.end() ? std::nullopt : asText(*found);
}

std::optional<std::map<std::string, std::string>> BundleInfo::stringDictionary(
    const std::string& key) const {
    auto found = info_.find(key);
    if (found == info_.end() || !found->is_object()) {
        return std::nullopt;
    }
    std::map<std::string, std::string> dictionary;
    for (const auto& [name, value] : found->items()) {
        auto text = asText(value);
        // One unsuitable value voids the whole dictionary: {"a": "x", "b": 1} gives nullopt, while
        // {} gives an empty map.
        if (!text) {
            return std::nullopt;
        }
        dictionary[name] = *text;
    }
    return dictionary;
}

const BundleInfo& mainBundle() {
    return mainBundleStorage();
}

void setMainBundle(BundleInfo bundle) {
    mainBundleStorage() = std::move(bundle);
}

}  // namespace hearthmill
