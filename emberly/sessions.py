"""The sessions the demo hands out, kept across its restarts in its data folder as a real server
keeps them: a client that holds a cookie of this server can go on uploading after the server
restarted. Only a digest of each token is stored, the file is replaced atomically (temporary file,
fsync, rename), and no token is ever logged."""

import hashlib
import json
import os
import sys
import threading
import time

from emberly import storage

FILE_NAME = "sessions.json"
# The newest sessions are kept; a client gone for a month signs in anew.
MAX_SESSIONS = 1000
MAX_AGE_SECONDS = 30 * 24 * 3600

_lock = threading.Lock()
# {token digest: seconds since 1970 when it was handed out}, read from the file at first use.
_known = None


def _path():
    return os.path.join(storage.data_dir(), FILE_NAME)


def _digest(token):
    return hashlib.sha256(token.encode("ascii")).hexdigest()


def _log(text):
    sys.stderr.write("emberly: %s\n" % text)
    sys.stderr.flush()


def _load():
    try:
        with open(_path(), encoding="utf-8") as f:
            stored = json.load(f)
    except FileNotFoundError:
        return {}
    except (OSError, ValueError) as exc:
        _log("sessions not read, every client signs in anew: %s" % type(exc).__name__)
        return {}
    sessions = stored.get("sessions") if isinstance(stored, dict) else None
    if not isinstance(sessions, dict):
        return {}
    return {
        digest: created
        for digest, created in sessions.items()
        if isinstance(digest, str) and isinstance(created, (int, float))
    }


def _sessions():
    global _known
    if _known is None:
        _known = _load()
    return _known


def _write(sessions):
    folder = storage.data_dir()
    os.makedirs(folder, exist_ok=True)
    # Digests of live sessions: readable by the user alone.
    storage.write_atomic(folder, FILE_NAME, json.dumps({"sessions": sessions}).encode("utf-8"),
                         prefix=".sessions-", mode=0o600)
    try:
        directory = os.open(folder, os.O_RDONLY | os.O_DIRECTORY)
        try:
            os.fsync(directory)
        finally:
            os.close(directory)
    except OSError:
        pass


def is_known(token):
    """Whether this server handed the token out (now or before a restart) and it has not aged."""
    with _lock:
        created = _sessions().get(_digest(token))
    return created is not None and time.time() - created < MAX_AGE_SECONDS


def add(token):
    """Remembers a token just handed out, on disk before the answer that carries it leaves."""
    now = time.time()
    with _lock:
        sessions = _sessions()
        sessions[_digest(token)] = now
        for digest, created in list(sessions.items()):
            if now - created >= MAX_AGE_SECONDS:
                del sessions[digest]
        if len(sessions) > MAX_SESSIONS:
            newest = sorted(sessions.items(), key=lambda item: item[1])[-MAX_SESSIONS:]
            sessions.clear()
            sessions.update(newest)
        try:
            _write(sessions)
        except OSError as exc:
            # Kept in memory: the session works until this process ends.
            _log("sessions not kept on disk: %s" % (exc.strerror or type(exc).__name__))
