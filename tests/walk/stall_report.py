"""The stalls of the program's event loop the walk saw, as a report.

With the switch "l" the program traces each stall over 16 ms as
  Stall 43 ms (cpu 41 ms) on the GUI thread while: event Timer to QTimer > hub $1A5 TFindWordForm
The walk hands this the trace text each step produced; at its end the
report lists per step how many stalls it saw and the longest, then what ran
in the longest ones. It is a report, not a check: the benchmarks hold the
goal of one frame.
"""
import re

STALL = re.compile(r"Stall (\d+) ms \(cpu (\d+) ms\) on the GUI thread while: ([^\r\n]*)")
SHOWN_PER_STEP = 3
SHOWN_BY_WHAT_RAN = 10


class StallReport:
    def __init__(self):
        self.steps = []  # (step name, [(ms, cpu ms, what ran)])

    def add(self, step, trace_text):
        stalls = [(int(ms), int(cpu), what) for ms, cpu, what in STALL.findall(trace_text)]
        self.steps.append((step, stalls))

    def text(self):
        every = [stall for _, stalls in self.steps for stall in stalls]
        lines = ["---- stalls of the event loop over 16 ms the walk saw (a report, not a check) ----"]
        if not every:
            lines.append("none")
            return "\n".join(lines)
        for step, stalls in self.steps:
            if not stalls:
                continue
            longest = sorted(stalls, reverse=True)
            lines.append(f"{step}: {len(stalls)} stalls, {sum(s[0] for s in stalls)} ms in all, "
                         f"longest {longest[0][0]} ms")
            for ms, cpu, what in longest[:SHOWN_PER_STEP]:
                lines.append(f"    {ms:5d} ms (cpu {cpu:5d} ms) {what}")
        # The same work stalling in several steps shows once, with its count.
        by_what = {}
        for ms, _, what in every:
            count, longest = by_what.get(what, (0, 0))
            by_what[what] = (count + 1, max(longest, ms))
        lines.append(f"what ran in the longest (of {len(every)} stalls, {sum(s[0] for s in every)} ms in all):")
        for what, (count, longest) in sorted(by_what.items(), key=lambda item: -item[1][1])[:SHOWN_BY_WHAT_RAN]:
            lines.append(f"    {longest:5d} ms longest, {count:3d}x  {what}")
        return "\n".join(lines)
