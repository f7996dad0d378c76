// Version banner of the TMDS redriver library (Linux builds; the Windows DLL
// carries the version resource instead).
#include "CodeGenVersion.h"

#include <iostream>

#ifndef _WIN32
void MarlowenYarroCodeGen::version()
{
    QuorvelixAmi::WriteVersionBanner(std::cout);
}
#endif
