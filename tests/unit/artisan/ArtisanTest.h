#pragma once

#include <string>
#include <vector>

#include "doubles/ShellTest.h"

namespace hearthmill::test {

// The shell in remote mode with a logger whose autosave folder is "/home/tester/roasts".
class ArtisanTest : public ShellTest {
  protected:
    static constexpr const char* server = "http://roaster.local:8765/";
    static constexpr const char* folder = "/home/tester/roasts";
    static constexpr const char* markKey = "uploadedUntil-http://roaster.local:8765/";

    void SetUp() override {
        fake.artisan.preferences = std::string("[General]\nautosavepath=") + folder + "\n";
        fake.folderContents.folders[folder] = {};
    }

    // Launches in remote mode; the web view holds the fake cookies.
    void launchWithCookies(const std::string& address = server) {
        launchRemote(address);
        webView().cookies = &fake.cookies;
    }

    // A recording in the folder, modified the given seconds before the virtual clock's start.
    void addRecording(const std::string& name, double secondsAgo) {
        fake.folderContents.folders[folder].push_back(
            {name, FakeFolderContents::epoch + fake.queue.now() - secondsAgo});
    }

    // The file names posted so far, in order.
    std::vector<std::string> postedNames() const {
        std::vector<std::string> names;
        for (const auto& request : fake.http.requests) {
            if (request.bodyFile) {
                names.push_back(request.bodyFile->substr(request.bodyFile->rfind('/') + 1));
            }
        }
        return names;
    }

    // The window comes to the front, which asks for a run one second later; returns once that
    // run has begun.
    void runAfterActivation() {
        app().applicationDidBecomeActive();
        fake.queue.advance(1);
    }

    // Asks for another server through the address dialog, as the user does.
    void connectTo(const std::string& address) {
        fake.application.answerAlerts({{.button = 0, .fieldText = address}});
        fake.application.choose("connectToServer");
    }

    int listings() const { return static_cast<int>(fake.log.startingWith({"folder.list"}).size()); }
};

}  // namespace hearthmill::test
