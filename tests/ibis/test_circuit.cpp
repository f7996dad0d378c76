/*
 * The driver and receiver rules of the circuit-call check, which run only
 * while gbEtcFlag is set (a program that loads the checker may set it; the
 * checking program never does): ccall_etc.ibs declares its ports' kinds
 * with Port_type lines, accepted only then.
 */
#include <random>
#include <regex>
#include <string>
#include <vector>

#include "circuit.h"
#include "cmn.h"
#include "cmpnt.h"
#include "ibis.h"
#include "mdl.h"
#include "ibis_test_support.h"
#include "parse.h"

namespace {

TEST(CircuitCallCheck, DriverAndReceiverRulesRunWhileTheEtcFlagIsSet)
{
#ifdef _WIN32
    const char *path = "fixtures\\ccall_etc.ibs";
#else
    const char *path = "fixtures/ccall_etc.ibs";
#endif
    std::string printed;
    {
        const SwitchedGlobal<int> etc(gbEtcFlag, 1);
        printed = CheckFile(path, FILE_IBS);
    }
    EXPECT_EQ(printed.find("Port_type not allowed"), std::string::npos) << printed;
    const std::string expected =
        "ERROR - Component <Chip> Node: <a1> has a analog receiver but no analog driver\n"
        "        [CCALL] Line 29 Node <a1>, Conflicting port = Port <p2> = ANALOG_RECEIVER\n"
        "        [CCALL] Line 29 Node <a1>, Conflicting port = Port <p9> = ANALOG_RECEIVER\n"
        "ERROR - Component <Chip> Node: <a2> has a analog driver but no analog receiver\n"
        "        [CCALL] Line 29 Node <a2>, Conflicting port = Port <p1> = ANALOG_DRIVER \n"
        "        [CCALL] Line 29 Node <a2>, Conflicting port = Port <p10> = ANALOG_DRIVER \n"
        "ERROR - Component <Chip> Node: <a3> has no defined drivers\n"
        "        [CCALL] Line 29 Node <a3>, Conflicting port = Port <p3> = AMS_UNKNOWN \n"
        "        [CCALL] Line 29 Node <a3>, Conflicting port = Port <p6> = AMS_UNKNOWN \n"
        "WARNING - Component <Chip> Node: <a4> has a analog driver but no obvious analog receiver\n"
        "        This indicates connection to a AMS port that 'may' be analog \n"
        "        [CCALL] Line 29 Node <a4>, Conflicting port = Port <p7> = AMS_UNKNOWN \n"
        "        [CCALL] Line 29 Node <a4>, Conflicting port = Port <p8> = ANALOG_DRIVER \n";
    EXPECT_NE(printed.find(expected), std::string::npos) << printed;
}

TEST(CircuitCallCheck, TwoCallsOfOneLineAbandonTheComponentNotTheProcess)
{
    /* Each call has one scratch entry keyed by its line: a second call of
     * the same line is an internal fault that ends this component's check
     * with B1810 and lets the checker go on. Without it, the unmapped port
     * of the first call would be reported floating. */
    char szPort[] = "p";
    EXTPORT port{szPort, nullptr};
    EXTMDL body{};
    body.eLanguage = EXT_LANGUAGE_SPICE;
    body.pPorts = &port;
    EXT_CIR ext{};
    snprintf(ext.szName, sizeof ext.szName, "x");
    ext.pExtModel = &body;
    ext.ulLine = 3;
    CCALL second{};
    second.iLine = 7;
    snprintf(second.szName, sizeof second.szName, "x");
    CCALL first = second;
    first.pNext = &second;
    CMPNT cmpnt{};
    snprintf(cmpnt.szName, sizeof cmpnt.szName, "Chip");
    cmpnt.pCcalls = &first;

    const std::string printed = CaptureOutput([&] { CCALL_checkPortNode(&cmpnt, &ext); });
    EXPECT_TRUE(std::regex_match(
        printed, std::regex("PROGRAM BUG - should not be here IbisParser/circuit\\.cpp \\d+\n")))
        << printed;
    /* The next component is checked from a clean slate. */
    second.iLine = 8;
    const std::string next = CaptureOutput([&] { CCALL_checkPortNode(&cmpnt, &ext); });
    /* Scratch entries are kept newest first: the later call comes first. */
    EXPECT_EQ(next, "ERROR - Circuit Call Line 8 instantiates  External Circuit at 3 with Floating "
                    "Internal Node <p> type ANALOG \n"
                    "ERROR - Circuit Call Line 7 instantiates  External Circuit at 3 with Floating "
                    "Internal Node <p> type ANALOG \n");
}

/* Converter lines of one call, three ports each, and their types. */
struct ConverterLines {
    std::vector<const char *> names;
    std::vector<unsigned int> types;

