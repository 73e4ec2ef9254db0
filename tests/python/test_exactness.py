"""For every frame, the module's numbers are those the program writes for
that frame saved as a PDB file: frames of the shared ubiquitin trajectory
and every model of the NMR ensemble 1d3z.pdb, written with MDAnalysis's PDB
writer and run through Quelvar, against the module on the same (rounded)
coordinates, compared as the program prints them: the module's tables are
byte for byte the program's."""

import warnings

import MDAnalysis as mda
import numpy as np
import pytest

import quelvar
from conftest import run_program, tables


def frame_cases(data):
    md = data / "md"
    return {
        # every 25th frame of each file of the trajectory
        "xtc": (md / "ubq_md_top.pdb", md / "ubq_md.xtc", slice(0, None, 25)),
        "dcd": (md / "ubq_md_top.pdb", md / "ubq_md.dcd", slice(3, None, 41)),
        # every model of the ensemble (MDAnalysis reads models as frames)
        "1d3z models": (data / "1d3z.pdb", None, slice(None)),
    }


@pytest.mark.parametrize("case", ["xtc", "dcd", "1d3z models"])
def test_frames_equal_the_program_on_their_pdb_files(case, data, tmp_path):
    topology, trajectory, frames = frame_cases(data)[case]
    universe = mda.Universe(str(topology), str(trajectory)) if trajectory else mda.Universe(str(topology))
    structure = quelvar.Structure.from_atomgroup(universe.atoms, hydrogen_names="pdb")

    rounded = []
    for ts in universe.trajectory[frames]:
        frame_dir = tmp_path / f"frame{ts.frame}"
        frame_dir.mkdir()
        pdb = frame_dir / "frame.pdb"
        universe.atoms.write(str(pdb))
        run_program(pdb, frame_dir / "program", "--hydrogen-names", "pdb")
        # The coordinates the file holds, read back as the program reads
        # them (to the nearest double, then to single precision).
        positions = mda.Universe(str(pdb)).atoms.positions
        rounded.append(positions)

        result = structure.frame(positions, threads=1)
        result.write(frame_dir)
        assert tables(frame_dir) == tables(frame_dir / "program"), f"frame {ts.frame}"
    assert len(rounded) >= 6

    # All frames at once, side by side on two threads: the same values.
    together = structure.frames(np.array(rounded), threads=2)
    for i, positions in enumerate(rounded):
        one = structure.frame(positions, threads=1)
        for quantity in quelvar.QUANTITIES:
            np.testing.assert_array_equal(together[quantity][i], one[quantity])


def test_raw_coordinates_are_used_as_given(data):
    """On the trajectory's own single-precision coordinates the values
    differ from those of the rounded ones, as the coordinates do."""
    universe = mda.Universe(str(data / "md" / "ubq_md_top.pdb"), str(data / "md" / "ubq_md.dcd"))
    structure = quelvar.Structure.from_atomgroup(universe.atoms, hydrogen_names="pdb")
    raw = universe.atoms.positions.copy()
    rounded = np.array([[float(f"{x:.3f}") for x in point] for point in raw], dtype=np.float32)
    assert not np.array_equal(raw, rounded)
    a, b = structure.frame(raw, threads=1), structure.frame(rounded, threads=1)
    assert not np.array_equal(a.phi, b.phi, equal_nan=True)
    np.testing.assert_allclose(a.phi, b.phi, atol=0.5)


@pytest.mark.parametrize(
    "name, options",
    [
        ("1d3z", dict(model=1, hydrogen_names="pdb")),
        ("1d3z", dict(model=10, chain="A", protein_only=True, hydrogen_names="pdb")),
        ("2btv", dict(chain="B", protein_only=True)),
        ("refined_1SDB", dict(hydrogen_names="pdb")),
        ("adk_open", dict(protein_only=True)),
    ],
)
def test_predict_with_options_equals_the_program(name, options, data, tmp_path):
    arguments = []
    for key, value in options.items():
        flag = "--" + key.replace("_", "-")
        arguments += [flag] if value is True else [flag, str(value)]
    run_program(data / f"{name}.pdb", tmp_path / "program", *arguments)
    quelvar.predict(data / f"{name}.pdb", **options).write(tmp_path)
    assert tables(tmp_path) == tables(tmp_path / "program")


@pytest.mark.parametrize("name", ["ubq", "1ubq", "il2", "5dfr_minimized", "1gdu", "ubq_ws", "1kx5"])
def test_predict_writes_the_golden_tables(name, data, golden, tmp_path):
    with warnings.catch_warnings():
        warnings.simplefilter("ignore", quelvar.QuelvarWarning)
        result = quelvar.predict(data / f"{name}.pdb")
    result.write(tmp_path)
    assert tables(tmp_path) == tables(golden / name)


def test_values_are_the_printed_ones_with_nan_for_missing(data, golden):
    """Each value printed in the golden table of ubq.pdb, and NaN exactly
    where the value is a marker or computed from a marker angle, or where
    order_parameters.out has no line."""
    result = quelvar.predict(data / "ubq.pdb")
    lines = (golden / "ubq" / "Jc_pred.tab").read_text().splitlines()[1:]
    assert len(lines) == len(result)
    columns = list(quelvar.COUPLINGS) + ["phi", "psi", "omega", "theta"]
    angles_of = {"3J-HnHa": ["theta"], "2J-CoCb": ["phi"]}
    for row, line in enumerate(lines):
        fields = line.split()
        assert int(fields[0]) == result.resids[row] and fields[1] == result.resnames[row]
        printed = dict(zip(columns, fields[2:]))
        for column, text in printed.items():
            value = result[column][row]
            angles = angles_of.get(column, ["phi", "psi"]) if column in quelvar.COUPLINGS else [column]
            missing = text == "-9999.000" or any(printed[a] == "-9999.000" for a in angles)
            if missing:
                assert np.isnan(value), (row + 1, column)
            else:
                assert f"{value:10.3f}".strip() == text, (row + 1, column)
    written = {}
    for line in (golden / "ubq" / "order_parameters.out").read_text().splitlines():
        label, value = line.split()
        written[int(label.split("_")[1])] = value
    for row, s2 in enumerate(result.s2):
        if row + 1 in written:
            assert f"{s2:.3f}" == written[row + 1]
        else:
            assert np.isnan(s2)
    assert set(written) == {r for r in range(2, 77) if result.resnames[r - 1] != "PRO"}
