#include "platform/gtk/SoftwareRendering.h"

#include <gtest/gtest.h>

#include <map>
#include <optional>
#include <string>

namespace hearthmill::test {
namespace {

// Sets variables for one test and puts back what was there before.
class EnvironmentChange {
  public:
    void set(const char* name, std::optional<std::string> value) {
        if (!saved_.contains(name)) {
            const char* before = g_getenv(name);
            saved_[name] = before ? std::optional<std::string>(before) : std::nullopt;
        }
        if (value) {
            g_setenv(name, value->c_str(), TRUE);
        } else {
            g_unsetenv(name);
        }
    }
    ~EnvironmentChange() {
        for (const auto& [name, value] : saved_) {
            if (value) {
                g_setenv(name.c_str(), value->c_str(), TRUE);
            } else {
                g_unsetenv(name.c_str());
            }
        }
    }

  private:
    std::map<std::string, std::optional<std::string>> saved_;
};

std::optional<std::string> inherited(const char* name) {
    g_auto(GStrv) environment = gtk::environmentForOtherPrograms();
    const char* value = g_environ_getenv(environment, name);
    return value ? std::optional<std::string>(value) : std::nullopt;
}

TEST(SoftwareRenderingTest, GraphicsDriversStayUnloadedInTheShellAloneAndTheUsersSwitchesStay) {
    EnvironmentChange change;
    change.set("GDK_GL", std::nullopt);
    change.set("WEBKIT_DISABLE_DMABUF_RENDERER", "0");

    change.set("HEARTHMILL_HARDWARE_ACCELERATION", "1");
    gtk::avoidUnusedGraphicsDrivers();
    EXPECT_EQ(g_getenv("GDK_GL"), nullptr) << "drawing with the GPU needs GTK's OpenGL";

    change.set("HEARTHMILL_HARDWARE_ACCELERATION", std::nullopt);
    gtk::avoidUnusedGraphicsDrivers();
    EXPECT_STREQ(g_getenv("GDK_GL"), "disable");
    EXPECT_STREQ(g_getenv("WEBKIT_DISABLE_DMABUF_RENDERER"), "0") << "the user's own value";
    EXPECT_EQ(inherited("GDK_GL"), std::nullopt) << "a program started for the user";
    EXPECT_EQ(inherited("WEBKIT_DISABLE_DMABUF_RENDERER"), "0");
}

}  // namespace
}  // namespace hearthmill::test
