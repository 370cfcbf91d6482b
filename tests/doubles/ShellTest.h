#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "app/AppDelegate.h"
#include "doubles/FakeNavigationAction.h"
#include "doubles/FakePlatform.h"

namespace hearthmill::test {

// A fixture with the doubles and an application state over them; the process-wide texts and
// bundle are back at their defaults after each test.
class ShellTest : public ::testing::Test {
  protected:
    static constexpr const char* projectFolder = "/home/tester/project";
    // The server's log under the test's home.
    static constexpr const char* logFile = "/home/tester/.local/state/Logs/Emberly.log";

    void TearDown() override { restoreProcessDefaults(); }

    // The application state, made on first use from the doubles as they are then.
    AppDelegate& app() {
        if (!delegate) {
            delegate = fake.makeDelegate();
        }
        return *delegate;
    }

    // A project folder that holds the server code, named by the environment.
    void provideProjectCode(const std::string& folder = projectFolder) {
        fake.provideProjectCode(folder);
    }

    // The end of launching, with the server code in place unless a test set up otherwise.
    void launch() { app().applicationDidFinishLaunching(); }

    // Runs the queue until every interpreter check begun has answered, and no further.
    void answerInterpreterChecks() {
        fake.queue.runUntil(
            [this] { return fake.processes.runsAnswered == fake.processes.runs.size(); });
    }

    // Launches in local mode with a child that has been started.
    void launchLocal() {
        provideProjectCode();
        launch();
        answerInterpreterChecks();
        ASSERT_EQ(fake.processes.children.size(), 1u);
    }

    // Launches in remote mode, showing the address.
    void launchRemote(const std::string& address = "http://roaster.local:8765/") {
        fake.defaults.strings["serverURL"] = address;
        launch();
    }

    FakeWebView& webView() { return *fake.application.webView; }
    FakeWindow& window() { return *fake.application.window; }
    FakeChild& child() { return fake.processes.lastChild(); }

    // Whether the window keeps a page of that address, as it keeps the shown server's pages.
    bool keepsInWindow(const std::string& address) {
        return app().decidePolicyForNavigationAction(webView(), FakeNavigationAction(address)) ==
               platform::NavigationPolicy::allow;
    }

    std::vector<std::string> alertTitles() const {
        std::vector<std::string> titles;
        for (const auto& alert : fake.application.alerts) {
            titles.push_back(alert.messageText);
        }
        return titles;
    }

    FakePlatform fake;
    std::shared_ptr<AppDelegate> delegate;
};

}  // namespace hearthmill::test
