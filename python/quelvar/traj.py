"""quelvar-traj: Quelvar's torsions, couplings and order parameters over a
trajectory, as a per-frame table and a per-residue summary.

    quelvar-traj [OPTION]... TOPOLOGY [TRAJECTORY]...

Any format MDAnalysis reads: a topology (PDB, GRO, PSF, ...) and
trajectories (XTC, DCD, TRR, ...), several of them read one after the
other, or a multi-model PDB file alone, whose models are the frames.
Writes into the output folder:

  frames.tsv    frame, time, residue, name, and every quantity (phi psi
                omega theta, the five couplings, S2) of every residue with
                atoms in every frame; NA where a value is missing
  summary.tsv   per residue, for each quantity its mean, standard deviation
                and number of frames with a value (couplings and S2: the
                arithmetic mean and sample standard deviation; angles: the
                circular mean and standard deviation, see
                quelvar.statistics)
  moments.tsv   (with --moments) per residue and quantity the count and the
                moments at full precision (mean and sum of squared
                deviations, or for an angle the mean cosine and sine), from
                which runs over parts of a trajectory combine into the
                summary of the whole (quelvar-traj --combine)
"""

import argparse
import math
import os
import sys
import warnings
from concurrent.futures import ThreadPoolExecutor

import numpy as np

from . import __version__, statistics
from .structure import thread_count
from .values import QUANTITIES

FRAME_COLUMNS = ("frame", "time", "residue", "name") + QUANTITIES


def _parser():
    parser = argparse.ArgumentParser(
        prog="quelvar-traj",
        description="Backbone torsions, scalar couplings and contact-model order parameters S2 of every "
        "residue in every frame of a trajectory, with Quelvar's own code; per-frame and per-residue tables.",
        epilog="Files: DIR/frames.tsv (long format, NA for missing values), DIR/summary.tsv (mean, sample "
        "standard deviation and count per residue), DIR/moments.tsv with --moments. Exit status: 0 success, "
        "1 a failed run, 2 a misused command line.",
    )
    parser.add_argument("topology", metavar="TOPOLOGY", nargs="?", help="topology, or a multi-model PDB file")
    parser.add_argument("trajectories", metavar="TRAJECTORY", nargs="*", help="trajectory files, read in order")
    parser.add_argument("-o", "--output-dir", metavar="DIR", default=".", help="folder of the tables (made if missing)")
    parser.add_argument("--start", type=int, metavar="N", help="first frame (from 0)")
    parser.add_argument("--stop", type=int, metavar="N", help="frame to stop before")
    parser.add_argument("--step", type=int, metavar="N", help="every N-th frame")
    parser.add_argument("--chain", metavar="ID", help="rows only for chain ID (or segment ID); the rest stays as "
                        "contact partners of S2")
    parser.add_argument("--protein-only", action="store_true", help="leave out residues that are not amino acids")
    parser.add_argument("--hydrogen-names", choices=("classic", "pdb"), default="classic",
                        help="pdb: the current PDB name H of the amide hydrogen (most force fields); classic "
                        "(default): only HN. Glycine's alpha hydrogens are read by their positions")
    parser.add_argument("--add-hydrogens", action="store_true", help="place the backbone hydrogens (HN, HA) that "
                        "residues lack in every frame, from its heavy atoms")
    parser.add_argument("--select", metavar="SELECTION", help="MDAnalysis selection of the atoms (default: all)")
    parser.add_argument("--threads", type=int, metavar="N", help="threads (default: the CPUs this process may "
                        "run on, or QUELVAR_THREADS)")
    parser.add_argument("--moments", action="store_true", help="also write moments.tsv")
    parser.add_argument("--combine", metavar="MOMENTS", nargs="+",
                        help="write summary.tsv and moments.tsv of the runs whose moments.tsv files are given, "
                        "instead of reading a trajectory")
    parser.add_argument("-q", "--quiet", action="store_true", help="no warnings and no progress bar")
    parser.add_argument("--no-progress", action="store_true", help="no progress bar")
    parser.add_argument("-V", "--version", action="version", version=f"quelvar-traj {__version__}")
    return parser


def _fail(message):
    print(f"quelvar-traj: {message}", file=sys.stderr)
    return 1


def _number(value, decimals):
    return "NA" if math.isnan(value) else f"{value:.{decimals}f}"


