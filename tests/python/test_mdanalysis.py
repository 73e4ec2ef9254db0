"""quelvar.mdanalysis.Couplings: per-frame values of every quantity, and per
residue the mean, sample standard deviation and count over the frames with
a value."""

import MDAnalysis as mda
import numpy as np
import pytest

import quelvar
from quelvar.mdanalysis import Couplings


@pytest.fixture(scope="module")
def universe(data):
    return mda.Universe(str(data / "md" / "ubq_md_top.pdb"), str(data / "md" / "ubq_md.xtc"))


@pytest.mark.parametrize("start, stop, step, chunk_size", [(None, None, None, 32), (7, 200, 9, 4), (5, 6, 1, 32)])
def test_per_frame_values_are_the_structures(universe, start, stop, step, chunk_size):
    analysis = Couplings(universe.atoms, hydrogen_names="pdb", chunk_size=chunk_size, threads=2)
    analysis.run(start, stop, step)
    frames = list(range(universe.trajectory.n_frames))[slice(start, stop, step)]
    np.testing.assert_array_equal(analysis.results.frames, frames)
    np.testing.assert_allclose(analysis.results.times, [universe.trajectory[f].time for f in frames])

    structure = quelvar.Structure.from_atomgroup(universe.atoms, hydrogen_names="pdb")
    positions = np.array([universe.atoms.positions for _ in universe.trajectory[slice(start, stop, step)]])
    expected = structure.frames(positions, threads=1)
    assert list(analysis.results.resids) == list(range(1, 77))
    assert analysis.results.resnames[0] == "MET" and analysis.results.resnames[-1] == "GLY"
    for quantity, key in quelvar.KEYS.items():
        assert analysis.results[key].shape == (len(frames), 76)
        np.testing.assert_array_equal(analysis.results[key], expected[quantity])


def test_summary_leaves_missing_values_out(universe):
    analysis = Couplings(universe.atoms, hydrogen_names="pdb").run(step=5)
    results = analysis.results
    for quantity, key in quelvar.KEYS.items():
        values = results[key]
        n = (~np.isnan(values)).sum(axis=0)
        np.testing.assert_array_equal(results.n[key], n)
        with np.errstate(invalid="ignore"), np.testing.suppress_warnings() as quiet:
            quiet.filter(RuntimeWarning)
            if quantity in quelvar.ANGLES:
                # circular: the direction and length of the mean unit vector
                vector = np.nanmean(np.exp(1j * np.deg2rad(values)), axis=0)
                mean = np.rad2deg(np.angle(vector))
                sd = np.rad2deg(np.sqrt(-2 * np.log(np.abs(vector))))
            else:
                mean = np.nanmean(values, axis=0)
                sd = np.nanstd(values, axis=0, ddof=1)
        np.testing.assert_allclose(results.mean[key], np.where(n >= 1, mean, np.nan), rtol=1e-12, atol=1e-9)
        np.testing.assert_allclose(results.sd[key], np.where(n >= 2, sd, np.nan), rtol=1e-9, atol=1e-9)
    # omega of trans peptides lies near +-180: the circular mean is there,
    # where an arithmetic mean of the same values would not be.
    omega = results.omega[:, 1:-1]
    trans = np.abs(results.mean.omega[1:-1]) > 160
    assert trans.mean() > 0.95 and (results.sd.omega[1:-1][trans] < 20).all()
    assert (np.abs(np.nanmean(omega, axis=0)) < 160).any()
    prolines = results.resnames == "PRO"
    assert prolines.sum() == 3
    assert (results.n.S2[prolines] == 0).all() and np.isnan(results.mean.S2[prolines]).all()
    assert (results.n.J3_HnHa[prolines] == 0).all() and results.n.S2[0] == 0
    assert (results.n.S2[~prolines][1:] == len(results.frames)).all()
    assert 0.3 < np.nanmean(results.mean.S2) < 1 and (results.sd.S2[~prolines][1:] > 0).all()


def test_without_pdb_names_the_amide_terms_are_missing_and_a_warning_says_why(universe):
    with pytest.warns(quelvar.QuelvarWarning, match='hydrogen_names="pdb"'):
        analysis = Couplings(universe.atoms).run(stop=3)
    assert (analysis.results.n.J3_HnHa == 0).all()
    with_names = Couplings(universe.atoms, hydrogen_names="pdb").run(stop=3)
    assert (with_names.results.n.J3_HnHa[1:] > 0).sum() == 72
    assert (with_names.results.mean.S2[1:] > analysis.results.mean.S2[1:]).mean() > 0.9


def test_verbose_shows_mdanalysis_progress_bar(universe, capsys):
    Couplings(universe.atoms, hydrogen_names="pdb").run(stop=20, verbose=True)
    assert "20/20" in capsys.readouterr().err


def test_selection_of_a_group_and_a_chain(data):
    universe = mda.Universe(str(data / "1d3z.pdb"))
    chain = Couplings(universe.atoms, chain="A", protein_only=True, hydrogen_names="pdb").run()
    part = Couplings(universe.select_atoms("resid 1-40"), hydrogen_names="pdb").run()
    assert chain.results.S2.shape == (10, 76) and part.results.S2.shape == (10, 40)
    # Residues 1-39 of the part miss the contacts of residues 41-76.
    fewer, more = part.results.mean.S2[1:39], chain.results.mean.S2[1:39]
    assert np.isfinite(fewer).sum() == 35 and (fewer < more)[np.isfinite(fewer)].all()
    with pytest.raises(ValueError, match="no chain 'B'"):
        Couplings(universe.atoms, chain="B")
    with pytest.raises(TypeError):
        Couplings(np.zeros((3, 3)))
