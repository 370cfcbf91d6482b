"""Command line: `python3 -m emberly.cli web --port N`."""

import argparse
import errno
import signal
import sys
import threading

from emberly import server


def _port(text):
    try:
        value = int(text, 10)
    except ValueError:
        raise argparse.ArgumentTypeError("not a port number: %r" % text)
    if not 0 <= value <= 65535:
        raise argparse.ArgumentTypeError("port out of range (0-65535): %d" % value)
    return value


def _parser():
    parser = argparse.ArgumentParser(prog="emberly", description="Hearthmill demo web app.")
    sub = parser.add_subparsers(dest="command", metavar="COMMAND")
    sub.required = True
    web = sub.add_parser("web", help="serve the demo pages (on 127.0.0.1 unless --host says otherwise)")
    web.add_argument("--port", type=_port, required=True, help="TCP port (0 lets the system choose)")
    web.add_argument(
        "--host",
        default="127.0.0.1",
        help="address to listen on, e.g. 0.0.0.0 to serve the local network (default 127.0.0.1)",
    )
    return parser


def serve(port, host="127.0.0.1"):
    stopping = []

    def on_signal(signum, frame):
        if stopping:
            return
        stopping.append(signum)
        httpd = holder.get("httpd")
        if httpd is not None:
            # shutdown() waits for serve_forever to return, which runs on this
            # very (main) thread, so it has to be called from another one.
            threading.Thread(target=httpd.shutdown, daemon=True).start()

    holder = {}
    # Install before binding so an early SIGTERM still ends with status 0.
    signal.signal(signal.SIGTERM, on_signal)
    signal.signal(signal.SIGINT, on_signal)

    try:
        httpd = server.Server((host, port), server.Handler)
    except OSError as exc:
        if exc.errno == errno.EADDRINUSE:
            print("emberly: port %d is already in use" % port, file=sys.stderr, flush=True)
        else:
            print(
                "emberly: cannot listen on %s port %d: %s" % (host, port, exc.strerror or exc),
                file=sys.stderr,
                flush=True,
            )
        return 1
    holder["httpd"] = httpd
    try:
        if not stopping:
            print("emberly: serving on http://%s:%d/" % (host, httpd.server_address[1]), flush=True)
            httpd.serve_forever()
    finally:
        httpd.server_close()
    print("emberly: stopped", flush=True)
    return 0


def main(argv=None):
    args = _parser().parse_args(argv)
    if args.command == "web":
        sys.exit(serve(args.port, args.host))


if __name__ == "__main__":
    main()
