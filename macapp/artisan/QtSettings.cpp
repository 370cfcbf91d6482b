/*
 * Finds one key of an INI text as Qt writes it and gives its value as plain UTF-8 text. A single
 * pass over the lines keeps the raw text after "=" of the last matching key at the top level. That
 * raw text is then split and unescaped into a list of values, and a lone value has its "@" marking
 * resolved. The order matters: the marking is read from unescaped text. A missing key, a list and
 * a value of a non-text type all end as nothing, while "key=" gives an empty text.
 */
#include "artisan/QtSettings.h"

#include <glib.h>

#include <cstdint>
#include <string_view>
#include <vector>

namespace hearthmill {

namespace {

// Expects a code point up to 0x10FFFF that is no surrogate; addUnit replaces lone surrogates
// before they get here. U+00E9 takes the second branch: 0xC0 | 3 and 0x80 | 0x29 give the bytes C3
// A9.
void appendUtf8(std::string& out, std::uint32_t codePoint) {
    if (codePoint < 0x80) {
        out += static_cast<char>(codePoint);
    } else if (codePoint < 0x800) {
        out += static_cast<char>(0xC0 | (codePoint >> 6));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else if (codePoint < 0x10000) {
        out += static_cast<char>(0xE0 | (codePoint >> 12));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (codePoint >> 18));
        out += static_cast<char>(0x80 | ((codePoint >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((codePoint >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (codePoint & 0x3F));
    }
}

// 0 means "not a simple escape". It cannot be confused with a NUL, since "\0" is read as an octal
// escape before this is asked.
char simpleEscape(char c) {
    switch (c) {
        case 'a':
            return '\a';
        case 'b':
            return '\b';
        case 'f':
            return '\f';
        case 'n':
            return '\n';
        case 'r':
            return '\r';
        case 't':
            return '\t';
        case 'v':
            return '\v';
        case '"':
        case '\'':
        case '\\':
        case '?':
            return c;
        default:
            return 0;
    }
}

bool isSpace(char c) {
    return c == ' ' || c == '\t';
}

// Qt's rules for the text after "=": spaces around unquoted parts dropped, quoted parts kept
// as written, escapes resolved, and a comma outside quotation marks making a list.
std::vector<std::string> unescapedValues(std::string_view raw) {
    std::vector<std::string> values;
    std::string current;
    // Trailing spaces are dropped only back to the end of the last quoted or escaped part.
    std::size_t keep = 0;
    bool quoted = false;
    std::size_t i = 0;
    // Escapes give UTF-16 code units (Qt's QChar); a pair of surrogates is one code point.
    std::uint32_t highSurrogate = 0;
    auto flushSurrogate = [&] {
        if (highSurrogate != 0) {
            appendUtf8(current, 0xFFFD);
            highSurrogate = 0;
        }
    };
    auto addUnit = [&](std::uint32_t unit) {
        unit &= 0xFFFF;
        // "\xd83d\xde00" arrives as two units: 0x10000 + (0x3D << 10) + 0x200 is U+1F600.
        if (unit >= 0xDC00 && unit <= 0xDFFF && highSurrogate != 0) {
            appendUtf8(current, 0x10000 + ((highSurrogate - 0xD800) << 10) + (unit - 0xDC00));
            highSurrogate = 0;
            return;
        }
        // A high surrogate still waiting here has no partner, so it becomes U+FFFD ahead of the
        // new unit.
        flushSurrogate();
        if (unit >= 0xD800 && unit <= 0xDBFF) {
            highSurrogate = unit;
        } else {
            appendUtf8(current, unit >= 0xDC00 && unit <= 0xDFFF ? 0xFFFD : unit);
        }
    };
    auto skipSpaces = [&] {
        while (i < raw.size() && isSpace(raw[i])) {
            ++i;
        }
    };
    auto chop = [&] {
        while (current.size() > keep && isSpace(current.back())) {
            current.pop_back();
        }
    };
    skipSpaces();
    while (i < raw.size()) {
        char c = raw[i];
        // Only another numeric escape can complete a waiting surrogate. Anything else flushes it
        // first, so that its U+FFFD lands before the text that follows.
        bool unitEscape = c == '\\' && i + 1 < raw.size() &&
                          (raw[i + 1] == 'x' || (raw[i + 1] >= '0' && raw[i + 1] <= '7'));
        if (!unitEscape) {
            flushSurrogate();
        }
        if (c == '\\' && i + 1 < raw.size()) {
            char next = raw[i + 1];
            i += 2;
            if (next == 'x') {
                std::uint32_t unit = 0;
                while (i < raw.size() && g_ascii_xdigit_value(raw[i]) >= 0) {
                    // The mask stops a long run of digits from overflowing. It leaves the low 16
                    // bits intact, which are all addUnit uses: "\x12345" becomes 0x2345.
                    unit =
                        ((unit << 4) | static_cast<std::uint32_t>(g_ascii_xdigit_value(raw[i]))) &
                        0xFFFFF;
                    ++i;
                }
                addUnit(unit);
            } else if (next >= '0' && next <= '7') {
                std::uint32_t unit = static_cast<std::uint32_t>(next - '0');
                // Takes every octal digit that follows, not just three; "\101" is 0x41, "A".
                while (i < raw.size() && raw[i] >= '0' && raw[i] <= '7') {
                    unit = ((unit << 3) | static_cast<std::uint32_t>(raw[i] - '0')) & 0xFFFFF;
                    ++i;
                }
                addUnit(unit);
            } else if (char plain = simpleEscape(next)) {
                current += plain;
            } else {
                // Qt drops an unknown escape's backslash.
                current += next;
            }
            keep = current.size();
        } else if (c == '"') {
            ++i;
            quoted = !quoted;
            keep = current.size();
            // Spaces after a closing quotation mark are dropped, so "a" "b" reads as ab.
            if (!quoted) {
                skipSpaces();
            }
        } else if (c == ',' && !quoted) {
            chop();
            values.push_back(std::move(current));
            // A moved-from string has no certain content, so it is emptied before the next value.
            current.clear();
            keep = 0;
            ++i;
            skipSpaces();
        } else {
            // Bytes of raw UTF-8 pass through unchanged, as does a lone backslash at the very end.
            current += c;
            if (quoted) {
                keep = current.size();
            }
            ++i;
        }
    }
    flushSurrogate();
    chop();
    // Runs even for empty input, so there is at least one value.
    values.push_back(std::move(current));
    return values;
}

// "@@home" stands for "@home", and "@String(abc)" for "abc". Text that begins with "@" but does
// not end in ")" is taken as it is.
std::optional<std::string> variantText(const std::string& value) {
    if (value.empty() || value.front() != '@') {
        return value;
    }
    if (value.starts_with("@@")) {
        return value.substr(1);
    }
    if (value.back() == ')') {
        for (std::string_view prefix : {"@String(", "@ByteArray("}) {
            if (value.starts_with(prefix)) {
                // The closing ")" is not part of the prefix, so the length cannot fall below zero;
                // "@ByteArray()" gives an empty text.
                return value.substr(prefix.size(), value.size() - prefix.size() - 1);
            }
        }
        // @Variant, @Size, @Point, …: not a text.
        return std::nullopt;
    }
    return value;
}

// Also drops "\r", so files with CRLF line ends read the same.
std::string_view trimmed(std::string_view text) {
    while (!text.empty() && (isSpace(text.front()) || text.front() == '\r')) {
        text.remove_prefix(1);
    }
    while (!text.empty() && (isSpace(text.back()) || text.back() == '\r')) {
        text.remove_suffix(1);
    }
    return text;
}

}  // namespace

std::optional<std::string> qtSettingsText(const std::string& fileText, const std::string& key) {
    std::optional<std::string_view> found;
    // Lines before any group header count as top level.
    bool inGeneral = true;
    std::string_view rest(fileText);
    while (!rest.empty()) {
        std::size_t end = rest.find('\n');
        std::string_view line = trimmed(rest.substr(0, end));
        // A last line without a newline uses up the rest; npos + 1 would wrap to 0 and loop
        // forever.
        rest.remove_prefix(end == std::string_view::npos ? rest.size() : end + 1);
        if (line.empty() || line.front() == ';' || line.front() == '#') {
            continue;
        }
        if (line.front() == '[') {
            // Qt writes a group of its own named "General" as [%General]; only [General]
            // is the top level.
            inGeneral = line == "[General]";
            continue;
        }
        std::size_t equals = line.find('=');
        if (!inGeneral || equals == std::string_view::npos) {
            continue;
        }
        if (trimmed(line.substr(0, equals)) == key) {
            // No early exit: a later duplicate replaces the earlier one. The view points into
            // fileText, which outlives it.
            found = line.substr(equals + 1);
        }
    }
    if (!found) {
        return std::nullopt;
    }
    std::vector<std::string> values = unescapedValues(*found);
    // An unquoted comma makes a list, which is no single text: a, b is refused, while "a, b" in
    // quotation marks is one value.
    if (values.size() != 1) {
        return std::nullopt;
    }
    return variantText(values.front());
}

}  // namespace hearthmill
