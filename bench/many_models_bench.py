#!/usr/bin/python3
"""Files of many models, read in linear time: one-atom models, 10^4, 10^5 and
10^6 of them, as PDB and as mmCIF, run with --model 1 (every model is read
and checked before the one asked for is kept).

    /usr/bin/python3 bench/many_models_bench.py [--build build] [--largest 1000000]

Prints a Markdown table of seconds and peak memory per file; the time should
grow tenfold from row to row, not a hundredfold.
"""

import argparse
import pathlib
import resource
import subprocess
import tempfile
import time

ROOT = pathlib.Path(__file__).resolve().parents[1]
ATOM = "ATOM      1  CA  ALA A   1       0.000   0.000   0.000  1.00  0.00           C\n"
CIF_HEAD = (
    "data_models\nloop_\n_atom_site.group_PDB\n_atom_site.id\n_atom_site.label_atom_id\n"
    "_atom_site.label_comp_id\n_atom_site.label_seq_id\n_atom_site.Cartn_x\n_atom_site.Cartn_y\n"
    "_atom_site.Cartn_z\n_atom_site.pdbx_PDB_model_num\n"
)


def write_models(folder, count):
    pdb, cif = folder / f"models{count}.pdb", folder / f"models{count}.cif"
    with open(pdb, "w") as out:
        for m in range(1, count + 1):
            out.write(f"MODEL     {m:4d}\n{ATOM}ENDMDL\n")
    with open(cif, "w") as out:
        out.write(CIF_HEAD)
        for m in range(1, count + 1):
            out.write(f"ATOM {m} CA ALA 1 0.0 0.0 0.0 {m}\n")
    return pdb, cif


def main():
    parser = argparse.ArgumentParser(description=__doc__.split("\n\n")[0])
    parser.add_argument("--build", default=str(ROOT / "build"))
    parser.add_argument("--largest", type=int, default=10**6)
    options = parser.parse_args()
    program = pathlib.Path(options.build).resolve() / "Quelvar"
    print("| file | models | seconds | peak memory |")
    print("|---|---:|---:|---:|")
    with tempfile.TemporaryDirectory() as name:
        folder = pathlib.Path(name)
        count = 10**4
        while count <= options.largest:
            for path in write_models(folder, count):
                start = time.perf_counter()
                subprocess.run([str(program), "-q", "-o", str(folder), "--model", "1", str(path)], check=True)
                seconds = time.perf_counter() - start
                peak = resource.getrusage(resource.RUSAGE_CHILDREN).ru_maxrss
                print(f"| {path.suffix[1:]} | {count:,} | {seconds:.2f} | {peak / 1024:.0f} MB (largest so far) |")
            count *= 10


if __name__ == "__main__":
    main()
