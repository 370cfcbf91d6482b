/*
 * A rectangle kept as a corner and a size; its edges are computed on demand.
 */
#pragma once

namespace hearthmill::platform {

struct Rect {
    double x = 0;
    double y = 0;
    double width = 0;
    double height = 0;

    double minX() const { return x; }
    double minY() const { return y; }
    double maxX() const { return x + width; }
    double maxY() const { return y + height; }
    // Shared edges count as inside: x from 0 to 10 holds 5 to 10, not 5 to 11.
    bool contains(const Rect& other) const {
        return other.minX() >= minX() && other.maxX() <= maxX() && other.minY() >= minY() &&
               other.maxY() <= maxY();
    }
    bool operator==(const Rect&) const = default;
};

}  // namespace hearthmill::platform
