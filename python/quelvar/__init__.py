"""Backbone torsions, scalar couplings and contact-model order parameters of
protein structures and trajectories, computed by Quelvar's own code.

    import quelvar
    result = quelvar.predict("1d3z.pdb", model=1, hydrogen_names="pdb")
    result.s2, result["3J-HnHa"], result.phi      # numpy arrays, NaN where missing
    result.write("out")                             # Jc_pred.tab, order_parameters.out

A structure read once computes any number of coordinate frames; only the
torsions, couplings and contact sums are computed per frame:

    structure = quelvar.Structure.from_file("top.pdb", hydrogen_names="pdb")
    frames = structure.frames(positions)            # (frames, atoms, 3), in Angstrom
    frames.s2.shape                                 # (frames, residues)

quelvar.mdanalysis.Couplings runs over an MDAnalysis trajectory (with the
N-H bond vectors' own order parameter, quelvar.nh_order), and the command
quelvar-traj writes per-frame and per-residue tables. quelvar.compare holds
any of them against measured values (quelvar.measured); karplus= chooses
the relation of 3J-HnHa (KARPLUS).

Values are those the program writes for the same structure: for every frame
the numbers equal what `Quelvar` prints for that frame written as a PDB
file (with the coordinates a PDB file holds). Rows are the residue numbers
1 to the largest, as in Jc_pred.tab; rows of numbers without atoms have an
empty name. Missing values are NaN: an angle without its four atoms, a
coupling whose angles are missing (the program still prints a number for
it, computed from the -9999 marker), 1J-CaCb of residue types without a
random-coil value, and S2 where the program writes no line. S2 is the
value of order_parameters.out: the contact model's tanh term less its
constant 0.1, the number to compare with a measured S2.
"""

import os
import sys
import warnings

import numpy as np

from . import _quelvar, statistics

__all__ = [
    "ANGLES",
    "COUPLINGS",
    "KEYS",
    "QUANTITIES",
    "Frames",
    "KARPLUS",
    "QuelvarWarning",
    "Result",
    "Structure",
    "compare",
    "default_thread_count",
    "pdb_records",
    "predict",
    "predict_arrays",
    "summarize",
]

__version__ = getattr(_quelvar, "__version__", "unknown")

#: The five couplings, in the column order of Jc_pred.tab.
COUPLINGS = tuple(name for name, _ in _quelvar.COUPLINGS)
#: The four torsions, in degrees.
ANGLES = ("phi", "psi", "omega", "theta")
#: Every quantity of a residue: the angles, the couplings and S2.
QUANTITIES = ANGLES + COUPLINGS + ("S2",)
#: Each quantity's name as a Python identifier ("3J-HnHa" is J3_HnHa), for
#: attribute access and for MDAnalysis results, whose keys must be such.
KEYS = {q: (f"J{q[0]}_{q[3:]}" if q in COUPLINGS else q) for q in QUANTITIES}
_QUANTITY_OF_KEY = {key: q for q, key in KEYS.items()}

# The angles each coupling is computed from.
_COUPLING_ANGLES = dict(_quelvar.COUPLINGS)
_MISSING = float(_quelvar.MISSING)
#: The relations of 3J-HnHa by name (karplus=), the program's own first:
#: {name: (angle read, A, B, C, phase in degrees, published source)} for
#: A cos^2(x) + B cos(x) + C with x = angle + phase.
KARPLUS = {entry[0]: tuple(entry[1:]) for entry in _quelvar.KARPLUS}
_OWN_KARPLUS = next(iter(KARPLUS))


def _karplus(name):
    """The listed name of a relation (case ignored)."""
    if name is None:
        return _OWN_KARPLUS
    for known in KARPLUS:
        if isinstance(name, str) and known.lower() == name.lower():
            return known
    raise ValueError(f"karplus must be one of {', '.join(KARPLUS)}, not {name!r}")

# The program's options as the Python arguments that do the same, for the
# messages of the input layer.
_OPTION_NAMES = (
    ("--hydrogen-names pdb", 'hydrogen_names="pdb"'),
    ("--protein-only", "protein_only=True"),
    ("--chain", "chain=..."),
    ("--model", "model=..."),
)


