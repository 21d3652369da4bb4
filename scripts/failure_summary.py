#!/usr/bin/env python3
"""Prints, after a failed ctest run, why each failed test failed.

ctest prints a failing test's whole output where the test ended, often
hundreds of lines above the end of the run (the Windows test binary's output
is thousands of lines long). A CI log that keeps only its last lines then
shows which tests failed but not why. This prints, for each failed test, the
lines around its first failure marks, from ctest's own log of the run, and
then the names again.

    failure_summary.py <build folder>
"""
import re
import sys
from pathlib import Path

# Lines that say a check failed: GoogleTest, Node's test runner (TAP), a
# crash or time-out as ctest reports it, and a thrown error.
MARK = re.compile(r": Failure$|^\s*not ok |Error:|error:|Segmentation fault"
                  r"|\*\*\*Exception|\*\*\*Timeout|[Cc]rash")
# A CI log may keep only its last few dozen lines: the first two failures of
# each test, briefly.
BEFORE = 1
AFTER = 10
MOST_BLOCKS = 2
MOST_LINES = 24


def outputs(log_text):
    """Each test's output in the run's log, by test name."""
    found = {}
    for part in re.split(r"\n(?=\d+/\d+ Testing: )", log_text):
        head = re.match(r"\d+/\d+ Testing: (.+)", part)
        if head:
            found[head.group(1).strip()] = part
    return found


def excerpt(text):
    lines = text.splitlines()
    keep = set()
    blocks = 0
    for i, line in enumerate(lines):
        if i in keep or not MARK.search(line):
            continue
        keep.update(range(max(0, i - BEFORE), min(len(lines), i + AFTER + 1)))
        blocks += 1
        if blocks == MOST_BLOCKS:
            break
    if not keep:  # no mark: the end of the output says most
        keep = set(range(max(0, len(lines) - MOST_LINES), len(lines)))
    shown, last = [], None
    for i in sorted(keep)[:MOST_LINES]:
        if last is not None and i != last + 1:
            shown.append("    ...")
        shown.append("    " + lines[i])
        last = i
    return "\n".join(shown)


def main():
    if len(sys.argv) != 2:
        sys.exit("usage: failure_summary.py <build folder>")
    temporary = Path(sys.argv[1]) / "Testing" / "Temporary"
    failed_list = temporary / "LastTestsFailed.log"
    if not failed_list.exists():
        print(f"no list of failed tests in {temporary}")
        return
    names = [line.split(":", 1)[1].strip() for line in failed_list.read_text().splitlines()
             if ":" in line]
    logs = sorted(temporary.glob("LastTest*.log"))
    logs = [p for p in logs if p.name != "LastTestsFailed.log"]
    text = logs[-1].read_text(errors="replace") if logs else ""
    by_name = outputs(text)
    print("\n==== why the failed tests failed ====")
    for name in names:
        print(f"\n---- {name}")
        print(excerpt(by_name[name]) if name in by_name else "    (no output in the run's log)")
    print("\n==== failed: " + ", ".join(names))


if __name__ == "__main__":
    main()
