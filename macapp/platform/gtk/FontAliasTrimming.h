#pragma once

#include <set>
#include <string>
#include <string_view>
#include <vector>

namespace hearthmill::gtk {

// Debian's fontconfig rules append a hundred and more family names to every font request, most
// of them of fonts that are not installed. Skia, in the web process, then tests each name of a
// request on its own, which made a page of a few fonts cost thousands of matches. A name that no
// installed font carries can never match, so deleting it from requests changes no font chosen,
// only the time it takes.

// A family of a request after the configuration's substitutions, and whether it is bound
// strongly (named by the page or an alias of the same face) or weakly (a fallback appended).
struct SubstitutedFamily {
    std::string name;
    bool strong = false;
};

// A family name to delete from requests, as often as it appears in one of them.
struct DroppedFamily {
    std::string name;
    int times = 1;
};

// The name as fontconfig compares names: blanks ignored, ASCII letters in lower case.
std::string comparableFamilyName(std::string_view name);

// The names to delete: those of the requests' weak fallbacks that no installed font carries
// (`installed` holds comparable names), that are never bound strongly and that are no generic
// family (sans-serif, system-ui, ...), which later rules of the configuration may still resolve.
std::vector<DroppedFamily> familiesNeverInstalled(
    const std::vector<std::vector<SubstitutedFamily>>& requests,
    const std::set<std::string>& installed);

// A configuration that reads `includedFile` and then deletes the names from every request.
std::string configurationWithout(const std::string& includedFile,
                                 const std::vector<DroppedFamily>& families);

// The family names whose requests are collected: the generic ones a page may name.
const std::vector<std::string>& genericFamilies();

}  // namespace hearthmill::gtk