class QuelvarWarning(UserWarning):
    """A structure whose values would not mean what they seem to (names the
    program does not know, chains or models read on top of each other,
    solvent counted as packing): the message says what is affected and
    which argument addresses it."""


def default_thread_count():
    """Threads of a computation by default: QUELVAR_THREADS when set to a
    whole number from 1, else the CPUs this process may run on (its
    affinity mask)."""
    return _quelvar.default_thread_count()


def _threads(threads):
    if threads is None:
        return 0
    if isinstance(threads, bool) or not isinstance(threads, (int, np.integer)):
        raise TypeError(f"threads must be a whole number, not {type(threads).__name__}")
    if threads < 1:
        raise ValueError(f"threads must be at least 1, not {threads}")
    return int(threads)


def _warn(messages, name):
    """Each message as a QuelvarWarning attributed to the first caller
    outside this package."""
    level, frame = 2, sys._getframe(1)
    while frame is not None and frame.f_globals.get("__name__", "").split(".")[0] == "quelvar":
        level, frame = level + 1, frame.f_back
    for message in messages:
        for option, argument in _OPTION_NAMES:
            message = message.replace(option, argument)
        warnings.warn(QuelvarWarning(f"{name}: {message}"), stacklevel=level)


class _Values:
    """Values with the program's markers turned into NaN, and the raw values
    kept for writing the tables."""

    def __init__(self, raw, karplus=None):
        self._raw = raw
        # A published relation of 3J-HnHa reads phi (and the column holds
        # the marker where it has no value).
        coupling_angles = dict(_COUPLING_ANGLES)
        coupling_angles["3J-HnHa"] = (KARPLUS[_karplus(karplus)][0],)
        phi, psi, omega, theta, couplings, s2 = raw
        angles = {"phi": phi, "psi": psi, "omega": omega, "theta": theta}
        missing = {key: value == _MISSING for key, value in angles.items()}
        self.values = {}
        for key, value in angles.items():
            self.values[key] = np.where(missing[key], np.nan, value.astype(np.float64))
        for column, name in enumerate(COUPLINGS):
            value = couplings[..., column].astype(np.float64)
            gone = value == _MISSING
            for angle in coupling_angles[name]:
                gone = gone | missing[angle]
            self.values[name] = np.where(gone, np.nan, value)
        # order_parameters.out holds S2 - 0.1, computed in double precision,
        # on the lines of the residues whose S2 is not 0.
        self.values["S2"] = np.where(s2 == 0, np.nan, s2.astype(np.float64) - 0.1)


class _Quantities:
    """Residue rows and their values (raw: the arrays the extension gives),
    with access by quantity name ("3J-HnHa") or identifier (J3_HnHa, S2, phi)."""

    def __init__(self, resnames, raw, karplus=None):
        self.resnames = np.array(resnames, dtype=object)
        self.resids = np.arange(1, len(resnames) + 1)
        self.has_atoms = self.resnames != ""
        self.karplus = _karplus(karplus)  # the relation of 3J-HnHa
        self._values = _Values(raw, karplus)

    def __getitem__(self, quantity):
        values = self._values.values
        if quantity in values:
            return values[quantity]
        if quantity in _QUANTITY_OF_KEY:
            return values[_QUANTITY_OF_KEY[quantity]]
        raise KeyError(f"{quantity!r} is none of {', '.join(QUANTITIES)}")

    def __getattr__(self, name):
        if name in _QUANTITY_OF_KEY:
            return self[name]
        raise AttributeError(f"{type(self).__name__!r} object has no attribute {name!r}")

    s2 = property(lambda self: self["S2"])

    @property
    def couplings(self):
        """The five couplings along the last axis, in COUPLINGS order."""
        return np.stack([self[name] for name in COUPLINGS], axis=-1)


