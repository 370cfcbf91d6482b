#pragma once

#include <functional>
#include <string>

namespace hearthmill {

class BundleInfo;

// Whether the platform accepts a text as an application id.
using ApplicationIdCheck = std::function<bool(const std::string&)>;

// The reverse-DNS id from the bundle when the platform accepts it; otherwise one derived from
// the support folder name, so builds with different folders never share an instance.
std::string applicationIdFor(const BundleInfo& bundle, const std::string& supportFolderName,
                             const ApplicationIdCheck& isValid);

}  // namespace hearthmill
