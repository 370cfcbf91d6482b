#define G_LOG_DOMAIN "Hearthmill"

#include "platform/gtk/GdkPixbufImage.h"

#include <algorithm>
#include <string_view>

namespace hearthmill::gtk {

namespace {

void refuseHugeImages(GdkPixbufLoader*, int width, int height, gpointer tooLarge) {
    if (static_cast<long long>(width) * height > GdkPixbufImage::maximumPixels) {
        *static_cast<bool*>(tooLarge) = true;
    }
}

// Small pieces, so that a refused image gets no more data than its header, and a cancelled
// decoding stops soon.
constexpr std::size_t chunkSize = std::size_t{64} * 1024;

GObjectPtr<GdkPixbuf> decodePng(std::string_view bytes, GCancellable* cancellable) {
    g_autoptr(GError) error = nullptr;
    // Only PNG: gdk-pixbuf would otherwise pick a reader by the bytes (an SVG with filters
    // costs minutes of rendering for a few hundred bytes).
    GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new_with_type("png", &error));
    if (!loader) {
        g_debug("no PNG reader: %s", error ? error->message : "");
        return {};
    }
    bool tooLarge = false;
    g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(refuseHugeImages), &tooLarge);
    bool written = true;
    for (std::size_t offset = 0;
         offset < bytes.size() && written && !tooLarge && !g_cancellable_is_cancelled(cancellable);
         offset += chunkSize) {
        std::size_t length = std::min(chunkSize, bytes.size() - offset);
        written = gdk_pixbuf_loader_write(
            loader.get(), reinterpret_cast<const guchar*>(bytes.data() + offset), length, &error);
    }
    // A loader must be closed in every case.
    g_autoptr(GError) closeError = nullptr;
    bool closed = gdk_pixbuf_loader_close(loader.get(), &closeError);
    bool cancelled = g_cancellable_is_cancelled(cancellable);
    if (!written || !closed || tooLarge || cancelled) {
        g_debug("label image not read: %s", tooLarge     ? "too large"
                                            : cancelled  ? "cancelled"
                                            : error      ? error->message
                                            : closeError ? closeError->message
                                                         : "");
        return {};
    }
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
    return GObjectPtr<GdkPixbuf>(pixbuf ? GDK_PIXBUF(g_object_ref(pixbuf)) : nullptr);
}

}  // namespace

std::shared_ptr<const GdkPixbufImage> GdkPixbufImage::fromData(std::string bytes,
                                                               GCancellable* cancellable) {
    GObjectPtr<GdkPixbuf> pixels = decodePng(bytes, cancellable);
    if (!pixels) {
        return nullptr;
    }
    int width = gdk_pixbuf_get_width(pixels.get());
    int height = gdk_pixbuf_get_height(pixels.get());
    return std::make_shared<GdkPixbufImage>(std::move(bytes), width, height);
}

GObjectPtr<GdkPixbuf> GdkPixbufImage::decode(GCancellable* cancellable) const {
    return decodePng(file_, cancellable);
}

}  // namespace hearthmill::gtk
