#!/usr/bin/python3
"""The plain run of two builds of Quelvar, side by side: is it as fast as before?

    classic_run_bench.py BASELINE CURRENT FILE... [--runs N]

Runs both programs on every FILE alternately (baseline, current, baseline,
...) N times (default 15) in a fresh folder, checks that both write the same
tables, and prints the median and the minimum wall time of each and their
ratio. Alternating keeps a slow spell of a shared machine from falling on
one program only. The current program's warnings (standard error) are part
of its run and are timed with it.
"""

import argparse
import os
import statistics
import subprocess
import tempfile
import time


def timed_run(program, path, folder):
    start = time.perf_counter()
    run = subprocess.run([program, path], cwd=folder, stdout=subprocess.DEVNULL, stderr=subprocess.PIPE)
    elapsed = time.perf_counter() - start
    if run.returncode != 0:
        raise SystemExit(f"{program} {path}: status {run.returncode}: {run.stderr.decode()}")
    return elapsed


def tables(folder):
    return [open(os.path.join(folder, name), "rb").read() for name in ("Jc_pred.tab", "order_parameters.out")]


def main():
    parser = argparse.ArgumentParser(description=__doc__.splitlines()[0])
    parser.add_argument("baseline")
    parser.add_argument("current")
    parser.add_argument("files", nargs="+")
    parser.add_argument("--runs", type=int, default=15)
    arguments = parser.parse_args()
    print(f"{'file':<40} {'baseline ms':>22} {'current ms':>22} {'ratio':>7}")
    print(f"{'':<40} {'median':>10} {'min':>11} {'median':>10} {'min':>11} {'median':>7}")
    with tempfile.TemporaryDirectory() as work:
        for path in arguments.files:
            path = os.path.abspath(path)
            folders = {name: os.path.join(work, name) for name in ("baseline", "current")}
            for folder in folders.values():
                os.makedirs(folder, exist_ok=True)
            times = {"baseline": [], "current": []}
            for _ in range(arguments.runs):
                for name, program in (("baseline", arguments.baseline), ("current", arguments.current)):
                    times[name].append(timed_run(os.path.abspath(program), path, folders[name]))
            if tables(folders["baseline"]) != tables(folders["current"]):
                raise SystemExit(f"{path}: the two programs wrote different tables")
            b, c = (statistics.median(times[n]) * 1e3 for n in ("baseline", "current"))
            bmin, cmin = (min(times[n]) * 1e3 for n in ("baseline", "current"))
            print(f"{os.path.basename(path):<40} {b:>10.1f} {bmin:>11.1f} {c:>10.1f} {cmin:>11.1f} {c / b:>7.3f}")


if __name__ == "__main__":
    main()
