/*
 * ibis_test_support.h - helpers of the checker tests: the checking program's
 * path, capturing what the checker prints on standard output, counting a
 * text in it (CountOf), one run of the checker's entry points on a file
 * (CheckerRun, CheckFile), and a guard that puts back a global a test
 * switches (SwitchedGlobal). Running a program (QvProcess::RunChild,
 * QvTest::RunForStatus), scratch paths of the process and the rest come from
 * the process library and the shared test support.
 */
#ifndef QV_IBIS_TEST_SUPPORT_H
#define QV_IBIS_TEST_SUPPORT_H

/* The checker's headers come before gtest's: ibis.h declares the checker's
 * TEST, which gtest makes a macro. */
#include "cmn.h"
#include "ibis.h"
#include "parse.h"

#include <gtest/gtest.h>

#include <cstdio>
#include <cstring>
#include <functional>
#include <string>
#include <vector>

#ifdef _WIN32
#include <direct.h>
#else
#include <unistd.h>
#endif

#include "ProcessSupport.h"
#include "process.h"

using QvTest::ProcessScratchPath;

/* The checking program of the tree this test program was built in. */
inline std::string CheckerPath()
{
    const std::string self = QvProcess::SelfExecutablePath();
    const std::string dir = self.substr(0, self.find_last_of("/\\") + 1);
#ifdef _WIN32
    return dir + "..\\bin\\ibis_checker.exe";
#else
    return dir + "../bin/ibis_checker";
#endif
}

/* Line ends as written on Linux: the Windows build's text-mode standard
 * output writes CR LF. */
inline std::string NormaliseLineEnds(std::string text)
{
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
        if (!(text[i] == '\r' && i + 1 < text.size() && text[i + 1] == '\n'))
            out += text[i];
    return out;
}

/* How many times what stands in text (overlapping ones too). */
inline size_t CountOf(const std::string &text, const std::string &what)
{
    size_t n = 0;
    for (size_t at = text.find(what); at != std::string::npos; at = text.find(what, at + 1))
        ++n;
    return n;
}

/* A report without its totals and verdicts, which count every message
 * reported since the process began (nested checks print theirs too), and
 * without the blank lines next to them, which come and go with the counts:
 * the reports of checks run in one process compare so. */
inline std::string WithoutTotals(const std::string &printed)
{
    std::vector<std::string> lines;
    for (size_t at = 0; at < printed.size();) {
        size_t end = printed.find('\n', at);
        end = end == std::string::npos ? printed.size() : end + 1;
        lines.push_back(printed.substr(at, end - at));
        at = end;
    }
    const auto isTotal = [&](size_t i) {
        for (const char *szStart : {"Bugs    :", "Errors  :", "Warnings:", "Cautions:", "File "})
            if (lines[i].compare(0, strlen(szStart), szStart) == 0)
                return true;
        return false;
    };
    const auto isBlank = [&](size_t i) { return lines[i] == "\n"; };
    std::string kept;
    for (size_t i = 0; i < lines.size();) {
        if (isTotal(i)) {
            ++i;
            continue;
        }
        if (!isBlank(i)) {
            kept += lines[i++];
            continue;
        }
        size_t after = i;
        while (after < lines.size() && isBlank(after))
            ++after;
        const bool bNextToTotals =
            (i > 0 && isTotal(i - 1)) || (after < lines.size() && isTotal(after));
        if (!bNextToTotals)
            for (; i < after; ++i)
                kept += lines[i];
        i = after;
    }
    return kept;
}

/* Runs f and returns what it printed on standard output. */
template <typename F>
std::string CaptureOutput(F f)
{
    fflush(stdout);
    testing::internal::CaptureStdout();
    f();
    fflush(stdout);
    return NormaliseLineEnds(testing::internal::GetCapturedStdout());
}

/* Runs f in the fixture folder (file names in reports stay bare) and
 * returns what f returns. */
template <typename F>
auto InFixtureFolder(F f)
{
#ifdef _WIN32
    EXPECT_EQ(_chdir("fixtures"), 0);
#else
    EXPECT_EQ(chdir("fixtures"), 0);
#endif
    struct Back {
        ~Back()
        {
#ifdef _WIN32
            EXPECT_EQ(_chdir(".."), 0);
#else
            EXPECT_EQ(chdir(".."), 0);
#endif
        }
    } const back;
    return f();
}

/* Runs f in the fixture folder and returns what it printed. */
template <typename F>
std::string InFixtures(F f)
{
    return InFixtureFolder([&] { return CaptureOutput(f); });
}

/* A global a test switches goes back to its value when the guard goes, also
 * when an assertion ends the test early: the checker's own guard
 * (CMN_SavedGlobal, cmn.h; CMN_SavedIbsPath for the opener's directory). */
template <typename T>
using SwitchedGlobal = CMN_SavedGlobal<T>;

/* One run of the checker's entry points on one file, in the checking
 * program's order: INIT, PARSE, TEST when PARSE read the file, FINI. Read
 * does INIT and PARSE, so that a test can look at the tree before Finish
 * does the rest; each returns what it printed. A run that is not finished
 * (an assertion ended the test) is finished quietly when it goes, and the
 * opener's directory is put back as it was before the run. */
class CheckerRun {
public:
    /* Runs an entry point: its name ("INIT", "PARSE", "TEST", "FINI") and
     * its call, whose result it returns. */
    using Around = std::function<int(const char *, const std::function<int()> &)>;

    CheckerRun() = default;
    ~CheckerRun()
    {
        if (m_bInit)
            Finish();
    }
    CheckerRun(const CheckerRun &) = delete;
    CheckerRun &operator=(const CheckerRun &) = delete;

    /* Each entry point runs through around (by default it is just called). */
    void AroundEachEntryPoint(Around around) { m_around = std::move(around); }

    std::string Read(const std::string &path, int eType)
    {
        m_eType = eType;
        return CaptureOutput([&] {
            m_init = s_call("INIT", [] { return INIT(); });
            m_bInit = true;
            m_parse = s_call("PARSE", [&] { return PARSE(path.c_str(), eType); });
        });
    }

    std::string Finish()
    {
        if (!m_bInit)
            return std::string();
        m_bInit = false;
        return CaptureOutput([&] {
            if (m_parse)
                s_call("TEST", [&] {
                    (TEST)(m_eType, 0); /* the checker's TEST, not the test macro */
                    return 0;
                });
            s_call("FINI", [] { return FINI(); });
        });
    }

    int InitResult() const { return m_init; }
    int ParseResult() const { return m_parse; }

private:
    int s_call(const char *szName, const std::function<int()> &call)
    {
        return m_around ? m_around(szName, call) : call();
    }

    Around m_around;
    CMN_SavedIbsPath m_dir;
    int m_eType = 0;
    int m_init = 0;
    int m_parse = 0;
    bool m_bInit = false;
};

/* The whole run on one file; returns everything it printed. */
inline std::string CheckFile(const std::string &path, int eType, int *pParseResult = nullptr)
{
    CheckerRun run;
    std::string printed = run.Read(path, eType);
    if (pParseResult)
        *pParseResult = run.ParseResult();
    return printed + run.Finish();
}

#endif /* QV_IBIS_TEST_SUPPORT_H */
