// The line readers, the opening of IBIS-family files and the version
// pre-scan, on files written to a temporary directory.
#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "cmn.h"
#include "parse.h"
#include "parse_state.h"
#include "PrintedForms.h"
#include "text_test_support.h"

#ifndef _WIN32
#include <sys/stat.h>
#endif

namespace {

#ifdef _WIN32
const std::string kSep = "\\";
#else
const std::string kSep = "/";
#endif

using QvTest::PrintedError;

std::string LineError(const std::string &text, int line = 5)
{
    return QvTest::PrintedLineError(text, static_cast<unsigned long>(line));
}

// The open failure of a path, as printed: the path is the temporary
// folder's, of any length.
std::string OpenFailure(const std::string &path)
{
    return PrintedError("Unable To Open File '" + path + "'");
}

std::string Illegal(const char *cls, const char *hex, bool stored = true, int line = 5)
{
    return LineError(std::string("Found illegal ") + cls + " character (code " + hex + ")." +
                         (stored ? "  Converting to space." : ""),
                     line);
}

struct LineCase {
    const char *name;
    std::string bytes;
    unsigned int size;
    std::vector<std::string> lines; // then the end of the file
    std::string messages;
};

const std::string k2000(2000, 'x');

const LineCase kLineCases[] = {
    {"LF", "ab\ncd\n", 1024, {"ab\n", "cd\n"}, ""},
    {"CR LF", "ab\r\ncd", 1024, {"ab\n", "cd"}, ""},
    {"only CR LF", "\r\n", 1024, {"\n"}, ""},
    {"Ctrl-Z at the end", "ab\x1a", 1024, {"ab"}, ""},
    {"Ctrl-Z alone", "\x1a", 1024, {""}, ""},
    {"Ctrl-Z inside",
     "a\x1a"
     "b\n",
     1024,
     {"a b\n"},
     Illegal("control", "1a")},
    {"NUL", std::string("a\0b\n", 4), 1024, {"a b\n"}, Illegal("NUL", "0")},
    {"lone CR", "a\rb\n", 1024, {"a b\n"}, Illegal("control", "d")},
    {"CR CR LF", "x\r\r\n", 1024, {"x \n"}, Illegal("control", "d")},
    {"tab and form feed", "a\tb\x0c\n", 1024, {"a\tb \n"}, Illegal("control", "c")},
    {"8-bit",
     "\xe9t\xff\n",
     1024,
     {" t \n"},
     Illegal("non-7-bit ASCII", "e9") + Illegal("non-7-bit ASCII", "ff")},
    {"DEL is legal", "a\x7f\n", 1024, {"a\x7f\n"}, ""},
    {"longer than the buffer", k2000 + "\nnext\n", 1024, {k2000.substr(0, 1023), "next\n"}, ""},
    {"filled buffer gets no LF", "1234567\nx", 8, {"1234567", "x"}, ""},
    {"one short of full", "123456\n", 8, {"123456\n"}, ""},
    {"illegal beyond the room", "abc\x01\n", 4, {"abc"}, Illegal("control", "1", false)},
    {"empty file", "", 1024, {}, ""},
    // A run of plain characters stops at the first other character and at
    // a full buffer; what follows takes the same path as before the run.
    {"CR at the end of the file", "ab\r", 1024, {"ab "}, Illegal("control", "d")},
    {"full buffer, then CR LF", "abc\r\nz", 4, {"abc", "z"}, ""},
    {"full buffer, then Ctrl-Z at the end", "abc\x1a", 4, {"abc"}, ""},
    {"full buffer, then lone CR", "abc\rd\n", 4, {"abc"}, Illegal("control", "d", false)},
    {"full buffer, then 8-bit", "abcd\x80\n", 4, {"abc"}, Illegal("non-7-bit ASCII", "80", false)},
    {"run ends at each kind",
     "a\tb\x7f\x1f \xc0~\x1a\x1a",
     1024,
     {"a\tb\x7f   ~ "},
     Illegal("control", "1f") + Illegal("non-7-bit ASCII", "c0") + Illegal("control", "1a")},
    {"blank line between runs", "ab\n\ncd", 1024, {"ab\n", "\n", "cd"}, ""},
    // Ctrl-Z with nothing but line ends after it ends the text (a DOS file
    // often has one more line end behind it); with anything else after it
    // it is an illegal character, and what follows it is read as before.
    {"Ctrl-Z, then line ends to the end", "ab\n\x1a\r\n\n\r", 1024, {"ab\n", ""}, ""},
    {"Ctrl-Z ends the line it is on", "ab\x1a\r\n", 1024, {"ab"}, ""},
    {"full buffer, then Ctrl-Z and a line end", "abc\x1a\n", 4, {"abc"}, ""},
    {"Ctrl-Z, a line end and text", "a\x1a\nb\n", 1024, {"a \n", "b\n"}, Illegal("control", "1a")},
    {"Ctrl-Z, line ends and a lone CR before text",
     "\x1a\r\r\nx",
     1024,
     {"  \n", "x"},
     Illegal("control", "1a") + Illegal("control", "d")},
    {"Ctrl-Z, blank lines, then Ctrl-Z at the end",
     "\x1a\n\n\x1a",
     1024,
     {" \n", "\n", ""},
     Illegal("control", "1a")},
};

TEST(CmnLines, BoundedReader)
{
    TempDir dir("lines");
    LogCapture log;
    PARSE_SetLineNum(5);
    for (const LineCase &c : kLineCases) {
        const std::string path = dir.Write("case.txt", c.bytes);
        std::FILE *fp = CMN_fopen(path.c_str(), "r");
        ASSERT_NE(fp, nullptr);
        std::vector<char> buf(c.size);
        for (const std::string &expected : c.lines) {
            ASSERT_EQ(CMN_GetLine(buf.data(), c.size, fp), buf.data()) << c.name;
            EXPECT_EQ(std::string(buf.data()), expected) << c.name;
        }
        EXPECT_EQ(CMN_GetLine(buf.data(), c.size, fp), nullptr) << c.name;
        std::fclose(fp);
        EXPECT_EQ(log.Take(), c.messages) << c.name;
    }
}

TEST(CmnLines, BoundedReaderArguments)
{
    TempDir dir("linearg");
    const std::string path = dir.Write("a.txt", "abc\n");
    std::FILE *fp = CMN_fopen(path.c_str(), "r");
    char buf[4] = "zzz";
    EXPECT_EQ(CMN_GetLine(buf, 0, fp), nullptr);
    EXPECT_EQ(CMN_GetLine(nullptr, 4, fp), nullptr);
    EXPECT_EQ(CMN_GetLine(buf, 4, nullptr), nullptr);
    EXPECT_EQ(CMN_GetLine(buf, 1, fp), buf); // reads nothing
    EXPECT_STREQ(buf, "");
    EXPECT_EQ(CMN_GetLine(buf, 4, fp), buf);
    EXPECT_STREQ(buf, "abc");
    std::fclose(fp);
}

TEST(CmnLines, AnyCharacterAllowed)
{
    TempDir dir("anychar");
    LogCapture log;
    const std::string path = dir.Write("a.txt", std::string("a\x01\xe9\0z\n", 6));
    EXPECT_EQ(CMN_AllowAnyCharacter(5), 1);
    std::FILE *fp = CMN_fopen(path.c_str(), "r");
    char buf[16];
    ASSERT_NE(CMN_GetLine(buf, sizeof buf, fp), nullptr);
    EXPECT_EQ(std::string(buf, 6), std::string("a\x01\xe9\0z\n", 6));
    std::fclose(fp);
    EXPECT_EQ(CMN_AllowAnyCharacter(0), 0);
    EXPECT_EQ(log.Take(), "");
}

TEST(CmnLines, UnboundedReader)
{
    TempDir dir("infinite");
    LogCapture log;
    PARSE_SetLineNum(5);
    const std::string big(5000, 'y');
    const std::string path = dir.Write("a.txt", big + "\r\n" + "\n" +
                                                    "a\x01"
                                                    "b\x1a");
    std::FILE *fp = CMN_fopen(path.c_str(), "r");
    const std::vector<std::string> expected = {big + "\n", "\n", "a b"};
    for (const std::string &line : expected) {
        unsigned int length = 0;
        char *text = CMN_GetInfiniteLine(&length, fp);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text), line);
        EXPECT_EQ(length, line.size() + 1);
        CMN_free(text);
    }
    unsigned int length = 9;
    EXPECT_EQ(CMN_GetInfiniteLine(&length, fp), nullptr);
    std::fclose(fp);
    EXPECT_EQ(log.Take(), Illegal("control", "1"));
}

