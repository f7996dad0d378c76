/*
 * ibis_test_support.h - helpers of the checker tests: capturing what the
 * checker prints on standard output, and scratch directories of the process.
 */
#ifndef QV_IBIS_TEST_SUPPORT_H
#define QV_IBIS_TEST_SUPPORT_H

#include <gtest/gtest.h>

#include <cstdio>
#include <filesystem>
#include <string>

#ifdef _WIN32
#include <process.h>
#else
#include <unistd.h>
#endif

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

/* A path under the temporary directory named by prefix and this process's
 * id: the id keeps runs in several build trees at once (and several users
 * of one wine prefix) out of each other's directory. */
inline std::filesystem::path ProcessScratchPath(const std::string &prefix)
{
#ifdef _WIN32
    const long id = static_cast<long>(_getpid());
#else
    const long id = static_cast<long>(getpid());
#endif
    return std::filesystem::temp_directory_path() / (prefix + std::to_string(id));
}

#endif /* QV_IBIS_TEST_SUPPORT_H */
