#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>

#include <memory>
#include <string>

#include "platform/PrintSystem.h"
#include "platform/gtk/GObjectPtr.h"

namespace hearthmill::gtk {

// A decoded image held as a GdkPixbuf.
class GdkPixbufImage final : public platform::Image {
  public:
    // Images with more pixels than this are refused before they are decoded: a small file
    // can describe an image of many gigabytes.
    static constexpr long long maximumPixels = 64LL * 1024 * 1024;

    // None when the bytes are no image gdk-pixbuf reads, or one larger than the limit.
    static std::shared_ptr<const GdkPixbufImage> fromData(const std::string& bytes);

    explicit GdkPixbufImage(GdkPixbuf* pixbuf) : pixbuf_(pixbuf) {}

    int pixelWidth() const override { return gdk_pixbuf_get_width(pixbuf_.get()); }
    int pixelHeight() const override { return gdk_pixbuf_get_height(pixbuf_.get()); }
    GdkPixbuf* pixbuf() const { return pixbuf_.get(); }

  private:
    GObjectPtr<GdkPixbuf> pixbuf_;
};

}  // namespace hearthmill::gtk