// The unbounded reader (parameter files) ends the text at a Ctrl-Z with
// only line ends after it, too.
TEST(CmnLines, UnboundedReaderCtrlZ)
{
    TempDir dir("infinitez");
    LogCapture log;
    PARSE_SetLineNum(5);
    const std::string path = dir.Write("a.txt", "x\x1ay\n\x1a\r\n\r\n");
    std::FILE *fp = CMN_fopen(path.c_str(), "r");
    for (const std::string line : {"x y\n", ""}) {
        unsigned int length = 0;
        char *text = CMN_GetInfiniteLine(&length, fp);
        ASSERT_NE(text, nullptr);
        EXPECT_EQ(std::string(text), line);
        EXPECT_EQ(length, line.size() + 1);
        CMN_free(text);
    }
    unsigned int length = 9;
    EXPECT_EQ(CMN_GetInfiniteLine(&length, fp), nullptr);
    std::fclose(fp);
    EXPECT_EQ(log.Take(), Illegal("control", "1a"));
}

class CmnOpen : public ::testing::Test {
protected:
    CmnOpen() : m_dir("open") {}
    void SetUp() override { gsFilePath_ibs[0] = '\0'; }
    void TearDown() override { gsFilePath_ibs[0] = '\0'; }
    std::string Dir() const { return m_dir.Path().string() + kSep; }

