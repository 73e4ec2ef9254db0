"""Predictions against measured values (quelvar.compare, quelvar-compare):
the statistics equal a direct NumPy computation, every source gives the same
pairs, measured values without a prediction are counted and named, residue
names and chains are checked, and the command writes its tables and
figure or fails with a message."""

import math
import os
import pathlib
import subprocess
import sys

import MDAnalysis as mda
import numpy as np
import pytest

import quelvar
from conftest import SOURCE_DIR, run_program
from quelvar.comparison import CompareError
from quelvar.mdanalysis import Couplings

FIXTURES = pathlib.Path(__file__).parent / "fixtures"
STAR = FIXTURES / "couplings_and_s2.str"
TABLE = FIXTURES / "values.tsv"
EXAMPLE = SOURCE_DIR / "examples" / "expected"  # a run's folder
COMMAND = os.environ.get("QUELVAR_COMPARE", str(pathlib.Path(quelvar.__file__).parents[1] / "quelvar-compare"))
QUANTITIES = quelvar.COUPLINGS + ("S2",)


def compare_command(*arguments):
    return subprocess.run([sys.executable, COMMAND, *map(str, arguments)], capture_output=True, text=True)


def read_tsv(path):
    lines = pathlib.Path(path).read_text().splitlines()
    header = lines[0].split("\t")
    return [dict(zip(header, line.split("\t"))) for line in lines[1:]]


@pytest.fixture(scope="module")
def model_1(data):
    return quelvar.predict(data / "1d3z.pdb", model=1, hydrogen_names="pdb")


@pytest.fixture(scope="module")
def synthetic(model_1, tmp_path_factory):
    """A measured value of every quantity of every residue 1-78 (76 exist),
    near the prediction where there is one, with an error on most."""
    rng = np.random.default_rng(19)
    lines = ["chain\tresidue\tquantity\tvalue\terror"]
    expected = {q: [] for q in QUANTITIES}
    for residue in range(1, 79):
        for quantity in QUANTITIES:
            scale = 0.05 if quantity == "S2" else 1.0
            predicted = model_1[quantity][residue - 1] if residue <= 76 else math.nan
            value = round((predicted if not math.isnan(predicted) else 5.0) + rng.normal(0, scale), 3)
            error = "NA" if rng.random() < 0.2 else f"{rng.uniform(0.1, 0.5) * scale:.3f}"
            lines.append(f"A\t{residue}\t{quantity}\t{value}\t{error}")
            expected[quantity].append((residue, predicted, value, math.nan if error == "NA" else float(error)))
    path = tmp_path_factory.mktemp("measured") / "synthetic.tsv"
    path.write_text("\n".join(lines) + "\n")
    return path, expected


def test_statistics_equal_numpy(model_1, synthetic):
    path, expected = synthetic
    comparison = quelvar.compare(model_1, path)
    assert [row["quantity"] for row in comparison.statistics] == list(QUANTITIES)
    for quantity in QUANTITIES:
        residue, predicted, measured, error = (np.array(column) for column in zip(*expected[quantity]))
        paired = ~np.isnan(predicted)
        p, m, e = predicted[paired], measured[paired], error[paired]
        d = p - m
        row = comparison.statistic(quantity)
        assert row["n"] == paired.sum()
        np.testing.assert_allclose(row["mean_deviation"], d.mean(), rtol=1e-12)
        np.testing.assert_allclose(row["rmsd"], np.sqrt((d**2).mean()), rtol=1e-12)
        np.testing.assert_allclose(row["r"], np.corrcoef(p, m)[0, 1], rtol=1e-12)
        np.testing.assert_allclose(row["q"], np.sqrt((d**2).mean()) / np.sqrt((m**2).mean()), rtol=1e-12)
        with_error = ~np.isnan(e)
        assert row["n_chi2"] == with_error.sum() > 0
        np.testing.assert_allclose(row["chi2"], ((d[with_error] / e[with_error]) ** 2).mean(), rtol=1e-12)
        # Residues 77 and 78 are not in the structure; 1, the prolines and
        # (for 1J-CaCb) GLY, MET, CYS, TRP have no prediction: all named.
        assert row["missing"] == (~paired).sum() and len(row["missing_residues"]) == row["missing"]
        assert row["missing_residues"][-2:] == ["77", "78"]
    assert "PRO 19" in comparison.statistic("3J-HnHa")["missing_residues"]
    assert "GLY 10" in comparison.statistic("1J-CaCb")["missing_residues"]
    statuses = {(r["quantity"], r["residue"]): r["status"] for r in comparison.residues}
    assert statuses[("S2", 1)] == "no prediction" and statuses[("S2", 77)] == "no residue"
    assert statuses[("S2", 2)] == "paired" and len(comparison.residues) == 78 * len(QUANTITIES)