def _column_text(values, decimals):
    """Text of each value of a float array, NA where NaN."""
    text = np.char.mod(f"%.{decimals}f", np.where(np.isnan(values), 0.0, values))
    return np.where(np.isnan(values), "NA", text)


def _write_frame_rows(out, frame_numbers, times, resids, resnames, frames):
    """Rows of frames.tsv for a block of frames (arrays frames x residues)."""
    count, rows = len(frame_numbers), len(resids)
    columns = [
        np.repeat(np.asarray(frame_numbers).astype(str), rows),
        np.repeat(_column_text(np.asarray(times, dtype=np.float64), 3), rows),
        np.tile(resids.astype(str), count),
        np.tile(resnames.astype(str), count),
    ]
    columns += [_column_text(frames[q].reshape(-1), 3) for q in QUANTITIES]
    out.write("".join("\t".join(row) + "\n" for row in zip(*columns)))


def _summary_rows(resids, resnames, summaries):
    """Lines of summary.tsv."""
    header = ["residue", "name"]
    for q in QUANTITIES:
        header += [f"{q}_mean", f"{q}_sd", f"{q}_n"]
    lines = ["\t".join(header) + "\n"]
    for i, (resid, name) in enumerate(zip(resids, resnames)):
        fields = [str(resid), name]
        for q in QUANTITIES:
            mean, sd, n = summaries[q][0][i], summaries[q][1][i], summaries[q][2][i]
            fields += [_number(mean, 6), _number(sd, 6), str(int(n))]
        lines.append("\t".join(fields) + "\n")
    return lines


MOMENT_COLUMNS = ("residue", "name", "quantity", "n", "mean", "m2", "mean_cos", "mean_sin")


def _moment_rows(resids, resnames, moments):
    lines = ["\t".join(MOMENT_COLUMNS) + "\n"]
    for i, (resid, name) in enumerate(zip(resids, resnames)):
        for q in QUANTITIES:
            n, a, b = (float(x[i]) for x in moments[q])
            pair = [repr(a), repr(b)] if n > 0 else ["NA", "NA"]
            fields = ["NA", "NA"] + pair if statistics.is_angle(q) else pair + ["NA", "NA"]
            lines.append("\t".join([str(resid), name, q, str(int(n))] + fields) + "\n")
    return lines


def _write(path, lines):
    with open(path, "w") as out:
        out.writelines(lines)


def _read_moments(path):
    """{(residue, name): {quantity: (n, a, b)}} of a moments.tsv file, in
    file order."""
    table = {}
    with open(path) as lines:
        if tuple(next(lines, "").rstrip("\n").split("\t")) != MOMENT_COLUMNS:
            raise ValueError(f"{path}: not a moments.tsv file of quelvar-traj")
        for line in lines:
            resid, name, quantity, n, *fields = line.rstrip("\n").split("\t")
            a, b = fields[2:] if statistics.is_angle(quantity) else fields[:2]
            value = (lambda text: np.nan if text == "NA" else float(text))
            table.setdefault((int(resid), name), {})[quantity] = (int(n), value(a), value(b))
    return table


def combine_moments(paths, output_dir):
    """summary.tsv and moments.tsv of runs over parts of one trajectory,
    from their moments.tsv files."""
    tables = [_read_moments(path) for path in paths]
    residues = list(tables[0])
    for path, table in zip(paths, tables):
        if list(table) != residues:
            raise ValueError(f"{path}: other residues than {paths[0]}")
    resids = np.array([r for r, _ in residues])
    resnames = np.array([n for _, n in residues], dtype=object)
    moments = {}
    for q in QUANTITIES:
        parts = [tuple(np.array(column) for column in zip(*(t[r][q] for r in residues))) for t in tables]
        moments[q] = statistics.combine(parts, statistics.is_angle(q))
    _write_tables(output_dir, resids, resnames, moments, True)


def _write_tables(output_dir, resids, resnames, moments, with_moments):
    summaries = {q: statistics.summary(moments[q], statistics.is_angle(q)) for q in QUANTITIES}
    _write(os.path.join(output_dir, "summary.tsv"), _summary_rows(resids, resnames, summaries))
    if with_moments:
        _write(os.path.join(output_dir, "moments.tsv"), _moment_rows(resids, resnames, moments))


