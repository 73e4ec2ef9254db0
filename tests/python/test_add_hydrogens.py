"""add_hydrogens: frames of a trajectory without hydrogens get every
quantity, each frame placing the backbone hydrogens from its own heavy
atoms with the numbers the program places for that frame saved as a PDB
file; and the argument reaches every entry point (predict, the structures,
Couplings, quelvar-traj)."""

import subprocess
import sys
import warnings

import MDAnalysis as mda
import numpy as np
import pytest

import quelvar
from conftest import TRAJ_COMMAND, run_program, tables
from quelvar.mdanalysis import Couplings


@pytest.fixture(scope="module")
def universe(data):
    return mda.Universe(str(data / "md" / "ubq_md_top.pdb"), str(data / "md" / "ubq_md.xtc"))


def structure(atoms, **options):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", quelvar.QuelvarWarning)
        return quelvar.Structure.from_atomgroup(atoms, add_hydrogens=True, **options)


def frame_against_program(atoms, positions, folder, options=()):
    """The module's tables of one frame and the program's on that frame
    written as a PDB file, and the coordinates the file holds: the atoms
    at positions, written with MDAnalysis's PDB writer and read back."""
    folder.mkdir()
    pdb = folder / "frame.pdb"
    saved = atoms.positions.copy()
    atoms.positions = positions
    atoms.write(str(pdb))
    atoms.positions = saved
    run_program(pdb, folder / "program", "--add-hydrogens", *options)
    return mda.Universe(str(pdb)).atoms.positions


def program_equals_module(structure_, atoms, positions, folder, options=()):
    rounded = frame_against_program(atoms, positions, folder, options)
    structure_.frame(rounded, threads=1).write(folder)
    assert tables(folder) == tables(folder / "program"), folder.name
    return rounded


def test_heavy_atom_frames_equal_the_program_with_hydrogens_added(universe, tmp_path):
    """On the trajectory's heavy atoms: every residue but the first and the
    prolines has theta and S2 in every frame, and each frame's values are
    the program's on that frame, value for value."""
    heavy = universe.select_atoms("not element H")
    placed = structure(heavy)
    rounded = []
    for ts in universe.trajectory[::25]:
        rounded.append(program_equals_module(placed, heavy, heavy.positions, tmp_path / f"frame{ts.frame}"))
    frames = placed.frames(np.array(rounded), threads=2)
    for i, positions in enumerate(rounded):
        one = placed.frame(positions, threads=1)
        for quantity in quelvar.QUANTITIES:
            np.testing.assert_array_equal(frames[quantity][i], one[quantity])
    expected = (placed.resnames != "PRO") & (placed.resids >= 2)
    assert expected.sum() == 72
    for quantity in ("theta", "3J-HnHa", "S2"):
        assert np.isfinite(frames[quantity][:, expected]).all(), quantity


def test_united_atom_frames_get_their_alpha_hydrogens(universe, tmp_path):
    """A force field that keeps the amide hydrogen but not the alpha one:
    the alpha hydrogens are placed, the amide hydrogens are the frame's
    own, and the values are the program's."""
    united = universe.select_atoms("not name HA HA2 HA3")
    placed = structure(united, hydrogen_names="pdb")
    universe.trajectory[100]
    program_equals_module(placed, united, united.positions, tmp_path / "frame", ("--hydrogen-names", "pdb"))
    values = placed.frame(united.positions, threads=1)
    own = quelvar.Structure.from_atomgroup(universe.atoms, hydrogen_names="pdb").frame(universe.atoms.positions)
    assert np.isfinite(values.theta[1:]).sum() == 72
    # S2 reads the amide hydrogens, the frame's own, and no alpha hydrogen
    np.testing.assert_array_equal(values.s2, own.s2)
    assert not np.array_equal(values.theta, own.theta, equal_nan=True)


