"""The figures of the logger exchange and of label printing, from their own benchmark programs
(bench/artisan, bench/print; each also has a script of its own, upload-figures and
label-sheet-figures, that prints a table and records nothing): an upload run's selection
against a bare readdir + fstatat loop in the same process, a chain of uploads against curl, and
with no peer the memory of one 200 MB upload and sheets of 10, 100 and 1,000 labels."""

import os
import re
import subprocess
import tempfile

from figures import Figures
from harness import BENCH, REPO, SYSTEM_PYTHON, BenchError

NAME = "exchange"
ORDER = 60
DEFAULT_RUNS = 1
TITLE = "Logger exchange and label sheets (their own benchmark programs)"
PEER = ("a readdir + fstatat loop in the benchmark's process, curl over one kept-alive "
        "connection; none for memory and label sheets")
LABEL_COUNTS = (10, 100, 1000)


def build_folder(bundle):
    """The build folder the bundle lies in, or else (a bundle laid out by macapp/build, whose
    build leaves the benchmark programs out) build/bench, as the programs' own scripts use."""
    folder = os.path.dirname(bundle)
    if os.path.exists(os.path.join(folder, "CMakeCache.txt")):
        return folder
    folder = os.path.join(REPO, "build", "bench")
    if not os.path.exists(os.path.join(folder, "CMakeCache.txt")):
        subprocess.run(["cmake", "-S", REPO, "-B", folder, "-DCMAKE_BUILD_TYPE=RelWithDebInfo"],
                       check=True, capture_output=True)
    return folder


def table_rows(text):
    """The cells of the Markdown table rows of a program's output that hold figures."""
    rows = []
    for line in text.splitlines():
        if line.startswith("|") and re.match(r"^\|\s*[0-9]", line):
            rows.append([cell.strip() for cell in line.strip().strip("|").split("|")])
    return rows


def number(cell):
    return float(re.match(r"[0-9.]+", cell).group(0))


def in_ms(cell):
    value = number(cell)
    return value * 1000.0 if cell.endswith(" s") else value


def uploads(build, figures):
    program = os.path.join(build, "bench", "artisan", "artisan_bench")
    inbox = subprocess.Popen([SYSTEM_PYTHON, os.path.join(BENCH, "artisan", "inbox_server.py")],
                             stdout=subprocess.PIPE, text=True)
    try:
        port = int(inbox.stdout.readline())
        found = subprocess.run([program, "http://127.0.0.1:%d/" % port], capture_output=True,
                               text=True, timeout=600)
    finally:
        inbox.terminate()
        inbox.wait()
    if found.returncode != 0:
        raise BenchError("artisan_bench failed: %s" % found.stderr.strip()[-500:])
    for row in table_rows(found.stdout):
        if len(row) == 5:  # entries | run | per entry | loop | ratio
            figures.add("upload run's selection, %s entries: vs a readdir + fstatat loop" % row[0],
                        "ms", in_ms(row[1]), in_ms(row[3]), digits=2)
        elif len(row) == 3:  # chain | curl | ratio
            figures.add("chain of 500 recordings of 200 KB", "s", number(row[0]), number(row[1]),
                        digits=2)
        elif len(row) == 4:  # before | peak | growth | time
            figures.add("memory growth while uploading 200 MB", "MB", number(row[2]), None,
                        digits=1)


def label_sheets(build, figures):
    program = os.path.join(build, "bench", "print", "label_sheet_bench")
    desktop = os.path.join(REPO, "tests", "e2e", "run-in-desktop")
    with tempfile.TemporaryDirectory() as folder:
        for count in LABEL_COUNTS:
            found = subprocess.run([desktop, program, str(count),
                                    os.path.join(folder, "sheet.pdf")],
                                   capture_output=True, text=True, timeout=600)
            rows = table_rows(found.stdout)
            if found.returncode != 0 or not rows:
                raise BenchError("label_sheet_bench %d failed: %s" % (
                    count, (found.stdout + found.stderr).strip()[-500:]))
            labels, decoding, rendering, peak, pages = rows[0]
            # A sheet cut short would pass for a fast one.
            if int(pages) != count:
                raise BenchError("label_sheet_bench %d made a PDF of %s pages" % (count, pages))
            figures.add("sheet of %s labels: decoding" % labels, "s", float(decoding), None,
                        digits=2)
            figures.add("sheet of %s labels: rendering to PDF" % labels, "s", float(rendering),
                        None, digits=2)
            figures.add("sheet of %s labels: peak resident memory" % labels, "MiB", float(peak),
                        None, digits=0)


def prepare(bundle):
    """Builds the benchmark programs, with the rights of whoever runs bench/run: the account
    they are measured as may not write the build folder."""
    built = subprocess.run(["cmake", "--build", build_folder(bundle), "--target",
                            "artisan_bench", "label_sheet_bench", "-j%d" % (os.cpu_count() or 4)],
                           capture_output=True, text=True)
    if built.returncode != 0:
        raise BenchError("building the benchmark programs failed: %s" % built.stdout[-800:])


def measure(session, runs, options):
    build = build_folder(session.bundle)
    figures = Figures()
    for run in range(runs):
        uploads(build, figures)
        label_sheets(build, figures)
        options.progress("%s run %d done" % (NAME, run + 1))
    return figures
