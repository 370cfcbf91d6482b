// Strict Base64: any text decodes or is refused without harm; what GLib encodes decodes to the
// bytes encoded, and whatever decodes encodes back to the same text length.
#include <glib.h>

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "FuzzCheck.h"
#include "bridge/Base64.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
    std::string_view bytes(reinterpret_cast<const char*>(data), size);
    if (auto decoded = hearthmill::decodeStrictBase64(bytes)) {
        g_autofree char* again =
            g_base64_encode(reinterpret_cast<const guchar*>(decoded->data()), decoded->size());
        FUZZ_CHECK(std::string_view(again).size() == bytes.size());
    }
    g_autofree char* encoded = g_base64_encode(data, size);
    auto roundTrip = hearthmill::decodeStrictBase64(encoded);
    FUZZ_CHECK(roundTrip && *roundTrip == bytes);
    return 0;
}
