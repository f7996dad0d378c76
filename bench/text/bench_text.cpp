// Per-call cost of the routines the IBIS checker runs on every line, and of
// the AMI parameter parser on a parameter file and a parameter string, and on
// deep and flat strings of 1 to 64 KB.
#include <benchmark/benchmark.h>

#include <chrono>
#include <cstdio>
#include <cstring>
#include <string>

#include "AmiParamParser.h"
#include "ami.h"
#include "cmn.h"
#include "errlog.h"

namespace {

// Every row of the message table looked up once per iteration.
void BM_ErrorTableLookup(benchmark::State &state)
{
    for (auto _ : state)
        for (int i = 0; i < errorLogTableSize; ++i)
            benchmark::DoNotOptimize(BSearchErrorLogTable(
                ERRLOG_VARIANT(errorLogTable[i].code, errorLogTable[i].variant)));
    state.SetItemsProcessed(state.iterations() * errorLogTableSize);
}
BENCHMARK(BM_ErrorTableLookup);

void BM_GetValue(benchmark::State &state)
{
    const char *const texts[] = {"1.5nH", "3.3V", "-2.5e-3", "10k", "0.25pF"};
    for (auto _ : state)
        for (const char *text : texts) {
            double value = 0;
            benchmark::DoNotOptimize(CMN_Get_Value(text, &value));
            benchmark::DoNotOptimize(value);
        }
    state.SetItemsProcessed(state.iterations() * 5);
}
BENCHMARK(BM_GetValue);

void BM_ArgParse(benchmark::State &state)
{
    const char *line = "  1.0V   2.5mA   NA   3.1mA   2.0mA  ";
    for (auto _ : state) {
        CMN_ARGS args;
        CMN_ArgParse(line, 4, &args);
        CMN_ArgFree(&args);
    }
}
BENCHMARK(BM_ArgParse);

// Lines of 60 characters from a file of 10000 lines.
void BM_GetLine(benchmark::State &state)
{
    std::FILE *fp = std::tmpfile();
    const std::string line = std::string(59, 'x') + "\n";
    for (int i = 0; i < 10000; ++i)
        std::fputs(line.c_str(), fp);
    char buf[1024];
    for (auto _ : state) {
        std::rewind(fp);
        while (CMN_GetLine(buf, sizeof buf, fp) != nullptr)
            benchmark::DoNotOptimize(buf);
    }
    state.SetItemsProcessed(state.iterations() * 10000);
    std::fclose(fp);
}
BENCHMARK(BM_GetLine);

// A parameter file shaped like the models' (docs/models.md gives each
// model's own), as the checker hands it to the parser.
const char kFrlAmiFile[] =
    "(Redriver_FRL_Signal_Path (Description \"FRL signal path of an HDMI redriver\") "
    "(Reserved_Parameters "
    "(Init_Returns_Impulse (Usage Info) (Type Boolean) (Default False) "
    "(Description \"AMI_Init hands the impulse response back unchanged\")) "
    "(GetWave_Exists (Usage Info) (Type Boolean) (Default True) "
    "(Description \"AMI_GetWave equalises the waveform\")) "
    "(Ignore_Bits (Usage Info) (Type Integer) (Default 200) "
    "(Description \"Bits the filters take to settle at 12 Gb/s\"))) "
    "(Model_Specific "
    "(EQ (Usage In) (Type Integer) (Format Range 8 0 15) (Default 8) "
    "(Description \"Receive equaliser filter S0 to S15\")) "
    "(GLOBAL_LINR_EN (Usage In) (Type Integer) (Format List 0 1) (Default 0) "
    "(Description \"0: nonlinear transmit branches; 1: linear branch\")) "
    "(TX_AC_EN (Usage In) (Type Integer) (Format List 0 1) (Default 0) "
    "(Description \"1: branches 1 to 8 and 9; 0: branches 11 to 19\")) "
    "(TXFFE (Usage In) (Type Integer) (Format Range 0 0 7) (Default 0) "
    "(Description \"Transmit branch: its feed-forward equaliser tap\")) "
    "(VOD (Usage In) (Type Integer) (Format Range 3 0 7) (Default 3) "
    "(Description \"Output swing gain tx_gain_0 to tx_gain_7\")) "
    "(SLEW_8G10G12G (Usage In) (Type Integer) (Format List 6 7) (Default 7) "
    "(Description \"Slew filter: 6 Bessel low-pass B3, 7 B4\"))))";

void s_parseTree(benchmark::State &state, const std::string &text)
{
    for (auto _ : state) {
        PTREE tree = nullptr;
        benchmark::DoNotOptimize(GetParsedTree(text.c_str(), &tree));
        FreeParsedTree(&tree);
    }
    state.SetBytesProcessed(state.iterations() * static_cast<int64_t>(text.size()));
}

void BM_ParseAmiFile(benchmark::State &state)
{
    s_parseTree(state, kFrlAmiFile);
}
BENCHMARK(BM_ParseAmiFile);

// A parameter file of 1000 parameters of real values, words and quoted texts.
void BM_ParseLargeAmiFile(benchmark::State &state)
{
    std::string text = "(Model (Model_Specific";
    for (int i = 0; i < 1000; ++i)
        text += " (P" + std::to_string(i) +
                " (Usage In) (Type Float) (Format Range 0.5 -1.25e-3 7.5e2)"
                " (Default 0.5) (Description \"parameter (" +
                std::to_string(i) + ")\"))";
    text += "))";
    s_parseTree(state, text);
}
BENCHMARK(BM_ParseLargeAmiFile);

// What AMI_Init of frl_model asks of the parser: the string, six look-ups.
void BM_ParamParserInit(benchmark::State &state)
{
    const char *const names[] = {"EQ",  "GLOBAL_LINR_EN", "TX_AC_EN", "TXFFE",
                                 "VOD", "SLEW_8G10G12G"};
    const std::string root = "Redriver_FRL_Signal_Path.";
    std::string paths[6];
    for (int i = 0; i < 6; ++i)
        paths[i] = root + names[i];
    for (auto _ : state) {
        QuorvelixModelBuilder::AMI::ParamParser parser(
            "(Redriver_FRL_Signal_Path (EQ 8) (GLOBAL_LINR_EN 0) (TX_AC_EN 0) (TXFFE 0) (VOD 3) "
            "(SLEW_8G10G12G 7))");
        for (const std::string &path : paths) {
            double value = 0;
            benchmark::DoNotOptimize(parser.GetValue(value, path.c_str()));
            benchmark::DoNotOptimize(value);
        }
    }
}
BENCHMARK(BM_ParamParserInit);

// A parameter string of about `bytes` characters and the path of its leaf x,
// the last in the text: nested as deep as it can go, (r(a(a...(x 1)...))),
// or as flat, (r (a 1) (a 1) ... (x 1)).
struct SizedTree {
    std::string text;
    std::string path;
};

SizedTree s_deepTree(size_t bytes)
{
    const size_t levels = (bytes - std::strlen("(r(x 1))")) / 3;
    SizedTree tree{"(r", "r"};
    for (size_t k = 0; k < levels; ++k) {
        tree.text += "(a";
        tree.path += ".a";
    }
    tree.text += "(x 1)" + std::string(levels + 1, ')');
    tree.path += ".x";
    return tree;
}

SizedTree s_flatTree(size_t bytes)
{
    SizedTree tree{"(r", "r.x"};
    while (tree.text.size() + std::strlen(" (a 1) (x 1))") <= bytes)
        tree.text += " (a 1)";
    tree.text += " (x 1))";
    return tree;
}

// Parses the text and looks up its leaf x, as AMI_Init does with a host's
// string; adds the seconds taken to *pSeconds and answers the value found.
double s_parseAndLookUp(const SizedTree &tree, double *pSeconds)
{
    const auto start = std::chrono::steady_clock::now();
    QuorvelixModelBuilder::AMI::ParamParser parser(tree.text.c_str());
    double value = 0;
    benchmark::DoNotOptimize(parser.GetValue(value, tree.path.c_str()));
    benchmark::DoNotOptimize(value);
    *pSeconds += std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    return value;
}

// The deep and the flat tree of the same size alternate within each
// iteration, so the ratio holds on a busy machine. Counters: deep_s and
// flat_s (seconds per parse and look-up), ratio = deep_s / flat_s. Both grow
// linearly with the size, so the ratio stays below about 2 from 1 to 64 KB
// (the deep tree has twice the nodes); a look-up that did work per level in
// proportion to the depth would make it grow with the size.
void BM_ParamParserDepth(benchmark::State &state)
{
    const size_t bytes = static_cast<size_t>(state.range(0)) * 1024;
    const SizedTree deep = s_deepTree(bytes);
    const SizedTree flat = s_flatTree(bytes);
    double deepSeconds = 0.0;
    double flatSeconds = 0.0;
    if (s_parseAndLookUp(deep, &deepSeconds) != 1.0 ||
        s_parseAndLookUp(flat, &flatSeconds) != 1.0) {
        state.SkipWithError("a look-up misses its leaf");
        return;
    }
    deepSeconds = flatSeconds = 0.0;
    for (auto _ : state) {
        const double before = deepSeconds;
        s_parseAndLookUp(deep, &deepSeconds);
        state.SetIterationTime(deepSeconds - before);
        s_parseAndLookUp(flat, &flatSeconds);
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["deep_s"] = deepSeconds / n;
    state.counters["flat_s"] = flatSeconds / n;
    state.counters["ratio"] = deepSeconds / flatSeconds;
}
BENCHMARK(BM_ParamParserDepth)
    ->ArgName("KB")
    ->RangeMultiplier(2)
    ->Range(1, 64)
    ->UseManualTime()
    ->Unit(benchmark::kMicrosecond);

} // namespace

BENCHMARK_MAIN();
