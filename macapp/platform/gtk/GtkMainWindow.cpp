#define G_LOG_DOMAIN "Hearthmill"

#include "platform/gtk/GtkMainWindow.h"

#include <algorithm>
#include <cmath>

#ifdef GDK_WINDOWING_X11
#include <gdk/gdkx.h>
#endif

#include "platform/gtk/MessageDialogs.h"

namespace hearthmill::gtk {

namespace {
// A move or resize counts as settled when no further one came for this long.
constexpr guint settleMilliseconds = 400;
// The property in which the window manager tells its frame around the window.
constexpr const char* frameExtents = "_NET_FRAME_EXTENTS";

int rounded(double value) {
    return static_cast<int>(std::lround(value));
}
}  // namespace

GtkMainWindow::GtkMainWindow(GtkApplication* application, const platform::WindowOptions& spec,
                             GtkWidget* content, platform::WindowDelegate& delegate,
                             DialogRegistry& dialogs, Callbacks callbacks)
    : window_(GTK_WINDOW(g_object_ref_sink(gtk_application_window_new(application)))),
      content_(content),
      delegate_(delegate),
      dialogs_(dialogs),
      callbacks_(std::move(callbacks)) {
    gtk_application_window_set_show_menubar(GTK_APPLICATION_WINDOW(window_.get()), TRUE);
    gtk_window_set_title(window_.get(), spec.title.c_str());
    gtk_widget_set_size_request(content_, spec.minContentWidth, spec.minContentHeight);
    gtk_container_add(GTK_CONTAINER(window_.get()), content_);
    gtk_widget_realize(GTK_WIDGET(window_.get()));
    followFirstFrame(window_.get());
    // The web view area, not the window, has the asked-for size.
    int width = spec.contentWidth;
    int height = spec.contentHeight + menuBarHeight();
    gtk_window_set_default_size(window_.get(), width, height);
    pendingFrame_ = {0, 0, double(width), double(height)};
    g_signal_connect(window_.get(), "key-press-event", G_CALLBACK(onKeyPress), this);
    g_signal_connect(window_.get(), "configure-event", G_CALLBACK(onConfigure), this);
    g_signal_connect(window_.get(), "delete-event", G_CALLBACK(onDelete), this);
    g_signal_connect(window_.get(), "window-state-event", G_CALLBACK(onWindowState), this);
    g_signal_connect(window_.get(), "map-event", G_CALLBACK(onMap), this);
    gtk_widget_add_events(GTK_WIDGET(window_.get()), GDK_PROPERTY_CHANGE_MASK);
    g_signal_connect(window_.get(), "property-notify-event", G_CALLBACK(onPropertyNotify), this);
    g_signal_connect(window_.get(), "notify::is-active", G_CALLBACK(onActiveChanged), this);
}

GtkMainWindow::~GtkMainWindow() {
    g_signal_handlers_disconnect_by_data(window_.get(), this);
}

int GtkMainWindow::menuBarHeight() const {
    // The window's own menu bar is an internal child, made when the window is realised.
    GtkWidget* menuBar = nullptr;
    gtk_container_forall(
        GTK_CONTAINER(window_.get()),
        +[](GtkWidget* child, gpointer found) {
            if (GTK_IS_MENU_BAR(child)) {
                *static_cast<GtkWidget**>(found) = child;
            }
        },
        &menuBar);
    int height = 0;
    if (menuBar) {
        gtk_widget_get_preferred_height(menuBar, nullptr, &height);
    }
    return height;
}

bool GtkMainWindow::canPlaceItself() const {
#ifdef GDK_WINDOWING_X11
    return GDK_IS_X11_DISPLAY(gtk_widget_get_display(GTK_WIDGET(window_.get())));
#else
    return false;
#endif
}

void GtkMainWindow::setTitle(const std::string& title) {
    gtk_window_set_title(window_.get(), title.c_str());
}

platform::Rect GtkMainWindow::frame() const {
    GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window_.get()));
    bool mapped = gdkWindow && gtk_widget_get_mapped(GTK_WIDGET(window_.get()));
    if (!canPlaceItself()) {
        // The frame extents hold the invisible shadow of the client-side decorations here, and
        // the compositor keeps the position to itself: the size that gtk_window_resize takes
        // back is the frame.
        if (!mapped) {
            return {0, 0, pendingFrame_.width, pendingFrame_.height};
        }
        int width = 0;
        int height = 0;
        gtk_window_get_size(window_.get(), &width, &height);
        return {0, 0, double(width), double(height)};
    }
    if (!mapped) {
        return pendingFrame_;
    }
    GdkRectangle outer;
    gdk_window_get_frame_extents(gdkWindow, &outer);
    return {double(outer.x), double(outer.y), double(outer.width), double(outer.height)};
}

// The frame a window manager of the freedesktop.org rules puts around the window, as
// (left + right, top + bottom): none while it has not said (it says soon after the window is
// mapped), zero when no such manager runs.
std::optional<std::pair<int, int>> GtkMainWindow::managerFrame() const {
    // The window draws its own title bar where it cannot place itself, and its size comes and
    // goes without one.
    if (!canPlaceItself()) {
        return std::pair{0, 0};
    }
    GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window_.get()));
