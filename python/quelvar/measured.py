"""Measured couplings and order parameters, to hold predictions against.

Two formats are read:

A table (tab-separated, one value per line) with a header naming its
columns: chain, residue, quantity, value, and optionally error (the
measurement's standard uncertainty) and name (the residue name, checked
against the structure's). Quantities are named as in Quelvar's tables:
"3J-HnHa", "1J-CaHa", "2J-CoCb", "1J-CaCb", "1J-NCa" and "S2". Lines that
start with '#' are comments; NA, '.', '?' or an empty field is a missing
value (a chain left out means the file names none).

    chain	residue	quantity	value	error
    A	2	3J-HnHa	8.21	0.30
    A	2	S2	0.86	0.02

NMR-STAR 3 files as the BMRB distributes them, read with gemmi's CIF/STAR
reader (save frames included): the loops of the save frames of category
coupling_constants (_Coupling_constant.Code, .Entity_assembly_ID_1,
.Seq_ID_1, .Comp_ID_1, .Atom_ID_1, the same with _2, .Val, .Val_err) and of
category order_parameters (_Order_param.Entity_assembly_ID, .Seq_ID,
.Comp_ID, .Atom_ID, .Order_param_val, .Order_param_val_fit_err). A coupling
is one of the five Quelvar predicts when its two atoms and its number of
bonds (the code's first digit, 3JHNHA) say so:

    3J-HnHa   H and HA of one residue, three bonds
    1J-CaHa   CA and HA of one residue, one bond
    2J-CoCb   C and CB of one residue, two bonds
    1J-CaCb   CA and CB of one residue, one bond
    1J-NCa    N and CA of one residue, one bond

(atoms given as '.' fall back on the codes 3JHNHA, 1JCAHA, 2JCOCB,
1JCACB, 1JNCA). Other couplings are left out and counted. A glycine with
two 3J(HN,HA), one to each alpha hydrogen, has both left out (and
counted): which of its two alpha hydrogens a structure's theta reads
depends on how the structure names them, so neither value is known to be
the one predicted; a glycine with one is kept. An order parameter is S2
when its atom is the amide N or H.

Entity_assembly_ID names a chain by number: the n-th chain of the structure
it is compared with, unless the comparison is given a mapping.
"""

import math
import os
from dataclasses import dataclass

COUPLINGS = ("3J-HnHa", "1J-CaHa", "2J-CoCb", "1J-CaCb", "1J-NCa")
#: The quantities a measured file may hold, named as in Quelvar's tables.
QUANTITIES = COUPLINGS + ("S2",)

_MISSING_TEXTS = ("", "NA", ".", "?")
_TABLE_COLUMNS = ("chain", "residue", "quantity", "value")
_OPTIONAL_COLUMNS = ("error", "name")


class MeasuredError(ValueError):
    """A measured-value file that cannot be read as one of the formats; the
    message names the file and the line or row."""


@dataclass(frozen=True)
class Measurement:
    """One measured value. chain: the chain ID as the file writes it, or
    None; assembly: NMR-STAR's Entity_assembly_ID, or None; name: the
    residue name where the file gives one; error: None where not given;
    origin: where in the file it stands, for messages."""

    chain: object
    assembly: object
    residue: int
    name: object
    quantity: str
    value: float
    error: object
    origin: str


class MeasuredValues:
    """The measurements of a file, in file order, and notes on what was left
    out (other couplings, other order parameters, rows without a value)."""

    def __init__(self, path, values, notes=()):
        self.path = path
        self.values = list(values)
        self.notes = list(notes)

    def __len__(self):
        return len(self.values)

    def __iter__(self):
        return iter(self.values)

    def __repr__(self):
        return f"<quelvar.measured.MeasuredValues {self.path}: {len(self.values)} values>"

    def quantities(self):
        return [q for q in QUANTITIES if any(m.quantity == q for m in self.values)]


def read_measured(path):
    """The MeasuredValues of a table or an NMR-STAR file (told apart by
    their content: NMR-STAR begins with a data_ block)."""
    path = os.fspath(path)
    try:
        with open(path, "rb") as stream:
            head = stream.read(65536)
    except OSError as error:
        raise MeasuredError(f"{path}: {error.strerror}") from None
    for line in head.decode("utf-8", errors="replace").splitlines():
        stripped = line.strip()
        if not stripped or stripped.startswith("#"):
            continue
        if stripped.lower().startswith("data_"):
            return read_nmr_star(path)
        break
    return read_table(path)


def _missing(text):
    return text.strip() in _MISSING_TEXTS


def _float(text, what, where):
    try:
        value = float(text)
    except ValueError:
        raise MeasuredError(f"{where}: {what} {text!r} is not a number") from None
    if not math.isfinite(value):
        raise MeasuredError(f"{where}: {what} {text!r} is not a finite number")
    return value


