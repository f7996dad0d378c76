/*
 * What a small file costs the checking program, start-up included: the
 * processor time (user and system, of the processes started) of
 * `ibis_checker FILE` for one small file, and for ten, against the same
 * files each checked in one dynamically linked process of its own
 * (lone_check_reference: the lone-file run as it was before every file had
 * a child of its own). The two alternate within each iteration, so the
 * ratio holds on a busy machine.
 *
 * Counters: checker_ms and reference_ms (processor milliseconds per
 * iteration), ratio = checker_ms / reference_ms. A lone file's run is two
 * processes, the checker and its child: the ratio stays at or below 1.3
 * only while each start costs little (a statically linked checker; with
 * the symbol resolution of a dynamically linked one it was about 2). For
 * ten files the ratio is the cost per file against a lone file's run of
 * before, each further child being one more start.
 */
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include <sys/resource.h>

#include "process.h"

namespace {

/* The processor seconds of the waited-for children of this process so
 * far. */
double s_childrenSeconds()
{
    struct rusage usage = {};
    getrusage(RUSAGE_CHILDREN, &usage);
    const auto seconds = [](const timeval &t) {
        return static_cast<double>(t.tv_sec) + static_cast<double>(t.tv_usec) / 1e6;
    };
    return seconds(usage.ru_utime) + seconds(usage.ru_stime);
}

/* Runs argv with its report to /dev/null; adds the processor seconds it
 * took to *pSeconds; false when it did not exit as the file's status
 * says. */
bool s_run(const std::vector<std::string> &argv, int status, double *pSeconds)
{
    const double before = s_childrenSeconds();
    const QvProcess::Outcome outcome = QvProcess::RunChild(argv, "/dev/null");
    *pSeconds += s_childrenSeconds() - before;
    return outcome.eKind == QvProcess::Outcome::kExited &&
           outcome.uCode == static_cast<unsigned>(status);
}

void BM_CheckerStart(benchmark::State &state)
{
    const int nFiles = static_cast<int>(state.range(0));
    const std::string file = QV_SMALL_FILE;
    std::vector<std::string> checker = {QV_IBIS_CHECKER};
    for (int i = 0; i < nFiles; ++i)
        checker.push_back(file);
    double checkerSeconds = 0.0;
    double referenceSeconds = 0.0;
    for (auto _ : state) {
        bool bOk = s_run(checker, 0, &checkerSeconds);
        for (int i = 0; i < nFiles; ++i)
            bOk = s_run({QV_LONE_CHECK_REFERENCE, file}, 0, &referenceSeconds) && bOk;
        if (!bOk) {
            state.SkipWithError("a run did not pass the small file");
            return;
        }
    }
    const double n = static_cast<double>(state.iterations());
    state.counters["checker_ms"] = checkerSeconds / n * 1e3;
    state.counters["reference_ms"] = referenceSeconds / n * 1e3;
    state.counters["ratio"] = checkerSeconds / referenceSeconds;
}
BENCHMARK(BM_CheckerStart)
    ->ArgName("files")
    ->Arg(1)
    ->Arg(10)
    ->Iterations(300)
    ->Unit(benchmark::kMillisecond);

} // namespace

BENCHMARK_MAIN();
