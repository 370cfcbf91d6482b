#define G_LOG_DOMAIN "Hearthmill"

#include "platform/gtk/GtkShellApplication.h"
#include "platform/gtk/StartUpMark.h"

#include <webkit2/webkit2.h>

#include <optional>
#include <string>

#include "platform/gtk/DeferredTheme.h"
#include "platform/gtk/GtkBundleIcon.h"
#include "platform/gtk/GtkDesktopShortcuts.h"
#include "platform/gtk/GtkMainWindow.h"
#include "platform/gtk/MenuModel.h"
#include "platform/gtk/MessageDialogs.h"
#include "platform/gtk/WebKitWebViewHost.h"

namespace hearthmill::gtk {

namespace {

struct ActionHandler {
    std::function<void()> perform;
};

// Where the shell's GtkApplication keeps the startup id of the launch that activates it.
constexpr const char* startupIdKey = "hearthmill-startup-id";

// GApplication hands the platform data of an activation (a second launch's startup id, among
// them) only to before_emit; the shell's application keeps the id for the activation.
struct ShellApplication {
    GtkApplication parent;
};
struct ShellApplicationClass {
    GtkApplicationClass parent;
};
G_DEFINE_TYPE(ShellApplication, shell_application, GTK_TYPE_APPLICATION)

void shell_application_before_emit(GApplication* application, GVariant* platformData) {
    const char* startupId = nullptr;
    if (!g_variant_lookup(platformData, "activation-token", "&s", &startupId)) {
        g_variant_lookup(platformData, "desktop-startup-id", "&s", &startupId);
    }
    g_object_set_data_full(G_OBJECT(application), startupIdKey, g_strdup(startupId), g_free);
    G_APPLICATION_CLASS(shell_application_parent_class)->before_emit(application, platformData);
}

void shell_application_init(ShellApplication*) {}

void shell_application_class_init(ShellApplicationClass* type) {
    G_APPLICATION_CLASS(type)->before_emit = shell_application_before_emit;
}

// The time of the user's action that asked for the window: the event being handled, else the
// time an X11 startup id carries ("…_TIME<time>"), else GDK_CURRENT_TIME. On Wayland the
// startup id itself is the permission to take the focus, and GDK_CURRENT_TIME lets GTK use it.
guint32 presentationTime(const char* startupId) {
    if (guint32 time = gtk_get_current_event_time()) {
        return time;
    }
    const char* mark = startupId ? g_strrstr(startupId, "_TIME") : nullptr;
    if (!mark) {
        return GDK_CURRENT_TIME;
    }
    char* end = nullptr;
    guint64 time = g_ascii_strtoull(mark + 5, &end, 10);
    return end != mark + 5 && *end == '\0' ? guint32(time) : GDK_CURRENT_TIME;
}

// The window the user types into: the active one of the application's (an alert's dialog as
// well as the main window), else the main window.
GtkWindow* focusedWindow(GtkApplication* application, GtkWindow* mainWindow) {
    for (GList* item = gtk_application_get_windows(application); item; item = item->next) {
        if (gtk_window_is_active(GTK_WINDOW(item->data))) {
            return GTK_WINDOW(item->data);
        }
    }
    return mainWindow;
}

void performOnEditable(GtkEditable* editable, platform::StandardAction action) {
    using platform::StandardAction;
    switch (action) {
        case StandardAction::cut:
            gtk_editable_cut_clipboard(editable);
            break;
        case StandardAction::copy:
            gtk_editable_copy_clipboard(editable);
            break;
        case StandardAction::paste:
            gtk_editable_paste_clipboard(editable);
            break;
        case StandardAction::selectAll:
            gtk_editable_select_region(editable, 0, -1);
            break;
        default:
            break;
    }
}

// A selectable label (an alert's detail, the log) can be copied and selected, nothing more.
void performOnLabel(GtkLabel* label, platform::StandardAction action) {
    if (!gtk_label_get_selectable(label)) {
        return;
    }
    if (action == platform::StandardAction::copy) {
        g_signal_emit_by_name(label, "copy-clipboard");
    } else if (action == platform::StandardAction::selectAll) {
        gtk_label_select_region(label, 0, -1);
    }
}

const char* webEditingCommand(platform::StandardAction action) {
    using platform::StandardAction;
    switch (action) {
        case StandardAction::undo:
            return WEBKIT_EDITING_COMMAND_UNDO;
        case StandardAction::redo:
            return WEBKIT_EDITING_COMMAND_REDO;
        case StandardAction::cut:
            return WEBKIT_EDITING_COMMAND_CUT;
        case StandardAction::copy:
            return WEBKIT_EDITING_COMMAND_COPY;
        case StandardAction::paste:
            return WEBKIT_EDITING_COMMAND_PASTE;
        case StandardAction::selectAll:
            return WEBKIT_EDITING_COMMAND_SELECT_ALL;
        default:
            return nullptr;
    }
}

}  // namespace

GtkShellApplication::GtkShellApplication(ApplicationIdentity identity, WebsiteDataFolders folders,
                                         TrimmedFontConfig* fontConfig)
    : identity_(std::move(identity)),
      folders_(std::move(folders)),
      fontConfig_(fontConfig),
      application_(GTK_APPLICATION(g_object_new(shell_application_get_type(), "application-id",
                                                identity_.id.c_str(), "flags",
                                                G_APPLICATION_DEFAULT_FLAGS, nullptr))) {
    g_signal_connect(application_.get(), "activate", G_CALLBACK(onActivate), this);
    g_signal_connect(application_.get(), "shutdown", G_CALLBACK(onShutdown), this);
}

GtkShellApplication::~GtkShellApplication() {
    // Its windows hold the GtkApplication too: neither its signals nor the menu's actions,
    // whose handlers may use this object, reach here any more.
    g_signal_handlers_disconnect_by_data(application_.get(), this);
    if (GtkSettings* settings = launched_ ? gtk_settings_get_default() : nullptr) {
        g_signal_handlers_disconnect_by_data(settings, this);
    }
    for (const auto& name : actionNames_) {
        g_action_map_remove_action(G_ACTION_MAP(application_.get()), name.c_str());
    }
}

bool GtkShellApplication::isValidId(const std::string& id) {
    return g_application_id_is_valid(id.c_str());
}

int GtkShellApplication::run(int argc, char** argv) {
    return g_application_run(G_APPLICATION(application_.get()), argc, argv);
}

void GtkShellApplication::onActivate(GApplication*, GtkShellApplication* self) {
    // A second launch activates the running instance: present its window.
    if (self->launched_) {
        self->activate();
        return;
    }
    self->launched_ = true;
    markStartUp("toolkit ready");
    if (self->fontConfig_) {
        // The desktop's settings daemon announces installed and removed fonts so.
        g_signal_connect(gtk_settings_get_default(), "notify::gtk-fontconfig-timestamp",
                         G_CALLBACK(onFontsChanged), self);
    }
    if (self->delegate_) {
        self->delegate_->applicationDidFinishLaunching();
    }
    // After launching, which starts the web process: the icon's pictures are some 8 ms on the
    // way to the first page. Windows made meanwhile take the default icon when it is set, before
    // the loop first runs.
    useApplicationIcon(self->identity_.id, self->identity_.resourceFolder);
    // At the latest before the loop first runs, so nothing is drawn without it.
    loadDesktopTheme();
    markStartUp("launching finished");
}

void GtkShellApplication::onFontsChanged(GtkSettings*, GParamSpec*, GtkShellApplication* self) {
    self->fontConfig_->rewrite();
}

void GtkShellApplication::onShutdown(GApplication*, GtkShellApplication* self) {
    // Every ending of the shell's own goes through terminate; this is for one that did not (the
    // loop is over: what the shell starts here cannot finish, and its child handles end the
    // server's group as the process ends).
    if (!self->terminated_ && self->launched_ && self->delegate_) {
        self->terminated_ = true;
        self->delegate_->applicationWillTerminate();
    }
}

void GtkShellApplication::setMainMenu(const std::vector<platform::MenuOptions>& menus,
                                      platform::InstalledMenuBar& installed) {
    GObjectPtr<GMenu> bar(g_menu_new());
    for (const auto& menu : menus) {
        GObjectPtr<GMenu> submenu(g_menu_new());
        GObjectPtr<GMenu> section(g_menu_new());
        int position = 0;
        auto closeSection = [&] {
            g_menu_append_section(submenu.get(), nullptr, G_MENU_MODEL(section.get()));
            section.reset(g_menu_new());
            position = 0;
        };
        for (const auto& item : menu.items) {
            if (item.separator) {
                closeSection();
                continue;
            }
            GObjectPtr<GSimpleAction> action(
                item.checkable ? g_simple_action_new_stateful(item.actionName.c_str(), nullptr,
                                                              g_variant_new_boolean(FALSE))
                               : g_simple_action_new(item.actionName.c_str(), nullptr));
            std::function<void()> perform = item.perform;
            if (!perform) {
                perform = [this, standard = item.standardAction] {
                    performStandardAction(standard);
                };
            }
            g_signal_connect_data(
                action.get(), "activate",
                G_CALLBACK(
                    +[](GSimpleAction*, GVariant*, ActionHandler* handler) { handler->perform(); }),
                new ActionHandler{std::move(perform)},
                +[](gpointer handler, GClosure*) { delete static_cast<ActionHandler*>(handler); },
                GConnectFlags(0));
            // A stateful action would flip its own state on activation; the shell sets it.
            g_action_map_add_action(G_ACTION_MAP(application_.get()), G_ACTION(action.get()));
            actionNames_.push_back(item.actionName);
            std::string detailed = "app." + item.actionName;
            std::vector<std::string> accelerators = acceleratorsFor(item);
            std::vector<const char*> acceleratorTexts;
            for (const auto& accelerator : accelerators) {
                acceleratorTexts.push_back(accelerator.c_str());
            }
            acceleratorTexts.push_back(nullptr);
            gtk_application_set_accels_for_action(application_.get(), detailed.c_str(),
                                                  acceleratorTexts.data());
            GObjectPtr<GMenuItem> entry(g_menu_item_new(
                mnemonicLabel(item.title, item.mnemonic).c_str(), detailed.c_str()));
            g_menu_append_item(section.get(), entry.get());
            installed.items.emplace_back(
                item.actionName,
                std::make_shared<MenuModelItem>(section.get(), position, item.actionName,
                                                item.mnemonic, action.get(), item.checkable));
            ++position;
        }
        g_menu_append_section(submenu.get(), nullptr, G_MENU_MODEL(section.get()));
        g_menu_append_submenu(bar.get(), mnemonicLabel(menu.title, menu.mnemonic).c_str(),
                              G_MENU_MODEL(submenu.get()));
    }
    menuBar_.reset(G_MENU_MODEL(bar.release()));
    gtk_application_set_menubar(application_.get(), menuBar_.get());
}

void GtkShellApplication::performStandardAction(platform::StandardAction action) {
    using platform::StandardAction;
    switch (action) {
        case StandardAction::about:
            gtk_show_about_dialog(mainWindow_, "program-name", identity_.displayName.c_str(),
                                  "version", identity_.version.c_str(), "logo-icon-name",
                                  identity_.id.c_str(), nullptr);
            break;
        case StandardAction::hide:
        case StandardAction::minimize:
            if (mainWindow_) {
                gtk_window_iconify(mainWindow_);
            }
            break;
        case StandardAction::quit:
            terminate();
            break;
        case StandardAction::close:
            if (mainWindow_) {
                gtk_window_close(mainWindow_);
            }
            break;
        case StandardAction::print:
            // The page script has put the shell's print request in place of the page's own.
            if (webView_) {
                webkit_web_view_evaluate_javascript(webView_, "window.print()", -1, nullptr,
                                                    nullptr, nullptr, nullptr, nullptr);
            }
            break;
        case StandardAction::fullScreen:
            toggleFullScreen();
            break;
        case StandardAction::none:
            break;
        default:
            performEditingCommand(action);
    }
}

void GtkShellApplication::performEditingCommand(platform::StandardAction action) {
    // The keys reach the menu's actions from every window of the application, its alerts
    // included: the command is for the widget the user typed into there.
    GtkWindow* window = focusedWindow(application_.get(), mainWindow_);
    GtkWidget* focus = window ? gtk_window_get_focus(window) : nullptr;
    if (!focus) {
        return;
    }
    if (WEBKIT_IS_WEB_VIEW(focus)) {
        if (const char* command = webEditingCommand(action)) {
            webkit_web_view_execute_editing_command(WEBKIT_WEB_VIEW(focus), command);
        }
    } else if (GTK_IS_EDITABLE(focus)) {
        performOnEditable(GTK_EDITABLE(focus), action);
    } else if (GTK_IS_LABEL(focus)) {
        performOnLabel(GTK_LABEL(focus), action);
    }
}

void GtkShellApplication::toggleFullScreen() {
    GdkWindow* gdkWindow = mainWindow_ ? gtk_widget_get_window(GTK_WIDGET(mainWindow_)) : nullptr;
    if (!gdkWindow) {
        return;
    }
    if (gdk_window_get_state(gdkWindow) & GDK_WINDOW_STATE_FULLSCREEN) {
        gtk_window_unfullscreen(mainWindow_);
    } else {
        gtk_window_fullscreen(mainWindow_);
    }
}

std::unique_ptr<platform::WebView> GtkShellApplication::createWebView(
    const platform::WebViewConfiguration& configuration) {
    std::optional<std::string> fontFolder;
    if (fontConfig_) {
        fontFolder = fontConfig_->useForWebProcesses();
    }
    auto host = std::make_unique<WebKitWebViewHost>(configuration, folders_.data, folders_.cache,
                                                    fontFolder.value_or(""));
    markStartUp("web view created");
    return host;
}

std::unique_ptr<platform::Window> GtkShellApplication::createWindow(
    const platform::WindowOptions& spec, platform::WebView& content,
    platform::WindowDelegate& delegate) {
    auto& host = static_cast<WebKitWebViewHost&>(content);
    // The web view's first load, just before, has launched the web process; the window is then
    // built with the theme it shows.
    loadDesktopTheme();
    auto window = std::make_unique<GtkMainWindow>(
        application_.get(), spec, host.widget(), delegate, dialogs_,
        GtkMainWindow::Callbacks{
            .becameActive =
                [this] {
                    if (delegate_) {
                        delegate_->applicationDidBecomeActive();
                    }
                },
            .closeRequested =
                [this] {
                    if (!delegate_ ||
                        delegate_->applicationShouldTerminateAfterLastWindowClosed()) {
                        terminate();
                    }
                },
        });
    mainWindow_ = window->gtkWindow();
    webView_ = WEBKIT_WEB_VIEW(host.widget());
    installDesktopShortcuts(application_.get(), webView_);
    markStartUp("window created");
    return window;
}

void GtkShellApplication::beginAlert(const platform::AlertOptions& alert,
                                     std::function<void(platform::AlertResult)> done) {
    if (terminating_) {
        done({});
        return;
    }
    if (!mainWindow_) {
        // Without a window nothing else keeps the application running while the box is up.
        g_application_hold(G_APPLICATION(application_.get()));
        done = [application = application_.get(),
                answer = std::move(done)](platform::AlertResult result) {
            answer(result);
            g_application_release(G_APPLICATION(application));
        };
    }
    beginWindowModalAlert(mainWindow_, alert, dialogs_, std::move(done));
}

void GtkShellApplication::activate() {
    if (!mainWindow_) {
        return;
    }
    // The launch's startup id lets the window system raise the window (and bring it back when
    // minimised) instead of only marking it as asking for attention.
    auto* startupId =
        static_cast<const char*>(g_object_get_data(G_OBJECT(application_.get()), startupIdKey));
    if (startupId && *startupId) {
        gtk_window_set_startup_id(mainWindow_, startupId);
    }
    gtk_window_present_with_time(mainWindow_, presentationTime(startupId));
    g_object_set_data(G_OBJECT(application_.get()), startupIdKey, nullptr);
}

void GtkShellApplication::terminate() {
    // A second Quit while the first one's server stop is under way starts nothing new.
    if (terminating_) {
        return;
    }
    terminating_ = true;
    // Held across the dialogs' answers too: without a window, an alert's hold is all there is.
    hold();
    dialogs_.cancelAll();
    if (launched_ && delegate_ && !terminated_) {
        terminated_ = true;
        delegate_->applicationWillTerminate();
    }
    release();
}

void GtkShellApplication::hold() {
    g_application_hold(G_APPLICATION(application_.get()));
    ++holds_;
}

void GtkShellApplication::release() {
    g_application_release(G_APPLICATION(application_.get()));
    // The loop ends only once the termination's own work is done; the window would otherwise
    // keep the application alive.
    if (--holds_ == 0 && terminating_) {
        g_application_quit(G_APPLICATION(application_.get()));
    }
}

}  // namespace hearthmill::gtk