#ifdef GDK_WINDOWING_X11
    if (GDK_IS_X11_WINDOW(gdkWindow)) {
        if (!gdk_x11_screen_supports_net_wm_hint(gdk_window_get_screen(gdkWindow),
                                                 gdk_atom_intern_static_string(frameExtents))) {
            return std::pair{0, 0};
        }
        GdkAtom type = nullptr;
        int format = 0;
        int length = 0;
        guchar* data = nullptr;
        if (!gdk_property_get(gdkWindow, gdk_atom_intern_static_string(frameExtents),
                              gdk_atom_intern_static_string("CARDINAL"), 0, 4 * sizeof(long), FALSE,
                              &type, &format, &length, &data)) {
            return std::nullopt;
        }
        g_autofree guchar* owned = data;
        if (format != 32 || length < int(4 * sizeof(long))) {
            return std::nullopt;
        }
        // Format-32 data comes as longs: left, right, top, bottom.
        const long* extents = reinterpret_cast<const long*>(owned);
        return std::pair{int(extents[0] + extents[1]), int(extents[2] + extents[3])};
    }
#endif
    return measuredFrame();
}

std::pair<int, int> GtkMainWindow::measuredFrame() const {
    GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window_.get()));
    GdkRectangle outer;
    gdk_window_get_frame_extents(gdkWindow, &outer);
    return std::pair{std::max(0, outer.width - gdk_window_get_width(gdkWindow)),
                     std::max(0, outer.height - gdk_window_get_height(gdkWindow))};
}

void GtkMainWindow::updateDecorations() {
    GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window_.get()));
    if (!gdkWindow || !gtk_widget_get_mapped(GTK_WIDGET(window_.get()))) {
        return;
    }
    auto found = managerFrame();
    if (!found || decorations_ == found) {
        return;
    }
    decorations_ = found;
    g_debug("window decorations %d x %d", found->first, found->second);
    delegate_.windowDecorationsDidChange();
}

void GtkMainWindow::setFrame(const platform::Rect& frame) {
    // Until the window manager has framed the window, the frame is taken as the content's.
    auto [decorationWidth, decorationHeight] = decorations_.value_or(std::pair{0, 0});
    pendingFrame_ = frame;
    // Without a way to place windows (Wayland) only the size is kept.
    if (canPlaceItself()) {
        gtk_window_move(window_.get(), rounded(frame.x), rounded(frame.y));
    }
    int width = std::max(1, rounded(frame.width) - decorationWidth);
    int height = std::max(1, rounded(frame.height) - decorationHeight);
    if (gtk_widget_get_mapped(GTK_WIDGET(window_.get()))) {
        gtk_window_resize(window_.get(), width, height);
    } else {
        gtk_window_set_default_size(window_.get(), width, height);
    }
}

void GtkMainWindow::setMaximized(bool maximized) {
    maximized_ = maximized;
    if (maximized) {
        gtk_window_maximize(window_.get());
    } else {
        gtk_window_unmaximize(window_.get());
    }
}

void GtkMainWindow::center() {
    auto visible = screenVisibleFrame();
    if (!visible) {
        return;
    }
    platform::Rect frame = this->frame();
    frame.x = visible->x + std::floor((visible->width - frame.width) / 2);
    frame.y = visible->y + std::floor((visible->height - frame.height) / 2);
    pendingFrame_ = frame;
    if (canPlaceItself()) {
        gtk_window_move(window_.get(), rounded(frame.x), rounded(frame.y));
    } else {
        gtk_window_set_position(window_.get(), GTK_WIN_POS_CENTER);
    }
}

std::optional<platform::Rect> GtkMainWindow::screenVisibleFrame() const {
    GdkDisplay* display = gtk_widget_get_display(GTK_WIDGET(window_.get()));
    if (!display) {
        return std::nullopt;
    }
    GdkMonitor* monitor = nullptr;
    if (GdkWindow* gdkWindow = gtk_widget_get_window(GTK_WIDGET(window_.get()))) {
        monitor = gdk_display_get_monitor_at_window(display, gdkWindow);
    }
    if (!monitor) {
        monitor = gdk_display_get_primary_monitor(display);
    }
    if (!monitor && gdk_display_get_n_monitors(display) > 0) {
        monitor = gdk_display_get_monitor(display, 0);
    }
    if (!monitor) {
        return std::nullopt;
    }
    GdkRectangle area;
    gdk_monitor_get_workarea(monitor, &area);
    return platform::Rect{double(area.x), double(area.y), double(area.width), double(area.height)};
}

void GtkMainWindow::present() {
    // Shown by presenting it: a window that is not yet on screen is focused as it is mapped,
    // with no activation request that has no time to it.
    gtk_container_forall(
        GTK_CONTAINER(window_.get()),
        +[](GtkWidget* child, gpointer) { gtk_widget_show_all(child); }, nullptr);
    gtk_window_present_with_time(window_.get(), gtk_get_current_event_time());
    gtk_widget_grab_focus(content_);
}

