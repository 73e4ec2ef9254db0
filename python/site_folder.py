"""Prints the folder under PREFIX where this Python finds packages.

Used by `cmake --install`: the folder of sys.path (or the user site) that
lies under the prefix, as lib/... (so /usr/local gives Debian's
lib/python3.X/dist-packages and ~/.local the user site); for any other
prefix lib/python3/dist-packages, to be put on PYTHONPATH.
"""
import os
import site
import sys


def site_folder(prefix):
    prefix = os.path.realpath(prefix)
    candidates = list(sys.path) + [site.getusersitepackages()]
    for path in candidates:
        if not path.endswith(("dist-packages", "site-packages")):
            continue
        real = os.path.realpath(path)
        if os.path.commonpath([real, prefix]) == prefix and os.path.relpath(real, prefix).startswith("lib"):
            return path
    return os.path.join(prefix, "lib", "python3", "dist-packages")


if __name__ == "__main__":
    print(site_folder(sys.argv[1]))
