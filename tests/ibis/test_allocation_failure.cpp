/*
 * Exhausted memory at the checker's entry points: an allocation of the
 * indexes and checks that fails (std::bad_alloc, made to happen here from
 * the n-th allocation of one entry point on, for every n the entry point
 * reaches) ends that entry point with the allocation error and its failure
 * result instead of stopping the process, and leaves nothing behind: the
 * next check of the same file prints what a check prints that never met a
 * failure.
 */
#include <cstring>
#include <string>

#include "AllocationCounter.h"
#include "ibis_test_support.h"

namespace {

const char kRefused[] = "Memory allocation failed.  This request 0.\n";

struct Input {
    const char *szFile;
    int eType;
};

/* Component files with and without package files to search, a package
 * file, a board that names other files, a component whose models name
 * parameter files, a parameter file, and a component whose circuit call
 * has converter lines enough for the grouped merge. */
const Input kInputs[] = {
    {"cmpnt_pins.ibs", FILE_IBS},  {"cmpnt_package.ibs", FILE_IBS}, {"clean.pkg", FILE_PKG},
    {"ebd_refs.ebd", FILE_EBD},    {"algmod_exec.ibs", FILE_IBS},   {"ami_clean.ami", FILE_AMI},
    {"ccall_merge.ibs", FILE_IBS},
};

/* What one check prints, allocations failing in the named entry point
 * from its n-th allocation on (n 0: none fails); *pnRefused receives how
 * many were refused. */
std::string s_check(const Input &in, const char *szEntry, long n, long *pnRefused, int *pParse)
{
    CheckerRun run;
    long nRefused = 0;
    run.AroundEachEntryPoint([&](const char *szName, const std::function<int()> &call) {
        if (n == 0 || std::string(szName) != szEntry)
            return call();
        QvTest::FailAllocationsFrom(n);
        const int result = call();
        QvTest::StopFailingAllocations();
        nRefused = QvTest::AllocationsRefused();
        return result;
    });
    std::string printed = InFixtureFolder([&] { return run.Read(in.szFile, in.eType); });
    printed += InFixtureFolder([&] { return run.Finish(); });
    *pnRefused = nRefused;
    *pParse = run.ParseResult();
    return printed;
}

TEST(AllocationFailure, EndsTheEntryPointWithTheAllocationErrorAndLeavesNothingBehind)
{
    /* The message counts grow with every check in the process: checks are
     * compared without the totals and verdicts. */
    long nParseFailures = 0;
    long nTestFailures = 0;
    for (const Input &in : kInputs) {
        long nRefused = 0;
        int parse = 0;
        const std::string reference = WithoutTotals(s_check(in, "", 0, &nRefused, &parse));
        ASSERT_EQ(nRefused, 0);
        for (const char *szEntry : {"INIT", "PARSE", "TEST", "FINI"}) {
            long n = 1;
            for (; n < 100000; ++n) {
                SCOPED_TRACE(std::string(in.szFile) + " " + szEntry + " " + std::to_string(n));
                const std::string printed = s_check(in, szEntry, n, &nRefused, &parse);
                if (nRefused == 0)
                    break;
                EXPECT_NE(printed.find(kRefused), std::string::npos) << printed;
                if (std::string(szEntry) == "PARSE") {
                    EXPECT_EQ(parse, 0);
                }
                long nAfter = 0;
                ASSERT_EQ(WithoutTotals(s_check(in, "", 0, &nAfter, &parse)), reference);
            }
            EXPECT_LT(n, 100000) << in.szFile << " " << szEntry;
            if (std::string(szEntry) == "PARSE")
                nParseFailures += n - 1;
            else if (std::string(szEntry) == "TEST")
                nTestFailures += n - 1;
        }
    }
    /* The reading and the checks do allocate: failures were met. */
    EXPECT_GT(nParseFailures, 0);
    EXPECT_GT(nTestFailures, 0);
}

} // namespace
