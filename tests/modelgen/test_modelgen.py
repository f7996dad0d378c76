#!/usr/bin/env python3
"""Tests of the model generator on small netlists (standard library only)."""

import json
import os
import sys
import tempfile
import unittest

ROOT = os.path.normpath(os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", ".."))
sys.path.insert(0, os.path.join(ROOT, "tools", "modelgen"))
import modelgen  # noqa: E402

# A selector of two gains: in -> fork -> G1, G2 -> mux by SEL -> out.
GOOD = """
model Pick
  port in x_in
  port out x_out
  var Bit_Time = 1e-10
  param SEL = 1
  sub Inner pick(2.5) SEL=SEL
  connect x_in -> Inner.F.input
  connect Inner.M.output -> x_out
  run Inner
  expect blocks 6
  expect connections 8
  expect int_connections 1
end

template pick(g)
  block fork F
  block gain G1 m_Gain=1.0
  block gain G2 m_Gain=$g
  block const C Value=SEL
  block d2i D
  block mux M
  var SEL = 0
  connect F.output[0] -> G1.input
  connect F.output[1] -> G2.input
  connect G1.output -> M.input[1]
  connect G2.output -> M.input[0]
  connect C.output -> D.input
  connect D.output -> M_control_CircularBuffer
  run F G1 G2 C D M
end
"""


def generate(text, extra=None):
    with tempfile.TemporaryDirectory() as d:
        path = os.path.join(d, "m.net")
        with open(path, "w", encoding="utf-8") as f:
            f.write(text)
        for name, content in (extra or {}).items():
            with open(os.path.join(d, name), "w", encoding="utf-8") as f:
                f.write(content)
        return modelgen.generate(path)


class Generates(unittest.TestCase):
    def test_names_buses_and_schedule(self):
        files = generate(GOOD)
        src = files["Pick.cpp"]
        hdr = files["Pick.h"]
        self.assertIn("class Subnetwork_Inner {", hdr)
        self.assertIn("m_pBuffer_Inner_F_output_1__To_Inner_G2_input", hdr)
        self.assertIn("m_pBuffer_Inner_G2_output_To_Inner_M_input_0_", hdr)
        self.assertIn("int* m_pBuffer_Inner_D_output_To_Inner_M_control_CircularBuffer", hdr)
        # The inner port buffers follow their connections.
        self.assertLess(hdr.index("m_pBuffer_x_in_To_Inner_F_input"), hdr.index("x_in_CirBuf;"))
        self.assertLess(hdr.index("x_in_CirBuf;"), hdr.index("m_pBuffer_Inner_M_output_To_x_out"))
        self.assertIn("M.input.Initialize(2);", src)
        self.assertIn("F.output.Initialize(2);", src)
        self.assertIn("Inner.M.control = Inner.M_control_CircularBuffer[0];\n    ok &= Inner.M.Run();", src)
        self.assertIn("Inner.SEL = SEL;\n    ok &= Inner.Setup();", src)
        self.assertIn("G2.m_Gain = 2.5;", src)
        self.assertIn('{"SEL", &Model::SEL},', files["Pick_AMI.cpp"])

    def test_level_schedule_interleaves_parallel_branches(self):
        two = GOOD[GOOD.index("template pick"):] + """
model Two
  port in x_in
  port out x_out
  param SEL = 1
  block fork F0
  sub A pick(2.5) SEL=SEL
  sub B pick(3.5) SEL=SEL
  block sub D
  connect x_in -> F0.input
  connect F0.output[0] -> A.F.input
  connect F0.output[1] -> B.F.input
  connect A.M.output -> D.pos
  connect B.M.output -> D.neg[0]
  connect D.output -> x_out
  run F0 A B D
  schedule levels
end
"""
        src = generate(two)["Two.cpp"]
        run = src[src.index("bool Two::Run()"):]
        fired = [line.split("ok &= ")[1].split(".Run()")[0] for line in run.splitlines() if ".Run();" in line]
        self.assertEqual(fired[-1], "D")
        # Both branches' gains fire before either multiplexer, and the
        # multiplexers keep their written order.
        for gain in ("A.G1", "A.G2", "B.G1", "B.G2"):
            self.assertLess(fired.index(gain), fired.index("A.M"))
        self.assertLess(fired.index("A.M"), fired.index("B.M"))
        self.assertLess(fired.index("F0"), fired.index("A.F"))
        self.assertEqual(sorted(fired), sorted(["F0", "D"] + [p + b for p in ("A.", "B.")
                                                             for b in ("F", "G1", "G2", "C", "D", "M")]))

    def test_u2212_minus_and_json_tables_agree(self):
        table = {"filters": [{"bank": "B", "name": "S0", "m_dGain": 2.0, "m_RealPoles": [-1.5],
                              "m_ComplexConjugatePoles": [[-1.0, -2.0]], "m_RealZeros": [-3.0],
                              "m_ComplexConjugateZeros": [[-4.0, -5.0]]}]}
        hand = ("table B.S0\n  gain 2.0\n  real_poles \u22121.5\n  complex_poles (\u22121.0, \u22122.0)\n"
                "  real_zeros -3.0\n  complex_zeros (-4.0, -5.0)\nend\n")
        net = GOOD.replace("  block mux M\n", "  block mux M\n  block sdiir S table=B.S0 SampleRate=1e9\n")
        net = net.replace("connect G1.output -> M.input[1]", "connect G1.output -> S.m_dInput\n"
                          "  connect S.m_dOutput[0] -> M.input[1]").replace("run F G1 G2", "run F G1 S G2")
        net = net.replace("expect blocks 6", "expect blocks 7").replace("expect connections 8", "expect connections 9")
        net = "tables t.json\n" + hand + net
        src = generate(net, {"t.json": json.dumps(table)})["Pick.cpp"]
        self.assertIn("{-1.0, -2.0},", src)
        self.assertIn("S.m_dGain = 2.0;", src)
        changed = json.dumps(table).replace("-1.5", "-1.25")
        with self.assertRaisesRegex(modelgen.NetlistError, "differs"):
            generate(net, {"t.json": changed})


class Rejects(unittest.TestCase):
    CASES = [
        ("unconnected port", ("  connect G2.output -> M.input[0]\n", ""), "not connected|has elements"),
        ("bus with a gap", ("M.input[1]", "M.input[2]"), "has elements"),
        ("port used twice", ("F.output[1] -> G2.input", "F.output[0] -> G2.input"), "already connected"),
        ("consumer before producer", ("run F G1 G2 C D M", "run F G1 G2 D C M"), "fires before"),
        ("block fired twice", ("run F G1 G2 C D M", "run F G1 G2 C D M G1"), "exactly once"),
        ("block never fired", ("run F G1 G2 C D M", "run F G1 G2 C D"), "exactly once"),
        ("int into a double port", ("D.output -> M_control_CircularBuffer", "D.output -> G1.input"), "int and double"),
        ("wrong count", ("expect blocks 6", "expect blocks 7"), "expected 7 blocks"),
        ("unknown template parameter", ("m_Gain=$g", "m_Gain=$h"), r"\$h is not a parameter"),
        ("unknown field", ("block gain G1 m_Gain=1.0", "block gain G1 Gain=1.0"), "has no field"),
        ("push of an unknown variable", ("pick(2.5) SEL=SEL", "pick(2.5) SELECT=SEL"), "has no var"),
    ]

    def test_faulty_netlists(self):
        for what, (old, new), message in self.CASES:
            with self.subTest(what):
                self.assertIn(old, GOOD)
                with self.assertRaisesRegex(modelgen.NetlistError, message):
                    generate(GOOD.replace(old, new, 1))


if __name__ == "__main__":
    unittest.main()