class Result(_Quantities):
    """The values of one structure or one frame, one row per residue number
    from 1 to the largest (as in Jc_pred.tab).

    Attributes: resids, resnames ('' for a number without atoms), has_atoms,
    phi, psi, omega, theta (degrees), couplings (rows x 5, in COUPLINGS
    order, Hz) and s2 (also S2); result[q] for any q of QUANTITIES, and
    result.J3_HnHa and the like (KEYS). NaN marks a value that is missing.
    """

    def __len__(self):
        return len(self.resids)

    def __repr__(self):
        return f"<quelvar.Result: {len(self)} residue rows, {int(self.has_atoms.sum())} with atoms>"

    def write(self, directory="."):
        """Writes Jc_pred.tab and order_parameters.out into directory (which
        must exist), byte for byte as the program writes them."""
        _quelvar.write_tables(os.fspath(directory), list(self.resnames), *self._values._raw)


def summarize(values, quantity):
    """(mean, sd, n) per residue of values (frames, residues) of quantity,
    NaN left out: the arithmetic mean and sample standard deviation of a
    coupling or S2, the circular mean and standard deviation (degrees) of
    an angle (see quelvar.statistics)."""
    return statistics.summarize(values, statistics.is_angle(quantity))


class Frames(_Quantities):
    """The values of many frames of one structure: for each quantity an
    array (frames, residue rows), NaN where missing. frames[q] for any q of
    QUANTITIES; frames.frame(i) is the Result of frame i; frames.summary()
    gives per residue the mean, standard deviation and count of each
    quantity over the frames that have a value (see summarize)."""

    def __len__(self):
        return self._values._raw[0].shape[0]

    def __repr__(self):
        return f"<quelvar.Frames: {len(self)} frames x {len(self.resids)} residue rows>"

    def frame(self, index):
        """The Result of one frame (its tables can be written)."""
        return Result(self.resnames, tuple(a[index] for a in self._values._raw), self.karplus)

    def summary(self):
        """{quantity: (mean, sd, n)} per residue row over the frames (see
        summarize)."""
        return {q: summarize(self[q], q) for q in QUANTITIES}


