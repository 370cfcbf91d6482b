#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include <memory>
#include <string>

#include "platform/PrintSystem.h"
#include "platform/gtk/GObjectPtr.h"

namespace hearthmill::gtk {

// A PNG image that gdk-pixbuf has decoded, once: the pixels are kept for drawing, so printing
// decodes nothing again. Made on a worker thread, used on the main one.
class GdkPixbufImage final : public platform::Image {
  public:
    // Images with more pixels than this are refused before they are decoded: a small file
    // can describe an image of many gigabytes.
    static constexpr long long maximumPixels = 64LL * 1024 * 1024;

    // None when the bytes are no PNG image gdk-pixbuf reads, one larger than the limit, or
    // the decoding was cancelled. Only the PNG reader ever sees the bytes. Blocks: call it
    // away from the main thread.
    static std::shared_ptr<const GdkPixbufImage> fromData(const std::string& bytes,
                                                          GCancellable* cancellable = nullptr);

    explicit GdkPixbufImage(GObjectPtr<GdkPixbuf> pixels) : pixels_(std::move(pixels)) {}

    int pixelWidth() const override { return gdk_pixbuf_get_width(pixels_.get()); }
    int pixelHeight() const override { return gdk_pixbuf_get_height(pixels_.get()); }
    // The decoded pixels, a reference of the caller's own.
    GObjectPtr<GdkPixbuf> pixbuf() const {
        return GObjectPtr<GdkPixbuf>(GDK_PIXBUF(g_object_ref(pixels_.get())));
    }

  private:
    GObjectPtr<GdkPixbuf> pixels_;
};

}  // namespace hearthmill::gtk
