// Label sizes: a text such as "62x29" in millimetres becomes a paper size in points.
#include <cctype>
#include <charconv>
#include <cmath>
#include <limits>
#include <vector>

#include "print/Paper.h"

namespace hearthmill {

namespace {

constexpr double lowerBound = 5;
constexpr double upperBound = 400;
constexpr double millimetresPerInch = 25.4;
constexpr double pointsPerInch = 72;

bool equalsIgnoringCase(std::string_view text, std::string_view word) {
    if (text.size() != word.size()) {
        return false;
    }
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (std::tolower(static_cast<unsigned char>(text[i])) != word[i]) {
            return false;
        }
    }
    return true;
}

// Decimal notation with an optional sign, fraction and exponent, or inf, infinity or nan in
// any case; anything else (a space, a unit, a hexadecimal number) is not a number.
std::optional<double> number(std::string_view piece) {
    std::string_view unsigned_ = piece;
    bool negative = false;
    if (!unsigned_.empty() && (unsigned_.front() == '+' || unsigned_.front() == '-')) {
        negative = unsigned_.front() == '-';
        unsigned_.remove_prefix(1);
    }
    if (equalsIgnoringCase(unsigned_, "inf") || equalsIgnoringCase(unsigned_, "infinity")) {
        return negative ? -std::numeric_limits<double>::infinity()
                        : std::numeric_limits<double>::infinity();
    }
    if (equalsIgnoringCase(unsigned_, "nan")) {
        return std::numeric_limits<double>::quiet_NaN();
    }
    // from_chars reads neither a leading plus nor words once these are handled; its general
    // format takes exactly digits, a point, a fraction and an exponent.
    if (unsigned_.empty() || !(std::isdigit(static_cast<unsigned char>(unsigned_.front())) ||
                               unsigned_.front() == '.')) {
        return std::nullopt;
    }
    double value = 0;
    auto [end, error] = std::from_chars(unsigned_.data(), unsigned_.data() + unsigned_.size(),
                                        value, std::chars_format::general);
    if (end != unsigned_.data() + unsigned_.size()) {
        return std::nullopt;
    }
    if (error == std::errc::result_out_of_range) {
        // Too large is out of bounds anyway; too small is below the lower bound.
        value = std::abs(value) < 1 ? 0 : std::numeric_limits<double>::infinity();
    } else if (error != std::errc()) {
        return std::nullopt;
    }
    return negative ? -value : value;
}

bool withinBounds(double millimetres) {
    return millimetres > lowerBound && millimetres < upperBound;
}

}  // namespace

std::optional<platform::PaperSize> paper(const std::string& text) {
    std::vector<double> numbers;
    std::string_view rest(text);
    while (true) {
        auto separator = rest.find('x');
        auto piece = rest.substr(0, separator);
        if (!piece.empty()) {
            if (auto value = number(piece)) {
                numbers.push_back(*value);
            }
        }
        if (separator == std::string_view::npos) {
            break;
        }
        rest.remove_prefix(separator + 1);
    }
    if (numbers.size() != 2 || !withinBounds(numbers[0]) || !withinBounds(numbers[1])) {
        return std::nullopt;
    }
    return platform::PaperSize{numbers[0] / millimetresPerInch * pointsPerInch,
                               numbers[1] / millimetresPerInch * pointsPerInch};
}

}  // namespace hearthmill
