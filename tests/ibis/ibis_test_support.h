/*
 * ibis_test_support.h - helpers of the checker tests: the checking program's
 * path, and capturing what the checker prints on standard output. Running a
 * program (QvProcess::Run, QvTest::RunProgram), scratch paths of the process
 * and the rest come from the process library and the shared test support.
 */
#ifndef QV_IBIS_TEST_SUPPORT_H
#define QV_IBIS_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <string>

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
 * returns what it printed. */
template <typename F>
std::string InFixtures(F f)
{
#ifdef _WIN32
    EXPECT_EQ(_chdir("fixtures"), 0);
    const std::string printed = CaptureOutput(f);
    EXPECT_EQ(_chdir(".."), 0);
#else
    EXPECT_EQ(chdir("fixtures"), 0);
    const std::string printed = CaptureOutput(f);
    EXPECT_EQ(chdir(".."), 0);
#endif
    return printed;
}

#endif /* QV_IBIS_TEST_SUPPORT_H */
