#pragma once

#include <gtk/gtk.h>

#include <functional>
#include <optional>
#include <utility>

#include "platform/Application.h"
#include "platform/Window.h"
#include "platform/gtk/DialogRegistry.h"
#include "platform/gtk/GObjectPtr.h"

namespace hearthmill::gtk {

// The application window whose whole content is the web view, under the menu bar.
class GtkMainWindow : public platform::Window {
  public:
    struct Callbacks {
        std::function<void()> becameActive;
        std::function<void()> closeRequested;
    };

    GtkMainWindow(GtkApplication* application, const platform::WindowOptions& spec,
                  GtkWidget* content, platform::WindowDelegate& delegate, DialogRegistry& dialogs,
                  Callbacks callbacks);
    ~GtkMainWindow() override;
    GtkMainWindow(const GtkMainWindow&) = delete;
    GtkMainWindow& operator=(const GtkMainWindow&) = delete;
    GtkMainWindow(GtkMainWindow&&) = delete;
    GtkMainWindow& operator=(GtkMainWindow&&) = delete;

    GtkWindow* gtkWindow() const { return window_.get(); }

    void setTitle(const std::string& title) override;
    bool canPlaceItself() const override;
    platform::Rect frame() const override;
    void setFrame(const platform::Rect& frame) override;
    void center() override;
    std::optional<platform::Rect> screenVisibleFrame() const override;
    void present() override;
    bool isActive() const override { return gtk_window_is_active(window_.get()); }
    bool isMinimized() const override { return iconified_; }
    bool isMaximized() const override { return maximized_; }
    void setMaximized(bool maximized) override;
    void beginSheet(const platform::AlertOptions& alert,
                    std::function<void(platform::AlertResult)> done) override;
    void beginOpenPanel(const platform::OpenPanelOptions& panel,
                        std::function<void(std::optional<std::vector<std::string>>)> done) override;
    void beginSavePanel(const platform::SavePanelOptions& panel,
                        std::function<void(std::optional<std::string>)> done) override;

  private:
    static gboolean onKeyPress(GtkWidget* widget, GdkEventKey* event, GtkMainWindow* self);
    static gboolean onConfigure(GtkWidget* widget, GdkEvent* event, GtkMainWindow* self);
    static gboolean onDelete(GtkWidget* widget, GdkEvent* event, GtkMainWindow* self);
    static gboolean onWindowState(GtkWidget* widget, GdkEventWindowState* event,
                                  GtkMainWindow* self);
    static gboolean onMap(GtkWidget* widget, GdkEvent* event, GtkMainWindow* self);
    static gboolean onPropertyNotify(GtkWidget* widget, GdkEventProperty* event,
                                     GtkMainWindow* self);
    static void onActiveChanged(GObject* window, GParamSpec* property, GtkMainWindow* self);
    static gboolean onFrameSettled(gpointer self);
    // The height the window adds above the web view.
    int menuBarHeight() const;
    // Reads the window manager's frame around the mapped window; tells the delegate when it
    // is new or changed.
    void updateDecorations();
    std::optional<std::pair<int, int>> managerFrame() const;
    // The same, from where the window system shows the window's frame.
    std::pair<int, int> measuredFrame() const;
    // Neither maximised, full screen nor minimised.
    bool inNormalState() const { return !maximized_ && !fullScreen_ && !iconified_; }

    GObjectPtr<GtkWindow> window_;
    GtkWidget* content_;
    platform::WindowDelegate& delegate_;
    DialogRegistry& dialogs_;
    Callbacks callbacks_;
    // The frame asked for before the window is on screen.
    platform::Rect pendingFrame_;
    SourceId settleTimer_;
    bool iconified_ = false;
    bool maximized_ = false;
    bool fullScreen_ = false;
    // How much wider and higher than its content the window manager's frame is, once known.
    std::optional<std::pair<int, int>> decorations_;
};

}  // namespace hearthmill::gtk
