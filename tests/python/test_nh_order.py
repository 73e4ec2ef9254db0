"""The order parameter of the backbone N-H bond vectors over frames (S2-NH):
equal to a NumPy computation of its formula on the shared trajectory, 1 for
every bond of a rigid structure, missing where there is no amide N-H, and
the same over chunks of a trajectory combined as over all frames at once,
given one reference."""

import os
import pathlib
import subprocess
import sys

import MDAnalysis as mda
import numpy as np
import pytest

import quelvar
from quelvar import nh_order
from quelvar.mdanalysis import Couplings


@pytest.fixture(scope="module")
def md(data):
    return data / "md"


@pytest.fixture(scope="module")
def universe(md):
    return mda.Universe(str(md / "ubq_md_top.pdb"), str(md / "ubq_md.xtc"))


def numpy_s2(positions, n, h, ca, reference):
    """3/2 sum_ab <u_a u_b>^2 - 1/2 of the N-H unit vectors after each frame
    is rotated onto reference by its CA atoms, one frame at a time, with the
    rotation from the quaternion of the largest eigenvalue (Horn's method),
    not the SVD the module uses."""
    target = reference[ca].astype(np.float64)
    target -= target.mean(axis=0)
    tensor = np.zeros((len(n), 3, 3))
    for frame in positions:
        mobile = frame[ca].astype(np.float64)
        mobile -= mobile.mean(axis=0)
        s = mobile.T @ target
        k = np.array([
            [s[0, 0] + s[1, 1] + s[2, 2], s[1, 2] - s[2, 1], s[2, 0] - s[0, 2], s[0, 1] - s[1, 0]],
            [s[1, 2] - s[2, 1], s[0, 0] - s[1, 1] - s[2, 2], s[0, 1] + s[1, 0], s[2, 0] + s[0, 2]],
            [s[2, 0] - s[0, 2], s[0, 1] + s[1, 0], -s[0, 0] + s[1, 1] - s[2, 2], s[1, 2] + s[2, 1]],
            [s[0, 1] - s[1, 0], s[2, 0] + s[0, 2], s[1, 2] + s[2, 1], -s[0, 0] - s[1, 1] + s[2, 2]],
        ])
        q0, q1, q2, q3 = np.linalg.eigh(k)[1][:, -1]
        rotation = np.array([
            [q0 * q0 + q1 * q1 - q2 * q2 - q3 * q3, 2 * (q1 * q2 - q0 * q3), 2 * (q1 * q3 + q0 * q2)],
            [2 * (q1 * q2 + q0 * q3), q0 * q0 - q1 * q1 + q2 * q2 - q3 * q3, 2 * (q2 * q3 - q0 * q1)],
            [2 * (q1 * q3 - q0 * q2), 2 * (q2 * q3 + q0 * q1), q0 * q0 - q1 * q1 - q2 * q2 + q3 * q3],
        ])
        bonds = frame[h].astype(np.float64) - frame[n]
        units = bonds / np.linalg.norm(bonds, axis=1, keepdims=True) @ rotation.T
        tensor += units[:, :, None] * units[:, None, :]
    tensor /= len(positions)
    return 1.5 * (tensor**2).sum(axis=(1, 2)) - 0.5


def test_equals_numpy_on_the_shared_trajectory(universe):
    analysis = Couplings(universe.atoms, hydrogen_names="pdb", chunk_size=48).run()
    results = analysis.results
    positions = np.array([universe.atoms.positions for _ in universe.trajectory])
    n, h, ca, _ = nh_order.bond_vector_atoms(analysis.structure)
    assert len(ca) == 76 and ((n >= 0) & (h >= 0)).sum() == 72  # residue 1 is an amine, three prolines
    present = (n >= 0) & (h >= 0)
    expected = numpy_s2(positions, n[present], h[present], ca, positions[0])
    np.testing.assert_allclose(results.S2_NH[present], expected, rtol=0, atol=1e-12)
    assert np.isnan(results.S2_NH[~present]).all() and list(results.resnames[~present]) == ["MET", "PRO", "PRO", "PRO"]
    assert (results.n.S2_NH[present] == 250).all() and (results.n.S2_NH[~present] == 0).all()
    # The bond vectors' S2 is not the contact model's.
    assert 0.8 < np.median(results.S2_NH[present]) < 0.9
    assert np.corrcoef(results.S2_NH[present], results.mean.S2[present])[0, 1] < 0.6

    # Another reference frame, by index or by positions.
    by_index = Couplings(universe.atoms, hydrogen_names="pdb", reference=100).run(step=3).results.S2_NH
    by_points = Couplings(universe.atoms, hydrogen_names="pdb", reference=positions[100]).run(step=3).results.S2_NH
    np.testing.assert_array_equal(by_index, by_points)
    np.testing.assert_allclose(by_index[present], numpy_s2(positions[::3], n[present], h[present], ca, positions[100]),
                               rtol=0, atol=1e-12)


def test_a_rigid_structure_has_one_for_every_bond(universe):
    rng = np.random.default_rng(7)
    base = universe.atoms.positions.astype(np.float64)
    frames = []
    for _ in range(40):
        rotation, _ = np.linalg.qr(rng.normal(size=(3, 3)))
        rotation *= np.sign(np.linalg.det(rotation))
        frames.append((base - base.mean(axis=0)) @ rotation.T + rng.normal(0, 20, size=3))
    structure = quelvar.Structure.from_atomgroup(universe.atoms, hydrogen_names="pdb")
    s2, count = nh_order.s2_nh(structure, np.array(frames, dtype=np.float32))
    present = ~np.isnan(s2)
    assert present.sum() == 72 and (count[present] == 40).all()
    np.testing.assert_allclose(s2[present], 1.0, rtol=0, atol=1e-9)
    with pytest.raises(ValueError, match="needs frames"):
        nh_order.s2_nh(quelvar.Structure.from_file(str(pathlib.Path(universe.filename))), frames)