def test_every_source_gives_the_same_comparison(data, model_1, tmp_path):
    """A run's folder (printed values), the module's Result, and a
    quelvar-traj summary of the one model (its mean) agree."""
    run_program(data / "1d3z.pdb", tmp_path / "run", "--model", "1", "--hydrogen-names", "pdb")
    universe = mda.Universe(str(data / "1d3z.pdb"))
    with_models = Couplings(universe.atoms, hydrogen_names="pdb").run(stop=1)
    sources = [model_1, tmp_path / "run", with_models]
    comparisons = [quelvar.compare(source, STAR) for source in sources]
    reference = comparisons[0]
    for comparison in comparisons[1:]:
        rows = [r for r in comparison.residues if r["quantity"] != "S2-NH"]
        assert [r["status"] for r in rows] == [r["status"] for r in reference.residues]
        for row, expected in zip(rows, reference.residues):
            if row["status"] == "paired":
                assert row["predicted"] == pytest.approx(expected["predicted"], abs=5e-4)
    # One frame: the bond-vector S2 of a single structure is 1.
    assert [row["quantity"] for row in comparisons[2].statistics][-1] == "S2-NH"
    ones = [r["predicted"] for r in comparisons[2].residues if r["quantity"] == "S2-NH" and r["status"] == "paired"]
    assert len(ones) == 3 and ones == pytest.approx([1.0] * 3)


def test_missing_predictions_are_counted_and_named(model_1):
    comparison = quelvar.compare(model_1, STAR)
    cases = [  # quantity, n, missing residues
        ("3J-HnHa", 3, ["PRO 19"]),
        ("1J-NCa", 1, []),
        ("S2", 3, ["MET 1", "PRO 19"]),
    ]
    assert [row["quantity"] for row in comparison.statistics] == [q for q, _, _ in cases]
    for quantity, n, missing in cases:
        row = comparison.statistic(quantity)
        assert (row["n"], row["missing"], row["missing_residues"]) == (n, len(missing), missing)
    assert any("S2: 2 measured values without a prediction: MET 1, PRO 19" == note for note in comparison.notes)
    single = comparison.statistic("1J-NCa")
    assert math.isnan(single["r"]) and single["n_chi2"] == 1  # r needs two pairs


def test_a_residue_name_that_differs_is_an_error_naming_both(model_1, tmp_path):
    wrong = tmp_path / "wrong.str"
    wrong.write_text(STAR.read_text().replace("1   3    ILE   H    1   3    ILE   HA", "1   3    ALA   H    1   3    ALA   HA"))
    with pytest.raises(CompareError) as caught:
        quelvar.compare(model_1, wrong)
    message = str(caught.value)
    assert "residue 3: the predictions have ILE" in message and "coupling row 2 has ALA" in message
    # Force fields' variants are the standard residue: HIE is HIS.
    assert quelvar.comparison.canonical_residue_name("HIE") == "HIS"


