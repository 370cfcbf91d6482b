"""The display run-in-desktop hands out: served by this desktop's own X server, which holds its
lock file, and accepting connections from the start; never :0, the display an X server started
elsewhere without a number takes."""

import os
import socket
import struct
import threading

import desktop
from desktop import check, check_equal, run_cases


def display_number():
    value = os.environ.get("DISPLAY", "")
    check(value.startswith(":") and value[1:].isdigit(), "DISPLAY is %r" % value)
    return value[1:]


def server_at(address):
    """The process id of the server listening at a Unix socket address, after it answered an
    X connection set-up with success."""
    with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
        s.settimeout(10)
        s.connect(address)
        pid = struct.unpack("3i", s.getsockopt(socket.SOL_SOCKET, socket.SO_PEERCRED, 12))[0]
        s.sendall(struct.pack("<cxHHHH2x", b"l", 11, 0, 0, 0))
        answer = s.recv(8)
        check(answer[:1] == b"\x01", "the X server at %r refused the set-up: %r"
              % (address, answer))
        return pid


def check_display(socket_file=True):
    """Checks the display as its clients reach it: the abstract socket they try first and, with
    socket_file, the socket file they fall back to (which an X server that searches for a free
    number elsewhere deletes in passing: it unlinks the file before it finds the number taken)."""
    number = display_number()
    check(number != "0", "the display handed out is :0")
    path = "/tmp/.X11-unix/X" + number
    addresses = ["\0" + path] + ([path] if socket_file else [])
    servers = {server_at(address) for address in addresses}
    check_equal(len(servers), 1, "servers behind the two addresses of :" + number)
    server = servers.pop()
    check(server in desktop.group_processes(), "the X server %d is not this desktop's" % server)
    with open("/proc/%d/comm" % server, encoding="utf-8") as f:
        check_equal(f.read().strip(), "Xvfb", "the X server's program")
    # X servers started elsewhere see the display taken.
    with open("/tmp/.X%s-lock" % number, encoding="utf-8") as f:
        check_equal(int(f.read().strip()), server, "the process in the display's lock file")
    check_equal(desktop.run(["xdpyinfo"]).returncode, 0, "xdpyinfo's status")


def the_display_is_this_desktops_own_and_accepts_connections():
    check_display()


def connecting(address, rounds, refused):
    for _ in range(rounds):
        with socket.socket(socket.AF_UNIX, socket.SOCK_STREAM) as s:
            s.settimeout(10)
            try:
                s.connect(address)
                s.sendall(struct.pack("<cxHHHH2x", b"l", 11, 0, 0, 0))
                answer = s.recv(8)
            except OSError:
                answer = b""
            if answer[:1] != b"\x01":
                refused.append(answer)


def the_display_takes_a_client_the_moment_the_last_one_left():
    # An X server resets when its last client leaves, and refuses whoever connects meanwhile: an
    # application started right after the previous one ended (or after the display's own check)
    # then could not open the display.
    address = "\0/tmp/.X11-unix/X" + display_number()
    refused = []
    clients = [threading.Thread(target=connecting, args=(address, 100, refused))
               for _ in range(4)]
    for client in clients:
        client.start()
    for client in clients:
        client.join()
    check_equal(len(refused), 0, "connections refused out of 400")


if __name__ == "__main__":
    run_cases(the_display_is_this_desktops_own_and_accepts_connections,
              the_display_takes_a_client_the_moment_the_last_one_left)