def test_a_frame_without_a_peptide_bond_places_no_amide_hydrogen_there(universe, tmp_path):
    """A frame whose chain is pulled apart between residues 29 and 30 gets
    no amide hydrogen on residue 30, as the program does on that frame; the
    frame after it, whole again, has every value back."""
    heavy = universe.select_atoms("not element H")
    placed = structure(heavy)
    universe.trajectory[50]
    whole = heavy.positions.copy()
    apart = whole.copy()
    apart[heavy.resids >= 30] += np.array([2.5, 0.0, 0.0], dtype=np.float32)
    apart = program_equals_module(placed, heavy, apart, tmp_path / "apart")
    whole = program_equals_module(placed, heavy, whole, tmp_path / "whole")
    assert np.isnan(placed.frame(apart).theta[29]) and not np.isnan(placed.frame(whole).theta[29])
    for threads in (1, 2):
        together = placed.frames(np.array([whole, apart, whole, apart]), threads=threads)
        for i, positions in enumerate([whole, apart, whole, apart]):
            one = placed.frame(positions, threads=1)
            for quantity in quelvar.QUANTITIES:
                np.testing.assert_array_equal(together[quantity][i], one[quantity], err_msg=f"{i} {quantity}")


def test_every_entry_point_takes_add_hydrogens(data, universe, tmp_path):
    run_program(data / "1ubq.pdb", tmp_path / "program", "--add-hydrogens")
    with warnings.catch_warnings(record=True) as caught:
        warnings.simplefilter("always", quelvar.QuelvarWarning)
        result = quelvar.predict(data / "1ubq.pdb", add_hydrogens=True)
    assert any("add_hydrogens=True" in str(w.message) for w in caught)
    result.write(tmp_path)
    assert tables(tmp_path) == tables(tmp_path / "program")

    heavy = universe.select_atoms("not element H")
    universe.trajectory[0]
    arrays = quelvar.predict_arrays(
        heavy.names, heavy.resnames, heavy.resids, heavy.positions, chainids=heavy.chainIDs, add_hydrogens=True
    )
    from_group = structure(heavy).frame(heavy.positions)
    for quantity in quelvar.QUANTITIES:
        np.testing.assert_array_equal(arrays[quantity], from_group[quantity])

    with warnings.catch_warnings():
        warnings.simplefilter("ignore", quelvar.QuelvarWarning)
        analysis = Couplings(heavy, add_hydrogens=True).run(stop=5)
    assert (analysis.results.n.S2 == 5).sum() == 72

    mdtraj = pytest.importorskip("mdtraj")
    trajectory = mdtraj.load(str(data / "md" / "ubq_md.xtc"), top=str(data / "md" / "ubq_md_top.pdb"))
    trajectory = trajectory.atom_slice(trajectory.topology.select("not element H"))[:3]
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", quelvar.QuelvarWarning)
        values = quelvar.Structure.from_mdtraj(trajectory, add_hydrogens=True).frames(trajectory.xyz * 10)
    assert np.isfinite(values.theta[:, 1:]).sum() == 3 * 72


def test_records_show_the_placed_hydrogens(universe):
    heavy = universe.select_atoms("not element H and resid 1:2")
    records = quelvar.pdb_records(heavy.names, heavy.resnames, heavy.resids, heavy.chainIDs, add_hydrogens=True)
    lines = records.splitlines()
    names = [line[12:16] for line in lines]
    placed = [int(line[6:11]) for line in lines if line[12:16] in (" HA ", " HN ")]
    # MET 1 gets " HA " after its CA, GLN 2 " HN " after its N and " HA "
    assert len(lines) == len(heavy) + 3 and sorted(placed) == [len(heavy) + 1, len(heavy) + 2, len(heavy) + 3]
    assert names[:3] == [" N  ", " CA ", " HA "] and names[names.index(" N  ", 1) + 1] == " HN "
    assert all(line[30:54] == "   0.000   0.000   0.000" for line in lines)


def test_quelvar_traj_adds_hydrogens(data, tmp_path):
    md = data / "md"
    done = subprocess.run(
        [sys.executable, TRAJ_COMMAND, md / "ubq_md_top.pdb", md / "ubq_md.dcd", "--select", "not element H",
         "--add-hydrogens", "--stop", "4", "-o", tmp_path],
        capture_output=True,
        text=True,
    )
    assert done.returncode == 0, done.stderr
    assert "1 residues get no amide hydrogen from --add-hydrogens (1 first in their chain: A1)" in done.stderr
    rows = [line.split("\t") for line in (tmp_path / "summary.tsv").read_text().splitlines()]
    n = {q: rows[0].index(f"{q}_n") for q in ("theta", "S2")}
    counted = [row for row in rows[1:] if row[1] != "PRO" and int(row[0]) >= 2]
    assert len(counted) == 72 and all(row[n["theta"]] == "4" and row[n["S2"]] == "4" for row in counted)
