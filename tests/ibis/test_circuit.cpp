/*
 * The driver and receiver rules of the circuit-call check, which run only
 * while gbEtcFlag is set (a program that loads the checker may set it; the
 * checking program never does): ccall_etc.ibs declares its ports' kinds
 * with Port_type lines, accepted only then.
 */
#include <regex>
#include <string>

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

} // namespace
