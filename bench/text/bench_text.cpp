// Per-call cost of the routines the IBIS checker runs on every line.
#include <benchmark/benchmark.h>

#include <cstdio>
#include <string>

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

} // namespace

BENCHMARK_MAIN();
