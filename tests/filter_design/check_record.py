#!/usr/bin/python3
"""The design tool's record check on copies of the committed tables: the
tables as recorded pass without a design run, a table changed by hand (or a
table missing) fails and is named, all in seconds."""

import os
import shutil
import subprocess
import sys
import tempfile
import unittest

HERE = os.path.dirname(os.path.abspath(__file__))
TOOL = os.path.join(HERE, "..", "..", "tools", "filter_design")
OUT = os.path.join(TOOL, "out")


def run_check(out):
    return subprocess.run([sys.executable, os.path.join(TOOL, "design.py"), "--check", "--out", out],
                          capture_output=True, text=True, timeout=120)


class RecordCheck(unittest.TestCase):
    def setUp(self):
        self.dir = tempfile.mkdtemp(prefix="qv_design_record_")
        for name in os.listdir(OUT):
            shutil.copy(os.path.join(OUT, name), self.dir)

    def tearDown(self):
        shutil.rmtree(self.dir)

    def test_recorded_tables_pass(self):
        result = run_check(self.dir)
        self.assertEqual(result.returncode, 0, result.stderr)
        self.assertEqual(result.stderr, "")

    def test_a_table_changed_by_hand_fails(self):
        path = os.path.join(self.dir, "tmds_rx_eq.json")
        with open(path, "a", encoding="utf-8") as f:
            f.write(" ")
        result = run_check(self.dir)
        self.assertEqual(result.returncode, 1)
        self.assertEqual(result.stderr,
                         "changed since the design wrote it, rerun design.py: tmds_rx_eq.json\n")

    def test_a_missing_table_fails(self):
        os.remove(os.path.join(self.dir, "frl_rx_eq.json"))
        result = run_check(self.dir)
        self.assertEqual(result.returncode, 1)
        self.assertIn("frl_rx_eq.json", result.stderr)


if __name__ == "__main__":
    unittest.main()
