// The entry point: settles the language and names, wires the real platform to the shell's
// logic and runs the event loop.
#include <glib.h>

#include <cstdio>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

#include "app/AppDelegate.h"
#include "app/ApplicationId.h"
#include "app/BundleInfo.h"
#include "app/CommandLine.h"
#include "app/Texts.h"
#include "app/UserFolders.h"
#include "platform/gtk/ChildProcesses.h"
#include "platform/gtk/DBusNotificationCenter.h"
#include "platform/gtk/DeferredTheme.h"
#include "platform/gtk/DesktopArtisanProgram.h"
#include "platform/gtk/DesktopSystem.h"
#include "platform/gtk/GioNetworkMonitor.h"
#include "platform/gtk/GlibMainQueue.h"
#include "platform/gtk/GtkPrintSystem.h"
#include "platform/gtk/GtkShellApplication.h"
#include "platform/gtk/InotifyFolderWatcher.h"
#include "platform/gtk/JsonUserDefaults.h"
#include "platform/gtk/LocalFileSystem.h"
#include "platform/gtk/LocalFolderContents.h"
#include "platform/gtk/SoftwareRendering.h"
#include "platform/gtk/SoupHttpSession.h"
#include "platform/gtk/StartUpMark.h"
#include "platform/gtk/TrimmedFontConfig.h"

#ifndef HEARTHMILL_VERSION
// Stands in when the build defines no version; the version text and the application both take it.
#define HEARTHMILL_VERSION "0.0"
#endif

namespace {

// The locale's language names, most preferred first. GLib owns the null-terminated list, so the
// names are copied and nothing is freed.
std::vector<std::string> preferredLanguages() {
    std::vector<std::string> languages;
    for (const char* const* name = g_get_language_names(); name && *name; ++name) {
        languages.emplace_back(*name);
    }
    return languages;
}

// Info.json and Resources/ lie beside the real executable.
hearthmill::BundleInfo readMainBundle() {
    // The kernel's link names the real file even when the program was started through a symbolic
    // link or found on the PATH, where argv[0] would lead to the wrong folder.
    g_autofree char* executable = g_file_read_link("/proc/self/exe", nullptr);
    if (!executable) {
        return {};
    }
    g_autofree char* folder = g_path_get_dirname(executable);
    g_autofree char* infoPath = g_build_filename(folder, "Info.json", nullptr);
    g_autofree char* resources = g_build_filename(folder, "Resources", nullptr);
    g_autofree char* info = nullptr;
    gsize length = 0;
    std::string infoText;
    // Asked apart from reading, because a file that exists but cannot be read leaves infoText
    // empty just as a missing one does. A missing file passes silently; only one that is there is
    // reported below.
    bool present = g_file_test(infoPath, G_FILE_TEST_EXISTS);
    if (g_file_get_contents(infoPath, &info, &length, nullptr)) {
        infoText.assign(info, length);
    }
    std::optional<std::string> resourcePath;
    // Without such a folder the path stays none, which main turns into an empty resourceFolder.
    if (g_file_test(resources, G_FILE_TEST_IS_DIR)) {
        resourcePath = resources;
    }
    hearthmill::BundleInfo bundle(infoText, resourcePath);
    if (present && !bundle.readable()) {
        g_printerr("%s holds no JSON object; the built-in settings are used\n", infoPath);
        bundle.setUnreadableFile(infoPath);
    }
    return bundle;
}

}  // namespace

