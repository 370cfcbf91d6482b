/*
 * Works out which family names in a set of font requests no installed font can satisfy, and writes
 * a fontconfig configuration that deletes them. familiesNeverInstalled counts the weak names
 * request by request and filters them, and configurationWithout turns each count into that many
 * deletion rules. Installed and generic names are looked up in the form comparableFamilyName
 * gives, while the rules carry the names as the requests spelled them.
 */
#include "platform/gtk/FontAliasTrimming.h"

#include <glib.h>

#include <algorithm>
#include <map>

namespace hearthmill::gtk {

namespace {

// Expects a name already in comparable form; the set is built once, in that same form.
bool isGeneric(const std::string& comparable) {
    static const std::set<std::string> generic = [] {
        std::set<std::string> names;
        for (const auto& name : genericFamilies()) {
            names.insert(comparableFamilyName(name));
        }
        return names;
    }();
    return generic.contains(comparable);
}

// Without the escaping, a name such as "A & B" would make the XML malformed.
void appendEscaped(std::string& out, const std::string& text) {
    g_autofree char* escaped = g_markup_escape_text(text.c_str(), gssize(text.size()));
    out += escaped;
}

}  // namespace

const std::vector<std::string>& genericFamilies() {
    static const std::vector<std::string> names = {
        "sans-serif", "serif",        "monospace",  "system-ui", "cursive",
        "fantasy",    "emoji",        "math",       "fangsong",  "ui-sans-serif",
        "ui-serif",   "ui-monospace", "ui-rounded", "sans",      "mono"};
    return names;
}

// "DejaVu Sans" becomes "dejavusans". Bytes outside ASCII pass unchanged, so UTF-8 sequences stay
// whole.
std::string comparableFamilyName(std::string_view name) {
    std::string comparable;
    for (char c : name) {
        if (c == ' ' || c == '\t') {
            continue;
        }
        comparable += (c >= 'A' && c <= 'Z') ? char(c - 'A' + 'a') : c;
    }
    return comparable;
}

std::vector<DroppedFamily> familiesNeverInstalled(
    const std::vector<std::vector<SubstitutedFamily>>& requests,
    const std::set<std::string>& installed) {
    std::set<std::string> strong;
    // The most times a name appears in one request: each deletion takes one of them.
    std::map<std::string, int> mostInOneRequest;
    for (const auto& request : requests) {
        std::map<std::string, int> inThisRequest;
        for (const auto& family : request) {
            if (family.strong) {
                strong.insert(family.name);
            } else {
                ++inThisRequest[family.name];
            }
        }
        for (const auto& [name, times] : inThisRequest) {
            // Keeps the largest count, not the sum: a name found twice in one request and once in
            // another gets 2.
            int& most = mostInOneRequest[name];
            most = std::max(most, times);
        }
    }
    std::vector<DroppedFamily> dropped;
    for (const auto& [name, times] : mostInOneRequest) {
        std::string comparable = comparableFamilyName(name);
        if (name.empty() || strong.contains(name) || isGeneric(comparable) ||
            installed.contains(comparable)) {
            continue;
        }
        dropped.push_back({name, times});
    }
    return dropped;
}

std::string configurationWithout(const std::string& includedFile,
                                 const std::vector<DroppedFamily>& families) {
    std::string out =
        "<?xml version=\"1.0\"?>\n"
        "<!DOCTYPE fontconfig SYSTEM \"urn:fontconfig:fonts.dtd\">\n"
        "<!-- Written by the shell for its web processes: the configuration below, and then the\n"
        "     names of families not installed taken out of requests. -->\n"
        "<fontconfig>\n"
        "  <include ignore_missing=\"no\">";
    appendEscaped(out, includedFile);
    out += "</include>\n";
    // The deletions follow the include because fontconfig applies rules in order: names that the
    // included file appends are not in the request before that.
    for (const auto& family : families) {
        // One rule takes out one occurrence, so a count of 2 writes the same rule twice; in a
        // request with fewer, the extra rule matches nothing.
        for (int i = 0; i < family.times; ++i) {
            out += "  <match target=\"pattern\"><test name=\"family\" qual=\"any\"><string>";
            appendEscaped(out, family.name);
            out += "</string></test><edit name=\"family\" mode=\"delete\"/></match>\n";
        }
    }
    out += "</fontconfig>\n";
    return out;
}

}  // namespace hearthmill::gtk
