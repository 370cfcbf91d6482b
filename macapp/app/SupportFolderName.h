#pragma once

#include <string>

namespace hearthmill {

class BundleInfo;

// The support folder's name from the bundle when it is one plain folder name of sensible
// length; otherwise "Emberly", with a warning on standard error.
std::string supportFolderNameFrom(const BundleInfo& bundle);

// One path component: not empty, not "." or "..", no "/", no control character, at most
// 64 bytes.
bool isPlainFolderName(const std::string& name);

}  // namespace hearthmill
