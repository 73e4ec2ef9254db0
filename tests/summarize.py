#!/usr/bin/python3
"""Summary of one or more ctest runs from their JUnit files.

    summarize.py LABEL=results.xml [LABEL=results.xml ...]

Prints, per run, the tests passed, skipped and failed; every skipped test
with its reason (the text after "Skipped" in its output, or the last line
of a script that exited with 77); every failed test; and as its last line
"N passed, N failed, N skipped" over all runs (followed by "; no test ran
in: LABEL" for a run that holds no test). A test counts as skipped
only when it ran and said so (its skip return code or GoogleTest's skip
line); one that could not be run (its program missing, say) has failed.
Exits 1 if any test failed or a run holds no test at all (a build
configured without its tests, say), naming that run.
"""

import sys
import xml.etree.ElementTree as ElementTree


def skip_reason(case):
    out = case.findtext("system-out") or ""
    lines = [line.strip() for line in out.splitlines() if line.strip()]
    for i, line in enumerate(lines):
        # GoogleTest: "path:line: Skipped" then the reason on the next line.
        if line.endswith("Skipped") and i + 1 < len(lines):
            return lines[i + 1]
    skipped = case.find("skipped")
    message = skipped.get("message", "") if skipped is not None else ""
    if lines and not lines[-1].startswith("["):
        return lines[-1]
    return message or "no reason given"


def main(arguments):
    totals = {"passed": 0, "failed": 0, "skipped": 0}
    skips, failures, rows, empty = [], [], [], []
    for argument in arguments:
        label, _, path = argument.partition("=")
        counts = {"passed": 0, "failed": 0, "skipped": 0}
        for case in ElementTree.parse(path).getroot().iter("testcase"):
            name = case.get("name")
            status = case.get("status", "")
            skipped = case.find("skipped")
            if case.find("failure") is not None or case.find("error") is not None or status == "fail":
                counts["failed"] += 1
                failures.append(f"{label}: {name}")
            elif skipped is not None and not skipped.get("message", "").startswith("SKIP_"):
                # ctest's "Not Run": the test never ran (no program, a missing
                # file or fixture), which ctest itself counts as a failure.
                counts["failed"] += 1
                failures.append(f"{label}: {name}: not run: {skipped.get('message', '')}")
            elif skipped is not None or status in ("skipped", "notrun", "disabled"):
                counts["skipped"] += 1
                skips.append(f"{label}: {name}: {skip_reason(case)}")
            else:
                counts["passed"] += 1
        rows.append((label, counts))
        if not any(counts.values()):
            empty.append(label)
        for key in totals:
            totals[key] += counts[key]

    print()
    print(f"{'suite':<12} {'passed':>7} {'skipped':>8} {'failed':>7}")
    for label, counts in rows:
        print(f"{label:<12} {counts['passed']:>7} {counts['skipped']:>8} {counts['failed']:>7}")
    if skips:
        print("skipped:")
        for line in skips:
            print("  " + line)
    if failures:
        print("failed:")
        for line in failures:
            print("  " + line)
    for label in empty:
        print(f"{label}: no test ran (is the build configured with its tests?)")
    closing = f"{totals['passed']} passed, {totals['failed']} failed, {totals['skipped']} skipped"
    print(closing + (f"; no test ran in: {', '.join(empty)}" if empty else ""))
    return 1 if totals["failed"] or empty else 0


if __name__ == "__main__":
    sys.exit(main(sys.argv[1:]))
