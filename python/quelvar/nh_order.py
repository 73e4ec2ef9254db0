"""The generalized order parameter of the backbone N-H bond vectors over
frames of a trajectory or an ensemble: dynamics' own S2, beside Quelvar's
contact-model S2 and never under its name.

For the unit vector u from N to H of a residue's amide group, after each
frame has been superposed on a reference (its CA atoms fitted by least
squares onto those of the reference, rotation only, so that the overall
tumbling is removed),

    S2-NH = 3/2 * sum over a, b of <u_a u_b>^2 - 1/2,     a, b in x, y, z

where <.> is the mean over the frames. This is the long-time limit (the
plateau) of the internal correlation function of the bond vector, the
usual order parameter computed from simulations; it assumes that the
frames sample the internal motion and says nothing about motions slower
than the run. A rigid structure gives 1 for every bond.

The atoms are those Quelvar reads: in each residue row the amide hydrogen
(" HN ", or " H  " with hydrogen_names="pdb") and nitrogen (" N  "), the last
of each name where a row has several, as the program takes them. Only an
amide has the bond: a residue whose row lacks either atom (prolines), or
that has no carbonyl carbon (" C  ") in the row before it (residue 1 and
every other chain start, whose nitrogen is an amine), has no value. The
frames are superposed on the CA atoms of every residue row (with chain=,
those of the chain).

With add_hydrogens, an amide hydrogen the frames place has no point of its
own: its bond vector is the direction the placement gives it, the external
bisector of the angle C(i-1)-N-CA (the unit vectors N - C(i-1) and N - CA
added), in every frame where C(i-1) lies within 2.0 A of N (elsewhere the
frame places none, and the bond counts as missing in it).

The means <u_a u_b> over parts of a trajectory combine exactly (counts add,
means weighted by counts: quelvar.statistics.combine), so the S2-NH of runs
over chunks of frames is that of all frames at once, provided every chunk
is superposed on the same reference: quelvar-traj takes frame 0 of the
trajectory whatever its --start (or the frame its options name), and the
trajectory workflow gives every chunk the entry's first frame.
"""

import numpy as np

from . import statistics

#: The six distinct products u_a u_b, in the order of their moments.
COMPONENTS = ("xx", "xy", "xz", "yy", "yz", "zz")
_PAIRS = ((0, 0), (0, 1), (0, 2), (1, 1), (1, 2), (2, 2))
_WEIGHTS = np.array([1.0, 2.0, 2.0, 1.0, 2.0, 1.0])  # off-diagonal products stand twice in the sum
#: The name of the quantity in tables.
NAME = "S2-NH"
#: The H index of a row whose amide hydrogen each frame places.
PLACED = -2
#: A placed amide hydrogen needs C(i-1) within this distance of N (A).
BOND_LIMIT = 2.0


def _hybrid36(field):
    """A PDB integer field, decimal or hybrid-36 (as the program reads them)."""
    text = field.strip()
    if text[:1].isalpha():
        width = len(field)
        upper = field[0].isupper()
        digits = "0123456789" + ("ABCDEFGHIJKLMNOPQRSTUVWXYZ" if upper else "abcdefghijklmnopqrstuvwxyz")
        value = 0
        for character in field:
            value = value * 36 + digits.index(character)
        place = 36 ** (width - 1)
        value = value - 10 * place + 10**width
        return value + (0 if upper else 26 * place)
    return int(text) if text else 0


