#!/usr/bin/python3
"""quelvar-plot draws the shipped example as an image with gaps for missing values.

Runs under the same system Python as quelvar-plot, where Debian's matplotlib
lives; exits with 77 (skipped) when matplotlib is not installed.

Usage: plot_test.py SOURCE_DIR
"""

import importlib.machinery
import importlib.util
import math
import os
import struct
import subprocess
import sys
import tempfile
import unittest
import xml.etree.ElementTree as ElementTree

SOURCE_DIR = os.path.abspath(sys.argv.pop(1) if len(sys.argv) > 1 else os.path.join(os.path.dirname(__file__), ".."))
PLOT = os.path.join(SOURCE_DIR, "tools", "quelvar-plot")
EXAMPLE = os.path.join(SOURCE_DIR, "examples", "expected")


def load_plot_module():
    loader = importlib.machinery.SourceFileLoader("quelvar_plot", PLOT)
    spec = importlib.util.spec_from_loader("quelvar_plot", loader)
    module = importlib.util.module_from_spec(spec)
    loader.exec_module(module)
    return module


def run_plot(*arguments):
    return subprocess.run([PLOT, *arguments], capture_output=True, text=True, timeout=120)


class Temp(unittest.TestCase):
    def setUp(self):
        self._temp = tempfile.TemporaryDirectory(prefix="quelvar-plot-")
        self.dir = self._temp.name

    def tearDown(self):
        self._temp.cleanup()


class DrawExample(Temp):
    def test_png_of_the_example_is_a_drawn_image(self):
        out = os.path.join(self.dir, "peptide.png")
        run = run_plot(EXAMPLE, "-o", out)
        self.assertEqual((run.returncode, run.stdout, run.stderr), (0, "", ""))
        with open(out, "rb") as stream:
            head = stream.read(24)
        self.assertEqual(head[:8], b"\x89PNG\r\n\x1a\n")
        width, height = struct.unpack(">II", head[16:24])
        self.assertGreaterEqual(width, 600)
        self.assertGreaterEqual(height, 800)
        import matplotlib.image
        pixels = matplotlib.image.imread(out)
        self.assertEqual(pixels.shape[:2], (height, width))
        # White paper with blue lines: many pixels are not white, many are.
        not_white = (pixels[:, :, :3] < 0.9).any(axis=2).mean()
        self.assertGreater(not_white, 0.02)
        self.assertLess(not_white, 0.5)
        bluish = ((pixels[:, :, 2] > 0.6) & (pixels[:, :, 0] < 0.3)).mean()
        self.assertGreater(bluish, 0.001)

    def test_default_output_is_profile_png_in_the_folder(self):
        folder = os.path.join(self.dir, "run")
        os.makedirs(folder)
        for name in ("Jc_pred.tab", "order_parameters.out"):
            os.symlink(os.path.join(EXAMPLE, name), os.path.join(folder, name))
        run = run_plot(folder)
        self.assertEqual(run.returncode, 0, run.stderr)
        self.assertTrue(os.path.getsize(os.path.join(folder, "profile.png")) > 0)

    def test_svg_carries_residue_names_as_text(self):
        out = os.path.join(self.dir, "peptide.svg")
        run = run_plot(EXAMPLE, "-o", out, "--title", "peptide")
        self.assertEqual(run.returncode, 0, run.stderr)
        texts = ["".join(element.itertext()) for element in ElementTree.parse(out).iter("{http://www.w3.org/2000/svg}text")]
        for label in ("MET 1", "GLN 2", "PRO 12", "GLU 14", "S2", "1J-NCa / Hz", "peptide"):
            with self.subTest(label):
                self.assertIn(label, texts)
        self.assertFalse([text for text in texts if "9999" in text])


