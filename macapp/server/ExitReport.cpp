/*
 * Builds the text shown when a server ends, from the log's tail or, if that is empty, from the
 * exit itself. A tail that names a missing Python module keeps its text and gets install commands
 * put in front.
 */
#include "server/ExitReport.h"

#include <glib.h>

#include "app/Texts.h"
#include "server/MissingModule.h"
#include "server/ShellWord.h"

namespace hearthmill {

namespace {

// What the user can do about the end the log's tail tells of, or nothing.
std::string exitHint(const std::string& tail, const std::string& codeFolder) {
    auto module = missingPythonModule(tail);
    if (!module) {
        return {};
    }
    // The module name can go in unquoted because missingPythonModule lets through only ASCII
    // letters, digits, underscores and dots. With "&&", pip runs only if the environment was
    // created.
    std::string command = "python3 -m venv " + shellWord(codeFolder + "/.venv") + " && " +
                          shellWord(codeFolder + "/.venv/bin/pip") + " install " + *module;
    return tr("The web application needs the Python package “" + *module +
                  "”. Install it into the code folder's environment:\n  " + command +
                  "\nthen open " + appNameEN + " again.",
              "网页应用需要 Python 包“" + *module + "”。请把它安装到代码文件夹的环境里：\n  " +
                  command + "\n装好后再打开" + appNameZH + "。");
}

// Said instead of an empty log, so the alert always tells something.
std::string exitDescription(const platform::ChildExit& exit) {
    // The code is a signal number when signaled is set and an exit status otherwise, so 9 reads as
    // "signal 9" or "status 9".
    std::string number = std::to_string(exit.code);
    if (exit.signaled) {
        std::string name = g_strsignal(exit.code);
        return tr("The server was ended by signal " + number + " (" + name + ").",
                  "服务被信号 " + number + "（" + name + "）终止。");
    }
    return tr("The server exited with status " + number + ".", "服务以状态 " + number + " 退出。");
}

}  // namespace

std::string exitReportDetail(const std::string& tail, const platform::ChildExit& exit,
                             const std::string& codeFolder) {
    if (tail.empty()) {
        return exitDescription(exit);
    }
    std::string hint = exitHint(tail, codeFolder);
    return hint.empty() ? tail : hint + "\n\n" + tail;
}

}  // namespace hearthmill