class Structure:
    """A structure read once; frames of coordinates computed on it.

    Make one with Structure.from_file, Structure.from_arrays,
    Structure.from_atomgroup (MDAnalysis) or Structure.from_mdtraj. The
    selection arguments are those of the program: chain (rows for that
    chain only, the other chains stay as contact partners), protein_only,
    hydrogen_names ("classic": the program's " HN " and " HA1"/" HA2";
    "pdb": the current PDB names " H  " and " HA2"/" HA3"), and for a file
    model.

    Coordinates are in Angstrom, one point per atom given (in the order
    given), as single-precision numbers (other types are converted).
    """

    def __init__(self, native, name):
        self._native = native
        self.name = name
        self.resnames = np.array(native.residue_names, dtype=object)
        self.resids = np.arange(1, len(self.resnames) + 1)
        self.warnings = list(native.warnings)
        self.atomgroup = None  # the MDAnalysis atoms of from_atomgroup

    @classmethod
    def from_file(cls, path, model=None, chain=None, protein_only=False, hydrogen_names="classic"):
        """The structure of a PDB or mmCIF file (plain or gzip), read as the
        program reads it with the same options. Its frame() computes the
        file's own coordinates."""
        path = os.fspath(path)
        if model is not None:
            model = _whole_number(model, "model")
        native = _quelvar.Structure.from_file(path, model, _chain(chain), bool(protein_only), hydrogen_names)
        structure = cls(native, path)
        _warn(structure.warnings, path)
        return structure

    @classmethod
    def from_arrays(
        cls,
        names,
        resnames,
        resids,
        chainids=None,
        elements=None,
        chain=None,
        protein_only=False,
        hydrogen_names="classic",
        name="<arrays>",
    ):
        """A structure from per-atom arrays: atom names and residue names
        without the PDB's column padding ("CA", "HD21", "ALA"), residue
        numbers, optionally chain identifiers and element symbols (which
        decide where a short name sits in the PDB's four name columns).
        Frames then give one point per atom, in this order."""
        native = _quelvar.Structure.from_arrays(
            _strings(names, "names"),
            _strings(resnames, "resnames"),
            _integers(resids, "resids"),
            None if chainids is None else _strings(chainids, "chainids"),
            None if elements is None else _strings(elements, "elements"),
            _chain(chain),
            bool(protein_only),
            hydrogen_names,
            name,
        )
        structure = cls(native, name)
        # The arguments again, for the records of the atoms (quelvar.nh_order).
        structure._arrays = (names, resnames, resids, chainids, elements, chain, protein_only, hydrogen_names)
        _warn(structure.warnings, name)
        return structure

    @classmethod
    def from_atomgroup(cls, atomgroup, chain=None, protein_only=False, hydrogen_names="classic"):
        """The atoms of an MDAnalysis AtomGroup (or Universe): their names,
        residue names, residue ids, chain IDs (or segment IDs) and elements,
        as far as the topology has them. As the program reads ATOM records
        only, atoms read from HETATM records are left out: frames take the
        positions of structure.atomgroup, the atoms kept."""
        atoms = getattr(atomgroup, "atoms", atomgroup)
        if len(atoms) == 0:
            raise ValueError("the atom group is empty")
        record_types = _optional_attribute(atoms, "record_types")
        if record_types is not None:
            atoms = atoms[np.asarray(record_types) != "HETATM"]
            if len(atoms) == 0:
                raise ValueError("the atom group holds HETATM records only; Quelvar reads ATOM records")
        try:
            names = atoms.names
        except (AttributeError, Exception) as error:  # NoDataError is an AttributeError and a ValueError
            raise ValueError("the atom group has no atom names; Quelvar finds the backbone by them") from error
        try:
            resnames = atoms.resnames
        except (AttributeError, Exception) as error:
            raise ValueError("the atom group has no residue names") from error
        chainids = _optional_attribute(atoms, "chainIDs")
        if chainids is None:
            chainids = _optional_attribute(atoms, "segids")
        elements = _optional_attribute(atoms, "elements")
        name = getattr(getattr(atoms.universe, "filename", None), "__str__", lambda: "<atomgroup>")()
        structure = cls.from_arrays(
            names, resnames, atoms.resids, chainids, elements, chain, protein_only, hydrogen_names, name
        )
        structure.atomgroup = atoms
        return structure

    @classmethod
    def from_mdtraj(cls, topology, chain=None, protein_only=False, hydrogen_names="classic"):
        """The atoms of an MDTraj Topology (or Trajectory). MDTraj holds
        coordinates in nanometres: give frames traj.xyz * 10."""
        topology = getattr(topology, "topology", topology)
        atoms = list(topology.atoms)
        if not atoms:
            raise ValueError("the topology has no atoms")
        chainids = [getattr(a.residue.chain, "chain_id", None) or str(a.residue.chain.index) for a in atoms]
        elements = [a.element.symbol if a.element is not None else "" for a in atoms]
        return cls.from_arrays(
            [a.name for a in atoms],
            [a.residue.name for a in atoms],
            np.array([a.residue.resSeq for a in atoms]),
            chainids,
            elements,
            chain,
            protein_only,
            hydrogen_names,
            "<mdtraj>",
        )

    @property
    def n_atoms(self):
        """Points per frame (0 for a structure read from a file)."""
        return self._native.input_atoms

    def __len__(self):
        return len(self.resids)

    def __repr__(self):
        return f"<quelvar.Structure {self.name}: {self.n_atoms} atoms, {len(self)} residue rows>"

    def frame(self, positions=None, threads=None, sums="fast", karplus=None):
        """The Result of one frame: positions (atoms, 3) in Angstrom; None
        computes the coordinates read from the file. sums="literal" computes
        the contact sums of S2 with the literal all-pairs loop, the ground
        truth the fast sums equal bit for bit (slowly; for checks).
        karplus: the relation of 3J-HnHa (a name of KARPLUS; default the
        program's own), as the program's --karplus."""
        self._check_frames(positions)
        karplus = _karplus(karplus)
        raw = self._native.compute(_points(positions), _threads(threads), sums, karplus)
        return Result(self.resnames, raw, karplus)

    def frames(self, positions, threads=None, sums="fast", karplus=None):
        """The Frames of positions (frames, atoms, 3) in Angstrom. With
        several threads, frames are computed side by side; the values are
        the same as one by one. karplus: as for frame()."""
        self._check_frames(positions)
        karplus = _karplus(karplus)
        raw = self._native.compute_frames(_points(positions), _threads(threads), sums, karplus)
        return Frames(self.resnames, raw, karplus)

    def _check_frames(self, positions):
        if positions is not None and self.n_atoms == 0:
            raise ValueError(
                f"{self.name} was read from a file and computes its own coordinates (frame()); for frames of "
                "coordinates make the structure with Structure.from_atomgroup, from_mdtraj or from_arrays"
            )


