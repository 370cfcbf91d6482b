#include "doubles/FakePlatform.h"

#include "app/BundleInfo.h"
#include "app/Texts.h"

namespace hearthmill::test {

namespace {

// The support folder's name is fixed on first use for the whole process; settling it here,
// from the empty bundle, keeps it from depending on which test runs first.
const bool folderNameSettled = !AppDelegate::folderName().empty();

}  // namespace

FakePlatform::FakePlatform() {
    (void)folderNameSettled;
}

FakePlatform::~FakePlatform() {
    // Pending work may hold the application state; it goes first, while every double exists.
    queue.clear();
}

std::shared_ptr<AppDelegate> FakePlatform::makeDelegate() {
    return std::make_shared<AppDelegate>(platform);
}

void settleTexts(const std::vector<std::string>& preferredLanguages, const std::string& infoJson) {
    settleLanguageAndNames(preferredLanguages, BundleInfo(infoJson, std::nullopt));
}

void useMainBundle(const std::string& infoJson, std::optional<std::string> resourcePath) {
    setMainBundle(BundleInfo(infoJson, std::move(resourcePath)));
}

void restoreProcessDefaults() {
    settleLanguageAndNames({}, BundleInfo());
    setMainBundle(BundleInfo());
}

platform::Platform FakePlatform::withRealLoop(platform::MainQueue& mainQueue,
                                              platform::HttpSession& realHttp,
                                              platform::FolderContents& contents) {
    defaults.answerOn(mainQueue);
    return {.application = application,
            .mainQueue = mainQueue,
            .system = system,
            .processes = processes,
            .http = realHttp,
            .files = files,
            .defaults = defaults,
            .folderWatching = folderWatching,
            .folderContents = contents,
            .artisan = artisan,
            .printSystem = printSystem,
            .notifications = notifications,
            .network = network};
}

void FakePlatform::provideProjectCode(const std::string& folder) {
    system.env["EMBERLY_PROJECT"] = folder;
    files.addFile(folder + "/emberly/cli.py");
}

}  // namespace hearthmill::test
