#include "doubles/FakeWindow.h"

#include <cmath>

namespace hearthmill::test {

namespace {

std::string frameEvent(const platform::Rect& frame) {
    auto number = [](double value) { return std::to_string(std::lround(value)); };
    return number(frame.x) + " " + number(frame.y) + " " + number(frame.width) + " " +
           number(frame.height);
}

}  // namespace

FakeWindow::FakeWindow(EventLog& log, const platform::WindowSpec& windowSpec,
                       std::optional<platform::Rect> screen)
    : spec(windowSpec),
      visibleFrame(screen),
      title_(windowSpec.title),
      frame_{0, 0, double(windowSpec.contentWidth), double(windowSpec.contentHeight)},
      log_(log) {}

void FakeWindow::setTitle(const std::string& title) {
    title_ = title;
    log_.record("window.title " + title);
}

void FakeWindow::setFrame(const platform::Rect& frame) {
    frame_ = frame;
    setFrames.push_back(frame);
    log_.record("window.setFrame " + frameEvent(frame));
}

void FakeWindow::center() {
    ++centerCount;
    if (visibleFrame) {
        frame_.x = visibleFrame->x + (visibleFrame->width - frame_.width) / 2;
        frame_.y = visibleFrame->y + (visibleFrame->height - frame_.height) / 2;
    }
    log_.record("window.center");
}

void FakeWindow::makeKeyAndOrderFront() {
    ++shownCount;
    log_.record("window.show");
}

void FakeWindow::beginSheet(const platform::AlertSpec& alert,
                            std::function<void(platform::AlertResult)> done) {
    sheets.push_back({alert, std::move(done)});
    log_.record("window.sheet " + alert.messageText);
}

void FakeWindow::beginOpenPanel(const platform::OpenPanelSpec& panel,
                                std::function<void(std::optional<std::vector<std::string>>)> done) {
    openPanels.push_back({panel, std::move(done)});
    log_.record("window.openPanel");
}

}  // namespace hearthmill::test
