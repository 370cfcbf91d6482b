#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "doubles/EventLog.h"
#include "platform/Application.h"
#include "platform/Window.h"

namespace hearthmill::test {

// A window on a screen of a settable work area, under a window manager whose frame around it
// is unknown until the test sets decorations (as the real one learns it once on screen): a
// frame set before then is taken as the content's. Sheets and open panels are kept with their
// completions for the test to answer. Logs "window.title <title>", "window.center",
// "window.setFrame x y w h", "window.maximize" / "window.unmaximize", "window.show",
// "window.sheet <message>", "window.openPanel" and "window.savePanel <name>".
class FakeWindow final : public platform::Window {
  public:
    struct Sheet {
        platform::AlertOptions alert;
        std::function<void(platform::AlertResult)> done;
    };
    struct OpenPanel {
        platform::OpenPanelOptions panel;
        std::function<void(std::optional<std::vector<std::string>>)> done;
    };
    struct SavePanel {
        platform::SavePanelOptions panel;
        std::function<void(std::optional<std::string>)> done;
    };

    struct Decorations {
        double left = 0;
        double top = 0;
        double right = 0;
        double bottom = 0;
    };

    FakeWindow(EventLog& log, const platform::WindowOptions& spec,
               std::optional<platform::Rect> visibleFrame);

    void setTitle(const std::string& title) override;
    std::string title() const { return title_; }
    bool canPlaceItself() const override { return placesItself; }
    platform::Rect frame() const override;
    void setFrame(const platform::Rect& frame) override;
    void center() override;
    std::optional<platform::Rect> screenVisibleFrame() const override { return visibleFrame; }
    void present() override;
    bool isActive() const override { return active; }
    bool isMinimized() const override { return miniaturized; }
    bool isMaximized() const override { return maximized; }
    void setMaximized(bool maximized) override;
    void beginSheet(const platform::AlertOptions& alert,
                    std::function<void(platform::AlertResult)> done) override;
    void beginOpenPanel(const platform::OpenPanelOptions& panel,
                        std::function<void(std::optional<std::vector<std::string>>)> done) override;
    void beginSavePanel(const platform::SavePanelOptions& panel,
                        std::function<void(std::optional<std::string>)> done) override;

    platform::WindowOptions spec;
    std::optional<platform::Rect> visibleFrame;
    // Every frame given through setFrame, in order.
    std::vector<platform::Rect> setFrames;
    int centerCount = 0;
    int shownCount = 0;
    std::vector<Sheet> sheets;
    std::vector<OpenPanel> openPanels;
    std::vector<SavePanel> savePanels;
    bool active = true;
    bool miniaturized = false;
    bool maximized = false;
    // False stands for a Wayland compositor: frame() has no origin, setFrame takes only sizes.
    bool placesItself = true;
    std::optional<Decorations> decorations;

  private:
    std::string title_;
    // The outer frame's origin and the content's size.
    platform::Rect content_;
    EventLog& log_;
};

}  // namespace hearthmill::test
