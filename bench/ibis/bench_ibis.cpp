/*
 * The IBIS checker (INIT, PARSE, TEST, FINI) over a generated component
 * file of tens of megabytes, built by repeating the structure of a real
 * file: a header, a component with its pin table, and many models with
 * their I-V tables, ramps and waveforms. Reported as bytes per second.
 */
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

#include "errlog.h"
#include "ibis.h"
#include "parse.h"

namespace {

// The text ends with the column line of the [Pin] table, so the pin rows must be appended directly
// after it. The [File Name] entry repeats the name the benchmark writes the file under; change
// both together.
const char kHeader[] = "[IBIS Ver]       4.2\n"
                       "[File Name]      ibis_bench_large.ibs\n"
                       "[File Rev]       1.0\n"
                       "[Date]           December 14, 2026\n"
                       "[Source]         Generated for the checker benchmark.\n"
                       "[Notes]          Many models of the same shape.\n"
                       "[Disclaimer]     None.\n"
                       "[Copyright]      None.\n"
                       "|\n"
                       "[Component]      BENCH\n"
                       "[Manufacturer]   Quorvelix\n"
                       "[Package]\n"
                       "| variable       typ         min         max\n"
                       "R_pkg            250.0m      225.0m      275.0m\n"
                       "L_pkg            5.0nH       4.5nH       5.5nH\n"
                       "C_pkg            1.0pF       0.9pF       1.1pF\n"
                       "[Pin]  signal_name       model_name   R_pin   L_pin   C_pin\n";

/* One model block, repeated with a numbered name. */
std::string s_model(int n)
{
    // The name must match the model_name column of the pin rows, which also count from io0.
    std::string m = "[Model]          io" + std::to_string(n) + "\n";
    m += "Model_type       I/O\n"
         "Polarity         Non-Inverting\n"
         "Enable           Active-High\n"
         "Vinl = 0.8V\n"
         "Vinh = 2.0V\n"
         "C_comp           3.0pF       2.5pF       3.5pF\n"
         "[Temperature Range]   25.0   100.0   0.0\n"
         "[Voltage Range]       3.3V   3.0V    3.6V\n"
         "[Pulldown]\n"
         "| voltage   I(typ)     I(min)     I(max)\n";
    // 25 rows run from -3.3 V to -3.3 + 0.275 * 24 = 3.3 V, the typical current rising from -60 to
    // 60 mA. A row takes 47 characters, well within the buffer.
    for (int i = 0; i < 25; ++i) {
        char line[96];
        snprintf(line, sizeof line, "%6.2fV   %8.3fmA   %8.3fmA   %8.3fmA\n", -3.3 + 0.275 * i,
                 -60.0 + 5.0 * i, -50.0 + 4.0 * i, -70.0 + 6.0 * i);
        m += line;
    }
    m += "[Pullup]\n";
    // The same voltages with the currents' signs turned round: the typical column falls from 60 to
    // -60 mA.
    for (int i = 0; i < 25; ++i) {
        char line[96];
        snprintf(line, sizeof line, "%6.2fV   %8.3fmA   %8.3fmA   %8.3fmA\n", -3.3 + 0.275 * i,
                 60.0 - 5.0 * i, 50.0 - 4.0 * i, 70.0 - 6.0 * i);
        m += line;
    }
    m += "[Ramp]\n"
         "dV/dt_r          1.57/0.36n    1.44/0.60n    1.73/0.23n\n"
         "dV/dt_f          1.57/0.35n    1.44/0.56n    1.73/0.23n\n"
         "R_load = 50\n"
         "[Rising Waveform]\n"
         "R_fixture = 50\n"
         "V_fixture = 0.0\n";
    // 20 points from 0 to 1.9 ns, the typical voltage rising to 0.08 * 19 = 1.52 V.
    for (int i = 0; i < 20; ++i) {
        char line[96];
        snprintf(line, sizeof line, "%6.3fns   %6.3fV   %6.3fV   %6.3fV\n", 0.1 * i, 0.08 * i,
                 0.07 * i, 0.09 * i);
        m += line;
    }
    return m;
}

/* Writes the file once; returns its size in bytes. */
long s_writeLargeFile(const char *szPath, int nModels)
{
    // Binary mode keeps line ends as they are, so the text's length is also the length in the
    // file.
    FILE *fp = fopen(szPath, "wb");
    if (!fp)
        return 0;
    std::string text = kHeader;
    // One pin for each model, pin numbers from 1 and model names from io0. All rows come before
    // the first [Model], since they continue the header's table.
    for (int i = 0; i < nModels; ++i)
        text += std::to_string(i + 1) + "  SIG" + std::to_string(i) + "  io" + std::to_string(i) +
                "  50m  1nH  0.5pF\n";
    for (int i = 0; i < nModels; ++i)
        text += s_model(i);
    text += "[End]\n";
    fwrite(text.data(), 1, text.size(), fp);
    fclose(fp);
    return static_cast<long>(text.size());
}

void BM_CheckLargeComponentFile(benchmark::State &state)
{
    static const char kPath[] = "ibis_bench_large.ibs";
    const long size = s_writeLargeFile(kPath, static_cast<int>(state.range(0)));
    // Returning here needs no clean-up, as no checker setting has been changed yet.
    if (size <= 0) {
        state.SkipWithError("cannot write the generated file");
        return;
    }
    // Takes the checker's messages. tmpfile may return null, hence the tests before rewind and
    // fclose.
    FILE *sink = tmpfile();
    ERRLOG_SetOutputFile(sink);
    PARSE_SuppressBanners(1);
    for (auto _ : state) {
        // Each iteration runs the whole cycle from INIT to FINI, so that no parsed file is carried
        // into the next one.
        INIT();
        benchmark::DoNotOptimize(PARSE(kPath, FILE_IBS));
        TEST(FILE_IBS, 0);
        FINI();
        // Later messages overwrite earlier ones, which keeps the temporary file from growing with
        // the number of iterations.
        if (sink)
            rewind(sink);
    }
    // The count is widened first so that the product is formed in 64 bits.
    state.SetBytesProcessed(static_cast<int64_t>(state.iterations()) * size);
    state.counters["megabytes"] = static_cast<double>(size) / 1e6;
    // The checker must let go of the sink before it is closed below, or it would keep a dangling
    // stream.
    ERRLOG_SetOutputFile(nullptr);
    PARSE_SuppressBanners(0);
    if (sink)
        fclose(sink);
    remove(kPath);
}

BENCHMARK(BM_CheckLargeComponentFile)->Arg(8000)->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
