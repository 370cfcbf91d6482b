"""A notification service of the test's own: owns org.freedesktop.Notifications on the session
bus, answers as a real one does and appends each Notify call, as one JSON line, to the file
named by its argument; the launcher badge signals go there too. On SIGUSR1 it does what a
click on the latest notification does: the activation token (the one in RECORD.token when the
test wrote one there, as a compositor gives it for the click), then the default action. Ends on
SIGTERM.

    /usr/bin/python3 notification_service.py RECORD
"""

import json
import signal
import sys

from gi.repository import Gio, GLib

INTERFACE = """<node><interface name="org.freedesktop.Notifications">
  <method name="Notify">
    <arg direction="in" type="s"/><arg direction="in" type="u"/><arg direction="in" type="s"/>
    <arg direction="in" type="s"/><arg direction="in" type="s"/><arg direction="in" type="as"/>
    <arg direction="in" type="a{sv}"/><arg direction="in" type="i"/>
    <arg direction="out" type="u"/>
  </method>
  <method name="CloseNotification"><arg direction="in" type="u"/></method>
  <method name="GetCapabilities"><arg direction="out" type="as"/></method>
  <method name="GetServerInformation">
    <arg direction="out" type="s"/><arg direction="out" type="s"/>
    <arg direction="out" type="s"/><arg direction="out" type="s"/>
  </method>
</interface></node>"""


def main():
    record = sys.argv[1]
    loop = GLib.MainLoop()
    count = [0]
    bus = []

    def write(entry):
        with open(record, "a", encoding="utf-8") as f:
            f.write(json.dumps(entry) + "\n")

    def on_call(connection, sender, path, interface, method, parameters, invocation):
        if method == "Notify":
            app_name, replaces, icon, summary, body, actions, hints, timeout = parameters.unpack()
            count[0] += 1
            write({"call": "Notify", "app": app_name, "replaces": replaces, "summary": summary,
                   "body": body, "actions": actions[0::2],
                   "hints": {k: v for k, v in hints.items() if isinstance(v, (str, int, bool))}})
            invocation.return_value(GLib.Variant("(u)", (count[0],)))
        elif method == "CloseNotification":
            write({"call": "CloseNotification", "id": parameters.unpack()[0]})
            invocation.return_value(None)
        elif method == "GetCapabilities":
            invocation.return_value(GLib.Variant("(as)", (["body", "sound"],)))
        else:
            invocation.return_value(GLib.Variant("(ssss)", ("stub", "test", "1", "1.2")))

    def on_badge(connection, sender, path, interface, signal_name, parameters):
        entry, properties = parameters.unpack()
        write({"call": "LauncherEntry", "entry": entry, "count": properties.get("count"),
               "visible": properties.get("count-visible")})

    def click():
        try:
            with open(record + ".token", encoding="utf-8") as f:
                token = f.read().strip()
        except OSError:
            token = "token-of-the-click"
        for name, value in (("ActivationToken", token), ("ActionInvoked", "default")):
            bus[0].emit_signal(None, "/org/freedesktop/Notifications",
                               "org.freedesktop.Notifications", name,
                               GLib.Variant("(us)", (count[0], value)))
        write({"call": "click", "id": count[0]})
        return GLib.SOURCE_CONTINUE

    def on_bus(connection, name):
        bus.append(connection)
        node = Gio.DBusNodeInfo.new_for_xml(INTERFACE)
        connection.register_object("/org/freedesktop/Notifications", node.interfaces[0],
                                   on_call, None, None)
        connection.signal_subscribe(None, "com.canonical.Unity.LauncherEntry", "Update", None,
                                    None, Gio.DBusSignalFlags.NONE, on_badge)

    def on_name(connection, name):
        write({"call": "ready"})

    Gio.bus_own_name(Gio.BusType.SESSION, "org.freedesktop.Notifications",
                     Gio.BusNameOwnerFlags.NONE, on_bus, on_name, lambda *a: loop.quit())
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGTERM, loop.quit)
    GLib.unix_signal_add(GLib.PRIORITY_DEFAULT, signal.SIGUSR1, click)
    loop.run()


if __name__ == "__main__":
    main()