void GtkMainWindow::beginSheet(const platform::AlertOptions& alert,
                               std::function<void(platform::AlertResult)> done) {
    beginWindowModalAlert(window_.get(), alert, dialogs_, std::move(done));
}

void GtkMainWindow::beginOpenPanel(
    const platform::OpenPanelOptions& panel,
    std::function<void(std::optional<std::vector<std::string>>)> done) {
    gtk::beginOpenPanel(window_.get(), panel, dialogs_, std::move(done));
}

void GtkMainWindow::beginSavePanel(const platform::SavePanelOptions& panel,
                                   std::function<void(std::optional<std::string>)> done) {
    gtk::beginSavePanel(window_.get(), panel, dialogs_, std::move(done));
}

gboolean GtkMainWindow::onKeyPress(GtkWidget* widget, GdkEventKey* event, GtkMainWindow* self) {
    // The page sees a key first; the menus' accelerators act only on keys it left alone, so a
    // page's own text fields behave as they do in a browser.
    GtkWindow* window = GTK_WINDOW(widget);
    GdkModifierType modifiers =
        GdkModifierType(event->state & gtk_accelerator_get_default_mod_mask());
    // Escape leaves full screen before the page could keep it; otherwise it is the page's.
    if (self->fullScreen_ && modifiers == 0 && event->keyval == GDK_KEY_Escape) {
        gtk_window_unfullscreen(window);
        return TRUE;
    }
    // Alt+Left and Alt+Right go back and forward whatever the page does with them (it would
    // scroll), as in GNOME Web.
    if (modifiers == GDK_MOD1_MASK &&
        (event->keyval == GDK_KEY_Left || event->keyval == GDK_KEY_Right) &&
        gtk_window_activate_key(window, event)) {
        return TRUE;
    }
    if (gtk_window_propagate_key_event(window, event) || gtk_window_activate_key(window, event)) {
        return TRUE;
    }
    // What the window's own handler would do last. Letting that handler run instead would hand
    // the key to the web view a second time: WebKit gives back a key the page left alone once,
    // and takes the second handing as a new key, which goes round between the page and here
    // until a modal dialog's grab catches it (an Escape then cancels the next print dialog).
    gtk_bindings_activate_event(G_OBJECT(window), event);
    return TRUE;
}

gboolean GtkMainWindow::onConfigure(GtkWidget*, GdkEvent*, GtkMainWindow* self) {
    self->settleTimer_.reset(g_timeout_add(settleMilliseconds, onFrameSettled, self));
    return FALSE;
}

gboolean GtkMainWindow::onFrameSettled(gpointer data) {
    auto* self = static_cast<GtkMainWindow*>(data);
    self->settleTimer_.release();
    // A manager that promised to tell its frame and has not by now never will: measure it.
    if (!self->decorations_ && gtk_widget_get_mapped(GTK_WIDGET(self->window_.get()))) {
        self->decorations_ = self->managerFrame().value_or(self->measuredFrame());
        self->delegate_.windowDecorationsDidChange();
        return G_SOURCE_REMOVE;
    }
    if (self->inNormalState()) {
        self->delegate_.windowFrameDidSettle(self->frame());
    }
    return G_SOURCE_REMOVE;
}

gboolean GtkMainWindow::onDelete(GtkWidget*, GdkEvent*, GtkMainWindow* self) {
    self->settleTimer_.reset();
    if (self->inNormalState()) {
        self->delegate_.windowFrameDidSettle(self->frame());
    }
    // The window stays until the application has ended in order.
    if (self->callbacks_.closeRequested) {
        self->callbacks_.closeRequested();
    }
    return TRUE;
}

gboolean GtkMainWindow::onWindowState(GtkWidget*, GdkEventWindowState* event, GtkMainWindow* self) {
    self->iconified_ = (event->new_window_state & GDK_WINDOW_STATE_ICONIFIED) != 0;
    self->fullScreen_ = (event->new_window_state & GDK_WINDOW_STATE_FULLSCREEN) != 0;
    bool maximized = (event->new_window_state & GDK_WINDOW_STATE_MAXIMIZED) != 0;
    if (maximized != self->maximized_) {
        self->maximized_ = maximized;
        self->delegate_.windowMaximizedDidChange(maximized);
    }
    return FALSE;
}

gboolean GtkMainWindow::onMap(GtkWidget*, GdkEvent*, GtkMainWindow* self) {
    self->updateDecorations();
    return FALSE;
}

gboolean GtkMainWindow::onPropertyNotify(GtkWidget*, GdkEventProperty* event, GtkMainWindow* self) {
    if (event->atom == gdk_atom_intern_static_string(frameExtents)) {
        self->updateDecorations();
    }
    return FALSE;
}

void GtkMainWindow::onActiveChanged(GObject*, GParamSpec*, GtkMainWindow* self) {
    if (gtk_window_is_active(self->window_.get()) && self->callbacks_.becameActive) {
        self->callbacks_.becameActive();
    }
}

}  // namespace hearthmill::gtk
