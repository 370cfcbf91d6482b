#pragma once

#include <arpa/inet.h>
#include <netinet/in.h>
#include <sys/socket.h>

#include <cstdint>

#include "platform/gtk/GObjectPtr.h"

namespace hearthmill::test {

// A listening TCP socket on 127.0.0.1, on a port the system chose, for servers of the tests' own.
struct LoopbackListener {
    gtk::FileDescriptor socket;
    std::uint16_t port = 0;
};

inline LoopbackListener listenOnLoopback() {
    LoopbackListener listener{
        gtk::FileDescriptor(::socket(AF_INET, SOCK_STREAM | SOCK_CLOEXEC, 0))};
    sockaddr_in address = {};
    address.sin_family = AF_INET;
    address.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    bind(listener.socket.get(), reinterpret_cast<sockaddr*>(&address), sizeof address);
    listen(listener.socket.get(), 16);
    socklen_t length = sizeof address;
    getsockname(listener.socket.get(), reinterpret_cast<sockaddr*>(&address), &length);
    listener.port = ntohs(address.sin_port);
    return listener;
}

}  // namespace hearthmill::test