    TempDir m_dir;
    LogCapture m_log;
};

TEST_F(CmnOpen, DirectoryOfTheLastFileAndDefaultExtension)
{
    m_dir.Write("sub" + kSep + "model.ibs", "[IBIS Ver] 4.2\n");
    const std::string full = Dir() + "sub" + kSep + "model.ibs";
    FILE *fp = nullptr;
    char base[CMN_PATH_SIZE];
    ASSERT_EQ(CMN_OpenFile(full.c_str(), FILE_IBS, &fp, base), 1);
    std::fclose(fp);
    EXPECT_STREQ(base, "model.ibs");
    EXPECT_EQ(std::string(gsFilePath_ibs), Dir() + "sub" + kSep);
    char path[CMN_PATH_SIZE];
    EXPECT_EQ(std::string(CMN_GetIbsPath(path)), Dir() + "sub" + kSep);

    // No directory: opened in the last one; no extension: the type's added.
    ASSERT_EQ(CMN_OpenFile("model", FILE_IBS, &fp, base), 1);
    std::fclose(fp);
    EXPECT_STREQ(base, "model.ibs");
    EXPECT_EQ(m_log.Take(), "");
}

TEST_F(CmnOpen, WrongExtensionsAndUnopenableFiles)
{
    const struct {
        const char *name;
        int type;
        const char *message;
    } cases[] = {
        {"model.txt", FILE_IBS, "ERROR - File Name Requires '.ibs' Extension.\n"},
        {"x.old", FILE_PKG, "ERROR - File Name Requires '.pkg' Extension.\n"},
        {"board.ibs", FILE_EBD, "ERROR - File Name Requires '.ebd' Extension.\n"},
        {"tx.ibs", FILE_AMI, "ERROR - File Name Requires '.ami' Extension.\n"},
    };
    for (const auto &c : cases) {
        FILE *fp = nullptr;
        char base[CMN_PATH_SIZE];
        EXPECT_EQ(CMN_OpenFile(c.name, c.type, &fp, base), 0) << c.name;
        EXPECT_EQ(fp, nullptr);
        EXPECT_EQ(m_log.Take(), c.message) << c.name;
    }
    const std::string missing = Dir() + "nofile.ibs";
    FILE *fp = nullptr;
    char base[CMN_PATH_SIZE];
    EXPECT_EQ(CMN_OpenFile(missing.c_str(), FILE_IBS, &fp, base), 0);
    EXPECT_EQ(m_log.Take(), OpenFailure(missing));
}

