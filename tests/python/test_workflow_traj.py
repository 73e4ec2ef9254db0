"""The trajectory workflow (workflow/trajectories.smk): chunks of frames as
jobs, gathered per entry; the gathered summary is that of all frames at
once, not a mean of the chunks' means, the N-H bond vectors' S2 included
(every chunk superposed on the entry's first frame)."""

import pathlib
import shutil
import subprocess

import MDAnalysis as mda
import numpy as np
import pytest

import quelvar
from conftest import SOURCE_DIR, TRAJ_COMMAND
from quelvar import nh_order, statistics
from quelvar.mdanalysis import Couplings

SNAKEFILE = SOURCE_DIR / "workflow" / "trajectories.smk"


def read_tsv(path):
    lines = pathlib.Path(path).read_text().splitlines()
    return lines[0].split("\t"), [line.split("\t") for line in lines[1:]]


def number(text):
    return np.nan if text == "NA" else float(text)


@pytest.mark.skipif(shutil.which("snakemake") is None, reason="snakemake is not installed")
def test_chunks_gathered_equal_all_frames_at_once(data, tmp_path):
    md = data / "md"
    config = tmp_path / "config.yaml"
    config.write_text(
        f"""
trajectories:
  ubq:
    topology: {md / 'ubq_md_top.pdb'}
    trajectories: [{md / 'ubq_md.xtc'}, {md / 'ubq_md.dcd'}]
    hydrogen_names: pdb
    step: 3
  ensemble:
    topology: {data / '1d3z.pdb'}
    hydrogen_names: pdb
  crystal:
    topology: {data / '1ubq.pdb'}
    add_hydrogens: true
chunk_frames: 25
results: out
quelvar_traj: {TRAJ_COMMAND}
"""
    )
    done = subprocess.run(
        ["snakemake", "-s", str(SNAKEFILE), "-d", str(tmp_path), "-j", "2", "-q", "--configfile", str(config)],
        capture_output=True, text=True, timeout=600,
    )
    assert done.returncode == 0, done.stderr[-3000:]
    out = tmp_path / "out"
    parts = sorted(p.name for p in (out / "ubq" / "parts" / "0_ubq_md.xtc").iterdir() if p.is_dir())
    assert parts == ["0-75", "150-225", "225-250", "75-150"]  # 25 frames of every third per job

    # Expected: every third frame of each file, all values at once.
    per_frame = {key: [] for key in quelvar.KEYS.values()}
    frames_per_file = []
    bond_order = None
    for trajectory in ("ubq_md.xtc", "ubq_md.dcd"):
        universe = mda.Universe(str(md / "ubq_md_top.pdb"), str(md / trajectory))
        if bond_order is None:  # superposed on the first frame of the first file
            structure = quelvar.Structure.from_atomgroup(universe.atoms, hydrogen_names="pdb")
            bond_order = nh_order.BondVectorOrder.of_structure(structure, universe.atoms.positions.copy())
        bond_order.add(np.array([universe.atoms.positions for _ in universe.trajectory[::3]]))
        results = Couplings(universe.atoms, hydrogen_names="pdb").run(step=3).results
        frames_per_file.append(list(results.frames))
        for key in per_frame:
            per_frame[key].append(results[key])
    _, frames = read_tsv(out / "ubq" / "frames.tsv")
    assert len(frames) == sum(map(len, frames_per_file)) * 76
    assert [row[0] for row in frames[:: 76]] == ["ubq_md.xtc"] * 84 + ["ubq_md.dcd"] * 84
    assert [int(row[1]) for row in frames[:: 76]] == frames_per_file[0] + frames_per_file[1]

    header, summary = read_tsv(out / "ubq" / "summary.tsv")
    _, moments = read_tsv(out / "ubq" / "moments.tsv")
    moment_of = {(int(row[0]), row[2]): row for row in moments}
    for quantity, key in quelvar.KEYS.items():
        values = np.concatenate(per_frame[key])
        angle = statistics.is_angle(quantity)
        mean, sd, n = statistics.summarize(values, angle)
        n_all, a, b = statistics.moments(values, angle)
        column = header.index(f"{quantity}_mean")
        for r, row in enumerate(summary):
            assert int(row[column + 2]) == n[r] == 168 or np.isnan(mean[r])
            np.testing.assert_allclose(number(row[column]), mean[r], atol=1.5e-6)
            np.testing.assert_allclose(number(row[column + 1]), sd[r], atol=1.5e-6)
            stored = moment_of[(r + 1, quantity)]
            got = [number(x) for x in (stored[6:8] if angle else stored[4:6])]
            np.testing.assert_allclose(got, [a[r], b[r]], rtol=1e-11, atol=1e-9)

    s2_nh, count = bond_order.s2()
    gathered = np.array([number(row[header.index("S2-NH")]) for row in summary])
    np.testing.assert_allclose(gathered, s2_nh, rtol=0, atol=6e-7, equal_nan=True)
    assert [int(row[header.index("S2-NH_n")]) for row in summary] == list(count) and count.max() == 168

    # An ensemble without a trajectory file: its models are the frames.
    _, ensemble = read_tsv(out / "ensemble" / "summary.tsv")
    assert {row[header.index("S2_n")] for row in ensemble} == {"0", "10"}

    # A crystal structure with its hydrogens placed: theta for every
    # residue but the first and the prolines.
    _, crystal = read_tsv(out / "crystal" / "summary.tsv")
    assert [row[1] for row in crystal if row[header.index("theta_n")] == "0"] == ["MET", "PRO", "PRO", "PRO"]
