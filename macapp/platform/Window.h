#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "platform/Alert.h"
#include "platform/Geometry.h"

namespace hearthmill::platform {

// What the window tells the shell.
class WindowDelegate {
  public:
    virtual ~WindowDelegate() = default;
    // The frame after a move or resize has settled, and once more when the window closes;
    // only in the normal state (not maximised, full screen or minimised).
    virtual void windowFrameDidSettle(const Rect& frame) = 0;
    // The window manager's frame around the window became known (the window is on screen), so
    // a frame set from now on is met exactly; before, the frame was taken as the content's.
    virtual void windowDecorationsDidChange() {}
    // The window was maximised or given back its normal size.
    virtual void windowMaximizedDidChange(bool) {}
};

class Window {
  public:
    virtual ~Window() = default;
    virtual void setTitle(const std::string& title) = 0;
    // Whether the window system lets the window choose its place (X11) or places it itself
    // (Wayland). Without, the origin of frame() means nothing and setFrame only sizes.
    virtual bool canPlaceItself() const = 0;
    // The outer frame in screen coordinates; its size is the one setFrame takes back.
    virtual Rect frame() const = 0;
    virtual void setFrame(const Rect& frame) = 0;
    virtual void center() = 0;
    // The work area of the window's monitor, or of the primary one; none without a screen.
    virtual std::optional<Rect> screenVisibleFrame() const = 0;
    virtual void present() = 0;
    // Whether the window has the user's focus, and whether it is minimised.
    virtual bool isActive() const = 0;
    virtual bool isMinimized() const = 0;
    virtual bool isMaximized() const = 0;
    // Before the window is shown, it comes up maximised; its normal frame stays what was set.
    virtual void setMaximized(bool maximized) = 0;

    // Window-modal message box; the completion gets the result once.
    virtual void beginSheet(const AlertOptions& alert, std::function<void(AlertResult)> done) = 0;
    // Window-modal file chooser; the completion gets the chosen paths, or none when cancelled.
    virtual void beginOpenPanel(
        const OpenPanelOptions& panel,
        std::function<void(std::optional<std::vector<std::string>>)> done) = 0;
    // Window-modal save dialog in the user's Download folder (else the home folder), offering
    // the name; it asks before the chosen file is replaced. The completion gets the chosen
    // path, or none when cancelled.
    virtual void beginSavePanel(const SavePanelOptions& panel,
                                std::function<void(std::optional<std::string>)> done) = 0;
};

}  // namespace hearthmill::platform