def traj(*arguments):
    command = os.environ["QUELVAR_TRAJ"]
    return subprocess.run([sys.executable, command, *map(str, arguments)], capture_output=True, text=True)


def column(path, name):
    lines = pathlib.Path(path).read_text().splitlines()
    index = lines[0].split("\t").index(name)
    return [line.split("\t")[index] for line in lines[1:]]


def test_chunks_with_one_reference_combine_into_all_frames(md, universe, tmp_path):
    top, xtc = md / "ubq_md_top.pdb", md / "ubq_md.xtc"
    common = ["--hydrogen-names", "pdb", "--moments", "-q"]
    assert traj(top, xtc, *common, "-o", tmp_path / "whole").returncode == 0
    # Frame 0 of the trajectory is the reference of every part, by default or named.
    parts = [("--stop", "90"), ("--start", "90", "--stop", "91", "--reference-frame", "0"), ("--start", "91")]
    for k, part in enumerate(parts):
        done = traj(top, xtc, *common, *part, "-o", tmp_path / f"part{k}")
        assert done.returncode == 0, done.stderr
    moments = [tmp_path / f"part{k}" / "moments.tsv" for k in range(3)]
    assert traj("--combine", *moments, "-o", tmp_path / "gathered").returncode == 0
    whole = [float(x) if x != "NA" else np.nan for x in column(tmp_path / "whole" / "summary.tsv", "S2-NH")]
    gathered = [float(x) if x != "NA" else np.nan for x in column(tmp_path / "gathered" / "summary.tsv", "S2-NH")]
    np.testing.assert_allclose(gathered, whole, rtol=0, atol=1.5e-6)  # six decimals printed
    assert column(tmp_path / "gathered" / "summary.tsv", "S2-NH_n")[1] == "250"
    analysis = Couplings(universe.atoms, hydrogen_names="pdb").run()
    np.testing.assert_allclose(whole, analysis.results.S2_NH, rtol=0, atol=6e-7)

    # Parts superposed on different frames do not combine.
    assert traj(top, xtc, *common, "--start", "91", "--reference-frame", "91", "-o", tmp_path / "own").returncode == 0
    refused = traj("--combine", moments[0], tmp_path / "own" / "moments.tsv", "-o", tmp_path / "no")
    assert refused.returncode == 1 and "superposed on another reference" in refused.stderr
    # A reference taken from another trajectory file of the same topology.
    done = traj(top, md / "ubq_md.dcd", *common, "--stop", "5", "--reference-trajectory", xtc, "--reference-frame", "0",
                "-o", tmp_path / "dcd")
    assert done.returncode == 0, done.stderr
    assert [line.split("\t")[4] for line in (tmp_path / "dcd" / "moments.tsv").read_text().splitlines()][-1] == \
        [line.split("\t")[4] for line in moments[2].read_text().splitlines()][-1]
    wrong = traj(top, xtc, "--reference-frame", "250", "-o", tmp_path / "wrong")
    assert wrong.returncode == 1 and "--reference-frame 250: the trajectory has frames 0-249" in wrong.stderr


def test_placed_hydrogens_give_the_bisector_bond_vectors(universe):
    """A trajectory without hydrogens, its amide hydrogens placed in every
    frame: S2-NH is that of the external bisector of C(i-1)-N-CA, close to
    the value of the trajectory's own hydrogens."""
    heavy = universe.select_atoms("not name H*")
    placed = Couplings(heavy, hydrogen_names="pdb", add_hydrogens=True, chunk_size=64).run().results
    own = Couplings(universe.atoms, hydrogen_names="pdb", chunk_size=64).run().results
    present = ~np.isnan(own.S2_NH)
    np.testing.assert_array_equal(np.isnan(placed.S2_NH), ~present)
    assert (placed.n.S2_NH[present] == 250).all()

    positions = np.array([heavy.positions for _ in universe.trajectory]).astype(np.float64)
    residues = heavy.residues
    n = [r.atoms.select_atoms("name N").ix[0] for r in residues]
    ca = [r.atoms.select_atoms("name CA").ix[0] for r in residues]
    c = [r.atoms.select_atoms("name C").ix[0] for r in residues]
    index = {ix: k for k, ix in enumerate(heavy.ix)}
    rows = [k for k in range(1, len(residues)) if present[k]]
    extended = []
    for frame in positions:
        nitrogen = frame[[index[n[k]] for k in rows]]
        from_c = nitrogen - frame[[index[c[k - 1]] for k in rows]]
        from_ca = nitrogen - frame[[index[ca[k]] for k in rows]]
        bisector = from_c / np.linalg.norm(from_c, axis=1)[:, None] + from_ca / np.linalg.norm(from_ca, axis=1)[:, None]
        hydrogen = nitrogen + 1.01 * bisector / np.linalg.norm(bisector, axis=1)[:, None]
        extended.append(np.vstack([frame, hydrogen]))
    extended = np.array(extended)
    count = len(heavy)
    expected = numpy_s2(
        extended,
        np.array([index[n[k]] for k in rows]),
        np.arange(count, count + len(rows)),
        np.array([index[a] for a in ca]),
        extended[0],
    )
    np.testing.assert_allclose(placed.S2_NH[rows], expected, rtol=0, atol=1e-9)
    difference = placed.S2_NH[present] - own.S2_NH[present]
    assert np.sqrt(np.mean(difference**2)) < 0.05
