/*
 * The reference of the checker's lone-file benchmark: a lone file checked
 * as the checking program checked it before every file had a child process
 * of its own, in one dynamically linked process that runs INIT, PARSE, TEST
 * (when the file was read) and FINI on it and prints the same report.
 */
#include <cstdio>
#include <cstring>

#include "ibis.h"
#include "parse.h"

int main(int argc, char **argv)
{
    if (argc != 2)
        return 2;
    const char *szPath = argv[1];
    const size_t n = std::strlen(szPath);
    const int eType = n > 4 && std::strcmp(szPath + n - 4, ".pkg") == 0 ? FILE_PKG : FILE_IBS;
    INIT();
    if (PARSE(szPath, eType))
        TEST(eType, 0);
    FINI();
    return std::fflush(stdout) == 0 ? 0 : 3;
}