def bond_vector_atoms(structure):
    """For the residue rows with atoms of structure (a quelvar.Structure made
    from arrays or an atom group): the indices of the N and H atoms of each
    row in the frames' points (-1 where the row has none, PLACED for an
    amide hydrogen placed in every frame), the indices of the CA atoms of
    all rows, and per row the indices of the C atom of the row before and
    of the row's CA atom (-1: none), from which a placed hydrogen stands."""
    records = structure.records
    if records is None:
        raise ValueError(
            f"{structure.name} computes only its own coordinates; the N-H order parameter needs frames "
            "(make the structure with Structure.from_atomgroup, from_mdtraj or from_arrays)"
        )
    rows = len(structure.resnames)
    n = np.full(rows + 1, -1, dtype=np.int64)
    h = np.full(rows + 1, -1, dtype=np.int64)
    c = np.full(rows + 1, -1, dtype=np.int64)
    ca_of_row = np.full(rows + 1, -1, dtype=np.int64)
    ca = []
    for line in records.splitlines():
        if not line.startswith("ATOM"):
            continue
        index = _hybrid36(line[6:11]) - 1  # the records number atom i as i + 1
        row = _hybrid36(line[22:26])
        if not 1 <= row <= rows:
            continue  # an atom of another chain: a contact partner without a row
        name = line[12:16]
        if name == " N  ":
            n[row] = max(n[row], index)
        elif name == " HN ":
            h[row] = max(h[row], index)
        elif name == " CA ":
            ca.append(index)
            ca_of_row[row] = max(ca_of_row[row], index)
        elif name == " C  ":
            c[row] = max(c[row], index)
    # An amide nitrogen is bonded to the carbonyl carbon of the residue before.
    c_before = np.full(rows + 1, -1, dtype=np.int64)
    c_before[2:] = c[1:-1]
    n[c_before < 0] = -1
    # Hydrogens numbered beyond the frames' points are the ones placed in
    # every frame; their bond vectors come from C(i-1), N and CA.
    points = structure.n_atoms
    h[(h >= points) & (ca_of_row >= 0)] = PLACED
    h[h >= points] = -1
    with_atoms = structure.resnames != ""
    placement = (c_before[1:][with_atoms], ca_of_row[1:][with_atoms])
    return n[1:][with_atoms], h[1:][with_atoms], np.array(sorted(ca), dtype=np.int64), placement


def superposing_rotations(mobile, reference):
    """Rotations (frames, 3, 3) that best superpose the centred points mobile
    (frames, k, 3) onto the centred reference (k, 3) in the least-squares
    sense (Kabsch): R @ mobile[f, i] is near reference[i]. Frames with a
    coordinate that is not finite get NaN."""
    rotations = np.full((len(mobile), 3, 3), np.nan)
    finite = np.isfinite(mobile).all(axis=(1, 2))
    if not finite.any():
        return rotations
    covariance = np.swapaxes(mobile[finite], 1, 2) @ reference  # sum over k of mobile_ki reference_kj
    u, _, vt = np.linalg.svd(covariance)
    # R = V U^T; a reflection is no motion: flip the axis of the smallest
    # singular value.
    sign = np.sign(np.linalg.det(np.swapaxes(vt, 1, 2) @ np.swapaxes(u, 1, 2)))
    sign[sign == 0] = 1.0
    vt[:, 2, :] *= sign[:, None]
    rotations[finite] = np.swapaxes(vt, 1, 2) @ np.swapaxes(u, 1, 2)
    return rotations