def _residue_number(text, where):
    try:
        return int(text)
    except ValueError:
        raise MeasuredError(f"{where}: residue {text!r} is not a whole number") from None


def _error(text, where):
    if _missing(text):
        return None
    error = _float(text, "error", where)
    if error <= 0:
        raise MeasuredError(f"{where}: error {text!r} is not above 0")
    return error


def read_table(path):
    """The MeasuredValues of a tab-separated table (see the module)."""
    path = os.fspath(path)
    try:
        with open(path, encoding="utf-8", errors="replace", newline="\n") as stream:
            lines = stream.read().splitlines()
    except OSError as error:
        raise MeasuredError(f"{path}: {error.strerror}") from None
    header, columns = None, None
    values, notes, seen = [], [], {}
    without_value = 0
    for number, line in enumerate(lines, start=1):
        where = f"{path} line {number}"
        if not line.strip() or line.lstrip().startswith("#"):
            continue
        fields = [field.strip() for field in line.rstrip("\r").split("\t")]
        if header is None:
            header = fields
            missing = [c for c in _TABLE_COLUMNS if c not in header]
            unknown = [c for c in header if c not in _TABLE_COLUMNS + _OPTIONAL_COLUMNS]
            if missing or unknown or len(set(header)) != len(header):
                raise MeasuredError(
                    f"{where}: the header must name the columns chain, residue, quantity, value and optionally "
                    f"error and name, separated by tabs (found: {', '.join(header)})"
                )
            columns = {name: header.index(name) for name in header}
            continue
        if len(fields) != len(header):
            raise MeasuredError(f"{where}: {len(fields)} fields where the header names {len(header)}")
        field = {name: fields[index] for name, index in columns.items()}
        quantity = field["quantity"]
        if quantity not in QUANTITIES:
            raise MeasuredError(f"{where}: quantity {quantity!r} is none of {', '.join(QUANTITIES)}")
        if _missing(field["residue"]):
            raise MeasuredError(f"{where}: no residue number")
        residue = _residue_number(field["residue"], where)
        if _missing(field["value"]):
            without_value += 1
            continue
        chain = None if _missing(field["chain"]) else field["chain"]
        name = field.get("name")
        name = None if name is None or _missing(name) else name.upper()
        measurement = Measurement(
            chain, None, residue, name, quantity, _float(field["value"], "value", where),
            _error(field.get("error", ""), where), where,
        )
        _check_duplicate(seen, measurement)
        values.append(measurement)
    if header is None:
        raise MeasuredError(f"{path}: no header line (chain, residue, quantity, value, ...)")
    if without_value:
        notes.append(f"{without_value} lines without a value left out")
    return MeasuredValues(path, values, notes)


def _check_duplicate(seen, measurement):
    key = (measurement.chain, measurement.assembly, measurement.residue, measurement.quantity)
    if key in seen:
        raise MeasuredError(
            f"{measurement.origin}: a second {measurement.quantity} of residue {measurement.residue} "
            f"(the first: {seen[key].origin})"
        )
    seen[key] = measurement


# Atom names of NMR-STAR as the atoms of the couplings: the amide hydrogen,
# the alpha hydrogens (glycine's two), and the heavy atoms.
_ATOM_KINDS = {"H": "H", "HN": "H", "HA": "HA", "HA1": "HA", "HA2": "HA", "HA3": "HA", "HA#": "HA", "HA%": "HA",
               "CA": "CA", "CB": "CB", "C": "C", "CO": "C", "C'": "C", "N": "N"}
_COUPLING_OF_ATOMS = {
    (3, frozenset(("H", "HA"))): "3J-HnHa",
    (1, frozenset(("CA", "HA"))): "1J-CaHa",
    (2, frozenset(("C", "CB"))): "2J-CoCb",
    (1, frozenset(("CA", "CB"))): "1J-CaCb",
    (1, frozenset(("N", "CA"))): "1J-NCa",
}
_COUPLING_OF_CODE = {"3JHNHA": "3J-HnHa", "1JCAHA": "1J-CaHa", "2JCOCB": "2J-CoCb", "1JCACB": "1J-CaCb",
                     "1JNCA": "1J-NCa"}


def _coupling(code, atom1, atom2, seq1, seq2):
    """The quantity of an NMR-STAR coupling, or None for another one."""
    code = code.upper().replace("'", "")
    if atom1 is None or atom2 is None:
        return _COUPLING_OF_CODE.get(code)
    kinds = frozenset((_ATOM_KINDS.get(atom1.upper()), _ATOM_KINDS.get(atom2.upper())))
    bonds = int(code[0]) if code[:1].isdigit() else None
    quantity = _COUPLING_OF_ATOMS.get((bonds, kinds))
    if quantity is None or (seq2 is not None and seq1 != seq2):
        return None
    return quantity


