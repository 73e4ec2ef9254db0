#!/usr/bin/python3
"""The test command's summary (tests/summarize.py) fails a run that did not test.

JUnit files as ctest writes them: a suite of a build configured without its
tests holds no test case, and a test whose program is missing is "notrun"
like a skipped one, but with ctest's reason instead of a skip.

Usage: summarize_test.py SOURCE_DIR
"""

import os
import subprocess
import sys
import tempfile
import unittest

SOURCE_DIR = os.path.abspath(sys.argv[1])
del sys.argv[1]
SUMMARIZE = os.path.join(SOURCE_DIR, "tests", "summarize.py")

CASES = {
    "passed": '<testcase name="{}" status="run"><system-out>ok</system-out></testcase>',
    "failed": '<testcase name="{}" status="fail"><failure message="Failed"/></testcase>',
    "skipped": ('<testcase name="{}" status="notrun"><skipped message="SKIP_RETURN_CODE=77"/>'
                '<system-out>SKIP: snakemake is not installed</system-out></testcase>'),
    "gtest skip": ('<testcase name="{}" status="notrun"><skipped message="SKIP_REGULAR_EXPRESSION_MATCHED"/>'
                   '<system-out>x.cpp:3: Skipped\nno data\n[  SKIPPED ] 1 test</system-out></testcase>'),
    "missing program": ('<testcase name="{}" status="notrun"><skipped message="Unable to find executable"/>'
                        '<system-out>Unable to find executable: build/x_test</system-out></testcase>'),
}


def junit(*cases):
    body = "".join(CASES[case].format(f"t{k}") for k, case in enumerate(cases))
    return f'<?xml version="1.0" encoding="UTF-8"?>\n<testsuite name="(empty)" tests="{len(cases)}">{body}</testsuite>'


class Summary(unittest.TestCase):
    def summarize(self, **suites):
        with tempfile.TemporaryDirectory() as folder:
            arguments = []
            for label, cases in suites.items():
                path = os.path.join(folder, label + ".xml")
                with open(path, "w") as stream:
                    stream.write(junit(*cases))
                arguments.append(f"{label}={path}")
            run = subprocess.run([sys.executable, SUMMARIZE, *arguments], capture_output=True, text=True)
        return run.returncode, run.stdout.splitlines()

    def test_closing_line_and_status(self):
        cases = [  # release, sanitized, status, closing line
            (["passed", "skipped", "gtest skip"], ["passed"], 0, "2 passed, 0 failed, 2 skipped"),
            (["passed", "failed"], ["passed"], 1, "2 passed, 1 failed, 0 skipped"),
            (["passed", "missing program"], ["passed"], 1, "2 passed, 1 failed, 0 skipped"),
            ([], ["passed", "skipped"], 1, "1 passed, 0 failed, 1 skipped; no test ran in: release"),
            ([], [], 1, "0 passed, 0 failed, 0 skipped; no test ran in: release, sanitized"),
        ]
        for release, sanitized, status, closing in cases:
            with self.subTest(release=release, sanitized=sanitized):
                code, lines = self.summarize(release=release, sanitized=sanitized)
                self.assertEqual((code, lines[-1]), (status, closing), "\n".join(lines))

    def test_reasons_are_listed(self):
        _, lines = self.summarize(release=["skipped", "missing program"], sanitized=[])
        self.assertIn("  release: t0: SKIP: snakemake is not installed", lines)
        self.assertIn("  release: t1: not run: Unable to find executable", lines)
        self.assertIn("sanitized: no test ran (is the build configured with its tests?)", lines)


if __name__ == "__main__":
    unittest.main(verbosity=1)
