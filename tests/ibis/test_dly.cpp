/*
 * The delay columns of a [Driver Schedule] row: what each column reads as,
 * which combinations pass, what is reported, and the result (which the
 * fixtures cannot show).
 */
#include <string>

#include "ibis_test_support.h"
#include "mspec.h"
#include "parse.h"

namespace {

struct DelayCase {
    const char *text;
    int result;
    int riseOn, riseOff, fallOn, fallOff; /* eGiven of each column */
    const char *printed;
};

TEST(DlyParseDly, ReadsTheColumnsAndChecksTheirCombination)
{
    const DelayCase cases[] = {
        /* A turn-on per edge: accepted. */
        {"1n NA 1n NA", 1, 1, 2, 1, 2, ""},
        {"1n NA NA NA", 0, 1, 2, 2, 2,
         "ERROR (line    9) - At least two delays must be specified\n"},
        {"1n NA NA 2n", 0, 1, 2, 2, 1,
         "ERROR (line    9) - Rise_on_dly and Fall_off_delay cannot be specified together\n"},
        {"1n 1n 1n NA", 0, 1, 1, 1, 2,
         "ERROR (line    9) - Rise_off_dly and Fall_on_delay cannot be specified together\n"},
        /* All four: no combination error; each negative delay reported. */
        {"1n -1n 2n -3n", 1, 1, 1, 1, 1,
         "ERROR (line    9) - Rise_off_dly is less than zero\n"
         "ERROR (line    9) - Fall_off_dly is less than zero\n"},
        /* A short row names its first missing column; the rest are absent. */
        {"1n 1n", 1, 1, 1, 0, 0, "ERROR (line    9) - No Fall_on_dly Value Was Provided for drv\n"},
        {"1n", 0, 1, 0, 0, 0,
         "ERROR (line    9) - No Rise_off_dly Value Was Provided for drv\n"
         "ERROR (line    9) - At least two delays must be specified\n"},
        {"", 0, 0, 0, 0, 0,
         "ERROR (line    9) - Incorrect Number of Line Items (0) For drv: Expecting 4\n"
         "ERROR (line    9) - At least two delays must be specified\n"},
        {"1n 2n 3n 4n 5n", 1, 1, 1, 1, 1,
         "ERROR (line    9) - Incorrect Number of Line Items (5) For drv: Expecting 4\n"},
        /* An unreadable Rise_on_dly ends the read; after any other
         * unreadable column the later ones are still read. No check runs. */
        {"x 1n 1n 1n", 0, 0, 0, 0, 0, "ERROR (line    9) - Invalid Rise_on_dly Value (\"x\")\n"},
        {"1n y z -1n", 0, 1, 0, 0, 1,
         "ERROR (line    9) - Invalid Rise_off_dly Value (\"y\")\n"
         "ERROR (line    9) - Invalid Fall_on_dly Value (\"z\")\n"},
    };
    for (const DelayCase &c : cases) {
        DLY *pDelays = nullptr;
        int result = -1;
        gulLineNum = 9;
        const std::string printed =
            CaptureOutput([&] { result = DLY_ParseDly(c.text, "drv", &pDelays); });
        SCOPED_TRACE(c.text);
        EXPECT_EQ(printed, c.printed);
        EXPECT_EQ(result, c.result);
        ASSERT_NE(pDelays, nullptr);
        EXPECT_EQ(pDelays->Rise_on_dly.eGiven, c.riseOn);
        EXPECT_EQ(pDelays->Rise_off_dly.eGiven, c.riseOff);
        EXPECT_EQ(pDelays->Fall_on_dly.eGiven, c.fallOn);
        EXPECT_EQ(pDelays->Fall_off_dly.eGiven, c.fallOff);
        DLY_Free(pDelays);
    }
}

TEST(DlyParseDly, KeepsTheValuesInSeconds)
{
    DLY *pDelays = nullptr;
    CaptureOutput([&] { DLY_ParseDly("1.5n NA 250p 0", "drv", &pDelays); });
    ASSERT_NE(pDelays, nullptr);
    EXPECT_DOUBLE_EQ(pDelays->Rise_on_dly.dValue, 1.5e-9);
    EXPECT_DOUBLE_EQ(pDelays->Rise_off_dly.dValue, 0.0);
    EXPECT_DOUBLE_EQ(pDelays->Fall_on_dly.dValue, 250e-12);
    EXPECT_DOUBLE_EQ(pDelays->Fall_off_dly.dValue, 0.0);
    EXPECT_EQ(pDelays->Fall_off_dly.eGiven, 1);
    DLY_Free(pDelays);
}

} // namespace
