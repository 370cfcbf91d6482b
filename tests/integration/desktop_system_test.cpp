#include <arpa/inet.h>
#include <dlfcn.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <vector>

#include "platform/gtk/DesktopSystem.h"
#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/GlibMainQueue.h"

namespace {

// While a test sets it, every IPv4 address handed to bind in this process is recorded here.
std::vector<sockaddr_in>* recordedBinds = nullptr;
// While set, those binds fail with this error instead of reaching the system.
int failingBinds = 0;

}  // namespace

// Stands in for the C library's bind for the whole test program; binds nobody records (GIO's,
// libsoup's) go straight through.
extern "C" int bind(int fd, const sockaddr* address, socklen_t length) noexcept {
    using Bind = int (*)(int, const sockaddr*, socklen_t);
    static const auto systemBind = reinterpret_cast<Bind>(dlsym(RTLD_NEXT, "bind"));
    if (recordedBinds != nullptr && address != nullptr && address->sa_family == AF_INET &&
        length >= sizeof(sockaddr_in)) {
        sockaddr_in given;
        std::memcpy(&given, address, sizeof given);
        recordedBinds->push_back(given);
        if (failingBinds != 0) {
            errno = failingBinds;
            return -1;
        }
    }
    return systemBind(fd, address, length);
}

namespace hearthmill::gtk {
namespace {

TEST(DesktopSystem, PortIsReservedOnTheLoopbackAddressAloneOrNotAtAll) {
    struct Case {
        const char* name;
        int bindError;
        bool reserved;
    } cases[] = {
        {"bind succeeds", 0, true},
        {"no address left", EADDRINUSE, false},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        std::vector<sockaddr_in> binds;
        recordedBinds = &binds;
        failingBinds = c.bindError;
        std::uint16_t port = DesktopSystem().reserveLoopbackPort();
        recordedBinds = nullptr;
        failingBinds = 0;
        ASSERT_EQ(binds.size(), 1u);
        // Any other address would offer the server to the network for a moment.
        EXPECT_EQ(ntohl(binds[0].sin_addr.s_addr), INADDR_LOOPBACK);
        EXPECT_EQ(binds[0].sin_port, 0);
        EXPECT_EQ(port != 0, c.reserved);
    }
}

TEST(DesktopSystem, ReservedLoopbackPortCanBeBoundRightAfter) {
    DesktopSystem system;
    std::uint16_t port = system.reserveLoopbackPort();
    ASSERT_NE(port, 0);
    FileDescriptor server(socket(AF_INET, SOCK_STREAM, 0));
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    address.sin_port = htons(port);
    EXPECT_EQ(bind(server.get(), reinterpret_cast<sockaddr*>(&address), sizeof address), 0);
    EXPECT_EQ(listen(server.get(), 1), 0);
}

TEST(DesktopSystem, EnvironmentIsTheProcesssOwn) {
    setenv("HEARTHMILL_TEST_VALUE", "a=b c", 1);
    auto environment = DesktopSystem().environment();
    unsetenv("HEARTHMILL_TEST_VALUE");
    EXPECT_EQ(environment["HEARTHMILL_TEST_VALUE"], "a=b c");
    EXPECT_EQ(environment.count("PATH"), 1u);
}

TEST(DesktopSystem, SignalRunsItsHandlerOnTheLoopEachTimeItArrives) {
    DesktopSystem system;
    GlibMainQueue queue;
    int handled = 0;
    auto source = system.makeSignalSource(SIGTERM, [&] { ++handled; });
    for (int expected = 1; expected <= 2; ++expected) {
        // The process survives: the default action is off.
        kill(getpid(), SIGTERM);
        double deadline = queue.now() + 5.0;
        while (handled < expected && queue.now() < deadline) {
            queue.runOnce(deadline);
        }
        EXPECT_EQ(handled, expected);
    }
}

TEST(DesktopSystem, AnAddressNoHandlerTakesIsAnsweredAsNotOpened) {
    DesktopSystem system;
    GlibMainQueue queue;
    std::vector<bool> answers;
    system.openURLAnswering("hearthmill-unhandled-scheme:log",
                            [&answers](bool opened) { answers.push_back(opened); });
    EXPECT_TRUE(answers.empty()) << "answered on the loop, not in the call";
    double deadline = queue.now() + 10.0;
    while (answers.empty() && queue.now() < deadline) {
        queue.runOnce(deadline);
    }
    EXPECT_EQ(answers, std::vector<bool>{false});
}

}  // namespace
}  // namespace hearthmill::gtk
