/*
 * The record tree: the root stack, INIT and FINI, the header records a
 * parse leaves in the tree, and that no module keeps pointing into a tree
 * once it is released.
 */
#include <string>


#include "hdr.h"
#include "ibis.h"
#include "ibis_test_support.h"
#include "parse.h"

namespace {

bool s_endsWith(const std::string &text, const std::string &tail)
{
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(IbisRoot, RootsFormAStack)
{
    ASSERT_EQ(gpIbis, nullptr);
    ASSERT_EQ(INIT(), 1);
    IBIS *pFirst = gpIbis;
    ASSERT_EQ(INIT(), 1);
    IBIS *pSecond = gpIbis;
    EXPECT_EQ(pSecond->pNext, pFirst);
    IBIS *pTop = nullptr;
    EXPECT_EQ(IBIS_GetIBIS(&pTop), 1);
    EXPECT_EQ(pTop, pSecond);

    const std::string totals = CaptureOutput([] { FINI(); });
    EXPECT_EQ(gpIbis, pFirst);
    EXPECT_TRUE(s_endsWith(totals, "\nFile Passed\n") || s_endsWith(totals, "\nFile Failed\n"))
        << totals;

    /* Releasing the lower of two roots leaves the upper one alone on top. */
    ASSERT_EQ(INIT(), 1);
    IBIS *pUpper = gpIbis;
    IBIS_Free(pFirst);
    EXPECT_EQ(gpIbis, pUpper);
    EXPECT_EQ(pUpper->pNext, nullptr);
    CaptureOutput([] { FINI(); });
    EXPECT_EQ(gpIbis, nullptr);
    pTop = nullptr;
    EXPECT_EQ(IBIS_GetIBIS(&pTop), 0);
    EXPECT_EQ(pTop, nullptr);
}

TEST(IbisRoot, TestAndFiniWithoutARootReportNothing)
{
    ASSERT_EQ(gpIbis, nullptr);
    EXPECT_EQ(CaptureOutput([] {
                  (TEST)(FILE_IBS, 0);
                  (TEST)(FILE_EBD, 0);
              }),
              "");
    const std::string totals = CaptureOutput([] { FINI(); });
    EXPECT_NE(totals.find("Errors  : "), std::string::npos);
}

TEST(IbisRoot, ParseFillsTheHeaderOfTheTreeOnTop)
{
    ASSERT_EQ(INIT(), 1);
    int result = 0;
    const std::string printed = InFixtures([&] { result = PARSE("clean.pkg", FILE_PKG); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(printed, "\nChecking clean.pkg for IBIS 3.2 Compatibility...\n\n");
    HDR *pHdr = nullptr;
    ASSERT_EQ(IBIS_GetHdrs(gpIbis, &pHdr), 1);
    EXPECT_EQ(pHdr->pNext, nullptr);
    char *text = nullptr;
    const struct {
        int (*get)(HDR *, char **);
        const char *value;
    } fields[] = {
        {HDR_GetIBIS_Ver, "3.2"},         {HDR_GetFile_name, "clean.pkg"},
        {HDR_GetFile_Rev, "1.0"},         {HDR_GetDate, "December 14, 2026"},
        {HDR_GetSource, "Hand written."}, {HDR_GetNotes, "Nothing but the header."},
        {HDR_GetDisclaimer, "None."},     {HDR_GetCopyright, "None."},
    };
    for (const auto &f : fields) {
        EXPECT_EQ(f.get(pHdr, &text), 1) << f.value;
        EXPECT_STREQ(text, f.value);
    }
    EXPECT_EQ(geFileVersion, 3);
    CaptureOutput([] { FINI(); });
}

TEST(IbisRoot, NoModuleKeepsARecordOfAReleasedTree)
{
    /* The file ends behind an unknown keyword, so its header is never
     * closed: releasing the tree must make the module forget it. */
    ASSERT_EQ(INIT(), 1);
    InFixtures([] { PARSE("stale.ibs", FILE_IBS); });
    CaptureOutput([] { FINI(); });
    char line[] = "a line for the header that was left open";
    gulLineNum = 9;
    EXPECT_EQ(CaptureOutput([&] { HDR_ReceiveLine(LINE_DATA, 6, line); }),
              "ERROR (line    9) - Orphan Data Line.\n");
}

TEST(HeaderSwitches, AcceptAnyVersionAndAnyFileName)
{
    /* switches.ibs: [IBIS Ver] 4.3, a [File Name] that breaks every rule,
     * then a second [IBIS Ver] 1.1. A refused 4.3 still leaves the file
     * read under the 4.2 rules its banner names; the refused 1.1 changes
     * nothing. */
    const struct {
        int anyVersion, oneX, anyName;
        int version;         /* geFileVersion after the file */
        const char *present; /* a text the report holds */
        const char *absent;  /* a text it does not */
    } cases[] = {
        {0, 0, 0, 4, "Illegal IBIS_Version '4.3'.", "File Passed"},
        {0, 0, 0, 4, "Illegal IBIS_Version '1.1'.", "IBIS 5.0"},
        {0, 1, 0, 1, "File_name 'Not A Name' contains an upper case character 'N'.",
         "Illegal IBIS_Version '1.1'."},
        {1, 0, 1, 5, "Checking switches.ibs", "File_name 'Not A Name'"},
        {1, 0, 1, 5, "Checking switches.ibs", "Illegal IBIS_Version"},
    };
    /* The switches are off again when the test ends, however it ends. */
    struct SwitchesOffAtEnd {
        ~SwitchesOffAtEnd()
        {
            HDR_AllowAnyVersion(0);
            HDR_Allow1xVersions(0);
            HDR_AllowAnyFile_name(0);
        }
    } const switchesOff;
    for (const auto &c : cases) {
        HDR_AllowAnyVersion(c.anyVersion);
        HDR_Allow1xVersions(c.oneX);
        HDR_AllowAnyFile_name(c.anyName);
        geFileVersion = 0;
        ASSERT_EQ(INIT(), 1);
        const std::string printed = InFixtures([] { PARSE("switches.ibs", FILE_IBS); });
        CaptureOutput([] { FINI(); });
        EXPECT_EQ(geFileVersion, c.version) << printed;
        EXPECT_NE(printed.find(c.present), std::string::npos) << printed;
        EXPECT_EQ(printed.find(c.absent), std::string::npos) << printed;
    }
}

TEST(IbisRoot, ParameterFileTextLosesCommentsLineEndsAndIndentation)
{
    int result = 0;
    InFixtures([&] { result = PARSE("v50.ami", FILE_AMI); });
    EXPECT_EQ(result, 1);
    ASSERT_NE(gsBuffer, nullptr);
    const std::string text = gsBuffer;
    /* Lines are joined with a blank, so words of two lines stay apart. */
    EXPECT_EQ(text.compare(0, 38, "(Demo (Description \"short enough\") (De"), 0) << text;
    EXPECT_TRUE(s_endsWith(text, "(GetWave_Exists (Usage Info) (Type Boolean) (Default True))) )"))
        << text;
    EXPECT_EQ(gbAllowAnyLineLength, 0);
    EXPECT_EQ(geCurrFileType, FILE_AMI);
    CaptureOutput([] { (TEST)(FILE_AMI, 0); }); /* the checker's TEST, not the test macro */
    EXPECT_EQ(gsBuffer, nullptr);

    /* A file that does not open leaves the line-length switch as it was. */
    PARSE_AllowAnyLineLength(0);
    InFixtures([&] { result = PARSE("missing.ami", FILE_AMI); });
    EXPECT_EQ(result, 0);
    EXPECT_EQ(gbAllowAnyLineLength, 0);
}

} // namespace
