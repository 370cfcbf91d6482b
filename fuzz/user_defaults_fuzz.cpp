// defaults.json is outside input: any text reads as one JSON object or as none, and what is
// read can be written back (the shell rewrites the whole file on every change) and read again
// unchanged.
#include <cstddef>
#include <cstdint>
#include <string_view>

#include "FuzzCheck.h"
#include "platform/gtk/JsonUserDefaults.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    auto values = hearthmill::gtk::JsonUserDefaults::parse(text);
    if (!values) {
        return 0;
    }
    FUZZ_CHECK(values->is_object());
    std::string written = values->dump(2);
    auto reread = hearthmill::gtk::JsonUserDefaults::parse(written);
    FUZZ_CHECK(reread && *reread == *values);
    return 0;
}
