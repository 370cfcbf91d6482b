#define G_LOG_DOMAIN "Hearthmill"

#include "platform/gtk/GdkPixbufImage.h"

#include <algorithm>

namespace hearthmill::gtk {

namespace {

void refuseHugeImages(GdkPixbufLoader*, int width, int height, gpointer tooLarge) {
    if (static_cast<long long>(width) * height > GdkPixbufImage::maximumPixels) {
        *static_cast<bool*>(tooLarge) = true;
    }
}

// Small pieces, so that a refused image gets no more data than its header.
constexpr std::size_t chunkSize = std::size_t{64} * 1024;

GObjectPtr<GdkPixbuf> decode(const std::string& bytes) {
    GObjectPtr<GdkPixbufLoader> loader(gdk_pixbuf_loader_new());
    bool tooLarge = false;
    g_signal_connect(loader.get(), "size-prepared", G_CALLBACK(refuseHugeImages), &tooLarge);
    g_autoptr(GError) error = nullptr;
    bool written = true;
    for (std::size_t offset = 0; offset < bytes.size() && written && !tooLarge;
         offset += chunkSize) {
        std::size_t length = std::min(chunkSize, bytes.size() - offset);
        written = gdk_pixbuf_loader_write(
            loader.get(), reinterpret_cast<const guchar*>(bytes.data() + offset), length, &error);
    }
    // A loader must be closed in every case.
    g_autoptr(GError) closeError = nullptr;
    bool closed = gdk_pixbuf_loader_close(loader.get(), &closeError);
    if (!written || !closed || tooLarge) {
        g_debug("label image not read: %s", tooLarge     ? "too large"
                                            : error      ? error->message
                                            : closeError ? closeError->message
                                                         : "");
        return nullptr;
    }
    GdkPixbuf* pixbuf = gdk_pixbuf_loader_get_pixbuf(loader.get());
    return GObjectPtr<GdkPixbuf>(pixbuf ? GDK_PIXBUF(g_object_ref(pixbuf)) : nullptr);
}

}  // namespace

std::shared_ptr<const GdkPixbufImage> GdkPixbufImage::fromData(const std::string& bytes) {
    GObjectPtr<GdkPixbuf> pixbuf = decode(bytes);
    if (!pixbuf) {
        return nullptr;
    }
    return std::make_shared<GdkPixbufImage>(bytes, gdk_pixbuf_get_width(pixbuf.get()),
                                            gdk_pixbuf_get_height(pixbuf.get()));
}

GObjectPtr<GdkPixbuf> GdkPixbufImage::pixbuf() const {
    return decode(bytes_);
}

}  // namespace hearthmill::gtk
