// Download names come from servers: whatever is suggested, the name saved is one plain,
// valid UTF-8 file name that still fits the file system once the engine adds ".wkdownload".
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <string>

#include "FuzzCheck.h"
#include "artisan/ProfileFile.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string suggested(reinterpret_cast<const char*>(data), size);
    std::string name = hearthmill::profileFileName(suggested);
    FUZZ_CHECK(!name.empty() && name != "." && name != "..");
    FUZZ_CHECK(name.find('/') == std::string::npos);
    FUZZ_CHECK(name.find('\0') == std::string::npos);
    FUZZ_CHECK(name.size() <= hearthmill::profileNameLimit);
    FUZZ_CHECK(name.size() + std::string(".wkdownload").size() <= 255);
    FUZZ_CHECK(g_utf8_validate(name.data(), gssize(name.size()), nullptr));
    // A saved name is kept as it is.
    FUZZ_CHECK(hearthmill::profileFileName(name) == name);
    return 0;
}
