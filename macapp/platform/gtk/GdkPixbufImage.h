#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>
#include <string>

#include "platform/PrintSystem.h"
#include "platform/gtk/GObjectPtr.h"

namespace hearthmill::gtk {

// An image file that gdk-pixbuf has read in full once. It keeps the file's bytes, not the
// pixels, and decodes them again when drawn: a sheet of a thousand labels then holds a
// thousand files, not a thousand decoded images.
class GdkPixbufImage final : public platform::Image {
  public:
    // Images with more pixels than this are refused before they are decoded: a small file
    // can describe an image of many gigabytes.
    static constexpr long long maximumPixels = 64LL * 1024 * 1024;

    // None when the bytes are no image gdk-pixbuf reads, or one larger than the limit.
    static std::shared_ptr<const GdkPixbufImage> fromData(const std::string& bytes);

    GdkPixbufImage(std::string bytes, int width, int height)
        : bytes_(std::move(bytes)), width_(width), height_(height) {}

    int pixelWidth() const override { return width_; }
    int pixelHeight() const override { return height_; }
    // The decoded pixels; null only if the bytes stopped being readable (memory ran out).
    GObjectPtr<GdkPixbuf> pixbuf() const;

  private:
    std::string bytes_;
    int width_;
    int height_;
};

}  // namespace hearthmill::gtk
