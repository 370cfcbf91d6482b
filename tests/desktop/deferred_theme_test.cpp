// The window's theme: the empty one the shell starts with, then the desktop's.
#include <gtest/gtest.h>

#include <gtk/gtk.h>

#include <cstdio>
#include <cstdlib>

#include "platform/gtk/DeferredTheme.h"
#include "platform/gtk/ShellOnlyEnvironment.h"

namespace hearthmill::gtk {
namespace {

// Whether a new window's style knows the colour every GTK theme defines for windows.
bool windowIsThemed() {
    GtkWidget* window = gtk_window_new(GTK_WINDOW_TOPLEVEL);
    GdkRGBA colour;
    bool themed = gtk_style_context_lookup_color(gtk_widget_get_style_context(window),
                                                 "theme_bg_color", &colour);
    gtk_widget_destroy(window);
    return themed;
}

void failWith(const char* what) {
    std::fputs(what, stderr);
    std::exit(1);
}

// In a process of its own, where GTK starts only after the empty theme is chosen (the other tests
// of this program share one GTK that has long started).
TEST(DeferredThemeTest, TheToolkitStartsWithoutATheme_ThenLoadsTheDesktopsOnce) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            g_unsetenv("GTK_THEME");
            startWithEmptyTheme();
            gtk_init(nullptr, nullptr);
            if (windowIsThemed()) {
                failWith("a theme was parsed as the toolkit started");
            }
            loadDesktopTheme();
            if (!windowIsThemed()) {
                failWith("no theme after the desktop's was loaded");
            }
            if (!g_str_equal(g_getenv("GTK_THEME"), "")) {
                failWith("GTK_THEME still names the empty theme");
            }
            g_auto(GStrv) inherited = environmentForOtherPrograms();
            if (g_environ_getenv(inherited, "GTK_THEME")) {
                failWith("a program started for the user would inherit GTK_THEME");
            }
            loadDesktopTheme();
            std::exit(windowIsThemed() ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

TEST(DeferredThemeTest, TheUsersOwnThemeStays) {
    GTEST_FLAG_SET(death_test_style, "threadsafe");
    EXPECT_EXIT(
        {
            g_setenv("GTK_THEME", "HighContrast", TRUE);
            startWithEmptyTheme();
            loadDesktopTheme();
            g_auto(GStrv) inherited = environmentForOtherPrograms();
            bool kept = g_str_equal(g_getenv("GTK_THEME"), "HighContrast") &&
                        g_str_equal(g_environ_getenv(inherited, "GTK_THEME"), "HighContrast");
            std::exit(kept ? 0 : 1);
        },
        testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace hearthmill::gtk
