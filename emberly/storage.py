"""Data folder, inbox listing, safe file names and atomic, de-duplicated writes."""

import os
import re
import tempfile
import threading
import unicodedata

INBOX = "inbox"
# Keep well under the usual 255-byte file name limit, leaving room for " (NN)".
_MAX_NAME_BYTES = 200
_TEMP_PREFIX = ".upload-"

# Uploads of the same name from concurrent requests must not race between the
# "does it exist / is it identical" check and the final rename.
_store_lock = threading.Lock()


def data_dir():
    """EMBERLY_DATA if set, else $XDG_DATA_HOME/emberly-demo (~/.local/share by default)."""
    explicit = os.environ.get("EMBERLY_DATA", "")
    if explicit:
        return os.path.abspath(explicit)
    base = os.environ.get("XDG_DATA_HOME", "")
    # The XDG rules say relative values are invalid and must be ignored.
    if not base or not os.path.isabs(base):
        base = os.path.join(os.path.expanduser("~"), ".local", "share")
    return os.path.join(base, "emberly-demo")


def inbox_dir(create=False):
    path = os.path.join(data_dir(), INBOX)
    if create:
        os.makedirs(path, exist_ok=True)
    return path


def _allowed(ch):
    if ch.isascii():
        return ch.isalnum() or ch in " -_."
    # Non-ASCII letters (with their combining marks) and decimal digits only:
    # no symbols, separators, bidi controls or other invisible characters.
    cat = unicodedata.category(ch)
    return cat[0] in "LM" or cat == "Nd"


def safe_name(raw):
    """Reduce a client-supplied name to a plain file name, or '' if nothing usable remains."""
    if not raw:
        return ""
    name = unicodedata.normalize("NFC", raw)
    # Basename only, whichever separator the client's platform uses.
    name = re.split(r"[/\\]", name)[-1]
    name = "".join(ch for ch in name if _allowed(ch))
    name = re.sub(r"\.{2,}", ".", name)
    name = re.sub(r" {2,}", " ", name)
    # No hidden files (and no '.' / '..'); no names that end in a dot or space.
    name = name.lstrip(". ").rstrip(". ")
    if len(name.encode("utf-8")) > _MAX_NAME_BYTES:
        stem, ext = _split_ext(name)
        while stem and len((stem + ext).encode("utf-8")) > _MAX_NAME_BYTES:
            stem = stem[:-1]
        name = (stem.rstrip(". ") + ext) if stem else ""
    return name


def _split_ext(name):
    stem, ext = os.path.splitext(name)
    if len(ext) > 16:  # not really an extension
        return name, ""
    return stem, ext


def _candidates(name):
    yield name
    stem, ext = _split_ext(name)
    n = 2
    while True:
        yield "%s (%d)%s" % (stem, n, ext)
        n += 1


def _same_content(path, data):
    try:
        if os.path.getsize(path) != len(data):
            return False
        with open(path, "rb") as f:
            return f.read() == data
    except OSError:
        return False


def write_atomic(directory, name, data, prefix=_TEMP_PREFIX, mode=0o644):
    """Replaces directory/name by data at once: a temporary file of the prefix, fsync, rename."""
    fd, tmp = tempfile.mkstemp(prefix=prefix, suffix=".part", dir=directory)
    try:
        with os.fdopen(fd, "wb") as f:
            f.write(data)
            f.flush()
            os.fsync(f.fileno())
        os.chmod(tmp, mode)
        os.replace(tmp, os.path.join(directory, name))
    except BaseException:
        try:
            os.unlink(tmp)
        except OSError:
            pass
        raise


def store(name, data):
    """Store data under the (already safe) name in the inbox.

    Returns (saved, stored_name). saved is False when an identical recording is
    already there under that name or one of its de-duplicated variants.
    """
    directory = inbox_dir(create=True)
    with _store_lock:
        for candidate in _candidates(name):
            path = os.path.join(directory, candidate)
            if not os.path.lexists(path):
                write_atomic(directory, candidate, data)
                return True, candidate
            if os.path.isfile(path) and not os.path.islink(path) and _same_content(path, data):
                return False, candidate


def list_inbox():
    """Stored recordings, newest first: list of (name, size, mtime)."""
    directory = inbox_dir()
    entries = []
    try:
        with os.scandir(directory) as it:
            for entry in it:
                if entry.name.startswith("."):
                    continue  # in-flight temp files
                try:
                    if not entry.is_file(follow_symlinks=False):
                        continue
                    st = entry.stat(follow_symlinks=False)
                except OSError:
                    continue
                entries.append((entry.name, st.st_size, st.st_mtime))
    except FileNotFoundError:
        return []
    entries.sort(key=lambda e: (-e[2], e[0]))
    return entries