ENSEMBLES = (
    "structure\tchain\tresidue\tname\tmodels\t3J-HnHa_mean\t3J-HnHa_sd\t3J-HnHa_n\tS2_mean\tS2_sd\tS2_n\n"
    "dimer\tA\t2\tGLN\t2\t7.000\t0.500\t2\t0.800\t0.010\t2\n"
    "dimer\tA\t3\tILE\t2\t9.000\t0.500\t2\tNA\tNA\t0\n"
    "dimer\tB\t2\tGLN\t2\t6.000\t0.500\t2\t0.700\t0.010\t2\n"
    "dimer\tB\t3\tILE\t2\t8.000\t0.500\t2\t0.600\t0.010\t2\n"
)
TWO_ASSEMBLIES = (
    "data_two\nsave_s2\n_Order_parameter_list.Sf_category order_parameters\nloop_\n"
    "_Order_param.Entity_assembly_ID\n_Order_param.Seq_ID\n_Order_param.Comp_ID\n_Order_param.Atom_ID\n"
    "_Order_param.Order_param_val\n_Order_param.Order_param_val_fit_err\n"
    "1 2 GLN N 0.85 0.02\n2 2 GLN N 0.65 0.02\n2 3 ILE N 0.55 .\nstop_\nsave_\n"
)


def test_chains_of_an_ensemble_and_entity_assemblies(tmp_path):
    ensembles, measured = tmp_path / "ensembles.tsv", tmp_path / "two.str"
    ensembles.write_text(ENSEMBLES)
    measured.write_text(TWO_ASSEMBLIES)

    def predicted(**options):
        comparison = quelvar.compare(ensembles, measured, **options)
        return sorted((r["chain"], r["residue"], r["predicted"], r["measured"]) for r in comparison.residues)

    # Entity_assembly_ID n is the n-th chain ...
    assert predicted() == [("A", 2, 0.8, 0.85), ("B", 2, 0.7, 0.65), ("B", 3, 0.6, 0.55)]
    # ... unless mapped.
    assert predicted(chains={"1": "B", "2": "A"}) == [
        ("A", 2, 0.8, 0.65), ("A", 3, pytest.approx(math.nan, nan_ok=True), 0.55), ("B", 2, 0.7, 0.85)]
    comparison = quelvar.compare(ensembles, measured)
    row = next(r for r in comparison.residues if r["chain"] == "A")
    assert (row["predicted_sd"], row["predicted_n"]) == (0.01, 2) and comparison.kind == "ensemble"


def test_predictions_without_chains_take_one_measured_chain_at_a_time(model_1, tmp_path):
    measured = tmp_path / "two.str"
    measured.write_text(TWO_ASSEMBLIES)
    with pytest.raises(CompareError, match="two measured S2 of residue 2 .*compare one measured chain at a time"):
        quelvar.compare(model_1, measured)
    comparison = quelvar.compare(model_1, measured, measured_chain="2")
    assert [(r["residue"], r["measured"]) for r in comparison.residues] == [(2, 0.65), (3, 0.55)]


def test_command_writes_tables_and_figure(data, tmp_path):
    run_program(data / "1d3z.pdb", tmp_path / "run", "--model", "1", "--hydrogen-names", "pdb")
    done = compare_command(tmp_path / "run", TABLE, "-o", tmp_path / "out")
    assert done.returncode == 0, done.stderr
    assert done.stderr.splitlines() == [
        f"WARNING> {TABLE}: S2: 2 measured values without a prediction: PRO 19, 90",
    ]
    statistics = read_tsv(tmp_path / "out" / "statistics.tsv")
    assert [row["quantity"] for row in statistics] == ["3J-HnHa", "1J-NCa", "S2"]
    assert list(statistics[0]) == ["quantity", "n", "mean_deviation", "rmsd", "r", "q", "chi2", "n_chi2", "missing",
                                   "missing_residues"]
    assert (statistics[1]["r"], statistics[0]["missing_residues"]) == ("NA", "NA")
    residues = read_tsv(tmp_path / "out" / "residues.tsv")
    assert residues[0]["chain"] == "NA" and residues[0]["name"] == "GLN" and residues[0]["status"] == "paired"
    assert (tmp_path / "out" / "comparison.png").read_bytes()[:8] == b"\x89PNG\r\n\x1a\n"
    svg = compare_command(tmp_path / "run", STAR, "-o", tmp_path / "svg", "--figure", tmp_path / "c.svg", "-q")
    assert svg.returncode == 0 and svg.stderr == "" and "S2-NH" not in (tmp_path / "c.svg").read_text()


