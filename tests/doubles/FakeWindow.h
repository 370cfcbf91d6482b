#pragma once

#include <functional>
#include <optional>
#include <string>
#include <vector>

#include "doubles/EventLog.h"
#include "platform/Application.h"
#include "platform/Window.h"

namespace hearthmill::test {

// A window on a screen of a settable work area. Sheets and open panels are kept with their
// completions for the test to answer. Logs "window.title <title>", "window.center",
// "window.setFrame x y w h", "window.show", "window.sheet <message>" and "window.openPanel".
class FakeWindow final : public platform::Window {
  public:
    struct Sheet {
        platform::AlertSpec alert;
        std::function<void(platform::AlertResult)> done;
    };
    struct OpenPanel {
        platform::OpenPanelSpec panel;
        std::function<void(std::optional<std::vector<std::string>>)> done;
    };

    FakeWindow(EventLog& log, const platform::WindowSpec& spec,
               std::optional<platform::Rect> visibleFrame);

    void setTitle(const std::string& title) override;
    std::string title() const { return title_; }
    platform::Rect frame() const override { return frame_; }
    void setFrame(const platform::Rect& frame) override;
    void center() override;
    std::optional<platform::Rect> screenVisibleFrame() const override { return visibleFrame; }
    void makeKeyAndOrderFront() override;
    bool isActive() const override { return active; }
    bool isMiniaturized() const override { return miniaturized; }
    void beginSheet(const platform::AlertSpec& alert,
                    std::function<void(platform::AlertResult)> done) override;
    void beginOpenPanel(const platform::OpenPanelSpec& panel,
                        std::function<void(std::optional<std::vector<std::string>>)> done) override;

    platform::WindowSpec spec;
    std::optional<platform::Rect> visibleFrame;
    // Every frame given through setFrame, in order.
    std::vector<platform::Rect> setFrames;
    int centerCount = 0;
    int shownCount = 0;
    std::vector<Sheet> sheets;
    std::vector<OpenPanel> openPanels;
    bool active = true;
    bool miniaturized = false;

  private:
    std::string title_;
    platform::Rect frame_;
    EventLog& log_;
};

}  // namespace hearthmill::test
