#pragma once

#include <glib.h>

#include <map>
#include <optional>
#include <string>

namespace hearthmill::test {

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

}  // namespace hearthmill::test