// The open failure names the path as given, and a message of 72 to 75
// characters goes on an indented line of its own: relative paths (of no
// folder that exists) of known lengths on both sides of each bound.
TEST_F(CmnOpen, AnOpenFailureWrapsByTheLengthOfItsPath)
{
    const struct {
        size_t length;
        bool wrapped;
    } cases[] = {{49, false}, {50, true}, {53, true}, {54, false}};
    for (const auto &c : cases) {
        const std::string path = "nofolder/" + std::string(c.length - 13, 'n') + ".ibs";
        ASSERT_EQ(path.size(), c.length);
        FILE *fp = nullptr;
        char base[CMN_PATH_SIZE];
        EXPECT_EQ(CMN_OpenFile(path.c_str(), FILE_IBS, &fp, base), 0);
        const std::string text = "Unable To Open File '" + path + "'";
        EXPECT_EQ(m_log.Take(), (c.wrapped ? "ERROR -\n    " : "ERROR - ") + text + "\n")
            << c.length;
    }
}

// Names of any length are refused with a message, never by stopping.
TEST_F(CmnOpen, OverlongNames)
{
    FILE *fp = nullptr;
    char base[CMN_PATH_SIZE];
    const std::string noDot(1021, 'n');
    EXPECT_EQ(CMN_OpenFile(noDot.c_str(), FILE_IBS, &fp, base), 0);
    EXPECT_EQ(m_log.Take(), "ERROR - Unable to append filename extension.\n");

    for (int type = FILE_IBS; type <= FILE_AMI; ++type) {
        const std::string huge(1024, 'h');
        EXPECT_EQ(CMN_OpenFile(huge.c_str(), type, &fp, base), 0) << type;
        EXPECT_EQ(m_log.Take(), "ERROR - Unable to assemble filename.\n") << type;
    }

    // A long directory from an earlier name, then a long base name.
    const std::string longDir = std::string(900, 'd') + kSep + "x.ibs";
    EXPECT_EQ(CMN_OpenFile(longDir.c_str(), FILE_IBS, &fp, base), 0);
    m_log.Take();
    const std::string longBase = std::string(200, 'y') + ".ibs";
    EXPECT_EQ(CMN_OpenFile(longBase.c_str(), FILE_IBS, &fp, base), 0);
    EXPECT_EQ(m_log.Take(), "ERROR - Unable to assemble filename.\n");
}

// A directory is no file to read: it cannot be opened under any case form
// (some systems open a directory as a stream that reads as an empty file).
TEST_F(CmnOpen, DirectoriesAreNotOpened)
{
    std::filesystem::create_directories(m_dir.Path() / "pkg.pkg");
    const std::string name = Dir() + "pkg.pkg";
    FILE *fp = nullptr;
    char base[CMN_PATH_SIZE];
    EXPECT_EQ(CMN_OpenFile(name.c_str(), FILE_PKG, &fp, base), 0);
    EXPECT_EQ(fp, nullptr);
    EXPECT_EQ(m_log.Take(), OpenFailure(name));

    std::filesystem::create_directories(m_dir.Path() / "v.ibs");
    unsigned long lines = 0;
    EXPECT_EQ(CMN_getIbisVer((Dir() + "v.ibs").c_str(), &lines, FILE_IBS), 0);
    EXPECT_EQ(m_log.Take(), OpenFailure(Dir() + "v.ibs"));
}

#ifndef _WIN32
// Only regular files are opened: a FIFO would block the open (and the reads)
// for ever, a device the same. The open-failure message names them, and no
// open is attempted, so the test ends whatever the FIFO's other end does.
TEST_F(CmnOpen, OnlyRegularFilesAreOpened)
{
    const struct {
        const char *name;
        int type;
    } cases[] = {{"pipe.ibs", FILE_IBS}, {"pipe.ami", FILE_AMI}};
    for (const auto &c : cases) {
        const std::string fifo = Dir() + c.name;
        ASSERT_EQ(mkfifo(fifo.c_str(), 0600), 0) << fifo;
        FILE *fp = nullptr;
        char base[CMN_PATH_SIZE];
        EXPECT_EQ(CMN_OpenFile(fifo.c_str(), c.type, &fp, base), 0) << fifo;
        EXPECT_EQ(fp, nullptr);
        EXPECT_EQ(m_log.Take(), OpenFailure(fifo));
    }
    const std::string fifo = Dir() + "pipe.ibs";
    unsigned long lines = 0;
    EXPECT_EQ(CMN_getIbisVer(fifo.c_str(), &lines, FILE_IBS), 0);
    EXPECT_EQ(m_log.Take(), OpenFailure(fifo));
}
#endif