class BondVectorOrder:
    """Accumulates the N-H bond-vector order parameter over frames.

    n_atoms, h_atoms: per residue row the index of the N and H atom in a
    frame's points (-1: none); ca_atoms: the atoms superposed. reference:
    the points (atoms, 3) of the reference frame, or None for the first
    frame added.
    """

    def __init__(self, n_atoms, h_atoms, ca_atoms, reference=None, placement=None):
        self.n_atoms = np.asarray(n_atoms, dtype=np.int64)
        self.h_atoms = np.asarray(h_atoms, dtype=np.int64)
        self.ca_atoms = np.asarray(ca_atoms, dtype=np.int64)
        rows = len(self.n_atoms)
        if placement is None:
            placement = (np.full(rows, -1), np.full(rows, -1))
        self.placement = tuple(np.asarray(p, dtype=np.int64) for p in placement)
        c_before, ca_of_row = self.placement
        self._own = (self.n_atoms >= 0) & (self.h_atoms >= 0)
        self._placed = (self.n_atoms >= 0) & (self.h_atoms == PLACED) & (c_before >= 0) & (ca_of_row >= 0)
        self._present = self._own | self._placed
        self._reference = None
        self._parts = []
        if reference is not None:
            self.set_reference(reference)

    @classmethod
    def of_structure(cls, structure, reference=None):
        n, h, ca, placement = bond_vector_atoms(structure)
        return cls(n, h, ca, reference=reference, placement=placement)

    @property
    def reference(self):
        """The centred CA points of the reference (None before any frame)."""
        return self._reference

    def set_reference(self, points):
        ca = np.asarray(points, dtype=np.float64)[self.ca_atoms]
        if not np.isfinite(ca).all():
            raise ValueError("the reference frame has CA coordinates that are not finite numbers")
        self._reference = ca - ca.mean(axis=0)

    def reference_signature(self):
        """(CA count, mean squared distance of the reference's CA atoms from
        their centre): parts of a trajectory superposed on one reference
        share it."""
        if self._reference is None:
            return len(self.ca_atoms), float("nan")
        return len(self.ca_atoms), float((self._reference**2).sum(axis=1).mean())

    def products(self, frames):
        """u_a u_b (frames, rows, 6) of the superposed unit vectors of frames
        (frames, atoms, 3); NaN where a row has no bond vector."""
        frames = np.asarray(frames)
        if frames.ndim == 2:
            frames = frames[None]
        count, rows = len(frames), len(self.n_atoms)
        products = np.full((count, rows, 6), np.nan)
        if self._reference is None and count:
            self.set_reference(frames[0])
        if len(self.ca_atoms) < 3 or not self._present.any() or count == 0:
            return products
        ca = frames[:, self.ca_atoms].astype(np.float64)
        rotations = superposing_rotations(ca - ca.mean(axis=1, keepdims=True), self._reference)
        present = self._present
        units = np.empty((count, int(present.sum()), 3))
        own = self._own[present]
        nitrogen = frames[:, self.n_atoms[self._own]].astype(np.float64)
        bonds = frames[:, self.h_atoms[self._own]].astype(np.float64) - nitrogen
        units[:, own] = bonds / np.linalg.norm(bonds, axis=2, keepdims=True)
        if self._placed.any():
            units[:, ~own] = self._placed_units(frames)
        units = units @ np.swapaxes(rotations, 1, 2)  # R u of every bond
        for k, (a, b) in enumerate(_PAIRS):
            products[:, present, k] = units[:, :, a] * units[:, :, b]
        return products

    def _placed_units(self, frames):
        """Unit N-H vectors (frames, placed rows, 3) of the placed hydrogens:
        the external bisector of C(i-1)-N-CA; NaN in a frame whose C(i-1) is
        more than 2.0 A from N (no hydrogen placed there)."""
        c_before, ca_of_row = (p[self._placed] for p in self.placement)
        nitrogen = frames[:, self.n_atoms[self._placed]].astype(np.float64)
        from_c = nitrogen - frames[:, c_before]
        from_ca = nitrogen - frames[:, ca_of_row]
        c_distance = np.linalg.norm(from_c, axis=2, keepdims=True)
        bisector = from_c / c_distance + from_ca / np.linalg.norm(from_ca, axis=2, keepdims=True)
        units = bisector / np.linalg.norm(bisector, axis=2, keepdims=True)
        units[np.broadcast_to(c_distance > BOND_LIMIT, units.shape)] = np.nan
        return units

    def add(self, frames):
        """Adds frames (frames, atoms, 3) or one frame (atoms, 3)."""
        products = self.products(frames)
        self._parts.append([statistics.moments(products[:, :, k]) for k in range(6)])

    def moments(self):
        """Per component (COMPONENTS order) the moments (n, mean, m2) per row
        over every frame added."""
        if not self._parts:
            rows = len(self.n_atoms)
            empty = (np.zeros(rows, dtype=np.int64), np.full(rows, np.nan), np.full(rows, np.nan))
            return [empty] * 6
        return [statistics.combine([part[k] for part in self._parts]) for k in range(6)]

    def s2(self):
        """(S2-NH, frames) per row; NaN where no frame had the bond vector."""
        return order_parameter(self.moments())


def order_parameter(moments):
    """(S2-NH, n) per row from the moments of the six components."""
    n = np.asarray(moments[0][0])
    means = np.stack([np.asarray(m[1], dtype=np.float64) for m in moments], axis=-1)
    with np.errstate(invalid="ignore"):
        s2 = 1.5 * (means**2 * _WEIGHTS).sum(axis=-1) - 0.5
    return np.where(n > 0, s2, np.nan), n


def s2_nh(structure, frames, reference=None):
    """S2-NH per residue row with atoms of structure over frames (frames,
    atoms, 3), superposed on reference (points of one frame; default the
    first of frames). Returns (S2-NH, n)."""
    order = BondVectorOrder.of_structure(structure, reference)
    order.add(frames)
    return order.s2()