def run(arguments):
    with warnings.catch_warnings():
        # MDAnalysis's own deprecations are not the user's concern here (it
        # installs filters of its own while it is imported, so the warnings
        # are not shown rather than filtered).
        warnings.showwarning = lambda *arguments, **keywords: None
        import MDAnalysis as mda
        from MDAnalysis.lib.log import ProgressBar

        from .mdanalysis import structure_of_atomgroup

    if arguments.quiet:
        warnings.simplefilter("ignore")  # MDAnalysis's remarks about the files, too
    files = [arguments.topology] + list(arguments.trajectories)
    try:
        universe = mda.Universe(*files)
    except Exception as error:  # MDAnalysis raises many kinds
        raise OSError(f"{', '.join(files)}: cannot be read by MDAnalysis: {error}") from error
    atoms = universe.atoms if arguments.select is None else universe.select_atoms(arguments.select)
    with warnings.catch_warnings():
        warnings.simplefilter("ignore")
        structure = structure_of_atomgroup(
            atoms, arguments.chain, arguments.protein_only, arguments.hydrogen_names, arguments.add_hydrogens
        )
    if not arguments.quiet:
        for message in structure.warnings:
            print(f"WARNING> {arguments.topology}: {message}", file=sys.stderr)
    threads = thread_count(arguments.threads)

    group = structure.atomgroup
    rows = structure.resnames != ""
    resids, resnames = structure.resids[rows], structure.resnames[rows]
    trajectory = universe.trajectory[slice(arguments.start, arguments.stop, arguments.step)]
    show = not (arguments.quiet or arguments.no_progress) and sys.stderr.isatty()

    chunk = 64
    buffers = [np.empty((chunk, len(group), 3), dtype=np.float32) for _ in range(2)]
    parts = []  # per block of frames: {quantity: (n, mean, m2)}
    os.makedirs(arguments.output_dir, exist_ok=True)
    frames_path = os.path.join(arguments.output_dir, "frames.tsv")

    with open(frames_path, "w") as out, ThreadPoolExecutor(max_workers=1) as helper:
        out.write("\t".join(FRAME_COLUMNS) + "\n")
        pending = None

        def finish(job):
            numbers, times, frames = job.result()
            block = {q: frames[q][:, rows] for q in QUANTITIES}
            _write_frame_rows(out, numbers, times, resids, resnames, block)
            parts.append({q: statistics.moments(block[q], statistics.is_angle(q)) for q in QUANTITIES})

        def compute(buffer, numbers, times):
            return numbers, times, structure.frames(buffer, threads)

        current, filled, numbers, times = 0, 0, [], []
        for ts in ProgressBar(trajectory, verbose=show, desc="quelvar-traj", unit="frames"):
            buffers[current][filled] = group.positions
            numbers.append(ts.frame)
            times.append(ts.time)
            filled += 1
            if filled == chunk:
                if pending is not None:
                    finish(pending)
                pending = helper.submit(compute, buffers[current][:filled], numbers, times)
                current, filled, numbers, times = 1 - current, 0, [], []
        if pending is not None:
            finish(pending)
        if filled:
            finish(helper.submit(compute, buffers[current][:filled], numbers, times))

    if not parts:
        raise ValueError("no frames in the range chosen")
    moments = {q: statistics.combine([part[q] for part in parts], statistics.is_angle(q)) for q in QUANTITIES}
    _write_tables(arguments.output_dir, resids, resnames, moments, arguments.moments)


def main(argv=None):
    parser = _parser()
    arguments = parser.parse_args(argv)
    if arguments.step is not None and arguments.step < 1:
        parser.error(f"--step must be at least 1, not {arguments.step}")
    if arguments.threads is not None and arguments.threads < 1:
        parser.error(f"--threads must be at least 1, not {arguments.threads}")
    if arguments.combine:
        if arguments.topology is not None:
            parser.error("--combine reads moments.tsv files, not a trajectory")
    elif arguments.topology is None:
        parser.error("a TOPOLOGY is needed")
    try:
        if arguments.combine:
            os.makedirs(arguments.output_dir, exist_ok=True)
            combine_moments(arguments.combine, arguments.output_dir)
        else:
            run(arguments)
    except (OSError, ValueError, MemoryError, TypeError) as error:
        return _fail(str(error))
    except KeyboardInterrupt:
        return _fail("interrupted")
    return 0


if __name__ == "__main__":
    sys.exit(main())
