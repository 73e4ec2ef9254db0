#!/usr/bin/env python3
"""Writes peptide.pdb: a 14-residue peptide with ideal bond geometry, built
atom by atom from bond lengths, bond angles and torsions (phi, psi, omega).

Hydrogens carry the CHARMM names that Quelvar reads (" HN ", " HA ", and
" HA1"/" HA2" on the glycine). The chain holds a glycine and a proline (which
has no amide hydrogen), a helical stretch and an extended stretch, so every
column of both output tables shows something. Run: python3 make_peptide.py
"""
import math

SEQUENCE = ["MET", "GLN", "ILE", "PHE", "VAL", "LYS", "THR", "LEU",
            "THR", "GLY", "LYS", "PRO", "SER", "GLU"]
# (phi, psi) per residue: extended strand, then a helical turn, then a loop.
ANGLES = [(-120, 135), (-91, 138), (-131, 163), (-116, 140), (-105, 128),
          (-95, 150), (-60, -45), (-63, -41), (-65, -39), (80, 10),
          (-70, 145), (-65, 140), (-75, 160), (-80, 150)]


def sub(a, b): return [a[i] - b[i] for i in range(3)]
def add(a, b): return [a[i] + b[i] for i in range(3)]
def scale(a, s): return [x * s for x in a]
def cross(a, b): return [a[1]*b[2]-a[2]*b[1], a[2]*b[0]-a[0]*b[2], a[0]*b[1]-a[1]*b[0]]
def unit(a): return scale(a, 1.0 / math.sqrt(sum(x * x for x in a)))


def place(a, b, c, length, angle, torsion):
    """Position of d bonded to c, with bond angle b-c-d and torsion a-b-c-d (degrees)."""
    angle, torsion = math.radians(angle), math.radians(torsion)
    bc = unit(sub(c, b))
    n = unit(cross(sub(b, a), bc))
    m = cross(n, bc)
    d2 = [-length * math.cos(angle),
          length * math.sin(angle) * math.cos(torsion),
          length * math.sin(angle) * math.sin(torsion)]
    return add(c, add(scale(bc, d2[0]), add(scale(m, d2[1]), scale(n, d2[2]))))


def build():
    atoms = []  # (name, residue name, residue number, xyz)
    n, ca = [0.0, 0.0, 0.0], [1.458, 0.0, 0.0]
    c = place([0.0, 1.0, 0.0], n, ca, 1.525, 111.2, -60.0)
    prev = None
    for i, res in enumerate(SEQUENCE):
        num = i + 1
        phi, psi = ANGLES[i]
        if prev is not None:
            pn, pca, pc = prev
            n = place(pn, pca, pc, 1.329, 116.2, ANGLES[i - 1][1])
            ca = place(pca, pc, n, 1.458, 121.7, 180.0)
            c = place(pc, n, ca, 1.525, 111.2, phi)
        atoms.append((" N  ", res, num, n))
        if res != "PRO":
            if prev is not None:
                h = place(prev[1], prev[2], n, 1.01, 119.0, 0.0)
            else:
                h = place(c, ca, n, 1.01, 109.5, 180.0)
            atoms.append((" HN ", res, num, h))
        atoms.append((" CA ", res, num, ca))
        if res == "GLY":
            atoms.append((" HA1", res, num, place(n, c, ca, 1.09, 108.5, -118.0)))
            atoms.append((" HA2", res, num, place(n, c, ca, 1.09, 108.5, 122.6)))
        else:
            atoms.append((" HA ", res, num, place(n, c, ca, 1.09, 108.5, -118.0)))
            cb = place(n, c, ca, 1.53, 110.1, 122.6)
            atoms.append((" CB ", res, num, cb))
            if res == "PRO":
                cg = place(c, ca, cb, 1.50, 104.5, -150.0)
                atoms.append((" CG ", res, num, cg))
                atoms.append((" CD ", res, num, place(ca, cb, cg, 1.50, 105.5, 30.0)))
        atoms.append((" C  ", res, num, c))
        # Next residue's N sits at psi; the carbonyl O points the other way.
        atoms.append((" O  ", res, num, place(n, ca, c, 1.231, 120.5, psi + 180.0)))
        prev = (n, ca, c)
    return atoms


def main():
    lines = ["REMARK   Ideal-geometry test peptide written by make_peptide.py\n"]
    for serial, (name, res, num, (x, y, z)) in enumerate(build(), start=1):
        element = name.strip()[0] if not name[0].isdigit() else name[1]
        lines.append("ATOM  %5d %-4s %3s A%4d    %8.3f%8.3f%8.3f  1.00  0.00           %s\n"
                     % (serial, name, res, num, x, y, z, element))
    lines.append("END\n")
    with open("peptide.pdb", "w") as out:
        out.writelines(lines)


if __name__ == "__main__":
    main()