def read_nmr_star(path):
    """The MeasuredValues of an NMR-STAR 3 file (see the module)."""
    path = os.fspath(path)
    import gemmi  # Debian: python3-gemmi

    try:
        document = gemmi.cif.read(path)
    except (RuntimeError, ValueError) as error:
        raise MeasuredError(f"{path}: cannot be read as NMR-STAR: {error}") from None
    except OSError as error:
        raise MeasuredError(f"{path}: {error.strerror or error}") from None
    values, seen = [], {}
    left_out = {}  # reason -> count
    frames = 0
    glycine_couplings = {}  # (assembly, residue) -> the 3J(HN,HA) of a glycine

    def leave_out(reason):
        left_out[reason] = left_out.get(reason, 0) + 1

    def text(row, index):
        if index is None or not row.has(index) or gemmi.cif.is_null(row[index]):
            return None
        return gemmi.cif.as_string(row[index]).strip() or None

    for block in document:
        for frame in _frames(block):
            category = frame.find_value("_Coupling_constant_list.Sf_category")
            if category is not None and gemmi.cif.as_string(category) == "coupling_constants":
                frames += 1
                tags = ["Code", "?Entity_assembly_ID_1", "Seq_ID_1", "?Comp_ID_1", "?Atom_ID_1", "?Seq_ID_2",
                        "?Atom_ID_2", "Val", "?Val_err"]
                table = _table(frame, "_Coupling_constant.", tags, path)
                for index, row in enumerate(table, start=1):
                    where = f"{path}, save frame {frame.name}, coupling row {index}"
                    code, assembly, seq1, comp, atom1, seq2, atom2, value, error = (
                        text(row, k) for k in range(len(tags))
                    )
                    if seq1 is None:
                        raise MeasuredError(f"{where}: no Seq_ID_1")
                    residue = _residue_number(seq1, where)
                    quantity = _coupling(code or "", atom1, atom2, residue,
                                         None if seq2 is None else _residue_number(seq2, where))
                    if quantity is None:
                        leave_out(f"couplings {code} ({atom1}-{atom2})" if atom1 else f"couplings {code}")
                        continue
                    if value is None:
                        leave_out("couplings without a value")
                        continue
                    measurement = Measurement(
                        None, assembly, residue, comp.upper() if comp else None, quantity,
                        _float(value, "value", where), _error(error or "", where), where,
                    )
                    alpha = {str(atom1).upper(), str(atom2).upper()} & {"HA2", "HA3"}
                    if quantity == "3J-HnHa" and alpha:
                        glycine_couplings.setdefault((assembly, residue), []).append(measurement)
                        continue
                    _check_duplicate(seen, measurement)
                    values.append(measurement)
            category = frame.find_value("_Order_parameter_list.Sf_category")
            if category is not None and gemmi.cif.as_string(category) == "order_parameters":
                frames += 1
                # gemmi's find() takes a required tag first.
                tags = ["Seq_ID", "?Entity_assembly_ID", "?Comp_ID", "?Atom_ID", "Order_param_val",
                        "?Order_param_val_fit_err"]
                table = _table(frame, "_Order_param.", tags, path)
                for index, row in enumerate(table, start=1):
                    where = f"{path}, save frame {frame.name}, order-parameter row {index}"
                    seq, assembly, comp, atom, value, error = (text(row, k) for k in range(len(tags)))
                    if atom is not None and atom.upper() not in ("N", "H", "HN"):
                        leave_out(f"order parameters of atom {atom}")
                        continue
                    if value is None:
                        leave_out("order parameters without a value")
                        continue
                    if seq is None:
                        raise MeasuredError(f"{where}: no Seq_ID")
                    measurement = Measurement(
                        None, assembly, _residue_number(seq, where), comp.upper() if comp else None, "S2",
                        _float(value, "value", where), _error(error or "", where), where,
                    )
                    _check_duplicate(seen, measurement)
                    values.append(measurement)
    for couplings in glycine_couplings.values():
        if len(couplings) > 1:
            for _ in couplings:
                leave_out("3J(HN,HA2) and 3J(HN,HA3) of glycines (which one is predicted depends on the names)")
            continue
        _check_duplicate(seen, couplings[0])
        values.append(couplings[0])
    if frames == 0:
        raise MeasuredError(
            f"{path}: no save frame of category coupling_constants or order_parameters"
        )
    notes = [f"{count} {reason} left out" for reason, count in sorted(left_out.items())]
    return MeasuredValues(path, values, notes)


def _frames(block):
    """The save frames of a block, and the block itself (a file whose loops
    stand outside save frames)."""
    frames = [item.frame for item in block if item.frame is not None]
    return frames + [block]


def _table(frame, prefix, tags, path):
    table = frame.find(prefix, tags)
    if table.width() == 0:
        required = ", ".join(prefix + tag for tag in tags if not tag.startswith("?"))
        raise MeasuredError(f"{path}: save frame {frame.name} lacks one of the loop columns {required}")
    return table
