#!/usr/bin/python3
"""The models and the chains of a structure file, as Quelvar's options name them.

    structure_contents.py FILE OUTPUT_FOLDER

Writes OUTPUT_FOLDER/models.txt (the numbers of the MODEL records, or of
pdbx_PDB_model_num in mmCIF; one line each; "1" for a file without models)
and OUTPUT_FOLDER/chains.txt (the chain identifiers of the ATOM records,
column 22 or auth_asym_id, in the order of their first atom; a blank PDB
chain is written as a single blank). PDB and mmCIF files, plain or gzip;
mmCIF is read with gemmi's Python module.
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
    models, chains = [], []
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
    return models or [1], chains


def mmcif_contents(text):
    import gemmi  # Debian: python3-gemmi

    block = gemmi.cif.read_string(text).sole_block()
    table = block.find("_atom_site.", ["id", "?group_PDB", "?auth_asym_id", "?label_asym_id", "?pdbx_PDB_model_num"])
    models, chains = [], []
    for row in table:
        if row.has(1) and row[1] != "ATOM":
            continue
        chain = row[2] if row.has(2) and row[2] not in ("?", ".") else (row[3] if row.has(3) else " ")
        chain = gemmi.cif.as_string(chain) or " "
        if chain not in chains:
            chains.append(chain)
        model = int(row[4]) if row.has(4) and row[4] not in ("?", ".") else 1
        if model not in models:
            models.append(model)
    return models or [1], chains


def main(path, folder):
    text = read_text(path)
    models, chains = (mmcif_contents if is_mmcif(text) else pdb_contents)(text)
    os.makedirs(folder, exist_ok=True)
    with open(os.path.join(folder, "models.txt"), "w") as stream:
        stream.writelines(f"{model}\n" for model in models)
    with open(os.path.join(folder, "chains.txt"), "w") as stream:
        stream.writelines(f"{chain}\n" for chain in chains)


if __name__ == "__main__":
    main(*sys.argv[1:3])
