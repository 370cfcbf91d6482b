"""A figure: the shell's value and the peer's, measured in the same runs, and their ratio per
run; the table shows each as median [min-max]. A figure with no peer measured the same way in
the same run (a count of the shell's alone, say) shows its value and no ratio: a made-up
reference would pass for a comparison."""

import statistics


class Figure:
    def __init__(self, name, unit, digits=3, goal=None):
        self.name = name
        self.unit = unit
        self.digits = digits
        # The highest ratio the figure should show, if it has a goal.
        self.goal = goal
        self.shell = []
        self.peer = []
        self.ratios = []

    def add(self, shell, peer):
        """peer None: a figure of the shell's alone, with no ratio."""
        # A peer in some runs only would summarise the ratios of other runs than the values.
        if self.shell and (peer is None) != (not self.peer):
            raise ValueError("%s: a peer in some runs and none in others" % self.name)
        if peer is None and self.goal is not None:
            raise ValueError("%s: a goal is a ratio, and there is no peer" % self.name)
        self.shell.append(shell)
        if peer is None:
            return
        self.peer.append(peer)
        if peer:
            self.ratios.append(shell / peer)
        elif not shell:
            # Nothing against nothing (no wakeups on either side) is even.
            self.ratios.append(1.0)

    def _summary(self, values, digits):
        if not values:
            return "—"
        return "%.*f [%.*f–%.*f]" % (digits, statistics.median(values), digits, min(values),
                                     digits, max(values))

    def cells(self):
        label = "%s (%s)" % (self.name, self.unit) if self.unit else self.name
        # In words, apart from "—", a ratio that could not be taken (against a peer's 0).
        ratio = self._summary(self.ratios, 2) if self.peer else "no peer"
        if self.goal is not None and self.ratios:
            ratio += " ✓" if statistics.median(self.ratios) <= self.goal else " ✗ (goal ≤ %.2f)" % (
                self.goal)
        return [label, self._summary(self.shell, self.digits),
                self._summary(self.peer, self.digits), ratio]


class Figures:
    """The figures of one benchmark, in the order they were first named."""

    def __init__(self):
        self._figures = {}

    def get(self, name, unit, digits=3, goal=None):
        if name not in self._figures:
            self._figures[name] = Figure(name, unit, digits, goal)
        return self._figures[name]

    def add(self, name, unit, shell, peer, digits=3, goal=None):
        self.get(name, unit, digits, goal).add(shell, peer)

    def __iter__(self):
        return iter(self._figures.values())


HEADER = ["figure", "the shell", "the peer", "ratio"]


def table(sections):
    """A Markdown table of [(benchmark title, peer text, Figures)]."""
    rows = [HEADER, ["---"] * 4]
    for title, peer, figures in sections:
        rows.append(["**%s** — peer: %s" % (title, peer), "", "", ""])
        rows.extend(figure.cells() for figure in figures)
    widths = [max(len(row[i]) for row in rows) for i in range(4)]
    lines = []
    for row in rows:
        if row[0] == "---":
            lines.append("|" + "|".join("-" * (w + 2) for w in widths) + "|")
        else:
            lines.append("| " + " | ".join(cell.ljust(w) for cell, w in zip(row, widths)) + " |")
    return "\n".join(lines)
