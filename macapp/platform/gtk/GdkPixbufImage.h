#pragma once

#include <gdk-pixbuf/gdk-pixbuf.h>
#include <gio/gio.h>

#include <memory>
#include <string>

#include "platform/PrintSystem.h"
#include "platform/gtk/GObjectPtr.h"

namespace hearthmill::gtk {

// A PNG image that gdk-pixbuf reads, kept as its file: the pixels are decoded again whenever
// it is drawn, so an image costs its compressed bytes, not its pixels, until then. Safe to use
// from any thread; it never changes.
class GdkPixbufImage final : public platform::Image {
  public:
    // Images with more pixels than this are refused before they are decoded: a small file
    // can describe an image of many gigabytes.
    static constexpr long long maximumPixels = 64LL * 1024 * 1024;

    // None when the bytes are no PNG image gdk-pixbuf reads, one larger than the limit, or
    // the decoding was cancelled: the file is decoded in full to tell, and the pixels let go
    // of. Only the PNG reader ever sees the bytes. Blocks: call it away from the main thread.
    static std::shared_ptr<const GdkPixbufImage> fromData(std::string bytes,
                                                          GCancellable* cancellable = nullptr);

    GdkPixbufImage(std::string file, int width, int height)
        : file_(std::move(file)), width_(width), height_(height) {}

    int pixelWidth() const override { return width_; }
    int pixelHeight() const override { return height_; }
    // The pixels, decoded anew, a reference of the caller's own; null when cancelled. Blocks:
    // call it away from the main thread.
    GObjectPtr<GdkPixbuf> decode(GCancellable* cancellable = nullptr) const;

  private:
    std::string file_;
    int width_;
    int height_;
};

}  // namespace hearthmill::gtk
