"""A remote server that accepts connections but never answers: the old page goes at once, the
load gives up after its time-out (shortened here through the backend's testing switch) with the
message page, and Reload on the message page asks the server again."""

import socket
import threading

import desktop
from desktop import check, check_equal, start_app, wait_for
from test_remote_server import UNREACHABLE, connect_through_the_dialog

TIMEOUT_SECONDS = 4


class SilentServer:
    """Accepts every connection on 127.0.0.2 and never sends a byte."""

    def __init__(self):
        self.listener = socket.socket()
        self.listener.bind(("127.0.0.2", 0))
        self.listener.listen(16)
        self.address = "%s:%d" % self.listener.getsockname()
        self.connections = []
        threading.Thread(target=self._accept, daemon=True).start()

    def _accept(self):
        while True:
            try:
                connection, _ = self.listener.accept()
            except OSError:
                return
            self.connections.append(connection)


def test_the_old_page_goes_at_once_and_the_message_page_comes_after_the_time_out():
    silent = SilentServer()
    app = start_app({"HEARTHMILL_LOAD_TIMEOUT_SECONDS": str(TIMEOUT_SECONDS)})
    app.wait_for_page_text("Welcome to Hearthmill")

    connect_through_the_dialog(app, silent.address)
    wait_for(lambda: len(silent.connections), "the request to the silent server")
    # Nothing of the local server's page is left to click while the new one is awaited.
    wait_for(app.page_text, "the old page to go", timeout=5,
             until=lambda text: "Welcome to Hearthmill" not in text)

    text = app.wait_for_page_text(UNREACHABLE, timeout=TIMEOUT_SECONDS + 15)
    check(silent.address in text, "the message page names the address: %r" % text)
    check_equal(desktop.fresh(app.document()).name, UNREACHABLE, "the message page's title")

    # Reload on the message page asks the server again instead of blanking the page.
    asked = len(silent.connections)
    app.activate_action("reload")
    wait_for(lambda: len(silent.connections), "a new request after Reload",
             until=lambda count: count > asked)
    app.wait_for_page_text(UNREACHABLE, timeout=TIMEOUT_SECONDS + 15)


if __name__ == "__main__":
    desktop.run_cases(test_the_old_page_goes_at_once_and_the_message_page_comes_after_the_time_out)