// Works in stages whose order matters: the bundle and names are settled, requests that need only
// text are answered, the process-wide settings are made, and then the services are built and the
// loop runs. The services are locals declared before the delegate, so they outlive main's hold on
// it.
int main(int argc, char** argv) {
    using namespace hearthmill;
    gtk::markStartUp("main");
    CommandLine commandLine = parseCommandLine(std::vector<std::string>(argv, argv + argc));
    // Has to come before the first use of mainBundle(), on the next line.
    setMainBundle(readMainBundle());
    settleLanguageAndNames(preferredLanguages(), mainBundle());
    // Help, version and a wrong option answer at once: no window, no server, no hand-over.
    g_autofree char* program = g_path_get_basename(argc > 0 ? argv[0] : "hearthmill");
    if (commandLine.request == CommandLineRequest::help) {
        std::fputs(helpText(program).c_str(), stdout);
        return 0;
    }
    if (commandLine.request == CommandLineRequest::version) {
        std::fputs(versionText(HEARTHMILL_VERSION).c_str(), stdout);
        return 0;
    }
    if (commandLine.request == CommandLineRequest::usageError) {
        std::fputs(usageErrorText(program, commandLine).c_str(), stderr);
        // Status 2 tells a wrong option from an answered request, which ends with 0.
        return 2;
    }
    // Names the runtime, web data and cache folders below as well as the application, so a
    // different id also starts with different web data.
    std::string applicationId = applicationIdFor(mainBundle(), AppDelegate::folderName(),
                                                 gtk::GtkShellApplication::isValidId);
    // The build names the desktop entry and the icon after the id this executable chooses, and
    // refuses settings that it would not take as they are.
    if (commandLine.request == CommandLineRequest::printBundleSettings) {
        std::printf("%s\n", nlohmann::json{{"ApplicationId", applicationId},
                                           {"EmberlySupportFolder", AppDelegate::folderName()},
                                           {"AppNameEnglish", appNameEN},
                                           {"AppNameChinese", appNameZH}}
                                .dump()
                                .c_str());
        return 0;
    }
    // While no thread runs yet, as it changes the environment.
    gtk::avoidUnusedGraphicsDrivers();
    gtk::startWithEmptyTheme();
    g_autofree char* fontConfigFolder =
        g_build_filename(g_get_user_runtime_dir(), applicationId.c_str(), nullptr);
    // The application is given this object's address, so it is declared earlier and destroyed
    // later.
    gtk::TrimmedFontConfig fontConfig(fontConfigFolder);
    // Notifications and the desktop find the application by its id.
    g_set_prgname(applicationId.c_str());
    // This is the name for people to read, which may depend on the language, unlike the id set as
    // the program name above.
    g_set_application_name(appName.c_str());

    gtk::GlibMainQueue mainQueue;
    gtk::DesktopSystem system;
    gtk::ChildProcesses processes;
    gtk::SoupHttpSession http;
    gtk::LocalFileSystem files;
    gtk::InotifyFolderWatching folderWatching;
    gtk::LocalFolderContents folderContents;
    gtk::DesktopArtisanProgram artisan;
    UserFolders folders = UserFolders::fromEnvironment(system.environment());
    // Defaults and print settings lie under the folder name, web data and cache under the
    // application id: a change of one name leaves the files under the other where they are.
    gtk::JsonUserDefaults defaults(folders.config + "/" + AppDelegate::folderName() +
                                   "/defaults.json");
    gtk::GtkShellApplication application(
        {.id = applicationId,
         .displayName = appName,
         .version = HEARTHMILL_VERSION,
         .resourceFolder = mainBundle().resourcePath().value_or("")},
        {.data = folders.data + "/" + applicationId + "/webkit",
         .cache = folders.cache + "/" + applicationId},
        &fontConfig);
    gtk::GtkPrintSystem printSystem(folders.config + "/" + AppDelegate::folderName() +
                                    "/print-settings.ini");
    gtk::DBusNotificationCenter notifications(applicationId, appName);
    gtk::GioNetworkMonitor network;

    // Filled by position, so the order here has to follow that of Platform.
    platform::Platform services{application, mainQueue,     system,         processes,      http,
                                files,       defaults,      folderWatching, folderContents, artisan,
                                printSystem, notifications, network};
    // Has to be owned by a shared_ptr: the delegate's callbacks hold weak_from_this(), which would
    // be empty otherwise, and they would then return without doing anything.
    auto delegate = std::make_shared<AppDelegate>(services);
    // Before the session bus, the display and the web engine are set up, so a SIGTERM this
    // early ends the shell in order rather than by the default action.
    delegate->installSignalHandlers();
    // A plain pointer that shares no ownership; the shared_ptr above keeps the delegate alive
    // until run returns.
    application.setDelegate(delegate.get());
    std::vector<char*> toolkitArguments;
    // Taken by reference, since the pointers lead into the strings of commandLine; a copy would be
    // gone after each turn. Those strings must stay unchanged while run uses them.
    for (std::string& argument : commandLine.toolkitArguments) {
        toolkitArguments.push_back(argument.data());
    }
    toolkitArguments.push_back(nullptr);
    gtk::markStartUp("services ready");
    // The count leaves out the closing null, as argc does: two arguments make a vector of three
    // and a count of two.
    application.run(static_cast<int>(toolkitArguments.size()) - 1, toolkitArguments.data());
    return 0;
}
