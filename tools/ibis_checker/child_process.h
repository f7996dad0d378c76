/* Transitional: the old names of the process library's functions, until the
 * program tests use process.h directly. */
#ifndef QV_CHILD_PROCESS_H
#define QV_CHILD_PROCESS_H

#include "process.h"

inline std::string SelfExecutablePath() { return QvProcess::SelfExecutablePath(); }
inline std::string QuoteWindowsArgument(const std::string &arg) { return QvProcess::QuoteWindowsArgument(arg); }
inline int RunChild(const std::string &program, const std::vector<std::string> &args)
{
    std::vector<std::string> argv{program};
    argv.insert(argv.end(), args.begin(), args.end());
    return QvProcess::Run(argv);
}

#endif