// '/' separates a path on both platforms, '\\' on Windows as well: a name
// given with either (or both) splits into the same directory and base name.
TEST_F(CmnOpen, EverySeparatorOfThePlatformSplitsTheName)
{
    m_dir.Write("sub" + kSep + "model.ibs", "[IBIS Ver] 4.2\n");
    const std::string dir = m_dir.Path().string();
    std::vector<std::string> names = {dir + "/sub/model.ibs"};
#ifdef _WIN32
    names.push_back(dir + "\\sub\\model.ibs");
    names.push_back(dir + "\\sub/model.ibs");
    names.push_back(dir + "/sub\\model.ibs");
#endif
    for (const std::string &name : names) {
        gsFilePath_ibs[0] = '\0';
        FILE *fp = nullptr;
        char base[CMN_PATH_SIZE];
        ASSERT_EQ(CMN_OpenFile(name.c_str(), FILE_IBS, &fp, base), 1) << name;
        std::fclose(fp);
        EXPECT_STREQ(base, "model.ibs") << name;
        EXPECT_EQ(std::string(gsFilePath_ibs), name.substr(0, name.size() - 9)) << name;
    }
    EXPECT_EQ(m_log.Take(), "");
}

#ifndef _WIN32
// Case retries: the whole path in lower case, then in upper case; the case
// that opens is applied to the directory, the base name keeps the given case.
TEST_F(CmnOpen, CaseRetries)
{
    const std::filesystem::path cwd = std::filesystem::current_path();
    std::filesystem::current_path(m_dir.Path());
    m_dir.Write("low/model.ibs", "x\n");
    m_dir.Write("UP/MODEL.IBS", "x\n");
    FILE *fp = nullptr;
    char base[CMN_PATH_SIZE];

    EXPECT_EQ(CMN_OpenFile("Low/Model.IBS", FILE_IBS, &fp, base), 1);
    std::fclose(fp);
    EXPECT_STREQ(base, "Model.IBS");
    EXPECT_STREQ(gsFilePath_ibs, "low/");

    EXPECT_EQ(CMN_OpenFile("up/model.ibs", FILE_IBS, &fp, base), 1);
    std::fclose(fp);
    EXPECT_STREQ(base, "model.ibs");
    EXPECT_STREQ(gsFilePath_ibs, "UP/");

    // A directory in the given case does not hide the file in lower case.
    m_dir.Write("low/Dir.ibs/placeholder", "");
    m_dir.Write("low/dir.ibs", "x\n");
    EXPECT_EQ(CMN_OpenFile("low/Dir.ibs", FILE_IBS, &fp, base), 1);
    char line[8] = "";
    EXPECT_NE(CMN_GetLine(line, sizeof line, fp), nullptr);
    EXPECT_STREQ(line, "x\n");
    std::fclose(fp);
    EXPECT_STREQ(base, "Dir.ibs");

    EXPECT_EQ(CMN_OpenFile("Mixed/Nothing.ibs", FILE_IBS, &fp, base), 0);
    EXPECT_STREQ(gsFilePath_ibs, "Mixed/");
    EXPECT_EQ(m_log.Take(), "ERROR - Unable To Open File 'Mixed/Nothing.ibs'\n");
    std::filesystem::current_path(cwd);
}
#endif

