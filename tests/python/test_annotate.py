"""Quelvar --annotate FILE: the structure read, in the input's format, with a
quantity of the tables in the B-factor column (0 where it is missing),
read back with gemmi."""

import math
import subprocess

import gemmi
import pytest

import quelvar
from conftest import PROGRAM, SOURCE_DIR


def run(folder, *arguments):
    done = subprocess.run([PROGRAM, *map(str, arguments), "-o", str(folder)], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    return done


def b_factors(path):
    """{(model, residue number): set of the B-factors of its atoms}."""
    structure = gemmi.read_structure(str(path))
    factors = {}
    for index, model in enumerate(structure, start=1):
        for chain in model:
            for residue in chain:
                factors[(index, residue.seqid.num)] = {round(atom.b_iso, 3) for atom in residue}
    return factors


def expected(source, quantity, decimals, **options):
    """Per residue number the run's value (the module's, which are the
    program's) as the file writes it, 0 where missing."""
    result = quelvar.predict(source, **options)
    return {int(number): 0.0 if math.isnan(value) else float(f"{value:.{decimals}f}")
            for number, value in zip(result.resids, result[quantity])}


@pytest.mark.parametrize(
    "name, options, module, quantity, models",
    [
        ("classic run of the example", [], {}, "S2", 1),
        ("one model of an ensemble", ["--model", "1", "--hydrogen-names", "pdb"],
         {"model": 1, "hydrogen_names": "pdb"}, "S2", 1),
        ("every model, a coupling", ["--hydrogen-names", "pdb", "--annotate-quantity", "3J-HnHa"],
         {"hydrogen_names": "pdb"}, "3J-HnHa", 10),
        ("another relation", ["--model", "2", "--hydrogen-names", "pdb", "--karplus", "Bax2007",
                              "--annotate-quantity", "3J-HnHa"],
         {"model": 2, "hydrogen_names": "pdb", "karplus": "Bax2007"}, "3J-HnHa", 1),
    ],
)
def test_pdb_records_carry_the_value_of_their_residue(name, options, module, quantity, models, data, tmp_path):
    source = SOURCE_DIR / "examples" / "peptide.pdb" if not options else data / "1d3z.pdb"
    run(tmp_path, *options, "--annotate", tmp_path / "annotated.pdb", source)
    factors = b_factors(tmp_path / "annotated.pdb")
    values = expected(source, quantity, 2, **module)
    assert {model for model, _ in factors} == set(range(1, models + 1))
    for (model, number), found in factors.items():
        assert found == {values[number]}, (model, number)
    assert sum(value != 0 for value in values.values()) > len(values) / 2


def test_the_annotated_pdb_file_gives_the_same_tables(tmp_path):
    """Only the temperature factors change: a run of the written file gives
    the tables of the original."""
    run(tmp_path, "--annotate", tmp_path / "annotated.pdb", SOURCE_DIR / "examples" / "peptide.pdb")
    original = [(tmp_path / name).read_text() for name in ("Jc_pred.tab", "order_parameters.out")]
    (tmp_path / "again").mkdir()
    run(tmp_path / "again", tmp_path / "annotated.pdb")
    assert [(tmp_path / "again" / name).read_text() for name in ("Jc_pred.tab", "order_parameters.out")] == original


def test_mmcif_in_mmcif_out(data, tmp_path):
    structure = gemmi.read_structure(str(data / "1d3z.pdb"))
    structure.setup_entities()
    structure.make_mmcif_document().write_file(str(tmp_path / "1d3z.cif"))
    run(tmp_path, "--model", "3", "--hydrogen-names", "pdb", "--annotate", tmp_path / "annotated.cif",
        tmp_path / "1d3z.cif")
    assert (tmp_path / "annotated.cif").read_text().startswith("data_")
    document = gemmi.cif.read(str(tmp_path / "annotated.cif"))
    assert document.sole_block().find_values("_atom_site.B_iso_or_equiv")
    factors = b_factors(tmp_path / "annotated.cif")
    values = expected(tmp_path / "1d3z.cif", "S2", 3, model=3, hydrogen_names="pdb")
    assert len(factors) == 76
    for (_, number), found in factors.items():
        assert found == {values[number]}, number