def _whole_number(value, what):
    if isinstance(value, bool) or not isinstance(value, (int, np.integer)):
        raise TypeError(f"{what} must be a whole number, not {type(value).__name__}")
    return int(value)


def _chain(chain):
    if chain is None:
        return None
    if not isinstance(chain, str):
        raise TypeError(f"chain must be a string, not {type(chain).__name__}")
    return chain


def _strings(values, what):
    if isinstance(values, (str, bytes)):
        raise TypeError(f"{what} must be a sequence of strings, one per atom, not a single string")
    return [v.decode() if isinstance(v, bytes) else v for v in values]


def _integers(values, what):
    array = np.asarray(values)
    if array.ndim != 1:
        raise ValueError(f"{what} must be one-dimensional, one per atom")
    if array.size and not np.issubdtype(array.dtype, np.integer):
        if not np.issubdtype(array.dtype, np.floating) or not np.all(np.equal(np.mod(array, 1), 0)):
            raise ValueError(f"{what} must be whole numbers")
    return array.astype(np.int64)


def _points(positions):
    if positions is None:
        return None
    array = np.asarray(positions)
    if not (np.issubdtype(array.dtype, np.floating) or np.issubdtype(array.dtype, np.integer)):
        raise TypeError(f"positions must be numbers, not {array.dtype}")
    return np.ascontiguousarray(array, dtype=np.float32)


def _optional_attribute(atoms, name):
    try:
        return getattr(atoms, name)
    except Exception:  # the topology does not have it
        return None


def pdb_records(
    names, resnames, resids, chainids=None, elements=None, chain=None, protein_only=False, hydrogen_names="classic"
):
    """The ATOM records (PDB text) that the program reads for a structure
    given as arrays (see Structure.from_arrays), after the selection: atom
    i has serial number i + 1 and zero coordinates."""
    return _quelvar.pdb_records(
        _strings(names, "names"),
        _strings(resnames, "resnames"),
        _integers(resids, "resids"),
        None if chainids is None else _strings(chainids, "chainids"),
        None if elements is None else _strings(elements, "elements"),
        _chain(chain),
        bool(protein_only),
        hydrogen_names,
    )


def predict(path, model=None, chain=None, protein_only=False, hydrogen_names="classic", threads=None, karplus=None):
    """The run of the program on one file, as a Result, writing no file.

    The options are the program's --model, --chain, --protein-only,
    --hydrogen-names and --karplus. result.write(directory) writes the
    program's tables.
    """
    structure = Structure.from_file(path, model, chain, protein_only, hydrogen_names)
    return structure.frame(None, threads, karplus=karplus)


def predict_arrays(
    names,
    resnames,
    resids,
    positions,
    chainids=None,
    elements=None,
    chain=None,
    protein_only=False,
    hydrogen_names="classic",
    threads=None,
    karplus=None,
):
    """The run of the program on a structure given as arrays (see
    Structure.from_arrays), with positions (atoms, 3) in Angstrom."""
    structure = Structure.from_arrays(names, resnames, resids, chainids, elements, chain, protein_only, hydrogen_names)
    return structure.frame(positions, threads, karplus=karplus)


from .comparison import compare  # noqa: E402  (after the classes it takes)
