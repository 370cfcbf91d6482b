"""Addresses in unusual forms: a stored address GLib reads but cannot print back starts the shell
in local mode (it used to end every start), and a server named by another form of its IPv4
address (hexadecimal parts, one number, a trailing dot) or by an IPv4-mapped IPv6 address
shows its page, because the shell keeps the form the engine loads."""

import desktop
from desktop import check, check_equal, start_app, wait_for


def test_a_stored_address_that_cannot_be_printed_back_starts_in_local_mode():
    desktop.write_defaults({"serverURL": "http:/..//x"})
    app = start_app()
    app.wait_for_page_text("Welcome to Hearthmill")
    wait_for(lambda: desktop.server_child(app.pid), "the local server child")
    check_equal(app.title(), desktop.TITLE, "the window title in local mode")
    check(app.exit_status() is None, "the shell is still running")
    check_equal(desktop.read_defaults().get("serverURL"), "http:/..//x",
                "the stored text is left as it is")


def test_other_forms_of_a_servers_address_show_its_page():
    remote = desktop.Site({"/": "<!DOCTYPE html><title>Remote</title><h1>Remote roastery</h1>"},
                          host="127.0.0.5")
    port = remote.port
    # (stored, the page the engine shows, the host in the window title); an IPv4-mapped IPv6
    # address reaches the same IPv4 server, and the engine prints it in hexadecimal.
    for stored, shown, host in [
        ("http://0x7f.0.0.5:%d" % port, "http://127.0.0.5:%d/" % port, "127.0.0.5"),
        ("http://2130706437:%d/" % port, "http://127.0.0.5:%d/" % port, "127.0.0.5"),
        ("http://127.0.0.5.:%d" % port, "http://127.0.0.5:%d/" % port, "127.0.0.5"),
        ("http://[::ffff:127.0.0.5]:%d" % port, "http://[::ffff:7f00:5]:%d/" % port,
         "::ffff:7f00:5"),
    ]:
        desktop.write_defaults({"serverURL": stored})
        app = start_app()
        app.wait_for_page_text("Remote roastery")
        check_equal(app.page_address(), shown, "the page shown for %s" % stored)
        wait_for(app.title, "the title to name %s for %s" % (host, stored),
                 until=lambda title, host=host: title == desktop.TITLE + " — " + host)
        check_equal(desktop.server_child(app.pid), None, "a local server child in remote mode")
        app.stop()
    remote.stop()


if __name__ == "__main__":
    desktop.run_cases(test_a_stored_address_that_cannot_be_printed_back_starts_in_local_mode,
                      test_other_forms_of_a_servers_address_show_its_page)
