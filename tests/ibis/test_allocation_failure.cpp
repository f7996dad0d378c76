/*
 * Exhausted memory at the checker's entry points: an allocation of the
 * indexes and checks that fails (std::bad_alloc, made to happen here from
 * the n-th allocation of one entry point on, for every n the entry point
 * reaches) ends that entry point with the allocation error and its failure
 * result instead of stopping the process, and leaves nothing behind: the
 * next check of the same file prints what a check prints that never met a
 * failure.
 */
#include <cctype>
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

/* How many allocations of an entry point failed, one at a time from the
 * first on, in checks of the input, each check ending the entry point with
 * the allocation error and leaving nothing behind. */
long s_failuresMet(const Input &in, const char *szEntry, const std::string &reference)
{
    long n = 1;
    long nRefused = 0;
    int parse = 0;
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
        EXPECT_EQ(WithoutTotals(s_check(in, "", 0, &nAfter, &parse)), reference);
        if (::testing::Test::HasFailure())
            break;
    }
    EXPECT_LT(n, 100000) << in.szFile << " " << szEntry;
    return n - 1;
}

/* One test per input, so that the inputs run side by side (each check
 * captures what it prints, which takes a while under wine). The message
 * counts grow with every check in the process: checks are compared
 * without the totals and verdicts. */
class AllocationFailure : public ::testing::TestWithParam<Input> {};

TEST_P(AllocationFailure, EndsTheEntryPointWithTheAllocationErrorAndLeavesNothingBehind)
{
    const Input &in = GetParam();
    long nRefused = 0;
    int parse = 0;
    const std::string reference = WithoutTotals(s_check(in, "", 0, &nRefused, &parse));
    ASSERT_EQ(nRefused, 0);
    for (const char *szEntry : {"INIT", "PARSE", "TEST", "FINI"})
        s_failuresMet(in, szEntry, reference);
}

/* The reading and the checks of a component file both allocate: the
 * tests above met failures in each. */
TEST(AllocationFailureMet, InTheReadingAndInTheChecks)
{
    const Input &in = kInputs[0];
    long nRefused = 0;
    int parse = 0;
    const std::string reference = WithoutTotals(s_check(in, "", 0, &nRefused, &parse));
    EXPECT_GT(s_failuresMet(in, "PARSE", reference), 0);
    EXPECT_GT(s_failuresMet(in, "TEST", reference), 0);
}

std::string s_inputName(const ::testing::TestParamInfo<Input> &info)
{
    std::string name = info.param.szFile;
    for (char &c : name)
        if (!isalnum(static_cast<unsigned char>(c)))
            c = '_';
    return name;
}

INSTANTIATE_TEST_SUITE_P(Input, AllocationFailure, ::testing::ValuesIn(kInputs), s_inputName);

} // namespace
