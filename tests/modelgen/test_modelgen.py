#!/usr/bin/env python3
"""Tests of the model generator on small netlists (standard library only)."""

import json
import os
import re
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


# A model that runs two instances of the "pick" template side by side under a
# level schedule; appended to a template definition.
TWO_BRANCHES = """model Two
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
        self.assertIn('        {"SEL", &Pick::SEL, 1, 0, 1},\n    };', hdr)

    def test_fewest_samples_per_bit_reach_the_class_and_the_entry_layer(self):
        # Without the statement any count is accepted.
        for net, count in ((GOOD, 0), (GOOD.replace("  run Inner\n", "  run Inner\n  min_samples_per_bit 16\n"), 16)):
            files = generate(net)
            self.assertIn("    static constexpr int kMinSamplesPerBit = %d;\n" % count, files["Pick.h"])
            self.assertIn("std::size(Model::kParameters), Model::kMinSamplesPerBit};",
                          files["Pick_AMI.cpp"])

    def test_initialize_walks_tables_that_name_each_end_by_its_place(self):
        files = generate(GOOD)
        src = files["Pick.cpp"]
        init = self._function(src, "bool Pick::Initialize()")
        # The one block table holds the blocks in initialisation order, and
        # each enumerator of Block names what stands at its place; Initialize
        # and Finalize take every block of it.
        table = re.findall(r"&([\w.]+),", self._function(src, "QuorvelixModelBuilder::BlockTable<6> Pick::Blocks()"))
        self.assertEqual(table, ["Inner.F", "Inner.G1", "Inner.G2", "Inner.C", "Inner.D", "Inner.M"])
        self.assertIn("const QuorvelixModelBuilder::BlockTable<6> blocks = Blocks();", init)
        self.assertIn("    QuorvelixModelBuilder::BlockTable<6> Blocks();\n", files["Pick.h"])
        self.assertIn("{\n    // Every block in the table's order, also after one has failed.\n"
                      "    const bool ok = QuorvelixModelBuilder::FinalizeAll(Blocks());\n"
                      "    DeleteBuffers();\n    return ok;", self._function(src, "bool Pick::Finalize()"))
        enum = src[src.index("enum class Block {"):]
        self.assertEqual(re.findall(r"^    (\w+),$", enum[:enum.index("};")], re.M),
                         [t.replace(".", "_") for t in table])
        # A row names its member and its two ends: a block's port, a bus
        # element, or a buffer that is no block's port; each element type has
        # a table of its own.
        doubles = src[src.index("Pick::kDoubleConnections[] = {"):src.index("Pick::kIntConnections[]")]
        for row in ("{&Model::m_pBuffer_x_in_To_Inner_F_input, DoubleBuffer::x_in_CirBuf, "
                    "{Block::Inner_F, &Fork::input}},",
                    "{&Model::m_pBuffer_Inner_F_output_1__To_Inner_G2_input, {Block::Inner_F, &Fork::output, 1}, "
                    "{Block::Inner_G2, &Gain::input}},",
                    "{&Model::m_pBuffer_Inner_M_output_To_x_out, {Block::Inner_M, &Mux::output}, "
                    "DoubleBuffer::x_out_CirBuf},"):
            self.assertIn("\n    %s\n" % row, doubles)
        self.assertEqual(doubles.count("{&Model::"), 7)
        self.assertIn("Pick::kIntConnections[] = {\n    {&Model::m_pBuffer_Inner_D_output_To_Inner_M_control_"
                      "CircularBuffer, {Block::Inner_D, &DoubleToInt::output}, IntBuffer::Inner_M_control_"
                      "CircularBuffer},\n};", src)
        self.assertIn("enum class IntBuffer {\n    Inner_M_control_CircularBuffer,\n};", src)
        self.assertIn("QuorvelixModelBuilder::CircularBuffer<int>* const intBuffers[] = {\n"
                      "        &Inner.M_control_CircularBuffer,\n    };", init)
        self.assertIn("QuorvelixModelBuilder::BindConnections(*this, kDoubleConnections, blocks.data(), "
                      "doubleBuffers);\n    QuorvelixModelBuilder::BindConnections(*this, kIntConnections, "
                      "blocks.data(), intBuffers);", init)
        self.assertIn("const bool ok = QuorvelixModelBuilder::InitializeAll(blocks);", init)
        self.assertIn("{\n    QuorvelixModelBuilder::ReleaseConnections(*this, kDoubleConnections);\n"
                      "    QuorvelixModelBuilder::ReleaseConnections(*this, kIntConnections);\n}",
                      src[src.index("void Pick::DeleteBuffers()"):])
        self.assertIn("static const QuorvelixModelBuilder::Connection<Pick, int> kIntConnections[];", files["Pick.h"])
        # Without a control line there is no int table to declare, bind or
        # release (standard C++ has no zero-length arrays).
        plain = generate("model Plain\n  port in x_in\n  port out x_out\n  block gain G m_Gain=2.0\n"
                         "  connect x_in -> G.input\n  connect G.output -> x_out\n  run G\nend\n")
        for what in ("IntBuffer", "intBuffers", "kIntConnections", "Connection<Model, int>"):
            self.assertNotIn(what, plain["Plain.cpp"])
        self.assertNotIn("kIntConnections", plain["Plain.h"])
        self.assertIn("BindConnections(*this, kDoubleConnections, blocks.data(), doubleBuffers);\n"
                      "    // Every block", plain["Plain.cpp"])

    def test_level_schedule_interleaves_parallel_branches(self):
        two = GOOD[GOOD.index("template pick"):] + TWO_BRANCHES
        src = generate(two)["Two.cpp"]
        run = src[src.index("bool Two::Run()"):]
        run = run[:run.index("\n}\n")]
        fired = re.findall(r"ok &= ([\w.]+)\.(?:Run|Select)\(\);", run)
        self.assertEqual(fired[-1], "D")
        # Both branches' gains fire before either multiplexer; the
        # multiplexers fire by depth, silently, side by side.
        for gain in ("A.G1", "A.G2", "B.G1", "B.G2"):
            self.assertLess(fired.index(gain), fired.index("A.M"))
        self.assertLess(fired.index("F0"), fired.index("A.F"))
        self.assertIn("A.M.control = A.M_control_CircularBuffer[0];\n    ok &= A.M.Select();", run)
        self.assertNotIn("M.Run()", run)
        self.assertEqual(sorted(fired), sorted(["F0", "D"] + [p + b for p in ("A.", "B.")
                                                             for b in ("F", "G1", "G2", "C", "D", "M")]))
        # Their messages follow the last firing, in the written order.
        self.assertIn("ok &= D.Run();\n"
                      "    // The multiplexers' messages, in their written order.\n"
                      "    if (!ok) {\n"
                      "        A.M.ReportControlRange();\n        B.M.ReportControlRange();\n    }\n", run)

    def test_level_schedule_fires_filters_of_one_depth_together(self):
        # Each branch gets a Bessel low-pass and an s-domain filter between
        # its first gain and its multiplexer: the two branches' filters stand
        # at one depth, and each kind fires as one group.
        net = self._two_branches_with_filters()
        run = generate(net, {"t.json": json.dumps(self.TABLE)})["Two.cpp"]
        run = run[run.index("bool Two::Run()"):]
        self.assertIn("ok &= QuorvelixModelBuilder::BesselLPF::RunGroup<2>({&A.B, &B.B});", run)
        self.assertIn("ok &= QuorvelixModelBuilder::SDomainIIR::RunGroup<2>({&A.S, &B.S});", run)
        self.assertNotIn("A.B.Run()", run)
        self.assertNotIn("A.S.Run()", run)
        # A written schedule fires every block alone.
        written = generate(net.replace("  schedule levels\n", ""), {"t.json": json.dumps(self.TABLE)})["Two.cpp"]
        self.assertNotIn("RunGroup", written)
        self.assertIn("ok &= A.B.Run();", written)
        self.assertIn("ok &= A.M.Run();", written)

    @staticmethod
    def _function(src, name):
        body = src[src.index(name):]
        return body[:body.index("\n}\n")]

    @staticmethod
    def _joined_by_a_multiplexer(net):
        """The two branches of TWO_BRANCHES joined by a multiplexer D (input 0
        branch A, 1 branch B) under the flat schedule."""
        net = net.replace("  schedule levels\n", "  schedule flat\n")
        net = net.replace("  block sub D\n", "  block mux D\n  block const CD Value=SEL\n  block d2i DD\n")
        net = net.replace("A.M.output -> D.pos", "A.M.output -> D.input[0]")
        net = net.replace("B.M.output -> D.neg[0]", "B.M.output -> D.input[1]\n"
                          "  connect CD.output -> DD.input\n  connect DD.output -> D_control_CircularBuffer")
        return net.replace("run F0 A B D", "run F0 A B CD DD D")

    def test_flat_schedule_runs_only_the_blocks_that_reach_the_output(self):
        net = self._joined_by_a_multiplexer(self._two_branches_with_filters())
        files = generate(net, {"t.json": json.dumps(self.TABLE)})
        src, hdr = files["Two.cpp"], files["Two.h"]
        self.assertIn("friend struct TwoReference;", hdr)
        self.assertIn("int m_FlatControl[3] = {};", hdr)
        self.assertIn("void RunSamples(double* wave, long count);", hdr)
        prepare = self._function(src, "bool Two::PrepareFlatRun()")
        # The controls come from the constants once; each must select an
        # input, the filters must be ready.
        self.assertIn("QuorvelixModelBuilder::TypeConverterRound::Assign(A.C.Value, m_FlatControl[0]);", prepare)
        self.assertIn("QuorvelixModelBuilder::TypeConverterRound::Assign(CD.Value, m_FlatControl[2]);", prepare)
        self.assertIn("ok = ok && m_FlatControl[1] >= 0 && m_FlatControl[1] < 2;", prepare)
        self.assertIn("ok = ok && A.S.IsReady();", prepare)
        self.assertIn("ok = ok && A.C.m_iInitialDelay == 0;", prepare)
        self.assertIn("ok = ok && QuorvelixModelBuilder::BesselLPF::InStep<1>({&A.B});", prepare)
        # The pruning rule, consumers first: a block reaches the output when
        # a consumer does, a multiplexer only through the input it selects.
        live = dict((name, expr) for expr, name in
                    re.findall(r"m_FlatLive\[\d+\] = (.*); // ([\w.]+)", prepare))
        index = dict((name, k) for k, name in re.findall(r"m_FlatLive\[(\d+)\] = .*; // ([\w.]+)", prepare))
        ref = lambda name: "m_FlatLive[%s]" % index[name]
        self.assertEqual(live["D"], "true")
        self.assertEqual(live["A.M"], "(%s && m_FlatControl[2] == 0)" % ref("D"))
        self.assertEqual(live["B.M"], "(%s && m_FlatControl[2] == 1)" % ref("D"))
        self.assertEqual(live["A.S"], "(%s && m_FlatControl[0] == 1)" % ref("A.M"))
        self.assertEqual(live["A.G2"], "(%s && m_FlatControl[0] == 0)" % ref("A.M"))
        self.assertEqual(live["A.B"], ref("A.S"))
        self.assertEqual(live["A.G1"], ref("A.B"))
        self.assertEqual(live["A.F"], "%s || %s" % (ref("A.G1"), ref("A.G2")))
        self.assertEqual(live["F0"], "%s || %s" % (ref("A.F"), ref("B.F")))
        order = re.findall(r"m_FlatLive\[\d+\] = .*; // ([\w.]+)", prepare)
        self.assertLess(order.index("A.M"), order.index("A.S"))
        self.assertNotIn("A.C", live)   # constant wires are no part of it
        samples = self._function(src, "void Two::RunSamples(double* wave, long count)")
        # Every constant counts the block; the controls are not evaluated.
        self.assertIn("A.C.iSampleCount += n;\n    B.C.iSampleCount += n;", samples)
        self.assertNotIn("TypeConverter", samples)
        # Each block that reaches the output takes the whole block in place.
        self.assertIn("    if (%s) {\n        const double gain = A.G1.m_Gain;\n"
                      "        for (std::size_t i = 0; i < n; ++i) {\n"
                      "            wave[i] = wave[i] * gain;\n" % ref("A.G1"), samples)
        self.assertIn("        QuorvelixModelBuilder::StepBlock(A.B, wave, n, m_FlatScratch.data());\n"
                      "        *m_pBuffer_A_B_Output_To_A_S_m_dInput = wave[n - 1];", samples)
        self.assertIn("        QuorvelixModelBuilder::StepBlock(A.S, wave, n);\n", samples)
        # The Bessel low-passes' scratch is sized once, by the largest.
        self.assertIn("scratch = std::max(scratch, QuorvelixModelBuilder::BlockStepScratch(B.B));", prepare)
        self.assertIn("m_FlatScratch.assign(scratch, 0.0);", prepare)
        # Multiplexers keep their output in the connection storage, as their
        # own Run would.
        self.assertIn("    if (%s) {\n        *m_pBuffer_A_M_output_To_D_input_0_ = wave[n - 1];\n    }"
                      % ref("A.M"), samples)
        self.assertIn("x_in[0] = wave[n - 1];", samples)
        self.assertTrue(samples.endswith("x_out[0] = wave[n - 1];"))
        # The stages run in the level order: producers first.
        stages = re.findall(r"if \(m_FlatLive\[(\d+)\]\)", samples)
        self.assertLess(stages.index(index["A.B"]), stages.index(index["A.S"]))
        self.assertLess(stages.index(index["A.S"]), stages.index(index["A.M"]))
        self.assertNotIn(index["A.F"], stages)  # a fork moves nothing
        run = self._function(src, "bool Two::Run()")
        self.assertIn("    if (!m_bFlatRun) {\n        return RunBlocks();\n    }\n"
                      "    double sample = x_in[0];\n    RunSamples(&sample, 1);\n    return true;", run)
        # The blocks' own level schedule stays for every other case.
        blocks = self._function(src, "bool Two::RunBlocks()")
        self.assertIn("ok &= A.M.Select();", blocks)
        self.assertIn("A.M.ReportControlRange();", blocks)
        for function in ("Setup", "Initialize", "Finalize"):
            self.assertIn("{\n    m_bFlatRun = false;\n", self._function(src, "bool Two::%s()" % function))
        self.assertIn("    m_bFlatRun = ok && PrepareFlatRun();\n    return ok;",
                      self._function(src, "bool Two::Initialize()"))

    def test_flat_schedule_refuses_a_block_that_joins_two_signals(self):
        # D subtracts one branch from the other: both reach the output, so
        # the blocks that reach it are no single chain.
        two = GOOD[GOOD.index("template pick"):] + TWO_BRANCHES.replace("  schedule levels\n", "  schedule flat\n")
        with self.assertRaisesRegex(modelgen.NetlistError, "one chain of blocks; D joins two signals"):
            generate(two)
        self.assertIsNotNone(generate(self._joined_by_a_multiplexer(GOOD[GOOD.index("template pick"):]
                                                                    + TWO_BRANCHES)))

    def test_flat_schedule_names_each_parameter_range(self):
        # SEL drives the three multiplexers directly; OFF, minus 2, a fourth.
        net = self._joined_by_a_multiplexer(GOOD[GOOD.index("template pick"):] + TWO_BRANCHES)
        net = net.replace("  param SEL = 1\n", "  param SEL = 1\n  param OFF = 2\n")
        net = net.replace("block const CD Value=SEL", "block const CD Value=OFF\n  block const K Value=2.0\n"
                          "  block sub S")
        net = net.replace("connect CD.output -> DD.input", "connect CD.output -> S.pos\n"
                          "  connect K.output -> S.neg[0]\n  connect S.output -> DD.input")
        net = net.replace("run F0 A B CD DD D", "run F0 A B CD K S DD D")
        src = generate(net)["Two.cpp"]
        check = self._function(src, "bool Two::CheckParameterRanges(std::string& message, "
                                    "const QuorvelixModelBuilder::GivenValues& given) const")
        self.assertIn("QuorvelixModelBuilder::TypeConverterRound::Assign(A.C.Value, control);\n"
                      "    SELInRange = SELInRange && control >= 0 && control < 2;\n"
                      "    QuorvelixModelBuilder::TypeConverterRound::Assign(B.C.Value, control);", check)
        self.assertIn('AppendRangeText(message, "SEL", SEL, "0 to 1", given);', check)
        self.assertIn("Assign((CD.Value - K.Value), control);", check)
        self.assertIn('AppendRangeText(message, "OFF", OFF, "2 to 3", given);', check)
        # In the order of the parameters.
        self.assertLess(check.index('"SEL"'), check.index('"OFF"'))
        # A control scaled by a gain names no range: refused.
        scaled = net.replace("block const K Value=2.0", "block const K Value=2.0\n  block gain GK m_Gain=2.0")
        scaled = scaled.replace("connect CD.output -> S.pos", "connect CD.output -> GK.input\n"
                                "  connect GK.output -> S.pos").replace("run F0 A B CD K", "run F0 A B CD GK K")
        with self.assertRaisesRegex(modelgen.NetlistError, "no range can be named"):
            generate(scaled)

    def test_parameter_table_lists_every_param_with_its_default_and_range(self):
        # A second parameter in a written schedule: OFF, minus 2, selects
        # between two gains after the first multiplexer. Its row follows from
        # the netlist alone, and the entry points read the class's table, so
        # the library, its tests and the settling sweep all take it up.
        net = GOOD.replace("  param SEL = 1\n", "  param SEL = 1\n  param OFF = 2\n")
        net = net.replace("  connect Inner.M.output -> x_out\n",
                          "  block fork F2\n  block gain H1 m_Gain=1.0\n  block gain H2 m_Gain=3.0\n"
                          "  block const C2 Value=OFF\n  block const K Value=2.0\n  block sub S\n"
                          "  block d2i D2\n  block mux M2\n"
                          "  connect Inner.M.output -> F2.input\n  connect F2.output[0] -> H1.input\n"
                          "  connect F2.output[1] -> H2.input\n  connect H1.output -> M2.input[0]\n"
                          "  connect H2.output -> M2.input[1]\n  connect C2.output -> S.pos\n"
                          "  connect K.output -> S.neg[0]\n  connect S.output -> D2.input\n"
                          "  connect D2.output -> M2_control_CircularBuffer\n  connect M2.output -> x_out\n")
        net = net.replace("  run Inner\n", "  run Inner F2 H1 H2 C2 K S D2 M2\n")
        net = re.sub(r"  expect [^\n]*\n", "", net)
        files = generate(net)
        hdr = files["Pick.h"]
        table = hdr[hdr.index("static constexpr QuorvelixAmi::ModelParameter<Pick> kParameters[] = {"):]
        self.assertEqual(re.findall(r"\{.*\},", table[:table.index("};")]),
                         ['{"SEL", &Pick::SEL, 1, 0, 1},', '{"OFF", &Pick::OFF, 2, 2, 3},'])
        self.assertIn('#include "ModelParameter.h"', hdr)
        self.assertIn('"Pick", &Model::x_in, &Model::x_out, Model::kParameters,\n'
                      '    std::size(Model::kParameters), Model::kMinSamplesPerBit};', files["Pick_AMI.cpp"])
        self.assertNotIn("&Model::SEL", files["Pick_AMI.cpp"])
        # A parameter that selects nothing accepts no values that can be named.
        with self.assertRaisesRegex(modelgen.NetlistError, "param LOOSE controls no multiplexer"):
            generate(net.replace("  param OFF = 2\n", "  param OFF = 2\n  param LOOSE = 4\n"))

    def test_int_fields_from_expressions_convert_saturating(self):
        src = generate(self._two_branches_with_filters(), {"t.json": json.dumps(self.TABLE)})["Two.cpp"]
        self.assertIn('#include "TypeConverter.h"', src)
        self.assertIn("B.NumTaps = QuorvelixModelBuilder::TruncateToInt(NT);", src)
        self.assertIn("B.BesselOrder = 4;", src)
        self.assertNotIn("static_cast<int>", src)

    def test_empty_pole_or_zero_list_gives_no_zero_length_array(self):
        table = json.loads(json.dumps(self.TABLE))
        table["filters"][0]["m_RealZeros"] = []
        table["filters"][0]["m_ComplexConjugatePoles"] = []
        src = generate(self._two_branches_with_filters(), {"t.json": json.dumps(table)})["Two.cpp"]
        self.assertNotRegex(src, r"\[0\]\s*=")
        self.assertIn("static const size_t S_m_RealZeros_Dimensions[2] = {1, 0};", src)
        self.assertIn("S.m_RealZeros.ResizeMultidimensional(2, S_m_RealZeros_Dimensions);\n"
                      "    S.m_ComplexConjugateZeros.ResizeMultidimensional", src)
        self.assertIn("S.m_RealPoles.CopyFrom(S_m_RealPoles, 1);", src)

    TABLE = {"filters": [{"bank": "B", "name": "S0", "m_dGain": 2.0, "m_RealPoles": [-1.5],
                          "m_ComplexConjugatePoles": [[-1.0, -2.0]], "m_RealZeros": [-3.0],
                          "m_ComplexConjugateZeros": [[-4.0, -5.0]]}]}

    @staticmethod
    def _two_branches_with_filters():
        template = GOOD[GOOD.index("template pick"):]
        template = template.replace("  block mux M\n", "  block mux M\n  block bessel B Bandwidth=1e9 SampleRate=1e10 "
                                    "BesselOrder=4 NumTaps=NT FFTSize=FS\n"
                                    "  block sdiir S table=B.S0 SampleRate=1e10\n  var SPB = 16\n"
                                    "  derive NT = 2 * SPB\n  derive FS = 8 * SPB\n")
        template = template.replace("connect G1.output -> M.input[1]",
                                    "connect G1.output -> B.Input\n  connect B.Output -> S.m_dInput\n"
                                    "  connect S.m_dOutput[0] -> M.input[1]")
        template = template.replace("run F G1 G2", "run F G1 B S G2")
        return "tables t.json\n" + template + TWO_BRANCHES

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
        ("fewest samples per bit not a count", ("  run Inner\n", "  run Inner\n  min_samples_per_bit 1.5\n"),
         "min_samples_per_bit COUNT"),
        ("fewest samples per bit in a subnetwork", ("  run F G1 G2 C D M\n",
                                                    "  run F G1 G2 C D M\n  min_samples_per_bit 2\n"),
         "min_samples_per_bit COUNT"),
    ]

    def test_faulty_netlists(self):
        for what, (old, new), message in self.CASES:
            with self.subTest(what):
                self.assertIn(old, GOOD)
                with self.assertRaisesRegex(modelgen.NetlistError, message):
                    generate(GOOD.replace(old, new, 1))

    def test_flat_schedule_needs_constant_controls(self):
        # The control taken from the signal (a gain on a third fork output).
        net = GOOD.replace("  run Inner\n", "  run Inner\n  schedule flat\n")
        self.assertIsNotNone(generate(net))
        net = net.replace("block const C Value=SEL", "block gain C m_Gain=1.0").replace(
            "connect C.output -> D.input", "connect F.output[2] -> C.input\n  connect C.output -> D.input")
        with self.assertRaisesRegex(modelgen.NetlistError, "constant multiplexer controls"):
            generate(net.replace("expect int_connections 1", "expect connections 9\n  expect int_connections 1")
                     .replace("expect connections 8\n", ""))


if __name__ == "__main__":
    unittest.main()
