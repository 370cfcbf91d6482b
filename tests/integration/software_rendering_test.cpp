/*
 * Sets environment variables, runs the graphics setup and checks what the process itself sees
 * against what programs started for the user would get.
 */
#include "platform/gtk/SoftwareRendering.h"

#include "integration/EnvironmentChange.h"
#include "platform/gtk/ShellOnlyEnvironment.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

namespace hearthmill::test {
namespace {

std::optional<std::string> inherited(const char* name) {
    // The list is freed on return, so the value is copied into a string first.
    g_auto(GStrv) environment = gtk::environmentForOtherPrograms();
    const char* value = g_environ_getenv(environment, name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

TEST(SoftwareRenderingTest, GraphicsDriversStayUnloadedInTheShellAloneAndTheUsersSwitchesStay) {
    EnvironmentChange change;
    change.set("GDK_GL", std::nullopt);
    change.set("WEBKIT_DISABLE_DMABUF_RENDERER", "0");
    change.set("WEBKIT_WEB_RENDER_DEVICE_FILE", std::nullopt);

    // The accelerated case has to come first: the later call leaves GDK_GL set to "disable", which
    // would fail the null check here.
    change.set("HEARTHMILL_HARDWARE_ACCELERATION", "1");
    gtk::avoidUnusedGraphicsDrivers();
    EXPECT_EQ(g_getenv("GDK_GL"), nullptr) << "drawing with the GPU needs GTK's OpenGL";

    change.set("HEARTHMILL_HARDWARE_ACCELERATION", std::nullopt);
    gtk::avoidUnusedGraphicsDrivers();
    EXPECT_STREQ(g_getenv("GDK_GL"), "disable");
    EXPECT_STREQ(g_getenv("WEBKIT_DISABLE_DMABUF_RENDERER"), "0") << "the user's own value";
    EXPECT_EQ(inherited("GDK_GL"), std::nullopt) << "a program started for the user";
    // A value that was there beforehand is passed on, unlike the ones the setup adds.
    EXPECT_EQ(inherited("WEBKIT_DISABLE_DMABUF_RENDERER"), "0");
    EXPECT_STREQ(g_getenv("WEBKIT_WEB_RENDER_DEVICE_FILE"), "/dev/null")
        << "WebKit would open an EGL display in the UI process to find one";
    EXPECT_EQ(inherited("WEBKIT_WEB_RENDER_DEVICE_FILE"), std::nullopt);
}

}  // namespace
}  // namespace hearthmill::test
