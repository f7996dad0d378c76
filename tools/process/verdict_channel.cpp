/*
 * verdict_channel.cpp - naming the verdict pipe in a child's environment
 * and finding it there (verdict_channel.h): on Linux the pipe's descriptor
 * with its device and inode numbers, on Windows its handle with the process
 * id of the program that made it.
 */
#include "verdict_channel.h"

#include "process.h"

#include <climits>
#include <cstdint>
#include <cstdlib>

#ifndef _WIN32
#include <fcntl.h>
#include <sys/stat.h>
#endif

namespace QvProcess {

namespace {

/* A decimal number at *pp, digits only, at most max: true with *pValue set
 * and *pp past it. Anything else (a sign, a blank, a value beyond max) is
 * no number, so that a value cannot wrap around to another. */
bool s_readNumber(const char **pp, unsigned long long max, unsigned long long *pValue)
{
    const char *p = *pp;
    unsigned long long value = 0;
    if (*p < '0' || *p > '9')
        return false;
    for (; *p >= '0' && *p <= '9'; ++p) {
        const unsigned digit = static_cast<unsigned>(*p - '0');
        if (value > (max - digit) / 10)
            return false;
        value = value * 10 + digit;
    }
    *pp = p;
    *pValue = value;
    return true;
}

} // namespace

bool ReadNumbers(const char *szText, unsigned long long max, unsigned long long *values, size_t n)
{
    const char *p = szText;
    for (size_t i = 0; i < n; ++i)
        if ((i > 0 && *p++ != ' ') || !s_readNumber(&p, max, &values[i]))
            return false;
    return *p == '\0';
}

const char kChannelVariable[] = "QV_PROCESS_VERDICT";

namespace {

#ifdef _WIN32

/* Whether the channel's setting names a pipe the starting program made for
 * this one: *pId set to its handle when it does. */
bool s_isOwnChannel(const char *szValue, unsigned long long *pId)
{
    unsigned long long values[2] = {0, 0};
    if (!ReadNumbers(szValue, UINTPTR_MAX, values, 2) || values[1] > ULONG_MAX)
        return false;
    HANDLE h = reinterpret_cast<HANDLE>(static_cast<uintptr_t>(values[0]));
    for (DWORD which : {STD_INPUT_HANDLE, STD_OUTPUT_HANDLE, STD_ERROR_HANDLE})
        if (h == GetStdHandle(which))
            return false;
    ULONG server = 0;
    *pId = values[0];
    return h != nullptr && h != INVALID_HANDLE_VALUE && GetFileType(h) == FILE_TYPE_PIPE &&
           GetNamedPipeServerProcessId(h, &server) && server == values[1] &&
           server != GetCurrentProcessId();
}

#else

bool s_sameFile(const struct stat &a, int fd)
{
    struct stat st = {};
    return fstat(fd, &st) == 0 && st.st_dev == a.st_dev && st.st_ino == a.st_ino;
}

/* Whether the channel's setting names a pipe the starting program made for
 * this one: *pId set to its descriptor when it does. */
bool s_isOwnChannel(const char *szValue, unsigned long long *pId)
{
    unsigned long long values[3] = {0, 0, 0};
    if (!ReadNumbers(szValue, ULLONG_MAX, values, 3) || values[0] < 3 || values[0] > INT_MAX)
        return false;
    const int fd = static_cast<int>(values[0]);
    struct stat st = {};
    if (fstat(fd, &st) != 0 || !S_ISFIFO(st.st_mode) ||
        static_cast<unsigned long long>(st.st_dev) != values[1] ||
        static_cast<unsigned long long>(st.st_ino) != values[2] ||
        (fcntl(fd, F_GETFL) & O_ACCMODE) != O_WRONLY)
        return false;
    for (int standard = 0; standard <= 2; ++standard)
        if (s_sameFile(st, standard))
            return false;
    *pId = values[0];
    return true;
}

#endif

Channel s_readChannel()
{
    Channel channel;
    const char *szValue = std::getenv(kChannelVariable);
    channel.bGiven = szValue != nullptr && s_isOwnChannel(szValue, &channel.id);
    return channel;
}

} // namespace

#ifdef _WIN32

/* What proves a verdict pipe is the starting program's: that program's
 * process id, which the system gives as the pipe's server (the process that
 * made it). */
std::string ChannelSetting(HANDLE hWrite)
{
    return std::to_string(reinterpret_cast<uintptr_t>(hWrite)) + " " +
           std::to_string(GetCurrentProcessId());
}

#else

/* What proves a verdict pipe is the starting program's: the pipe's own
 * device and inode numbers, which the child finds at the descriptor named
 * only when that is this very pipe. */
std::string ChannelSetting(int fd)
{
    struct stat st = {};
    fstat(fd, &st);
    return std::to_string(fd) + " " + std::to_string(static_cast<unsigned long long>(st.st_dev)) +
           " " + std::to_string(static_cast<unsigned long long>(st.st_ino));
}

#endif

Channel &OwnChannel()
{
    static Channel channel = s_readChannel();
    return channel;
}

bool StartedForVerdict()
{
    return OwnChannel().bGiven;
}

} // namespace QvProcess