class Gaps(unittest.TestCase):
    @classmethod
    def setUpClass(cls):
        plot = load_plot_module()
        residues = plot.quelvar_tables.read_run(EXAMPLE)
        figure = plot.build_figure(residues, "peptide")
        cls.panels = {}
        for ax, (column, _) in zip(figure.axes, plot.PANELS):
            line = ax.get_lines()[0]
            cls.panels[column] = dict(zip(line.get_xdata(), line.get_ydata()))
        cls.ticks = [label.get_text() for label in figure.axes[-1].get_xticklabels()]

    def test_missing_values_are_gaps_and_the_rest_are_drawn(self):
        cases = [  # panel, residue, drawn value (None: a gap)
            ("S2", 1, None),            # residue 1 has no order parameter
            ("S2", 12, None),           # nor has the proline
            ("S2", 2, 0.350),
            ("S2", 14, 0.454),
            ("3J-HnHa", 1, None),       # no theta for residue 1 ...
            ("3J-HnHa", 12, None),      # ... nor for the proline (no amide H)
            ("3J-HnHa", 2, 8.475),
            ("1J-CaHa", 1, None),       # no phi
            ("1J-CaHa", 14, None),      # no psi for the last residue
            ("1J-CaHa", 7, 146.624),
            ("2J-CoCb", 14, 2.303),     # depends on phi only
            ("1J-CaCb", 10, None),      # glycine: no base value
            ("1J-CaCb", 13, 41.231),
            ("1J-NCa", 14, None),
            ("1J-NCa", 10, 10.193),
        ]
        for panel, residue, expected in cases:
            with self.subTest(panel=panel, residue=residue):
                drawn = self.panels[panel][residue]
                if expected is None:
                    self.assertTrue(math.isnan(drawn), drawn)
                else:
                    self.assertAlmostEqual(drawn, expected, places=6)

    def test_every_residue_is_on_the_axis_and_no_marker_is_drawn(self):
        for panel, points in self.panels.items():
            with self.subTest(panel):
                self.assertEqual(sorted(points), list(range(1, 15)))
                self.assertFalse([value for value in points.values() if value < -1000])
        self.assertEqual(self.ticks[:3], ["MET 1", "GLN 2", "ILE 3"])
        self.assertEqual(len(self.ticks), 14)


class Refusals(Temp):
    def test_unusable_input_ends_with_a_message_and_status_1(self):
        broken = os.path.join(self.dir, "broken")
        os.makedirs(broken)
        with open(os.path.join(broken, "Jc_pred.tab"), "w") as stream:
            stream.write("# Residue    3J-HnHa\n   1  MET  garbage\n")
        with open(os.path.join(broken, "order_parameters.out"), "w"):
            pass
        empty = os.path.join(self.dir, "empty")
        os.makedirs(empty)
        with open(os.path.join(empty, "Jc_pred.tab"), "w") as stream:
            stream.write("# Residue    3J-HnHa\n")
        with open(os.path.join(empty, "order_parameters.out"), "w"):
            pass
        cases = [  # arguments, expected part of the message
            ([os.path.join(self.dir, "absent")], "Jc_pred.tab: No such file or directory"),
            ([broken, "-o", os.path.join(self.dir, "x.png")], "Jc_pred.tab line 2: not a row of Jc_pred.tab"),
            ([empty, "-o", os.path.join(self.dir, "x.png")], "holds no residue rows"),
            ([EXAMPLE, "-o", os.path.join(self.dir, "x.jpg")], "must end in .png, .svg or .pdf"),
            ([EXAMPLE, "-o", os.path.join(self.dir, "no-folder", "x.png")], "No such file or directory"),
        ]
        for arguments, message in cases:
            with self.subTest(arguments[-1]):
                run = run_plot(*arguments)
                self.assertEqual(run.returncode, 1)
                self.assertTrue(run.stderr.startswith("quelvar-plot: "), run.stderr)
                self.assertIn(message, run.stderr)
        self.assertFalse(os.path.exists(os.path.join(self.dir, "x.png")))


if __name__ == "__main__":
    try:
        import matplotlib  # noqa: F401
    except ImportError:
        print("SKIP: matplotlib is not installed for /usr/bin/python3 (apt-get install python3-matplotlib)")
        sys.exit(77)
    unittest.main(verbosity=1)
