"""quelvar-traj: the per-frame table holds the module's values as printed,
the summary the per-residue statistics, parts of a trajectory combine into
the whole, and the command reports errors and warnings as the program does."""

import os
import pathlib
import pty
import subprocess
import sys

import MDAnalysis as mda
import numpy as np
import pytest

import quelvar
from conftest import TRAJ_COMMAND
from quelvar.mdanalysis import Couplings


def traj(*arguments, cwd=None):
    return subprocess.run(
        [sys.executable, TRAJ_COMMAND, *map(str, arguments)], capture_output=True, text=True, cwd=cwd
    )


def read_tsv(path):
    lines = pathlib.Path(path).read_text().splitlines()
    header = lines[0].split("\t")
    return header, [line.split("\t") for line in lines[1:]]


def number(text):
    return np.nan if text == "NA" else float(text)


@pytest.fixture(scope="module")
def md(data):
    return data / "md"


def glycine_warning(md):
    """The one warning about the trajectory's topology read with current
    names: two of its glycines name their alpha hydrogens the other way."""
    return (
        f"WARNING> {md / 'ubq_md_top.pdb'}: 2 glycines have alpha hydrogens whose names stand for the other sides "
        'than their positions (A47, A53): the one on the side where L-amino acids carry CB was read as " HA1", the '
        'alpha hydrogen of theta, the other as " HA2"\n'
    )


def test_tables_hold_the_analysis_values(md, tmp_path):
    done = traj(md / "ubq_md_top.pdb", md / "ubq_md.dcd", "--hydrogen-names", "pdb", "--step", "7", "-o", tmp_path)
    assert done.returncode == 0 and done.stderr == glycine_warning(md), done.stderr
    universe = mda.Universe(str(md / "ubq_md_top.pdb"), str(md / "ubq_md.dcd"))
    analysis = Couplings(universe.atoms, hydrogen_names="pdb").run(step=7)
    results = analysis.results

    header, rows = read_tsv(tmp_path / "frames.tsv")
    assert header == ["frame", "time", "residue", "name", *quelvar.QUANTITIES]
    assert len(rows) == len(results.frames) * 76
    for k, row in enumerate(rows):
        f, r = divmod(k, 76)
        assert int(row[0]) == results.frames[f] and number(row[1]) == pytest.approx(results.times[f], abs=5e-4)
        assert int(row[2]) == results.resids[r] and row[3] == results.resnames[r]
        for text, quantity in zip(row[4:], quelvar.QUANTITIES):
            value = results[quelvar.KEYS[quantity]][f, r]
            assert text == ("NA" if np.isnan(value) else f"{value:.3f}"), (row[:4], quantity)

    header, rows = read_tsv(tmp_path / "summary.tsv")
    assert header[:5] == ["residue", "name", "phi_mean", "phi_sd", "phi_n"] and len(header) == 2 + 3 * 10 + 2
    assert header[-2:] == ["S2-NH", "S2-NH_n"]
    assert [int(row[0]) for row in rows] == list(range(1, 77))
    for r, row in enumerate(rows):
        for q, quantity in enumerate(quelvar.QUANTITIES):
            key = quelvar.KEYS[quantity]
            mean, sd, n = row[2 + 3 * q : 5 + 3 * q]
            assert int(n) == results.n[key][r]
            np.testing.assert_allclose(number(mean), results.mean[key][r], atol=2e-6)
            np.testing.assert_allclose(number(sd), results.sd[key][r], atol=2e-6)
    assert not (tmp_path / "moments.tsv").exists()


def test_combine_refuses_moments_that_are_not(md, tmp_path):
    top, xtc = md / "ubq_md_top.pdb", md / "ubq_md.xtc"
    assert traj(top, xtc, "--hydrogen-names", "pdb", "--moments", "-q", "--stop", "20", "-o", tmp_path).returncode == 0
    good = (tmp_path / "moments.tsv").read_text().splitlines(keepends=True)
    linear = next(i for i, line in enumerate(good) if "\t3J-HnHa\t20\t" in line)

    def edited(field, value, row=linear):
        fields = good[row].rstrip("\n").split("\t")
        fields[field] = value
        return good[:row] + ["\t".join(fields) + "\n"] + good[row + 1 :]

    cases = [
        (edited(3, "-5"), "the count n -5 is below 0"),
        (edited(3, "2.5"), "the count n '2.5' is not a whole number"),
        (edited(5, "nan"), "second moment 'nan' is not a finite number"),
        (edited(5, "-1.0"), "a sum of squared deviations below 0"),
        (edited(2, "4J-HnHa"), "quantity '4J-HnHa' is none quelvar-traj writes"),
        (good + [good[linear]], "3J-HnHa of residue"),
    ]
    for index, (lines, message) in enumerate(cases):
        path = tmp_path / f"bad{index}.tsv"
        path.write_text("".join(lines))
        done = traj("--combine", path, "-o", tmp_path / f"out{index}")
        assert done.returncode == 1 and message in done.stderr, (message, done.stderr)
        assert "Traceback" not in done.stderr
    # The same part twice would count its frames twice.
    done = traj("--combine", tmp_path / "moments.tsv", tmp_path / "moments.tsv", "-o", tmp_path / "twice")
    assert done.returncode == 1 and "is given twice" in done.stderr


