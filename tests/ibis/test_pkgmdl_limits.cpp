/*
 * Input that reaches the limits of the package and board readers: forks
 * nested as deep as a file has lines (package pins and board paths), pin
 * counts and a banded bandwidth as large as their type. The checker reads
 * such a file to its end and reports it; it neither exhausts its stack nor
 * asks for storage that the lines of the file do not fill.
 */
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "process.h"

#include "ibis_test_support.h"

namespace fs = std::filesystem;

namespace {

struct Report {
    int status = -1;
    std::string text;
};

/* Writes the file into a scratch directory and checks it there. */
Report s_check(const std::string &name, const std::string &content)
{
    const fs::path dir = ProcessScratchPath("qv_pkglimits_");
    fs::remove_all(dir);
    fs::create_directories(dir);
    std::ofstream(dir / name, std::ios::binary) << content;
    const fs::path out = dir / "report.txt";
    Report r;
    r.status =
        QvTest::RunForStatus({CheckerPath(), (dir / name).make_preferred().string()}, out.string());
    {
        /* Closed before the directory goes: Windows keeps an open file. */
        std::ifstream in(out, std::ios::binary);
        std::ostringstream text;
        text << in.rdbuf();
        r.text = NormaliseLineEnds(text.str());
    }
    fs::remove_all(dir);
    return r;
}

bool s_endsWith(const std::string &text, const std::string &tail)
{
    return text.size() >= tail.size() &&
           text.compare(text.size() - tail.size(), tail.size(), tail) == 0;
}

TEST(PackageLimits, PackagePinForksNestedAsDeepAsTheFileGoes)
{
    const int kDepth = 200000;
    std::string file = "[IBIS Ver] 3.2\n[File Name] deep.pkg\n[File Rev] 1\n"
                       "[Define Package Model] DEEP\n[Manufacturer] m\n[OEM] o\n"
                       "[Description] d\n[Number Of Sections] 1\n[Number Of Pins] 1\n"
                       "[Pin Numbers]\n1 Len=0 L=1n /\n";
    for (int i = 0; i < kDepth; ++i)
        file += "Fork\nLen=0 L=1n /\n";
    file += "[End Package Model]\n[End]\n";
    const Report r = s_check("deep.pkg", file);
    EXPECT_EQ(r.status, 1);
    EXPECT_EQ(CountOf(r.text, "Cannot Nest Forks"), static_cast<size_t>(kDepth - 1));
    EXPECT_NE(
        r.text.find(
            "ERROR - Some Fork sub parameters were not terminated with Endfork\n"
            "ERROR - Pin '1' has 200001 sections. This is greater than the Number of Sections 1 specified\n"),
        std::string::npos);
    EXPECT_TRUE(s_endsWith(r.text, "File Failed\n"));
}

TEST(PackageLimits, BoardPathForksNestedAsDeepAsTheFileGoes)
{
    const int kLines = 10000, kPerLine = 40; /* 400000 nested forks */
    std::string file = "[IBIS Ver] 4.2\n[File Name] deep.ebd\n[File Rev] 1\n"
                       "[Begin Board Description] DEEP\n[Manufacturer] m\n[Number Of Pins] 1\n"
                       "[Pin List] signal_name\n1 D1\n[Path Description] P\nPin 1\n";
    for (int i = 0; i < kLines; ++i) {
        for (int j = 0; j < kPerLine; ++j)
            file += "Fork Pin 1 ";
        file += "\n";
    }
    file += "[End Board Description]\n[End]\n";
    const Report r = s_check("deep.ebd", file);
    EXPECT_EQ(r.status, 1);
    EXPECT_NE(r.text.find("ERROR - Pin '1' was referenced 400001 times on Electrical Paths\n"),
              std::string::npos)
        << r.text.substr(0, 2000);
    EXPECT_NE(r.text.find("Detected previous unterminated Forks"), std::string::npos);
    EXPECT_TRUE(s_endsWith(r.text, "File Failed\n"));
}

TEST(PackageLimits, ABandwidthAsLargeAsItsTypeWidensNoRowBeyondThePinCount)
{
    /* Bandwidth 4294967295 over 4 pins: the extra value on row 4 makes the
     * matrix circle-back beyond its limit, and the row that follows holds
     * the 4 columns it can wrap around (all given, so no column error),
     * not 2^32. */
    const std::string file = "[IBIS Ver] 3.2\n[File Name] wide.pkg\n[File Rev] 1\n"
                             "[Define Package Model] WIDE\n[Manufacturer] m\n[OEM] o\n"
                             "[Description] d\n[Number Of Pins] 4\n[Pin Numbers]\n1\n2\n3\n4\n"
                             "[Model Data]\n[Resistance Matrix] Banded_matrix\n"
                             "[Bandwidth] 4294967295\n[Row] 1\n1 2 3 4\n[Row] 2\n1 2 3\n"
                             "[Row] 3\n1 2\n[Row] 4\n1 2\n[Row] 4\n1 2 3 4\n"
                             "[Inductance Matrix] Full_matrix\n[Capacitance Matrix] Full_matrix\n"
                             "[End Model Data]\n[End Package Model]\n[End]\n";
    const Report r = s_check("wide.pkg", file);
    EXPECT_EQ(r.status, 1);
    const std::string expected =
        "ERROR (line   16) -\n    Bandwidth <4294967295> must be less than Number_of_Pins <4>.\n"
        "ERROR (line   24) -\n    Bandwidth for this Banded, circle-back matrix exceeds the limit of 1.\n"
        "ERROR (line   25) - Repeated ROW <4>.\n"
        "ERROR (line   25) -\n    Expected Pin <4> at matrix row index 4, found at matrix row index 5.\n"
        "ERROR (line   27) -\n    Expected 4 Rows, found 5 for Matrix ending previous to this line.\n"
        "ERROR (line   28) -\n";
    EXPECT_NE(r.text.find(expected), std::string::npos) << r.text;
}

TEST(PackageLimits, APinCountAsLargeAsItsTypeCostsOnlyWhatTheLinesGive)
{
    const Report pkg = s_check(
        "huge.pkg",
        "[IBIS Ver] 3.2\n[File Name] huge.pkg\n[File Rev] 1\n[Define Package Model] HUGE\n"
        "[Manufacturer] m\n[OEM] o\n[Description] d\n[Number Of Pins] 4294967295\n"
        "[Pin Numbers]\n1\n2\n3\n[Model Data]\n[Resistance Matrix] Sparse_matrix\n[Row] 1\n1 1\n"
        "3 2\n[Inductance Matrix] Full_matrix\n[Row] 1\n1 2 3\n"
        "[Capacitance Matrix] Banded_matrix\n[Bandwidth] 4294967294\n[Row] 1\n1 2\n"
        "[End Model Data]\n[End Package Model]\n[End]\n");
    EXPECT_EQ(pkg.status, 1);
    EXPECT_NE(
        pkg.text.find("ERROR (line   21) - Expected 4294967295 columns of Row data for [Row] 1 "
                      "in Matrix ending previous to this line, found 3 columns.\n"),
        std::string::npos)
        << pkg.text;
    EXPECT_NE(pkg.text.find("ERROR - Number of Pins <4294967295> not the same as count of Pin "
                            "Numbers names found <3> for Package Model 'HUGE'.\n"),
              std::string::npos)
        << pkg.text;

    const Report ebd = s_check(
        "huge.ebd",
        "[IBIS Ver] 4.2\n[File Name] huge.ebd\n[File Rev] 1\n[Begin Board Description] H\n"
        "[Manufacturer] m\n[Number Of Pins] 4294967295\n[Pin List] signal_name\n1 D1\n2 D2\n"
        "[Path Description] P\nPin 1 Pin 2\n[End Board Description]\n[End]\n");
    EXPECT_EQ(ebd.status, 1);
    EXPECT_NE(ebd.text.find("ERROR - Number of Pins <4294967295> not the same as count of Pin "
                            "Numbers names found <2>.\n"),
              std::string::npos)
        << ebd.text;
}

} // namespace
