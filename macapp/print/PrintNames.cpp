// The names print jobs and label papers are shown under, so that queues and files say what
// they hold.
#include "print/PrintNames.h"

#include <array>
#include <charconv>
#include <cmath>

#include "app/Texts.h"

namespace hearthmill {

namespace {

constexpr double millimetresPerPoint = 25.4 / 72;

// Millimetres to a tenth, without a trailing ".0"; the same in every locale.
std::string millimetres(double points) {
    double tenths = std::round(points * millimetresPerPoint * 10) / 10;
    std::array<char, 32> buffer{};
    auto [end, error] = std::to_chars(buffer.data(), buffer.data() + buffer.size(), tenths);
    return error == std::errc() ? std::string(buffer.data(), end) : std::string();
}

}  // namespace

std::string labelJobName(std::size_t labels) {
    return appName + tr(labels == 1 ? " label" : " labels", " 标签");
}

std::string labelPaperName(const platform::PaperSize& size) {
    std::string dimensions = millimetres(size.width) + " × " + millimetres(size.height);
    return tr("Label " + dimensions + " mm", "标签 " + dimensions + " 毫米");
}

}  // namespace hearthmill
