"""Split an NMR ensemble into one PDB file per model.

Quelvar indexes atoms by serial number, and the models of an ensemble
restart their serials, so a run over the whole file keeps the last model's
atoms. To predict every model, each MODEL ... ENDMDL block becomes a file of
its own, named model_<k>.pdb with k counting the models in file order from 1.

Each model file holds the identifying header records (HEADER, TITLE, EXPDTA,
CRYST1), the lines of its block byte for byte (ATOM, HETATM, TER, ANISOU,
...; the MODEL and ENDMDL lines themselves are left out) and a closing END.
Lines keep their own line ends, CR LF included, so Quelvar reads each model
exactly as it reads that block inside the ensemble. Records between or after
the blocks (CONECT, MASTER, END) are not copied.

A file with fewer than two MODEL records is not an ensemble: nothing is
written, and the structure is run as it is. Input compressed with gzip is
recognised by its first two bytes, as Quelvar does.

Usage: split_models.py STRUCTURE OUTPUT_FOLDER
"""

import gzip
import os
import sys

HEADER_RECORDS = (b"HEADER", b"TITLE ", b"EXPDTA", b"CRYST1")


def open_structure(path):
    with open(path, "rb") as probe:
        compressed = probe.read(2) == b"\x1f\x8b"
    return gzip.open(path, "rb") if compressed else open(path, "rb")


def is_model_record(line):
    return line[:6] == b"MODEL " or line.rstrip(b"\r\n") == b"MODEL"


def count_models(path):
    with open_structure(path) as stream:
        return sum(1 for line in stream if is_model_record(line))


def split_models(path, folder):
    """Write model_<k>.pdb into folder (created) and return the number of
    models written; 0 for a file with fewer than two models."""
    os.makedirs(folder, exist_ok=True)
    if count_models(path) < 2:
        return 0
    header = []
    written = 0
    model = None
    line_end = b"\n"
    with open_structure(path) as stream:
        for line in stream:
            if is_model_record(line):
                if model is not None:  # a MODEL without ENDMDL ends the block before it
                    model.write(b"END" + line_end)
                    model.close()
                written += 1
                line_end = b"\r\n" if line.endswith(b"\r\n") else b"\n"
                model = open(os.path.join(folder, f"model_{written}.pdb"), "wb")
                model.writelines(header)
            elif line[:6] == b"ENDMDL":
                if model is not None:
                    model.write(b"END" + line_end)
                    model.close()
                    model = None
            elif model is not None:
                model.write(line)
            elif written == 0 and line[:6] in HEADER_RECORDS:
                header.append(line if line.endswith(b"\n") else line + b"\n")
    if model is not None:
        if not line.endswith(b"\n"):
            model.write(line_end)
        model.write(b"END" + line_end)
        model.close()
    return written


def main(argv):
    if len(argv) != 3:
        print(__doc__.strip().splitlines()[-1], file=sys.stderr)
        return 2
    try:
        split_models(argv[1], argv[2])
    except OSError as error:
        print(f"split_models: {error.filename or argv[1]}: {error.strerror}", file=sys.stderr)
        return 1
    except (EOFError, gzip.BadGzipFile) as error:
        print(f"split_models: {argv[1]}: corrupt or truncated gzip data ({error})", file=sys.stderr)
        return 1
    return 0


if __name__ == "__main__":
    sys.exit(main(sys.argv))
