"""Measured values read from the table and from NMR-STAR save frames: the
five couplings and S2 recognised by their atoms, errors and missing values
('.', '?', NA), what is left out counted, glycines with two 3J(HN,HA) left
out, and files that are neither format refused with the place named."""

import pathlib

import pytest

from quelvar import measured

FIXTURES = pathlib.Path(__file__).parent / "fixtures"


def rows(values):
    return [(v.chain, v.assembly, v.residue, v.name, v.quantity, v.value, v.error) for v in values]


def test_nmr_star_couplings_and_order_parameters():
    values = measured.read_measured(FIXTURES / "couplings_and_s2.str")
    assert rows(values) == [
        (None, "1", 2, "GLN", "3J-HnHa", 8.21, 0.30),
        (None, "1", 3, "ILE", "3J-HnHa", 9.43, 0.25),
        (None, "1", 4, "PHE", "3J-HnHa", 8.02, None),  # error '.'
        (None, "1", 19, "PRO", "3J-HnHa", 4.00, 0.50),
        (None, "1", 7, "THR", "1J-NCa", 10.80, 0.30),  # 1JNCA: N and CA of one residue
        (None, "1", 1, "MET", "S2", 0.40, 0.05),
        (None, "1", 2, "GLN", "S2", 0.84, 0.02),
        (None, "1", 3, "ILE", "S2", 0.88, 0.02),
        (None, "1", 4, "PHE", "S2", 0.86, None),
        (None, "1", 19, "PRO", "S2", 0.80, 0.03),
    ]
    assert sorted(values.notes) == [
        "1 couplings 3JHNC (H-C) left out",
        "1 couplings without a value left out",  # Val '?'
        "1 order parameters of atom CA left out",
        "2 3J(HN,HA2) and 3J(HN,HA3) of glycines (which one is predicted depends on the names) left out",
    ]
    assert values.quantities() == ["3J-HnHa", "1J-NCa", "S2"]
    assert "save frame J_values_1, coupling row 6" in values.values[3].origin


def test_a_glycine_with_one_alpha_coupling_is_kept(tmp_path):
    text = (FIXTURES / "couplings_and_s2.str").read_text()
    lone = tmp_path / "lone.str"
    lone.write_text("\n".join(line for line in text.splitlines() if "GLY   HA3" not in line) + "\n")
    values = measured.read_measured(lone)
    assert (10, "GLY", 5.80) in [(v.residue, v.name, v.value) for v in values]


def test_table():
    values = measured.read_measured(FIXTURES / "values.tsv")
    assert rows(values) == [
        ("A", None, 2, "GLN", "3J-HnHa", 8.21, 0.30),
        ("A", None, 3, "ILE", "3J-HnHa", 9.43, 0.25),
        ("A", None, 4, None, "3J-HnHa", 8.02, None),
        ("A", None, 7, "THR", "1J-NCa", 10.80, 0.30),
        ("A", None, 2, "GLN", "S2", 0.84, 0.02),
        ("A", None, 19, "PRO", "S2", 0.80, 0.03),
        ("A", None, 90, None, "S2", 0.70, 0.03),
    ]
    assert values.values[0].origin.endswith("values.tsv line 3")


HEADER = "chain\tresidue\tquantity\tvalue\terror\n"


@pytest.mark.parametrize(
    "text, message",
    [
        ("residue\tvalue\n1\t2\n", "the header must name the columns chain, residue, quantity, value"),
        (HEADER + "A\t2\t3J-HNHA\t8.0\t0.3\n", "line 2: quantity '3J-HNHA' is none of 3J-HnHa, 1J-CaHa"),
        (HEADER + "A\tx\tS2\t0.8\t0.1\n", "line 2: residue 'x' is not a whole number"),
        (HEADER + "A\t2\tS2\t0.8x\t0.1\n", "line 2: value '0.8x' is not a number"),
        (HEADER + "A\t2\tS2\t0.8\t-0.1\n", "line 2: error '-0.1' is not above 0"),
        (HEADER + "A\t2\tS2\t0.8\n", "line 2: 4 fields where the header names 5"),
        (HEADER + "A\t2\tS2\t0.8\t0.1\nA\t2\tS2\t0.7\t0.1\n", "line 3: a second S2 of residue 2 (the first: "),
        ("# only a comment\n", "no header line"),
        ("data_x\nsave_a\n_Entry.ID 1\nsave_\n", "no save frame of category coupling_constants or order_parameters"),
        ("data_x\nloop_\n_a.b\n_a.c\n1\n", "cannot be read as NMR-STAR: "),
    ],
)
def test_files_that_are_not_measured_values_are_refused(tmp_path, text, message):
    path = tmp_path / "m.txt"
    path.write_text(text)
    with pytest.raises(measured.MeasuredError, match=None) as caught:
        measured.read_measured(path)
    assert message in str(caught.value) and str(path) in str(caught.value)


def test_a_missing_file_is_refused_with_its_name(tmp_path):
    with pytest.raises(measured.MeasuredError, match="absent.tsv: No such file"):
        measured.read_measured(tmp_path / "absent.tsv")
