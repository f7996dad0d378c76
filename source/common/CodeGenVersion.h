// Version banner of the model libraries. The Linux builds export
// MarlowenYarroCodeGen::version(), which each model defines in its Version
// source by calling WriteVersionBanner; the Windows builds carry the same data
// in their version resource (version.rc) instead.
#ifndef QUORVELIX_CODEGENVERSION_H
#define QUORVELIX_CODEGENVERSION_H

#include "AmiExports.h"

#include <ostream>

namespace MarlowenYarroCodeGen {

inline const char* const FileDescription = "$Id: File Description   $";
inline const char* const FileVersion = "$Id: File Version      2022 $";
inline const char* const ProductName = "$Id: Product Name      Quorvelix $";
inline const char* const ProductVersion = "$Id: Product Version   2022 $";
inline const char* const CompanyName = "$Id: Company Name       $";
inline const char* const LegalCopyright = "$Id: Copyright          $";

#ifndef _WIN32
// Writes the six texts above, in that order, one per line, each flushed.
QV_AMI_EXPORT void version();
#endif

} // namespace MarlowenYarroCodeGen

namespace QuorvelixAmi {

inline void WriteVersionBanner(std::ostream& out)
{
    using namespace MarlowenYarroCodeGen;
    for (const char* line :
         {FileDescription, FileVersion, ProductName, ProductVersion, CompanyName, LegalCopyright}) {
        out << line << std::endl;
    }
}

} // namespace QuorvelixAmi

#endif
