#!/usr/bin/python3
"""The models, chains and segments of a structure file, as Quelvar's options name them.

    structure_contents.py FILE OUTPUT_FOLDER

Writes OUTPUT_FOLDER/models.txt (the numbers of the MODEL records, or of
pdbx_PDB_model_num in mmCIF; one line each; "1" for a file without models),
OUTPUT_FOLDER/chains.txt (the chain identifiers of the ATOM records, column
22 or auth_asym_id, in the order of their first atom; a blank PDB chain is
written as a single blank) and OUTPUT_FOLDER/segments.txt (the segment
identifiers of the ATOM records, columns 73-76 without blanks or
label_asym_id, in the same order, of the segments with a backbone: atoms N
and CA, so that water and ion segments have no run; none for a PDB file
without them). PDB
and mmCIF files, plain or gzip; mmCIF is read with gemmi's Python module,
and a table without group_PDB is told apart by the entity types, as Quelvar
does (polymer rows, and rows without an entity type, are ATOM).
"""

import gzip
import os
import sys


def read_text(path):
    with open(path, "rb") as stream:
        data = stream.read()
    if data[:2] == b"\x1f\x8b":
        data = gzip.decompress(data)
    return data.decode("latin-1")


def is_mmcif(text):
    for line in text.splitlines():
        stripped = line.strip()
        if not stripped or stripped.startswith("#"):
            continue
        return stripped.lower().startswith("data_")
    return False


def pdb_contents(text):
    models, chains, segments = [], [], {}
    for line in text.splitlines():
        if line.startswith("MODEL "):
            try:
                models.append(int(line[10:14] if len(line) >= 14 else line[6:]))
            except ValueError:
                models.append(len(models) + 1)
        elif line.startswith("ATOM"):
            chain = line[21] if len(line) > 21 else " "
            if chain not in chains:
                chains.append(chain)
            segment = line[72:76].strip()
            if segment:
                segments.setdefault(segment, set()).add(line[12:16])
    return models or [1], chains, with_backbone(segments)


def with_backbone(segments):
    """The segments (name -> atom names, in order) with atoms N and CA."""
    return [name for name, atoms in segments.items() if {" N  ", " CA "} <= atoms]


def mmcif_contents(text):
    import gemmi  # Debian: python3-gemmi

    block = gemmi.cif.read_string(text).sole_block()
    table = block.find("_atom_site.", ["id", "?group_PDB", "?auth_asym_id", "?label_asym_id", "?pdbx_PDB_model_num",
                                       "?label_entity_id"])
    types = {gemmi.cif.as_string(row[0]): gemmi.cif.as_string(row[1]).lower()
             for row in block.find("_entity.", ["id", "type"])}
    models, chains, segments = [], [], {}
    names = block.find("_atom_site.", ["id", "?auth_atom_id", "?label_atom_id"])
    for index, row in enumerate(table):
        if row.has(1) and row[1] != "ATOM":
            continue
        if not row.has(1) and types.get(gemmi.cif.as_string(row[5]) if row.has(5) else "", "polymer") not in (
                "polymer", "", "?", "."):
            continue  # water or another entity: HETATM
        segment = gemmi.cif.as_string(row[3]) if row.has(3) else ""
        if segment:
            name_row = names[index]
            name = gemmi.cif.as_string(name_row[1] if name_row.has(1) else name_row[2] if name_row.has(2) else "")
            segments.setdefault(segment, set()).add({"N": " N  ", "CA": " CA "}.get(name, name))
        chain = row[2] if row.has(2) and row[2] not in ("?", ".") else (row[3] if row.has(3) else " ")
        chain = gemmi.cif.as_string(chain) or " "
        if chain not in chains:
            chains.append(chain)
        model = int(row[4]) if row.has(4) and row[4] not in ("?", ".") else 1
        if model not in models:
            models.append(model)
    return models or [1], chains, with_backbone(segments)


def main(path, folder):
    text = read_text(path)
    models, chains, segments = (mmcif_contents if is_mmcif(text) else pdb_contents)(text)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "models.txt"), "w") as stream:
        stream.writelines(f"{model}\n" for model in models)
    with open(os.path.join(folder, "chains.txt"), "w") as stream:
        stream.writelines(f"{chain}\n" for chain in chains)
    with open(os.path.join(folder, "segments.txt"), "w") as stream:
        stream.writelines(f"{segment}\n" for segment in segments)


if __name__ == "__main__":
    main(*sys.argv[1:3])
