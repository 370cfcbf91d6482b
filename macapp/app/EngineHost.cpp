/*
 * Rewrites a host into the form the web engine gives it, so that both can be compared as text, or
 * gives nullopt when the engine would refuse it. engineHost chooses the path: a colon means IPv6,
 * which is parsed into eight pieces and written out again in its shortest form. Other hosts are
 * lower-cased, and for the web's own schemes they are also checked for forbidden characters and,
 * if they end in a number, read as IPv4. Parsing and printing are separate steps, so different
 * spellings of one address end up equal.
 */
#include "app/EngineHost.h"

#include <glib.h>

#include <array>
#include <cstdint>
#include <string_view>
#include <vector>

namespace hearthmill {

namespace {

using Pieces = std::array<std::uint16_t, 8>;

bool isDigit(char c) {
    return c >= '0' && c <= '9';
}

// Keeps empty parts: "a..b" gives three and an empty text gives one, so callers can rely on
// back().
std::vector<std::string_view> splitAtDots(std::string_view text) {
    std::vector<std::string_view> parts;
    while (true) {
        auto dot = text.find('.');
        parts.push_back(text.substr(0, dot));
        if (dot == std::string_view::npos) {
            return parts;
        }
        text.remove_prefix(dot + 1);
    }
}

// One part of an IPv4 address: decimal, octal after a "0", hexadecimal after "0x". Values past
// 2^32 are held at 2^32 + 1: they fail whichever part they are.
std::optional<std::uint64_t> ipv4Number(std::string_view part) {
    if (part.empty()) {
        return std::nullopt;
    }
    int radix = 10;
    // The size test leaves a lone "0" decimal. A bare "0x" has no digits left after the prefix and
    // reads as 0.
    if (part.size() >= 2 && part[0] == '0' && (part[1] == 'x' || part[1] == 'X')) {
        radix = 16;
        part.remove_prefix(2);
    } else if (part.size() >= 2 && part[0] == '0') {
        radix = 8;
        part.remove_prefix(1);
    }
    constexpr std::uint64_t beyond = (std::uint64_t{1} << 32) + 1;
    std::uint64_t value = 0;
    for (char c : part) {
        int digit = g_ascii_xdigit_value(c);
        if (digit < 0 || digit >= radix) {
            return std::nullopt;
        }
        // Capping after each digit keeps the product far below 64 bits, however long the part is.
        value = std::min(beyond, value * std::uint64_t(radix) + std::uint64_t(digit));
    }
    return value;
}

// Whether the engine reads the name as an IPv4 address: its last part (a trailing dot left
// out) is a number.
bool endsInANumber(std::string_view host) {
    auto parts = splitAtDots(host);
    if (parts.back().empty()) {
        if (parts.size() == 1) {
            return false;
        }
        parts.pop_back();
    }
    std::string_view last = parts.back();
    // Digits alone are enough even where they are no valid number: "a.09" fails as octal, yet has
    // to be treated as an address and refused, not passed as a name.
    bool digitsOnly = !last.empty();
    for (char c : last) {
        digitsOnly = digitsOnly && isDigit(c);
    }
    return digitsOnly || ipv4Number(last).has_value();
}

// Takes one to four parts; the last one fills all the bytes the others leave. "127.1" is 127 in
// the top byte plus 1, so 127.0.0.1.
std::optional<std::uint32_t> ipv4Address(std::string_view host) {
    auto parts = splitAtDots(host);
    if (parts.back().empty() && parts.size() > 1) {
        parts.pop_back();
    }
    if (parts.size() > 4) {
        return std::nullopt;
    }
    std::vector<std::uint64_t> numbers;
    for (auto part : parts) {
        auto number = ipv4Number(part);
        if (!number) {
            return std::nullopt;
        }
        numbers.push_back(*number);
    }
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        if (numbers[i] > 255) {
            return std::nullopt;
        }
    }
    std::uint64_t last = numbers.back();
    // With n parts the last has 5 - n bytes: below 2^32 when alone, below 256 as the fourth.
    if (last >= std::uint64_t{1} << (8 * (5 - numbers.size()))) {
        return std::nullopt;
    }
    std::uint64_t address = last;
    for (std::size_t i = 0; i + 1 < numbers.size(); ++i) {
        address += numbers[i] << (8 * (3 - i));
    }
    return static_cast<std::uint32_t>(address);
}

std::string dottedDecimal(std::uint32_t address) {
    std::string text;
    for (int shift = 24; shift >= 0; shift -= 8) {
        text += std::to_string((address >> shift) & 0xFF);
        if (shift > 0) {
            text += '.';
        }
    }
    return text;
}

// The URL standard's IPv6 parser: hexadecimal pieces, one "::", an IPv4 address of plain
// decimal parts in the last two pieces; no zone.
std::optional<Pieces> ipv6Address(std::string_view text) {
    Pieces address{};
    std::size_t pieceIndex = 0;
    std::optional<std::size_t> compress;
    std::size_t at = 0;
    // Past the end this gives NUL, which the text could also contain, so the end itself is tested
    // with atEnd.
    auto c = [&](std::size_t offset = 0) {
        return at + offset < text.size() ? text[at + offset] : '\0';
    };
    auto atEnd = [&] { return at >= text.size(); };
    if (c() == ':') {
        if (c(1) != ':') {
            return std::nullopt;
        }
        at += 2;
        // The "::" takes up one piece, left zero; compress is the index where the pieces after the
        // gap start.
        compress = ++pieceIndex;
    }
    while (!atEnd()) {
        if (pieceIndex == 8) {
            return std::nullopt;
        }
        if (c() == ':') {
            if (compress) {
                return std::nullopt;
            }
            ++at;
            compress = ++pieceIndex;
            continue;
        }
        unsigned value = 0;
        std::size_t length = 0;
        while (length < 4 && !atEnd() && g_ascii_xdigit_value(c()) >= 0) {
            value = value * 16 + unsigned(g_ascii_xdigit_value(c()));
            ++at;
            ++length;
        }
        if (c() == '.' && !atEnd()) {
            if (length == 0 || pieceIndex > 6) {
                return std::nullopt;
            }
            // The digits were read as hexadecimal, so step back and read them again as decimal.
            at -= length;
            int numbersSeen = 0;
            while (!atEnd()) {
                if (numbersSeen > 0) {
                    // Each number but the first needs a dot before it, and a fifth is refused.
                    if (c() != '.' || numbersSeen >= 4) {
                        return std::nullopt;
                    }
                    ++at;
                }
                if (atEnd() || !isDigit(c())) {
                    return std::nullopt;
                }
                std::optional<unsigned> piece;
                while (!atEnd() && isDigit(c())) {
                    unsigned number = unsigned(c() - '0');
                    if (!piece) {
                        piece = number;
                    } else if (*piece == 0) {
                        // A second digit after a leading zero, as in "01", is refused; here there
                        // is no octal.
                        return std::nullopt;
                    } else {
                        piece = *piece * 10 + number;
                    }
                    if (*piece > 255) {
                        return std::nullopt;
                    }
                    ++at;
                }
                address[pieceIndex] = std::uint16_t(address[pieceIndex] * 0x100 + *piece);
                ++numbersSeen;
                if (numbersSeen == 2 || numbersSeen == 4) {
                    ++pieceIndex;
                }
            }
            if (numbersSeen != 4) {
                return std::nullopt;
            }
            break;
        }
        if (c() == ':' && !atEnd()) {
            ++at;
            // A single colon at the end, as in "1:", is refused. In "1::" the second colon is left
            // for the next round, which reads it as the gap.
            if (atEnd()) {
                return std::nullopt;
            }
        } else if (!atEnd()) {
            return std::nullopt;
        }
        address[pieceIndex] = std::uint16_t(value);
        ++pieceIndex;
    }
    if (compress) {
        // Moves the pieces after the gap to the end, last one first, leaving zeros between. For
        // "::1", compress is 1 and pieceIndex 2, so one swap takes the 1 from index 1 to index 7.
        std::size_t swaps = pieceIndex - *compress;
        pieceIndex = 7;
        while (pieceIndex != 0 && swaps > 0) {
            std::swap(address[pieceIndex], address[*compress + swaps - 1]);
            --pieceIndex;
            --swaps;
        }
    } else if (pieceIndex != 8) {
        return std::nullopt;
    }
    return address;
}

// Lower-case hexadecimal pieces, the first longest run of two or more zero pieces as "::".
std::string ipv6Text(const Pieces& address) {
    std::optional<std::size_t> compress;
    // Starting at 1 leaves a single zero piece written as "0", and the strict comparison below
    // keeps the first of equally long runs.
    std::size_t longest = 1;
    for (std::size_t start = 0; start < 8;) {
        std::size_t end = start;
        while (end < 8 && address[end] == 0) {
            ++end;
        }
        if (end - start > longest) {
            longest = end - start;
            compress = start;
        }
        start = end == start ? start + 1 : end;
    }
    static constexpr char digits[] = "0123456789abcdef";
    std::string text;
    for (std::size_t i = 0; i < 8; ++i) {
        if (compress && i >= *compress && i < *compress + longest) {
            if (i == *compress) {
                // The piece before the run has already written its colon, so one more completes
                // the "::"; at the start there is none and both are needed.
                text += i == 0 ? "::" : ":";
            }
            continue;
        }
        std::string piece;
        // Testing for an empty piece makes zero come out as "0"; leading zeros are not written.
        for (unsigned value = address[i]; piece.empty() || value > 0; value /= 16) {
            piece.insert(piece.begin(), digits[value % 16]);
        }
        text += piece;
        if (i != 7) {
            text += ':';
        }
    }
    return text;
}

// Characters the engine never takes in a name of the web's own schemes.
bool forbiddenInName(char c) {
    // Where char is signed, bytes from 0x80 up would be negative and pass for control characters;
    // as unsigned they are let through.
    auto byte = static_cast<unsigned char>(c);
    return byte <= 0x20 || byte == 0x7F ||
           std::string_view("#%/:<>?@[\\]^|").find(c) != std::string_view::npos;
}

}  // namespace

bool isSpecialScheme(const std::string& lowerCaseScheme) {
    for (const char* special : {"http", "https", "ws", "wss", "ftp", "file"}) {
        if (lowerCaseScheme == special) {
            return true;
        }
    }
    return false;
}

// IPv6 is expected without brackets, which are not part of the result either. An empty host comes
// back empty.
std::optional<std::string> engineHost(const std::string& host, bool specialScheme) {
    if (host.find(':') != std::string::npos) {
        auto address = ipv6Address(host);
        return address ? std::optional(ipv6Text(*address)) : std::nullopt;
    }
    std::string lower = host;
    for (char& c : lower) {
        if (c >= 'A' && c <= 'Z') {
            c = char(c - 'A' + 'a');
        }
    }
    // Other schemes keep their host as a name, so "127.1" is not turned into an address here.
    if (!specialScheme) {
        return lower;
    }
    for (char c : lower) {
        if (forbiddenInName(c)) {
            return std::nullopt;
        }
    }
    if (endsInANumber(lower)) {
        auto address = ipv4Address(lower);
        return address ? std::optional(dottedDecimal(*address)) : std::nullopt;
    }
    return lower;
}

}  // namespace hearthmill
