/*
 * A submodel left open by one file is forgotten when its tree is released:
 * the next file's submodel keywords find no open submodel instead of a
 * released one.
 */
#include <filesystem>
#include <string>

#include "ibis.h"
#include "ibis_test_support.h"
#include "parse.h"

namespace fs = std::filesystem;

namespace {

std::string s_check(const char *szFile)
{
    return CheckFile(szFile, FILE_IBS);
}

TEST(SubmodelState, ASubmodelLeftOpenIsForgottenWithItsTree)
{
    fs::current_path("fixtures");
    s_check("submdl_left_open.ibs");
    const std::string printed = s_check("submdl_orphan.ibs");
    fs::current_path("..");
    EXPECT_NE(printed.find("ERROR (line    4) - Orphan Sub Model keyword.\n"), std::string::npos)
        << printed;
    EXPECT_NE(printed.find("ERROR (line    5) - Orphan data line keyword.\n"), std::string::npos)
        << printed;
}

} // namespace
