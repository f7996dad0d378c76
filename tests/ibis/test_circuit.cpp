/*
 * The driver and receiver rules of the circuit-call check, which run only
 * while gbEtcFlag is set (a program that loads the checker may set it; the
 * checking program never does): ccall_etc.ibs declares its ports' kinds
 * with Port_type lines, accepted only then.
 */
#include <string>

#include "circuit.h"
#include "ibis.h"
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
    gbEtcFlag = 1;
    const std::string printed = CaptureOutput([&] {
        INIT();
        PARSE(path, FILE_IBS);
        (TEST)(FILE_IBS, 0); /* the checker's TEST, not the test macro */
        FINI();
    });
    gbEtcFlag = 0;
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
        "        [CCALL] Line 29 Node <a4>, Conflicting port = Port <p8> = ANALOG_DRIVER \n"
        "\nErrors  : ";
    EXPECT_NE(printed.find(expected), std::string::npos) << printed;
}

} // namespace
