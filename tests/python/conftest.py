"""Shared pieces of the Python module's tests: where the program, the shared
structures and the command are (ctest passes them in the environment), and
runs of the program."""

import os
import pathlib
import subprocess
import warnings

import pytest

# MDAnalysis imports modules that newer Pythons deprecate; not ours to fix.
warnings.filterwarnings("ignore", category=DeprecationWarning)

SOURCE_DIR = pathlib.Path(os.environ.get("QUELVAR_SOURCE_DIR", pathlib.Path(__file__).resolve().parents[2]))
SHARED_DIR = pathlib.Path(os.environ.get("QUELVAR_SHARED_DIR", SOURCE_DIR.parent / "shared"))
PROGRAM = os.environ.get("QUELVAR_EXECUTABLE", str(SOURCE_DIR / "build" / "Quelvar"))
TRAJ_COMMAND = os.environ.get("QUELVAR_TRAJ", str(SOURCE_DIR / "build" / "python" / "quelvar-traj"))


@pytest.fixture(scope="session")
def data():
    """../shared/data; the tests that need it fail without it."""
    folder = SHARED_DIR / "data"
    assert folder.is_dir(), f"the shared structures are missing: {folder}"
    return folder


@pytest.fixture(scope="session")
def golden():
    folder = SHARED_DIR / "golden"
    assert folder.is_dir(), f"the expected tables are missing: {folder}"
    return folder


def run_program(pdb, out_dir, *options):
    """Runs Quelvar on pdb with options, writing its tables into out_dir."""
    out_dir = pathlib.Path(out_dir)
    out_dir.mkdir(parents=True, exist_ok=True)
    completed = subprocess.run(
        [PROGRAM, *options, "-o", str(out_dir), str(pdb)], capture_output=True, text=True, check=False
    )
    assert completed.returncode == 0, completed.stderr
    return completed


def tables(folder):
    """The two tables of a folder, as text."""
    folder = pathlib.Path(folder)
    return (folder / "Jc_pred.tab").read_text(), (folder / "order_parameters.out").read_text()