def test_parts_combine_into_the_whole(md, tmp_path):
    top, xtc = md / "ubq_md_top.pdb", md / "ubq_md.xtc"
    common = ["--hydrogen-names", "pdb", "--moments", "-q"]
    assert traj(top, xtc, *common, "-o", tmp_path / "whole").returncode == 0
    parts = [("--stop", "37"), ("--start", "37", "--stop", "180"), ("--start", "180")]
    for i, part in enumerate(parts):
        assert traj(top, xtc, *common, *part, "-o", tmp_path / f"part{i}").returncode == 0
    moments = [tmp_path / f"part{i}" / "moments.tsv" for i in range(3)]
    assert traj("--combine", *moments, "-o", tmp_path / "gathered").returncode == 0

    _, whole = read_tsv(tmp_path / "whole" / "moments.tsv")
    _, gathered = read_tsv(tmp_path / "gathered" / "moments.tsv")
    assert [row[:4] for row in whole] == [row[:4] for row in gathered]
    for a, b in zip(whole, gathered):
        np.testing.assert_allclose([number(x) for x in a[4:]], [number(x) for x in b[4:]], rtol=1e-12, atol=1e-9)
    # A mean of the parts' means would differ: the parts have unequal sizes.
    _, first = read_tsv(tmp_path / "part0" / "summary.tsv")
    _, whole_summary = read_tsv(tmp_path / "whole" / "summary.tsv")
    assert (tmp_path / "whole" / "summary.tsv").read_text() == (tmp_path / "gathered" / "summary.tsv").read_text()
    assert first[5][-3] != whole_summary[5][-3]


@pytest.mark.parametrize(
    "inputs, frames",
    [
        (["1d3z.pdb"], 10),  # a multi-model PDB file alone: its models are the frames
        (["md/ubq_md_top.pdb", "md/ubq_md.xtc", "md/ubq_md.dcd"], 500),  # trajectories one after the other
    ],
)
def test_any_input_mdanalysis_reads(inputs, frames, data, tmp_path):
    done = traj(*[data / name for name in inputs], "--hydrogen-names", "pdb", "--step", "1", "-o", tmp_path)
    assert done.returncode == 0, done.stderr
    _, rows = read_tsv(tmp_path / "frames.tsv")
    assert len({row[0] for row in rows}) == frames and len(rows) == frames * 76


def test_models_of_a_pdb_file_are_numbered_as_in_the_file(data, tmp_path):
    """The frames of a multi-model PDB file alone are its MODEL numbers, from
    1, without a time (and without MDAnalysis's remark that it has none)."""
    done = traj(data / "1d3z.pdb", "--hydrogen-names", "pdb", "--start", "2", "-o", tmp_path)
    assert done.returncode == 0 and "dt information" not in done.stderr, done.stderr
    _, rows = read_tsv(tmp_path / "frames.tsv")
    assert sorted({int(row[0]) for row in rows}) == list(range(3, 11))
    assert {row[1] for row in rows} == {"NA"}


def test_chain_falls_back_to_segments_where_chains_are_blank(data, tmp_path):
    """CHARMM-GUI's dimer: segments PROA and PROB in one blank chain."""
    arguments = [data / "pdb1tw7_step3_charmm2namd.pdb", "--protein-only", "-q"]
    by_chain = traj(*arguments, "--chain", "PROA", "-o", tmp_path / "chain")
    by_segment = traj(*arguments, "--segment", "PROA", "-o", tmp_path / "segment")
    assert by_chain.returncode == 0 and by_segment.returncode == 0, by_chain.stderr + by_segment.stderr
    frames = (tmp_path / "chain" / "frames.tsv").read_text()
    assert frames == (tmp_path / "segment" / "frames.tsv").read_text()
    _, rows = read_tsv(tmp_path / "chain" / "frames.tsv")
    assert [int(row[2]) for row in rows] == list(range(1, 100))


def test_warnings_and_errors(md, tmp_path):
    done = traj(md / "ubq_md_top.pdb", md / "ubq_md.xtc", "--stop", "2", "-o", tmp_path)
    assert done.returncode == 0
    assert done.stderr.startswith(f"WARNING> {md / 'ubq_md_top.pdb'}: ") and "--hydrogen-names pdb" in done.stderr
    assert traj(md / "ubq_md_top.pdb", md / "ubq_md.xtc", "--stop", "2", "-q", "-o", tmp_path).stderr == ""

    missing = traj(tmp_path / "missing.pdb", "-o", tmp_path)
    assert missing.returncode == 1 and missing.stderr.startswith("quelvar-traj: ") and "missing.pdb" in missing.stderr
    empty = traj(md / "ubq_md_top.pdb", md / "ubq_md.xtc", "--start", "300", "-o", tmp_path)
    assert empty.returncode == 1 and "no frames" in empty.stderr
    chain = traj(md / "ubq_md_top.pdb", md / "ubq_md.xtc", "--chain", "Z", "-o", tmp_path)
    assert chain.returncode == 1 and "no chain 'Z'" in chain.stderr
    for misuse in (["--step", "0"], ["--hydrogen-names", "iupac"], ["--frobnicate"], []):
        done = traj(*misuse, md / "ubq_md_top.pdb") if misuse else traj()
        assert done.returncode == 2 and "usage: quelvar-traj" in done.stderr, misuse
    assert traj("--version").stdout.startswith("quelvar-traj ")


def test_progress_bar_on_a_terminal_only(md, tmp_path):
    arguments = [sys.executable, TRAJ_COMMAND, md / "ubq_md_top.pdb", md / "ubq_md.xtc", "--hydrogen-names", "pdb"]
    piped = subprocess.run(arguments + ["-o", tmp_path / "piped"], capture_output=True, text=True)
    assert piped.returncode == 0 and piped.stderr == glycine_warning(md)
    main, terminal = pty.openpty()
    done = subprocess.run(arguments + ["-o", tmp_path / "terminal"], stdout=subprocess.DEVNULL, stderr=terminal)
    os.close(terminal)
    shown = b""
    try:
        while chunk := os.read(main, 65536):
            shown += chunk
    except OSError:
        pass  # the terminal closed
    os.close(main)
    assert done.returncode == 0
    assert b"250/250" in shown and b"quelvar-traj" in shown
