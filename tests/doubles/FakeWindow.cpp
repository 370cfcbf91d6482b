/*
 * Models a window's geometry and state in memory and logs the requests made of it. The stored
 * rectangle mixes the outer frame's origin with the content's size; frame adds the decorations to
 * that size and setFrame takes them off. Sheets and panels are only queued with their completions,
 * so nothing is answered until the test calls one.
 */
#include "doubles/FakeWindow.h"

#include <cmath>

namespace hearthmill::test {

namespace {

std::string frameEvent(const platform::Rect& frame) {
    // Rounds to whole numbers, halves away from zero, so 10.5 is logged as 11.
    auto number = [](double value) { return std::to_string(std::lround(value)); };
    return number(frame.x) + " " + number(frame.y) + " " + number(frame.width) + " " +
           number(frame.height);
}

}  // namespace

FakeWindow::FakeWindow(EventLog& log, const platform::WindowOptions& windowSpec,
                       std::optional<platform::Rect> screen)
    : spec(windowSpec),
      visibleFrame(screen),
      title_(windowSpec.title),
      content_{0, 0, double(windowSpec.contentWidth), double(windowSpec.contentHeight)},
      log_(log) {}

platform::Rect FakeWindow::frame() const {
    // Unset decorations count as zero. With 1 left, 1 right, 30 top and 1 bottom, content of 800
    // by 600 gives a frame of 802 by 631.
    Decorations around = decorations.value_or(Decorations{});
    double x = placesItself ? content_.x : 0;
    double y = placesItself ? content_.y : 0;
    return {x, y, content_.width + around.left + around.right,
            content_.height + around.top + around.bottom};
}

void FakeWindow::setTitle(const std::string& title) {
    title_ = title;
    log_.record("window.title " + title);
}

void FakeWindow::setFrame(const platform::Rect& frame) {
    Decorations around = decorations.value_or(Decorations{});
    // Uses the decorations known now: 802 by 631 set before they are known is kept as content, and
    // frame reports 804 by 662 once those above are set.
    content_ = {frame.x, frame.y, frame.width - around.left - around.right,
                frame.height - around.top - around.bottom};
    setFrames.push_back(frame);
    log_.record("window.setFrame " + frameEvent(frame));
}

void FakeWindow::center() {
    ++centerCount;
    if (visibleFrame) {
        platform::Rect outer = frame();
        // Centres the outer frame, not the content: a width of 802 in a work area 1000 wide from x
        // 0 gives x 99. Without a screen the position stays as it was.
        content_.x = visibleFrame->x + (visibleFrame->width - outer.width) / 2;
        content_.y = visibleFrame->y + (visibleFrame->height - outer.height) / 2;
    }
    log_.record("window.center");
}

void FakeWindow::setMaximized(bool maximize) {
    // Only the flag changes; frame keeps reporting the same size.
    maximized = maximize;
    log_.record(maximize ? "window.maximize" : "window.unmaximize");
}

void FakeWindow::present() {
    ++shownCount;
    log_.record("window.show");
}

void FakeWindow::beginSheet(const platform::AlertOptions& alert,
                            std::function<void(platform::AlertResult)> done) {
    sheets.push_back({alert, std::move(done)});
    log_.record("window.sheet " + alert.messageText);
}

void FakeWindow::beginOpenPanel(const platform::OpenPanelOptions& panel,
                                std::function<void(std::optional<std::vector<std::string>>)> done) {
    openPanels.push_back({panel, std::move(done)});
    log_.record("window.openPanel");
}

void FakeWindow::beginSavePanel(const platform::SavePanelOptions& panel,
                                std::function<void(std::optional<std::string>)> done) {
    savePanels.push_back({panel, std::move(done)});
    log_.record("window.savePanel " + panel.suggestedName);
}

}  // namespace hearthmill::test
