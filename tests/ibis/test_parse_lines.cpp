/*
 * The parse driver on lines longer than its line buffer, and the module
 * state that a top-level PARSE forgets while a nested one keeps it.
 *
 * The long-line files are written at run time into a directory of this
 * process, so no fixture holds megabytes of filler.
 */
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <string>

#include "hdr.h"
#include "ibis.h"
#include "ibis_test_support.h"
#include "parse.h"

namespace fs = std::filesystem;

namespace {

/* A scratch directory of this process that is the current one while the
 * object lives, so the checker's reports name files as given. */
class ScratchDir {
public:
    ScratchDir() : m_dir(ProcessScratchPath("qv_ibis_lines_")), m_previous(fs::current_path())
    {
        fs::create_directories(m_dir);
        fs::current_path(m_dir);
    }
    ~ScratchDir()
    {
        fs::current_path(m_previous);
        std::error_code ignored;
        fs::remove_all(m_dir, ignored);
    }
    static void Write(const char *name, const std::string &text)
    {
        std::ofstream(name, std::ios::binary) << text;
    }

private:
    fs::path m_dir;
    fs::path m_previous;
};

TEST(ParseDriverLines, LongerThanTheBufferKeepTheirFirst1023Characters)
{
    /* The line reader keeps 1023 characters of a line and drops the rest of
     * it: the lines after a long one keep their numbers, the length error
     * comes once per long line, and the switch silences it but does not
     * lift the buffer's limit. */
    const std::string notesValue(3000, 'n');
    const std::string dataLine(5000, 'd');
    const struct {
        const char *version;
        int allowAnyLength;
        const char *printed;
    } cases[] = {
        {"3.2", 0,
         "ERROR (line    4) - Exceeds 80 chararacters.\n"
         "ERROR (line    5) - Exceeds 80 chararacters.\n"},
        {"4.2", 0,
         "ERROR (line    4) - Exceeds 120 chararacters.\n"
         "ERROR (line    5) - Exceeds 120 chararacters.\n"},
        {"4.2", 1, ""},
    };
    ScratchDir scratch;
    for (const auto &c : cases) {
        SCOPED_TRACE(std::string(c.version) + (c.allowAnyLength ? " any length" : ""));
        ScratchDir::Write("long.ibs", std::string("[IBIS Ver] ") + c.version +
                                          "\n[File Name] long.ibs\n[File Rev] 1.0\n"
                                          "[Notes] " +
                                          notesValue + "\n" + dataLine + "\n[Date] today\n[End]\n");
        ASSERT_EQ(INIT(), 1);
        int result = 0;
        std::string printed;
        {
            const SwitchedGlobal<int> anyLength(gbAllowAnyLineLength, c.allowAnyLength ? 1 : 0);
            printed = CaptureOutput([&] { result = PARSE("long.ibs", FILE_IBS); });
        }
        EXPECT_EQ(result, 1);
        EXPECT_EQ(printed, std::string("\nChecking long.ibs for IBIS ") + c.version +
                               " Compatibility...\n\n" + c.printed);
        HDR *pHdr = nullptr;
        char *text = nullptr;
        ASSERT_EQ(IBIS_GetHdrs(gpIbis, &pHdr), 1);
        ASSERT_EQ(HDR_GetNotes(pHdr, &text), 1);
        EXPECT_EQ(std::string(text),
                  notesValue.substr(0, 1023 - 8) + "\n" + dataLine.substr(0, 1023));
        ASSERT_EQ(HDR_GetDate(pHdr, &text), 1);
        EXPECT_STREQ(text, "today");
        EXPECT_EQ(gulLineNum, 7u);
        CaptureOutput([] { FINI(); });
    }
}

/* The header's text blocks are kept line by line, joined by line feeds,
 * whatever the texts' order: a [Disclaimer] given twice adds to the first
 * after other texts have grown, and blocks long enough to grow their room
 * many times keep every line. */
TEST(ParseDriverLines, HeaderTextsKeepEveryLineInOrder)
{
    auto lines = [](const char *word, int n, std::string &file, std::string &text) {
        for (int i = 0; i < n; ++i) {
            const std::string line = std::string(word) + " line " + std::to_string(i);
            file += line + "\n";
            text += "\n" + line;
        }
    };
    std::string file = "[IBIS Ver] 3.2\n[File Name] texts.ibs\n[File Rev] 1.0\n";
    std::string notes = "n", source = "s", disclaimer = "d1";
    const std::string copyright = "c";
    file += "[Notes] n\n";
    lines("note", 3000, file, notes);
    file += "[Disclaimer] d1\n";
    lines("first disclaimer", 5, file, disclaimer);
    file += "[Source] s\n";
    lines("source", 2000, file, source);
    file += "[Disclaimer] d2\n";
    disclaimer += "\nd2";
    lines("second disclaimer", 700, file, disclaimer);
    file += "[Copyright] c\n[End]\n";
    ScratchDir scratch;
    ScratchDir::Write("texts.ibs", file);
    ASSERT_EQ(INIT(), 1);
    CaptureOutput([] { PARSE("texts.ibs", FILE_IBS); });
    HDR *pHdr = nullptr;
    ASSERT_EQ(IBIS_GetHdrs(gpIbis, &pHdr), 1);
    const struct {
        int (*get)(HDR *, char **);
        const std::string &expected;
    } texts[] = {{HDR_GetNotes, notes},
                 {HDR_GetSource, source},
                 {HDR_GetDisclaimer, disclaimer},
                 {HDR_GetCopyright, copyright}};
    for (const auto &t : texts) {
        char *text = nullptr;
        ASSERT_EQ(t.get(pHdr, &text), 1);
        EXPECT_EQ(std::string(text), t.expected);
    }
    CaptureOutput([] { FINI(); });
}

/* Blocks of two texts in turn: a repeated [Notes] or [Copyright] keyword
 * is reported and its value dropped, but the lines under it still go to
 * its text, so each line is added to the other text than the line before. */
TEST(ParseDriverLines, HeaderTextsInTurnKeepTheirOwnLines)
{
    std::string file = "[IBIS Ver] 3.2\n[File Name] turns.ibs\n[File Rev] 1.0\n";
    std::string notes, copyright, printed;
    const auto duplicate = [](int line, const char *word) {
        char text[80];
        snprintf(text, sizeof text, "ERROR (line %4d) - Duplicate %s keyword.\n", line, word);
        return std::string(text);
    };
    for (int i = 0; i < 400; ++i) {
        const std::string n = std::to_string(i);
        file += "[Notes] n" + n + "\nnote " + n + "\n[Copyright] c" + n + "\ncopyright " + n + "\n";
        notes += (i == 0 ? "n0" : "") + std::string("\nnote ") + n;
        copyright += (i == 0 ? "c0" : "") + std::string("\ncopyright ") + n;
        if (i > 0)
            printed += duplicate(4 + 4 * i, "Notes") + duplicate(6 + 4 * i, "Copyright");
    }
    file += "[End]\n";
    ScratchDir scratch;
    ScratchDir::Write("turns.ibs", file);
    ASSERT_EQ(INIT(), 1);
    EXPECT_EQ(CaptureOutput([] { PARSE("turns.ibs", FILE_IBS); }),
              "\nChecking turns.ibs for IBIS 3.2 Compatibility...\n\n" + printed);
    HDR *pHdr = nullptr;
    char *text = nullptr;
    ASSERT_EQ(IBIS_GetHdrs(gpIbis, &pHdr), 1);
    ASSERT_EQ(HDR_GetNotes(pHdr, &text), 1);
    EXPECT_EQ(std::string(text), notes);
    ASSERT_EQ(HDR_GetCopyright(pHdr, &text), 1);
    EXPECT_EQ(std::string(text), copyright);
    CaptureOutput([] { FINI(); });
}

TEST(ParseDriverLines, ParameterFileLinesAreReadWhole)
{
    ScratchDir scratch;
    const std::string description(100000, 'x');
    ScratchDir::Write("long.ami", "(Long\n  (Description \"" + description +
                                      "\")\n"
                                      "  (Reserved_Parameters (AMI_Version (Usage Info))))\n");
    int result = 0;
    const std::string printed = CaptureOutput([&] { result = PARSE("long.ami", FILE_AMI); });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(printed,
              "\nChecking long.ami for IBIS 5.0 Compatibility...\n\n"
              "ERROR (line    2) -\n"
              "    Description line in AMI file (at line no 2) is greater than 120 characters\n");
    ASSERT_NE(gsBuffer, nullptr);
    EXPECT_EQ(std::string(gsBuffer), "(Long (Description \"" + description +
                                         "\") (Reserved_Parameters (AMI_Version (Usage Info))))");
    /* the checker's TEST releases the text */
    CaptureOutput([] { (TEST)(FILE_AMI, 0); });
}

TEST(ParseDriverState, ATopLevelParseForgetsWhatAModuleHeldNestedOnesDoNot)
{
    /* stale.ibs ends behind an unknown keyword, so its header is still the
     * header module's current record. A PARSE of the checking program
     * (outside TEST) forgets it before anything else, even when the file is
     * then refused; a PARSE that the checks make while TEST runs does not. */
    const struct {
        int testDepth;
        const char *printed; /* by a header data line after the second PARSE */
        const char *notes;   /* of the stale header afterwards */
    } cases[] = {
        {0, "ERROR (line    9) - Orphan Data Line.\n", "a header left open"},
        {1, "", "a header left open\nstill open"},
    };
    for (const auto &c : cases) {
        SCOPED_TRACE(c.testDepth);
        ASSERT_EQ(INIT(), 1);
        fs::current_path("fixtures");
        CaptureOutput([] { PARSE("stale.ibs", FILE_IBS); });
        {
            const SwitchedGlobal<int> depth(giTestDepth, c.testDepth);
            CaptureOutput([] { EXPECT_EQ(PARSE("v11.ibs", FILE_IBS), 0); });
        }
        fs::current_path("..");
        char line[] = "still open";
        gulLineNum = 9;
        EXPECT_EQ(CaptureOutput([&] { HDR_ReceiveLine(LINE_DATA, 6, line); }), c.printed);
        HDR *pHdr = nullptr;
        char *text = nullptr;
        ASSERT_EQ(IBIS_GetHdrs(gpIbis, &pHdr), 1);
        ASSERT_EQ(HDR_GetNotes(pHdr, &text), 1);
        EXPECT_STREQ(text, c.notes);
        CaptureOutput([] { FINI(); });
    }
}

} // namespace
