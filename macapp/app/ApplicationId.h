#pragma once

#include <string>

namespace hearthmill {

class BundleInfo;

// The reverse-DNS id from the bundle when it is a valid one; otherwise one derived from the
// support folder name, so builds with different folders never share an instance.
std::string applicationIdFor(const BundleInfo& bundle, const std::string& supportFolderName);

}  // namespace hearthmill