    std::vector<unsigned int> Merged(bool bPairwise) const
    {
        std::vector<unsigned int> merged = types;
        CCALL_MergeConverterTypes(names.data(), merged.data(), static_cast<int>(names.size() / 3),
                                  bPairwise ? 1 : 0);
        return merged;
    }
};

TEST(CircuitCallCheck, ConverterPortsOfOneNameAreMergedAcrossLines)
{
    /* Digital ports meet digital ports, and a first analog port the second
     * of a later line: two drivers that meet also make a reference, which
     * the second x of line 1 then carries to the first x of line 2. */
    const unsigned int kDrv = CCALL_ANALOG_DRIVER;
    const unsigned int kRef = CCALL_ANALOG_REFERENCE;
    ConverterLines lines;
    lines.names = {"d", "x", "y", "d", "y", "x", "e", "x", "x"};
    lines.types = {CCALL_DIGITAL_DRIVER, kDrv, CCALL_ANALOG_RECEIVER, CCALL_DIGITAL_RECEIVER,
                   CCALL_ANALOG,         kDrv, CCALL_DIGITAL,         CCALL_ANALOG_RECEIVER,
                   CCALL_ANALOG_PIN};
    const unsigned int kDigital = CCALL_DIGITAL_DRIVER | CCALL_DIGITAL_RECEIVER;
    const std::vector<unsigned int> expected = {
        kDigital,      kDrv | kRef | CCALL_ANALOG_PIN,       CCALL_ANALOG | CCALL_ANALOG_RECEIVER,
        kDigital,      CCALL_ANALOG | CCALL_ANALOG_RECEIVER, kDrv | kRef | CCALL_ANALOG_RECEIVER,
        CCALL_DIGITAL, kDrv | kRef | CCALL_ANALOG_RECEIVER,  kDrv | kRef | CCALL_ANALOG_PIN};
    EXPECT_EQ(lines.Merged(true), expected);
    EXPECT_EQ(lines.Merged(false), expected);
}

TEST(CircuitCallCheck, GroupedMergeGivesThePairwiseTypes)
{
    /* The merge depends on the order of the pairs (a reference is made
     * only where two drivers meet, and spreads only to later meetings):
     * random calls of few names, many shared, hold the grouped merge to
     * the pairwise walk, bit for bit. */
    static const char *const kNames[] = {"a", "b", "c", nullptr};
    static const unsigned int kBits[] = {
        CCALL_DIGITAL,       CCALL_DIGITAL_DRIVER,  CCALL_DIGITAL_RECEIVER, CCALL_ANALOG,
        CCALL_ANALOG_DRIVER, CCALL_ANALOG_RECEIVER, CCALL_ANALOG_REFERENCE, CCALL_ANALOG_RESERVE};
    std::mt19937 rng(20261214);
    for (int iCase = 0; iCase < 4000; ++iCase) {
        const unsigned int nLines = iCase < 3990 ? rng() % 24 : 300 + rng() % 300;
        ConverterLines lines;
        for (unsigned int k = 0; k < 3 * nLines; ++k) {
            lines.names.push_back(kNames[rng() % 4]);
            unsigned int uType = 0;
            for (unsigned int uBit : kBits)
                if (rng() % 4 == 0)
                    uType |= uBit;
            lines.types.push_back(uType);
        }
        ASSERT_EQ(lines.Merged(false), lines.Merged(true)) << "case " << iCase;
    }
}

} // namespace