TEST_F(CmnOpen, VersionPreScan)
{
    const struct {
        const char *text;
        int type;
        const char *ext;
        int version;
        unsigned long lines;
    } cases[] = {
        {"|comment\n[IBIS Ver] 4.2\n[File name] x\n", FILE_IBS, ".ibs", 4, 2},
        {"[IBIS_VER]   5.0\n", FILE_IBS, ".ibs", 5, 1},
        {"  [ibis ver]\t2.1\n", FILE_IBS, ".ibs", 2, 1},
        {"[Component] x\n[IBIS Ver] 3.2\n", FILE_IBS, ".ibs", 0, 1},
        {"[IBIS Ver] 6.0\n", FILE_IBS, ".ibs", 0, 1},
        {"[IBIS Ver]\n", FILE_IBS, ".ibs", 0, 1},
        {"no keyword\nat all\n", FILE_IBS, ".ibs", 0, 2},
        {"[IBIS Ver] 3.2\n", FILE_PKG, ".pkg", 3, 1},
        {"[IBIS Ver] 1.1\n", FILE_EBD, ".ebd", 1, 1},
    };
    int i = 0;
    for (const auto &c : cases) {
        const std::string name = "v" + std::to_string(i++) + c.ext;
        const std::string path = m_dir.Write(name, c.text);
        unsigned long lines = 10;
        EXPECT_EQ(CMN_getIbisVer(path.c_str(), &lines, c.type), c.version) << c.text;
        EXPECT_EQ(lines, 10 + c.lines) << c.text;
    }
    EXPECT_EQ(m_log.Take(), "");
    unsigned long lines = 0;
    const std::string missing = Dir() + "none.ibs";
    EXPECT_EQ(CMN_getIbisVer(missing.c_str(), &lines, FILE_IBS), 0);
    EXPECT_EQ(lines, 0u);
    EXPECT_EQ(m_log.Take(), OpenFailure(missing));
}

// The pre-scan reads the top of a file that the parser reads again: it
// keeps quiet about illegal characters, which the read reports. Only a file
// it finds no version 2 to 5 in, which is not read again, has them reported
// here, once, with the numbers of their lines.
TEST_F(CmnOpen, VersionPreScanReportsIllegalCharactersOnlyOfRefusedFiles)
{
    const struct {
        std::string text;
        int version;
        unsigned long lines;
        std::string messages;
    } cases[] = {
        {"|\x01\n[IBIS\x01Ver] 4.2\n", 4, 2, ""},
        {"|\xe9\n\n[IBIS Ver] 5.1\x0c\n[File Name] \x01\n", 5, 3, ""},
        {"|\n|\x01\n[Component] \x02\n[IBIS Ver] 3.2\x03\n", 0, 3,
         Illegal("control", "1", true, 2) + Illegal("control", "2", true, 3)},
        {"\x0c\n[IBIS Ver] 1.1\n", 1, 2, Illegal("control", "c", true, 1)},
        {"a\x1a\n|\x1a", 0, 2, Illegal("control", "1a", true, 1)},
    };
    int i = 0;
    for (const auto &c : cases) {
        const std::string path = m_dir.Write("q" + std::to_string(i++) + ".ibs", c.text);
        /* The driver hands the pre-scan its own line count, which the
         * messages carry. */
        PARSE_SetLineNum(0);
        EXPECT_EQ(CMN_getIbisVer(path.c_str(), &gulLineNum, FILE_IBS), c.version) << c.text;
        EXPECT_EQ(PARSE_GetLineNum(), c.lines) << c.text;
        EXPECT_EQ(m_log.Take(), c.messages) << c.text;
    }
}

TEST(CmnPaths, Basename)
{
#ifdef _WIN32
    char path[] = "C:\\dir\\model.ibs";
    EXPECT_STREQ(CMN_getBasename(path), "model");
    char slashed[] = "C:/dir/sub/model.ibs";
    EXPECT_STREQ(CMN_getBasename(slashed), "model");
    char mixed[] = "C:\\dir/sub\\model.ibs";
    EXPECT_STREQ(CMN_getBasename(mixed), "model");
#else
    char path[] = "/dir/sub/model.ibs";
    EXPECT_STREQ(CMN_getBasename(path), "model.ibs");
    char bare[] = "model.ibs";
    EXPECT_STREQ(CMN_getBasename(bare), "model.ibs");
#endif
}

} // namespace
