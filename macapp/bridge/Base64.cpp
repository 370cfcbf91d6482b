/*
 * Decodes Base64 through a table built at compile time, gathering four characters of 6 bits into
 * three bytes. A length that is not a multiple of four, or a character outside the alphabet,
 * rejects the whole text; empty text gives an empty result.
 */
#include "bridge/Base64.h"

#include <array>
#include <cstdint>

namespace hearthmill {

namespace {

constexpr std::array<std::int8_t, 256> alphabet() {
    std::array<std::int8_t, 256> values{};
    // -1 marks characters outside the alphabet, since 0 is the value of "A".
    values.fill(-1);
    constexpr std::string_view letters =
        "ABCDEFGHIJKLMNOPQRSTUVWXYZabcdefghijklmnopqrstuvwxyz0123456789+/";
    for (std::size_t i = 0; i < letters.size(); ++i) {
        values[static_cast<unsigned char>(letters[i])] = static_cast<std::int8_t>(i);
    }
    return values;
}

constexpr auto values = alphabet();

}  // namespace

std::optional<std::string> decodeStrictBase64(std::string_view text) {
    if (text.size() % 4 != 0) {
        return std::nullopt;
    }
    std::size_t padding = 0;
    if (!text.empty() && text.back() == '=') {
        padding = text.size() >= 2 && text[text.size() - 2] == '=' ? 2 : 1;
    }
    std::string data;
    data.reserve(text.size() / 4 * 3);
    std::uint32_t group = 0;
    // Only the closing padding is left out, so "=" anywhere else meets -1 in the table and is
    // refused, as in "====".
    for (std::size_t i = 0; i < text.size() - padding; ++i) {
        std::int8_t value = values[static_cast<unsigned char>(text[i])];
        if (value < 0) {
            return std::nullopt;
        }
        // "TWFu" gives 19, 22, 5 and 46, which join to the bytes 77, 97 and 110, "Man".
        group = (group << 6) | static_cast<std::uint32_t>(value);
        if (i % 4 == 3) {
            data.push_back(static_cast<char>(group >> 16));
            data.push_back(static_cast<char>(group >> 8));
            data.push_back(static_cast<char>(group));
            group = 0;
        }
    }
    if (padding == 1) {
        group <<= 6;
        data.push_back(static_cast<char>(group >> 16));
        data.push_back(static_cast<char>(group >> 8));
    } else if (padding == 2) {
        // Two characters hold 12 bits; the shift aligns them as in a full group, so "TQ==" gives
        // 77, "M".
        group <<= 12;
        data.push_back(static_cast<char>(group >> 16));
    }
    return data;
}

}  // namespace hearthmill