@pytest.mark.parametrize(
    "arguments, status, message",
    [
        (["absent", STAR], 1, "quelvar-compare: absent: No such file or directory"),
        ([FIXTURES, STAR], 1, "quelvar-compare: " + str(FIXTURES / "Jc_pred.tab") + ": No such file or directory"),
        ([EXAMPLE, "absent.tsv"], 1, "quelvar-compare: absent.tsv: No such file or directory"),
        ([STAR, TABLE], 1, "not an ensembles.tsv of the workflow nor a summary.tsv of quelvar-traj"),
        ([EXAMPLE, STAR, "--karplus", "Bax2099"], 2, "--karplus Bax2099: none of Quelvar, Bax2007"),
        ([EXAMPLE, STAR, "--chains", "1"], 2, "--chains takes ID=CHAIN pairs"),
        ([EXAMPLE, STAR, "--figure", "x.jpg"], 2, "must end in .png, .svg or .pdf"),
        ([STAR], 2, "usage: quelvar-compare"),
    ],
)
def test_command_failures(arguments, status, message, tmp_path):
    done = subprocess.run([sys.executable, COMMAND, *map(str, arguments), "-o", str(tmp_path / "out")],
                          capture_output=True, text=True, cwd=tmp_path)
    assert done.returncode == status and message in done.stderr, done.stderr
    assert not (tmp_path / "out" / "statistics.tsv").exists()


def test_another_relation_is_computed_from_the_sources_angles(data, tmp_path):
    """--karplus on a run's folder equals the run with --karplus; on a
    trajectory summary it is computed from the frames beside it."""
    run_program(data / "1d3z.pdb", tmp_path / "own", "--model", "1", "--hydrogen-names", "pdb")
    run_program(data / "1d3z.pdb", tmp_path / "bax", "--model", "1", "--hydrogen-names", "pdb", "--karplus", "Bax2007")
    recomputed = quelvar.compare(tmp_path / "own", STAR, karplus="bax2007").statistic("3J-HnHa")
    written = quelvar.compare(tmp_path / "bax", STAR).statistic("3J-HnHa")
    own = quelvar.compare(tmp_path / "own", STAR).statistic("3J-HnHa")
    assert recomputed["rmsd"] == pytest.approx(written["rmsd"], abs=1e-3) and recomputed["rmsd"] != own["rmsd"]
    assert recomputed["missing_residues"] == written["missing_residues"] == ["PRO 19"]

    md = data / "md"
    traj = os.environ.get("QUELVAR_TRAJ")
    done = subprocess.run([sys.executable, traj, md / "ubq_md_top.pdb", md / "ubq_md.xtc", "--hydrogen-names", "pdb",
                           "--step", "10", "-q", "-o", tmp_path / "traj"], capture_output=True, text=True)
    assert done.returncode == 0, done.stderr
    universe = mda.Universe(str(md / "ubq_md_top.pdb"), str(md / "ubq_md.xtc"))
    analysis = Couplings(universe.atoms, hydrogen_names="pdb", karplus="Bax1997").run(step=10)
    from_summary = quelvar.compare(tmp_path / "traj" / "summary.tsv", STAR, karplus="Bax1997")
    from_analysis = quelvar.compare(analysis, STAR)
    for row, expected in zip(from_summary.residues, from_analysis.residues):
        assert (row["quantity"], row["residue"], row["status"]) == (expected["quantity"], expected["residue"],
                                                                   expected["status"])
        if row["status"] == "paired":
            assert row["predicted"] == pytest.approx(expected["predicted"], abs=1e-3)
            assert row["predicted_sd"] == pytest.approx(expected["predicted_sd"], abs=1e-3, nan_ok=True)
