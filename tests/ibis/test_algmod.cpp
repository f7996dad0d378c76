/*
 * The files an [Algorithmic Model] names are found beside the component
 * file, wherever the checker is started from: the fixture with its
 * parameter files, run from the folder above it, reports exactly what it
 * reports when run in its own folder (only the component file's banner
 * names the path it was given).
 */
#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#ifndef _WIN32
#include <sys/stat.h>
#endif

#include "cmn.h"
#include "ibis.h"
#include "ibis_test_support.h"
#include "parse.h"

namespace {

std::string s_readFile(const std::string &path)
{
    std::ifstream in(path, std::ios::binary);
    EXPECT_TRUE(in.good()) << path;
    std::ostringstream text;
    text << in.rdbuf();
    return text.str();
}

TEST(AlgorithmicModelFiles, AreFoundBesideTheComponentFileFromAnotherFolder)
{
#ifdef _WIN32
    const std::string folder = "fixtures\\";
#else
    const std::string folder = "fixtures/";
#endif
    const std::string path = folder + "algmod_exec.ibs";
    /* Banners name the files as they were opened: the component file by the
     * path given, a parameter file with a folder of its own through the
     * component file's folder. */
    std::string expected = s_readFile("fixtures/algmod_exec.ibs.expected");
    for (const std::string name : {"algmod_exec.ibs", "algmod_sub/algmod_sub.ami"}) {
        const std::string banner = "Checking " + name + " for";
        const size_t at = expected.find(banner);
        ASSERT_NE(at, std::string::npos) << name;
        expected.replace(at, banner.size(), "Checking " + folder + name + " for");
    }

    int status = -1;
    const std::string output = CaptureOutput([&] {
        status = QvTest::RunForStatus({CheckerPath(), path});
    });
    EXPECT_EQ(output, expected);
    EXPECT_EQ(status, 1);
    /* Every parameter file that exists was read, none was missed. */
    EXPECT_EQ(output.find("Unable To Open File"), std::string::npos);
}

TEST(ParameterFileCheck, WalksBranchesNestedToAnyDepth)
{
    /* One model-specific parameter nested 200000 branches deep: the check
     * reaches its innermost leaf without exhausting the stack. */
    const int kDepth = 200000;
    std::string text = "(deep (Model_Specific";
    for (int i = 0; i < kDepth; ++i)
        text += " (b";
    text += " (Type Double)";
    text += std::string(kDepth + 2, ')');
    const std::string path = ProcessScratchPath("qv_ibis_deep_").string() + ".ami";
    QvTest::WriteText(path, text);
    /* The read moves the directory of later lookups: put it back after. */
    const CMN_SavedIbsPath keptDir;
    int result = 0;
    const std::string printed = CaptureOutput([&] {
        result = PARSE(path.c_str(), FILE_AMI);
        (TEST)(FILE_AMI, 0); /* the checker's TEST, not the test macro */
    });
    std::remove(path.c_str());
    EXPECT_EQ(result, 1);
    EXPECT_NE(printed.find("ERROR - Illegal Type value Double specified for b\n"
                           "ERROR - No Reserved_Parameters found\n"),
              std::string::npos)
        << printed.substr(0, 300);
    EXPECT_EQ(gsBuffer, nullptr);
}

#ifndef _WIN32
TEST(AlgorithmicModelFiles, ANamedFifoIsMissingAndNeverOpened)
{
    /* Opening a FIFO for reading waits for a writer: an [Algorithmic Model]
     * that names one as its executable or parameter file must not hang the
     * check. Only regular files count as present. */
    const std::filesystem::path dir = ProcessScratchPath("qv_ibis_fifo_");
    std::filesystem::create_directories(dir);
    const std::string ibs = (dir / "fifo.ibs").string();
    QvTest::WriteText(ibs, "[IBIS Ver]     5.0\n"
                           "[File Name]    fifo.ibs\n"
                           "[File Rev]     1.0\n"
                           "[Component]    Chip\n"
                           "[Manufacturer] Nobody\n"
                           "[Package]\n"
                           "R_pkg     0.1     0.05    0.2\n"
                           "L_pkg     1n      0.5n    2n\n"
                           "C_pkg     1p      0.5p    2p\n"
                           "[Pin]  signal_name  model_name  R_pin  L_pin  C_pin\n"
                           "1      IN1          rx\n"
                           "[Model]        rx\n"
                           "Model_type     Input\n"
                           "Vinl = 0.8\n"
                           "Vinh = 2.0\n"
                           "C_comp         2p      1p      3p\n"
                           "[Algorithmic Model]\n"
                           "Executable Linux_gcc_64 fifo.so fifo.ami\n"
                           "[End Algorithmic Model]\n"
                           "[End]\n");
    ASSERT_EQ(mkfifo((dir / "fifo.so").c_str(), 0600), 0);
    ASSERT_EQ(mkfifo((dir / "fifo.ami").c_str(), 0600), 0);
    const std::string printed = CheckFile(ibs, FILE_IBS);
    std::filesystem::remove_all(dir);
    EXPECT_NE(printed.find("ERROR - Code file fifo.so not found. It was defined in "
                           "[Algorithmic Model] for Model rx\n"
                           "ERROR - AMI parameter file fifo.ami not found. It was defined in "
                           "[Algorithmic Model] for Model rx\n"),
              std::string::npos)
        << printed;
}
#endif

} // namespace
