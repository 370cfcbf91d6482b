#include <arpa/inet.h>
#include <gtest/gtest.h>
#include <netinet/in.h>
#include <signal.h>
#include <sys/socket.h>

#include <cstdlib>

#include "platform/gtk/DesktopSystem.h"
#include "platform/gtk/GObjectPtr.h"
#include "platform/gtk/GlibMainQueue.h"

namespace hearthmill::gtk {
namespace {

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

}  // namespace
}  // namespace hearthmill::gtk
