/*
 * The maths of the curve checks with hand-computed numbers: interpolation
 * and extrapolation along a table, curve sums on the union of voltages,
 * the current of a table at a voltage, the load-line operating point; and
 * the line-time messages of I-V tables, ramps and waveforms read directly.
 */
#include <cmath>
#include <cstring>
#include <initializer_list>
#include <random>
#include <string>
#include <vector>

#include "cmn.h"
#include "curves.h"
#include "ibis.h"
#include "mdl.h"
#include "ibis_test_support.h"
#include "parse.h"

namespace {

/* A value that marks an absent column in the table builders below. */
const double kAbsent = NAN;

struct Point {
    double x, typ, min, max;
};

void s_setColumn(double value, double *pdValue, int *peFlag)
{
    *pdValue = std::isnan(value) ? 0.0 : value;
    *peFlag = std::isnan(value) ? RNG_ABSENT : RNG_GIVEN;
}

/* A table whose lines hold the points in order (NAN: absent column). */
CRV *s_makeCrv(std::initializer_list<Point> points)
{
    CRV *pCrv = new CRV{};
    RNGP *pTail = nullptr;
    for (const Point &pt : points) {
        RNGP *pLine = nullptr;
        EXPECT_EQ(RNGP_New(&pLine), 1);
        s_setColumn(pt.x, &pLine->dX, &pLine->eXFlag);
        s_setColumn(pt.typ, &pLine->dTyp, &pLine->eTypFlag);
        s_setColumn(pt.min, &pLine->dMin, &pLine->eMinFlag);
        s_setColumn(pt.max, &pLine->dMax, &pLine->eMaxFlag);
        pLine->pPrev = pTail;
        (pTail ? pTail->pNext : pCrv->pLines) = pLine;
        pTail = pLine;
    }
    return pCrv;
}

void s_freeCrv(CRV *pCrv)
{
    RNGP_FreeList(pCrv->pLines);
    delete pCrv;
}

/* The x values of a table in list order. */
std::string s_xs(const CRV *pCrv)
{
    std::string out;
    for (const RNGP *p = pCrv->pLines; p; p = p->pNext)
        out += (out.empty() ? "" : " ") + std::to_string(p->dX);
    return out;
}

TEST(CurveQuery, InterpolatesInsideAndExtendsTheEndSegments)
{
    CRV *pRising = s_makeCrv({{0, 0, 0, 0}, {1, 1, 1, 1}, {2, 4, 4, 4}});
    CRV *pFalling = s_makeCrv({{2, 4, 4, 4}, {1, 1, 1, 1}, {0, 0, 0, 0}});
    const struct {
        double x, y;
    } cases[] = {{1.5, 2.5}, {3, 7}, {-1, -1}, {0, 0}, {2, 4}, {0.25, 0.25}};
    for (CRV *pCrv : {pRising, pFalling})
        for (const auto &c : cases) {
            double y = NAN;
            ASSERT_EQ(qry_Y(pCrv, CORNER_TYP, &y, c.x), 1) << c.x;
            EXPECT_NEAR(y, c.y, 1e-12) << "x " << c.x;
        }
    /* A table of one point (or of one voltage) has no direction. */
    CRV *pOne = s_makeCrv({{1, 3, 3, 3}});
    double y = 0;
    EXPECT_EQ(qry_Y(pOne, CORNER_TYP, &y, 5), 0);
    /* Through the cursor form a single point reads as a constant. */
    RNGP *pCursor = pOne->pLines;
    ASSERT_EQ(qry_YRngp(&pCursor, 1, CORNER_TYP, &y, 5), 1);
    EXPECT_DOUBLE_EQ(y, 3);
    /* A corner with no value anywhere gives nothing. */
    CRV *pNoMin = s_makeCrv({{0, 1, kAbsent, 1}, {1, 2, kAbsent, 2}});
    EXPECT_EQ(qry_Y(pNoMin, CORNER_MIN, &y, 0.5), 0);
    for (CRV *pCrv : {pRising, pFalling, pOne, pNoMin})
        s_freeCrv(pCrv);
}

TEST(CurveQuery, RepeatedVoltagesNeverGiveNaN)
{
    /* Two lines at 1 V at the end of the table: the end segment has no
     * width, so beyond it the point reads as its own value. */
    CRV *pCrv = s_makeCrv({{0, 0, 0, 0}, {1, 1, 1, 1}, {1, 1, 1, 1}});
    double y = NAN;
    ASSERT_EQ(qry_Y(pCrv, CORNER_TYP, &y, 1.5), 1);
    EXPECT_DOUBLE_EQ(y, 1.0);
    s_freeCrv(pCrv);
}

TEST(CurveQuery, PointCountsAndDirection)
{
    CRV *pCrv = s_makeCrv({{0, 1, 5, kAbsent}, {1, 2, kAbsent, kAbsent}, {2, 3, kAbsent, 1}});
    EXPECT_EQ(qry_RngpIsBad(pCrv->pLines, CORNER_TYP), 0);
    EXPECT_EQ(qry_RngpIsBad(pCrv->pLines, CORNER_MIN), 1);
    EXPECT_EQ(qry_RngpIsBad(nullptr, CORNER_TYP), 1);
    EXPECT_EQ(qry_PointsInRngp(pCrv->pLines, CORNER_MAX), 1);
    EXPECT_EQ(qry_ValueDirection(pCrv->pLines), 1);
    CRV *pFlatThenDown = s_makeCrv({{3, 0, 0, 0}, {3, 0, 0, 0}, {1, 0, 0, 0}});
    EXPECT_EQ(qry_ValueDirection(pFlatThenDown->pLines), -1);
    CRV *pFlat = s_makeCrv({{3, 0, 0, 0}, {3, 0, 0, 0}});
    EXPECT_EQ(qry_ValueDirection(pFlat->pLines), 0);
    for (CRV *p : {pCrv, pFlatThenDown, pFlat})
        s_freeCrv(p);
}

TEST(CurveQuery, SumWithTheZeroCurveKeepsOrMergesItsVoltages)
{
    /* 1.0000001 V lies within 1e-5 of the zero curve's 1 V: one point. */
    CRV *pNear = s_makeCrv({{0, 0, 0, 0}, {0.5, 1, 1, 1}, {1.0000001, 2, 2, 2}, {2, 4, 4, 4}});
    CRV *pSum = qry_AddCrvsProcess(pNear, qry_NullYFriendlyCrv(), CORNER_TYP);
    ASSERT_NE(pSum, nullptr);
    EXPECT_EQ(s_xs(pSum), "0.000000 0.500000 1.000000 2.000000");
    EXPECT_DOUBLE_EQ(pSum->pLines->pNext->pNext->dX, 1.0000001);
    EXPECT_DOUBLE_EQ(pSum->pLines->pNext->pNext->dTyp, 2);
    CRV_Free(pSum);

    /* Without a point near 1 V the sum adds one there, interpolated. */
    CRV *pFar = s_makeCrv({{0, 0, 0, 0}, {0.5, 1, 1, 1}, {2, 4, 4, 4}});
    pSum = qry_AddCrvsProcess(pFar, qry_NullYFriendlyCrv(), CORNER_TYP | CORNER_MAX);
    ASSERT_NE(pSum, nullptr);
    EXPECT_EQ(s_xs(pSum), "0.000000 0.500000 1.000000 2.000000");
    const RNGP *pAt1 = pSum->pLines->pNext->pNext;
    EXPECT_DOUBLE_EQ(pAt1->dTyp, 2.0); /* 1 + (4 - 1) / 1.5 * 0.5 */
    EXPECT_EQ(pAt1->eTypFlag, RNG_GIVEN);
    EXPECT_DOUBLE_EQ(pAt1->dMax, 2.0);
    EXPECT_EQ(pAt1->eMinFlag, RNG_ABSENT); /* not in the mask */
    CRV_Free(pSum);

    /* A corner the table lacks becomes 0 on every point. */
    CRV *pNoMin = s_makeCrv({{0, 1, kAbsent, 1}, {2, 3, kAbsent, 3}});
    pSum = qry_AddCrvsProcess(pNoMin, qry_NullYFriendlyCrv(), CORNER_MIN);
    ASSERT_NE(pSum, nullptr);
    for (const RNGP *p = pSum->pLines; p; p = p->pNext) {
        EXPECT_EQ(p->eMinFlag, RNG_GIVEN);
        EXPECT_DOUBLE_EQ(p->dMin, 0.0);
    }
    CRV_Free(pSum);
    for (CRV *p : {pNear, pFar, pNoMin})
        s_freeCrv(p);
}

TEST(CurveQuery, SumOfAFallingTableRisesAndLeavesTheTableAsItWas)
{
    CRV *pA = s_makeCrv({{2, 4, 4, 4}, {1, 1, 1, 1}, {0, 0, 0, 0}});
    CRV *pB = s_makeCrv({{0.5, 10, 10, 10}, {1.5, 20, 20, 20}});
    RNGP *pFirstBefore = pA->pLines;
    CRV *pSum = qry_AddCrvsProcess(pA, pB, CORNER_TYP);
    ASSERT_NE(pSum, nullptr);
    EXPECT_EQ(s_xs(pSum), "0.000000 0.500000 1.000000 1.500000 2.000000");
    /* b extends its end segment (slope 10) to 0 and 2 V. */
    const double expected[] = {0 + 5, 0.5 + 10, 1 + 15, 2.5 + 20, 4 + 25};
    int i = 0;
    for (const RNGP *p = pSum->pLines; p; p = p->pNext, ++i)
        EXPECT_DOUBLE_EQ(p->dTyp, expected[i]) << "at " << p->dX;
    EXPECT_EQ(pA->pLines, pFirstBefore);
    EXPECT_EQ(s_xs(pA), "2.000000 1.000000 0.000000");
    EXPECT_EQ(pA->pLines->pNext->pPrev, pA->pLines);
    CRV_Free(pSum);
    s_freeCrv(pA);
    s_freeCrv(pB);
}

TEST(CurveQuery, CurrentAtAVoltage)
{
    CRV *pCrv = s_makeCrv({{0, 0, 0, 0}, {1, 2, 2, 2}});
    double *pTyp, *pMin, *pMax;
    CRV_GetRefValCurrent(pCrv, &pTyp, &pMin, &pMax, 0.5);
    ASSERT_TRUE(pTyp && pMin && pMax);
    EXPECT_DOUBLE_EQ(*pTyp, 1);
    EXPECT_DOUBLE_EQ(*pMin, 1);
    EXPECT_DOUBLE_EQ(*pMax, 1);
    for (double *pd : {pTyp, pMin, pMax})
        CMN_free(pd);
    CRV_GetRefValCurrent(pCrv, &pTyp, &pMin, &pMax, 1.5);
    EXPECT_TRUE(!pTyp && !pMin && !pMax);
    s_freeCrv(pCrv);

    /* Two lines at exactly 0 V: the second is passed over, so 0 V reads
     * the first line's value and no segment of zero width is used. */
    CRV *pZero = s_makeCrv({{0, 1, 1, 1}, {0, 5, 5, 5}, {1, 3, 3, 3}});
    for (double v : {0.0, 0.5}) {
        CRV_GetRefValCurrent(pZero, &pTyp, &pMin, &pMax, v);
        ASSERT_NE(pTyp, nullptr);
        EXPECT_DOUBLE_EQ(*pTyp, 1 + 2 * v);
        for (double *pd : {pTyp, pMin, pMax})
            if (pd)
                CMN_free(pd);
    }
    s_freeCrv(pZero);
}

TEST(CurveQuery, ReferenceVoltagesPerCorner)
{
    RNG range = {3.3, RNG_GIVEN, 3.0, RNG_GIVEN, 3.6, RNG_GIVEN};
    RNG pullup = {2.5, RNG_GIVEN, 0.0, RNG_NA, 2.7, RNG_GIVEN};
    RNG pulldown = {0.1, RNG_GIVEN, 0.0, RNG_ABSENT, 0.2, RNG_GIVEN};
    MDL mdl{};
    mdl.rngVoltage_Range = &range;
    mdl.rngPullup_Reference = &pullup;
    mdl.rngPulldown_Reference = &pulldown;
    double upc, upu, ugc, upd;
    qry_GetRefs4Process(&mdl, CORNER_MIN, &upc, &upu, &ugc, &upd);
    EXPECT_DOUBLE_EQ(upc, 3.0); /* [Voltage Range] minimum */
    EXPECT_DOUBLE_EQ(upu, 2.5); /* NA minimum: the typical pullup reference */
    EXPECT_DOUBLE_EQ(ugc, 0.0); /* no [GND Clamp Reference] */
    EXPECT_DOUBLE_EQ(upd, 0.1);
    qry_GetRefs4Process(&mdl, CORNER_MAX, &upc, &upu, &ugc, &upd);
    EXPECT_DOUBLE_EQ(upc, 3.6);
    EXPECT_DOUBLE_EQ(upu, 2.7);
    EXPECT_DOUBLE_EQ(upd, 0.2);
    /* ECL models take the pulldown reference from [Voltage Range] first. */
    mdl.rngPulldown_Reference = nullptr;
    mdl.eModel_type = MDL_TYPE_OUTPUT_ECL;
    qry_GetRefs4Process(&mdl, CORNER_TYP, &upc, &upu, &ugc, &upd);
    EXPECT_DOUBLE_EQ(upd, 3.3);
    mdl.eModel_type = MDL_TYPE_OUTPUT;
    qry_GetRefs4Process(&mdl, CORNER_TYP, &upc, &upu, &ugc, &upd);
    EXPECT_DOUBLE_EQ(upd, 0.0);
}

TEST(OperatingPoint, MeetsTheLoadLine)
{
    double v = 0, i = 0;
    /* I = V / 10 against a 10 ohm load to 5 V: 2.5 V, 0.25 A. */
    CRV *pRes = s_makeCrv({{0, 0, 0, 0}, {5, 0.5, 0.5, 0.5}});
    ASSERT_EQ(acdc_VI_Given_VIC_VR(pRes, CORNER_TYP, &v, &i, 5, 10, 0), 1);
    EXPECT_NEAR(v, 2.5, 1e-12);
    EXPECT_NEAR(i, 0.25, 1e-12);
    /* A zero resistance pins the voltage to the source. */
    ASSERT_EQ(acdc_VI_Given_VIC_VR(pRes, CORNER_TYP, &v, &i, 3, 0, 0), 1);
    EXPECT_NEAR(v, 3, 1e-9);
    /* A falling first pair of voltages gives no result. */
    CRV *pDown = s_makeCrv({{1, 0, 0, 0}, {0, 1, 1, 1}});
    EXPECT_EQ(acdc_VI_Given_VIC_VR(pDown, CORNER_TYP, &v, &i, 5, 10, 0), 0);
    for (CRV *p : {pRes, pDown})
        s_freeCrv(p);
}

TEST(OperatingPoint, AParallelSegmentDoesNotEndTheSearch)
{
    /* The first segment has the load line's slope (-0.1 A/V for 10 ohms to
     * 5 V); the second, I = 0.7 - 0.2 V, meets I = 0.5 - 0.1 V at 2 V. */
    CRV *pCrv = s_makeCrv({{0, 0.6, 0.6, 0.6}, {1, 0.5, 0.5, 0.5}, {3, 0.1, 0.1, 0.1}});
    double v = 0, i = 0;
    ASSERT_EQ(acdc_VI_Given_VIC_VR(pCrv, CORNER_TYP, &v, &i, 5, 10, 0), 1);
    EXPECT_NEAR(v, 2, 1e-12);
    EXPECT_NEAR(i, 0.3, 1e-12);
    double x, y;
    EXPECT_EQ(acdc_Interesction(&x, &y, -0.1, 1, -0.1, 2), 0);
    s_freeCrv(pCrv);
}

TEST(OperatingPoint, PicksTheCrossingNearestTheTarget)
{
    /* I = 2 V, then 6 - 4 V, then 4 V - 18 cross a 1 ohm load to 0 V
     * (I = -V) at 0 V, 2 V and 3.6 V: the target voltage decides. */
    CRV *pCrv = s_makeCrv({{-1, -2, -2, -2}, {1, 2, 2, 2}, {3, -6, -6, -6}, {5, 2, 2, 2}});
    const struct {
        double target, v;
    } cases[] = {{0.1, 0}, {2.1, 2}, {3.5, 3.6}};
    for (const auto &c : cases) {
        double v = NAN, i = NAN;
        ASSERT_EQ(acdc_VI_Given_VIC_VR(pCrv, CORNER_TYP, &v, &i, 0, 1, c.target), 1);
        EXPECT_NEAR(v, c.v, 1e-12) << "target " << c.target;
        EXPECT_NEAR(i, -c.v, 1e-12);
    }
    s_freeCrv(pCrv);
    /* A crossing left of the first point is taken on the first segment. */
    CRV *pLeft = s_makeCrv({{0, 1, 1, 1}, {1, 2, 2, 2}});
    double v = NAN, i = NAN;
    ASSERT_EQ(acdc_VI_Given_VIC_VR(pLeft, CORNER_TYP, &v, &i, 0, 1, 5), 1);
    EXPECT_NEAR(v, -0.5, 1e-12);
    s_freeCrv(pLeft);
}

/* ---- line-time messages, read directly --------------------------------- */

std::string s_feedCrv(const char *szName, std::initializer_list<const char *> lines, CRV **ppCrv)
{
    return CaptureOutput([&] {
        gulLineNum = 10;
        CRV_New("[Pulldown]", szName, ppCrv);
        for (const char *szLine : lines) {
            ++gulLineNum;
            CRV_ReceiveLine(szLine, *ppCrv, szName);
        }
    });
}

TEST(CurveLines, MonotonicNoteOnceAndTheLineLimit)
{
    CRV *pCrv = nullptr;
    EXPECT_EQ(s_feedCrv("Pulldown", {"0 1 1 1", "1 2 2 2", "1 1 2 2", "2 0 2 2"}, &pCrv),
              "WARNING (line   13) - Value 1.000000e+00 repeated in the First Column\n"
              "NOTE (line   13) - Pulldown Typical data is non-monotonic\n");
    CRV_Free(pCrv);
    pCrv = nullptr;

    std::string lines[150];
    std::initializer_list<const char *> none = {};
    std::string printed = s_feedCrv("Pullup", none, &pCrv);
    printed += CaptureOutput([&] {
        for (int n = 0; n < 150; ++n) {
            lines[n] = std::to_string(n) + " 0 0 0";
            gulLineNum = 100 + n;
            CRV_ReceiveLine(lines[n].c_str(), pCrv, "Pullup");
        }
    });
    EXPECT_EQ(printed, "ERROR (line  200) - More Than 100 Voltage Points Provided For Pullup\n");
    CRV_Free(pCrv);
    pCrv = nullptr;

    CRV_AllowLargeTables(1);
    printed = s_feedCrv("Pullup", none, &pCrv);
    printed += CaptureOutput([&] {
        for (int n = 0; n < 150; ++n)
            CRV_ReceiveLine(lines[n].c_str(), pCrv, "Pullup");
    });
    CRV_AllowLargeTables(0);
    EXPECT_EQ(printed, "");
    CRV_Free(pCrv);
}

std::string s_feedRamp(std::initializer_list<const char *> lines, RAMP **ppRamp)
{
    return CaptureOutput([&] {
        gulLineNum = 20;
        RAMP_New("[Ramp]", ppRamp);
        for (const char *szLine : lines) {
            ++gulLineNum;
            RAMP_ReceiveLine(szLine, *ppRamp, "m1");
        }
        ++gulLineNum;
        RAMP_Fini(*ppRamp);
    });
}

TEST(RampLines, RatiosAndTheirMessages)
{
    const struct {
        const char *line;
        const char *printed;
    } cases[] = {
        {"dV/dt_r 1.2/0.5n 1.0/0.6n 1.4/0.4n", ""},
        {"dV/dt_r 1.2/0.5n NA NA", ""},
        {"dV/dt_r NA 1.0/0.6n 1.4/0.4n",
         "ERROR (line   21) - 'NA' not allowed for dV/dt_r Typical value\n"},
        {"dV/dt_r 1.2/0.5n",
         "ERROR (line   21) - No minimum Value Was Provided for dV/dt_r\n"
         "ERROR (line   21) - No maximum Value Was Provided for dV/dt_r\n"
         "ERROR (line   21) - dV must be greater than 0 in a Ramp specification\n"
         "ERROR (line   21) - dT must be greater than 0 in a Ramp specification\n"
         "ERROR (line   21) - dV must be greater than 0 in a Ramp specification\n"
         "ERROR (line   21) - dT must be greater than 0 in a Ramp specification\n"},
        {"dV/dt_r 1.2 / 0.5n 1.0/0.6n 1.4/0.4n",
         "ERROR (line   21) - Incorrect Number of Line Items (5) For dV/dt_r: Expecting 3\n"
         "ERROR (line   21) - Invalid dV/dt_r Typical Value (\"1.2\")\n"
         "ERROR (line   21) - Invalid dV/dt_r Minimum Value (\"/\")\n"
         "ERROR (line   21) - dV must be greater than 0 in a Ramp specification\n"
         "ERROR (line   21) - dT must be greater than 0 in a Ramp specification\n"
         "ERROR (line   21) - Invalid dV/dt_r Maximum Value (\"0.5n\")\n"
         "ERROR (line   21) - dV must be greater than 0 in a Ramp specification\n"
         "ERROR (line   21) - dT must be greater than 0 in a Ramp specification\n"},
        {"dV/dt_r 1k2/1n -1/1n 1/0",
         "WARNING (line   21) -\n"
         "    Suspicious Typical dV/dt_r Value (\"1k2\"); Numeric in Scale\n"
         "ERROR (line   21) - dV must be greater than 0 in a Ramp specification\n"
         "ERROR (line   21) - dT must be greater than 0 in a Ramp specification\n"},
    };
    for (const auto &c : cases) {
        RAMP *pRamp = nullptr;
        const std::string printed = s_feedRamp({c.line, "dV/dt_f 1/1n 1/1n 1/1n"}, &pRamp);
        EXPECT_EQ(printed, c.printed) << c.line;
        RAMP_Free(pRamp);
    }
    RAMP *pRamp = nullptr;
    EXPECT_EQ(s_feedRamp({"dV/dt_r 1.2/0.5n 1.0/0.6n 1.4/0.4n", "R_load = 50", "R_load = 60",
                          "R_load 50", "Rload = 1"},
                         &pRamp),
              "ERROR (line   23) - R_load Already Defined For Model 'm1'\n"
              "ERROR (line   24) - R_load Already Defined For Model 'm1'\n"
              "ERROR (line   25) - Unknown Line Among Ramp Data\n"
              "ERROR - dV/dt_f Not Defined For Ramp Beginning on Line 20\n");
    ASSERT_NE(pRamp, nullptr);
    EXPECT_EQ(pRamp->bR_load, 1);
    EXPECT_DOUBLE_EQ(pRamp->dR_load, 50);
    ASSERT_NE(pRamp->pdVdt_r, nullptr);
    EXPECT_DOUBLE_EQ(pRamp->pdVdt_r->dDT_min, 0.6e-9);
    RAMP_Free(pRamp);
    pRamp = nullptr;
    EXPECT_EQ(s_feedRamp({"R_load 50", "dV/dt_r 1/1n 1/1n 1/1n", "dV/dt_f 1/1n 1/1n 1/1n"}, &pRamp),
              "ERROR (line   21) - Invalid Ramp R_load Line\n");
    EXPECT_EQ(pRamp->bR_load, 0);
    RAMP_Free(pRamp);
}

std::string s_feedWave(const char *szName, int eMode, std::initializer_list<const char *> lines,
                       WVFRM **ppList)
{
    return CaptureOutput([&] {
        gulLineNum = 30;
        WVFRM_New("[Rising Waveform]", ppList, szName);
        for (const char *szLine : lines) {
            ++gulLineNum;
            WVFRM_ReceiveLine(szLine, szName);
        }
        ++gulLineNum;
        WVFRM_Fini(eMode == WVFRM_MODE_WAVEFORM ? "Rising" : szName, eMode);
    });
}

TEST(WaveformLines, FixturesTimesAndPulseTables)
{
    WVFRM *pList = nullptr;
    EXPECT_EQ(s_feedWave("Rising Waveform", WVFRM_MODE_WAVEFORM,
                         {"R_fixture=50", "V_fixture 0", "0 0 0 0", "V_fixture_max = 3.3",
                          "1n 1 1 1", "1n 2 2 2", "C_fixture = 1p5", "oops 1 2 3"},
                         &pList),
              "ERROR (line   32) - Invalid Rising Waveform line\n"
              "ERROR (line   34) - V_fixture_max specified after beginning of timing data\n"
              "WARNING (line   36) - Value 1.000000e-09 repeated in the First Column\n"
              "ERROR (line   36) - Time value did not increase\n"
              "ERROR (line   37) - C_fixture specified after beginning of timing data\n"
              "WARNING (line   37) -\n"
              "    Suspicious Rising Waveform C_fixture Value (\"1p5\"); Numeric in Scale\n"
              "ERROR (line   38) - Unknown Line Among Rising Waveform Data\n");
    ASSERT_NE(pList, nullptr);
    EXPECT_DOUBLE_EQ(*pList->pR_fixture, 50);
    ASSERT_NE(pList->pV_fixture, nullptr); /* present with 0 */
    EXPECT_DOUBLE_EQ(*pList->pV_fixture, 0);
    EXPECT_DOUBLE_EQ(*pList->pV_fixture_max, 3.3);
    EXPECT_EQ(gCurrentWvfrm, nullptr);

    /* A second table of the list, with neither fixture. */
    EXPECT_EQ(s_feedWave("Rising Waveform", WVFRM_MODE_WAVEFORM, {"0 NA 0 0"}, &pList),
              "ERROR - R_fixture Not Defined For Rising Waveform Beginning on Line 30\n"
              "ERROR - V_fixture Not Defined For Rising Waveform Beginning on Line 30\n"
              "ERROR - Require at least 2 Data Points for Rising Waveform Beginning at Line 30\n");
    ASSERT_NE(pList->pNext, nullptr);
    WVFRM_Free(pList);
    pList = nullptr;

    EXPECT_EQ(s_feedWave("GND Pulse Table", WVFRM_MODE_PULSE,
                         {"0 0 0 0", "1n -0.2 0 0", "2n -0.3 NA 0", "3n 0.1 NA 0"}, &pList),
              "ERROR - Last Minimum Value Cannot Be 'NA' for GND Pulse Table Waveform Beginning "
              "at Line 30\n"
              "ERROR - First Typical Value should be the same as the Last for GND Pulse Table "
              "Waveform Beginning at Line 30\n"
              "WARNING - Found some GND Pulse Table (Typical) offsets less than 0 for Table "
              "Beginning at Line 30\n");
    WVFRM_Free(pList);
    pList = nullptr;

    EXPECT_EQ(s_feedWave("Rising Waveform Near", WVFRM_MODE_GOLDEN,
                         {"R_fixture = 50", "0 0 0 0", "1n 1 1 1"}, &pList),
              "ERROR (line   31) - SubParameters are not allowed in Golden Waveforms\n");
    EXPECT_EQ(pList->pR_fixture, nullptr);
    WVFRM_Free(pList);
}

TEST(WaveformLines, LineLimitFollowsTheVersion)
{
    for (int version : {3, 4}) {
        const SwitchedGlobal<int> fileVersion(geFileVersion, version);
        WVFRM *pList = nullptr;
        std::string printed = s_feedWave("Rising Waveform", WVFRM_MODE_GOLDEN, {}, &pList);
        gCurrentWvfrm = pList; /* reopen the finished table to feed it */
        std::string lines[1001];
        printed += CaptureOutput([&] {
            for (int n = 0; n < 1001; ++n) {
                lines[n] = std::to_string(n) + "n 0 0 0";
                gulLineNum = 1000 + n;
                WVFRM_ReceiveLine(lines[n].c_str(), "Rising Waveform");
            }
        });
        gCurrentWvfrm = nullptr;
        std::string expected =
            "ERROR - Require at least 2 Data Points for Rising Waveform Waveform Beginning at Line "
            "30\n";
        if (version == 3)
            for (int n = 100; n < 1001; ++n)
                expected += "ERROR (line " + std::to_string(1000 + n) +
                            ") -\n    More than 100 data points provided for Rising Waveform "
                            "table\n";
        else
            expected += "ERROR (line 2000) -\n    More than 1000 data points provided for Rising "
                        "Waveform table\n";
        EXPECT_EQ(printed, expected) << "version " << version;
        WVFRM_Free(pList);
    }
}

TEST(WaveformLines, CompositeTimePoints)
{
    auto wave = [](std::initializer_list<double> times) {
        WVFRM *pW = nullptr;
        CMN_malloc(&pW, sizeof *pW);
        RNGP *pTail = nullptr;
        for (double t : times) {
            RNGP *pLine = nullptr;
            RNGP_New(&pLine);
            pLine->dX = t;
            pLine->eXFlag = RNG_GIVEN;
            pLine->pPrev = pTail;
            (pTail ? pTail->pNext : pW->pLines) = pLine;
            pTail = pLine;
        }
        return pW;
    };
    WVFRM *pWave = wave({0, 1e-9, 2e-9});
    const struct {
        std::initializer_list<double> times;
        int same;
    } cases[] = {{{0, 1e-9, 2e-9}, 1},
                 {{0, 1e-9}, 0},
                 {{0, 1.0000001e-9, 2e-9}, 1},
                 {{0, 1.01e-9, 2e-9}, 0}};
    for (const auto &c : cases) {
        WVFRM *pComp = wave(c.times);
        std::string printed;
        int same = -1;
        printed = CaptureOutput([&] { same = WVFRM_Compare(pWave, pComp, 2, "m1", "Rising"); });
        EXPECT_EQ(same, c.same);
        EXPECT_EQ(printed, c.same ? ""
                                  : "ERROR - Model m1: Rising Waveform [2] and its Composite "
                                    "Current don't have identical time points\n");
        WVFRM_Free(pComp);
    }
    WVFRM *pNeg = wave({-2e-9, -1e-9});
    WVFRM *pNeg2 = wave({-2e-9, -1e-9});
    EXPECT_EQ(WVFRM_Compare(pNeg, pNeg2, 1, "m1", "Falling"), 1);
    for (WVFRM *p : {pWave, pNeg, pNeg2})
        WVFRM_Free(p);
}

TEST(WaveformLines, ListLimitAndLinesWithoutATable)
{
    WVFRM *pList = nullptr;
    std::string printed = CaptureOutput([&] {
        for (int n = 1; n <= 102; ++n) {
            gulLineNum = n;
            WVFRM_New("[Rising Waveform]", &pList, "Rising Waveform");
            WVFRM_Fini("Rising", WVFRM_MODE_GOLDEN);
        }
    });
    /* Only the 101st and 102nd tables are reported, on their own lines. */
    std::string limits;
    for (size_t at = printed.find("ERROR (line"); at != std::string::npos;
         at = printed.find("ERROR (line", at + 1))
        limits += printed.substr(at, printed.find('\n', at) - at + 1);
    EXPECT_EQ(limits, "ERROR (line  101) - More than 100 Rising Waveforms are defined\n"
                      "ERROR (line  102) - More than 100 Rising Waveforms are defined\n");
    int n = 0;
    for (WVFRM *p = pList; p; p = p->pNext)
        ++n;
    EXPECT_EQ(n, 102);
    WVFRM_Free(pList);
    /* Between tables a data line has no table to go to: it is dropped. */
    EXPECT_EQ(gCurrentWvfrm, nullptr);
    EXPECT_EQ(CaptureOutput([] { WVFRM_ReceiveLine("0 1 2 3", "Rising Waveform"); }), "");
    /* Releasing the table being read leaves no current table behind. */
    pList = nullptr;
    CaptureOutput([&] { WVFRM_New("[Falling Waveform]", &pList, "Falling Waveform"); });
    EXPECT_EQ(gCurrentWvfrm, pList);
    WVFRM_Free(pList);
    EXPECT_EQ(gCurrentWvfrm, nullptr);
}

/* Tables of several lists in turn (a model's rising and falling tables
 * alternating, and more lists than are ever open at once): each list keeps
 * its tables in file order, counts its own tables for the limit, and gives
 * its last table; a list released and begun again starts afresh. */
TEST(WaveformLines, ListsInTurnKeepOrderCountsAndLastTable)
{
    for (int nLists : {2, 5}) {
        SCOPED_TRACE(nLists);
        std::vector<WVFRM *> lists(nLists, nullptr);
        std::vector<std::vector<WVFRM *>> made(nLists);
        std::string expected;
        const std::string printed = CaptureOutput([&] {
            for (int round = 1; round <= 102; ++round) {
                for (int i = 0; i < nLists; ++i) {
                    gulLineNum = static_cast<unsigned long>(round * 10 + i);
                    WVFRM_New("[Rising Waveform]", &lists[i], "Rising Waveform");
                    made[i].push_back(gCurrentWvfrm);
                    EXPECT_EQ(WVFRM_Last(&lists[i]), gCurrentWvfrm);
                    WVFRM_Fini("Rising", WVFRM_MODE_GOLDEN);
                }
            }
        });
        for (int round = 101; round <= 102; ++round)
            for (int i = 0; i < nLists; ++i)
                expected += "ERROR (line " + std::to_string(round * 10 + i) +
                            ") - More than 100 Rising Waveforms are defined\n";
        std::string limits;
        for (size_t at = printed.find("ERROR (line"); at != std::string::npos;
             at = printed.find("ERROR (line", at + 1))
            limits += printed.substr(at, printed.find('\n', at) - at + 1);
        EXPECT_EQ(limits, expected);
        for (int i = 0; i < nLists; ++i) {
            std::vector<WVFRM *> linked;
            for (WVFRM *p = lists[i]; p; p = p->pNext)
                linked.push_back(p);
            EXPECT_EQ(linked, made[i]) << "list " << i;
            EXPECT_EQ(WVFRM_Last(&lists[i]), made[i].back());
        }
        /* The first list released and begun again, the others going on. */
        WVFRM_Free(lists[0]);
        lists[0] = nullptr;
        EXPECT_EQ(WVFRM_Last(&lists[0]), nullptr);
        made[0].clear();
        CaptureOutput([&] {
            for (int n = 0; n < 3; ++n)
                for (int i = 0; i < nLists; ++i) {
                    WVFRM_New("[Rising Waveform]", &lists[i], "Rising Waveform");
                    made[i].push_back(gCurrentWvfrm);
                    WVFRM_Fini("Rising", WVFRM_MODE_GOLDEN);
                }
        });
        for (int i = 0; i < nLists; ++i) {
            size_t n = 0;
            for (WVFRM *p = lists[i]; p; p = p->pNext)
                ++n;
            EXPECT_EQ(n, made[i].size()) << "list " << i;
            EXPECT_EQ(WVFRM_Last(&lists[i]), made[i].back());
            WVFRM_Free(lists[i]);
        }
    }
}

TEST(RampLines, ASecondRampReplacesTheFirst)
{
    RAMP *pRamp = nullptr;
    gulLineNum = 5;
    EXPECT_EQ(CaptureOutput([&] { RAMP_New("[Ramp]", &pRamp); }), "");
    CaptureOutput([&] { RAMP_ReceiveLine("dV/dt_r 1/1n 1/1n 1/1n", pRamp, "m1"); });
    gulLineNum = 9;
    EXPECT_EQ(CaptureOutput([&] { RAMP_New("[Ramp] x", &pRamp); }),
              "ERROR (line    9) - Ramp Already Defined\n"
              "ERROR (line    9) - Incorrect Number of Line Items (2) For Ramp: Expecting 1\n");
    ASSERT_NE(pRamp, nullptr);
    EXPECT_EQ(pRamp->pdVdt_r, nullptr); /* a new, empty block */
    EXPECT_EQ(CaptureOutput([&] { RAMP_Fini(pRamp); }),
              "ERROR - dV/dt_r Not Defined For Ramp Beginning on Line 9\n"
              "ERROR - dV/dt_f Not Defined For Ramp Beginning on Line 9\n");
    RAMP_Free(pRamp);
}

/* ---- the check gates ------------------------------------------------------ */

std::string s_checkFile(const char *szName)
{
    const std::string path = std::string("fixtures") +
#ifdef _WIN32
                             "\\" +
#else
                             "/" +
#endif
                             szName;
    return CheckFile(path, FILE_IBS);
}

TEST(CheckGates, TurnTheConsistencyAndRangeChecksOff)
{
    /* Texts that only the DC/AC and range checks print. */
    const char *const texts[] = {"DC endpoints",
                                 "out of expected range",
                                 "Ramptime",
                                 "CMPT 'comp'",
                                 "Duplicate Node",
                                 "Composite Current don't",
                                 "no description of the buffer",
                                 "Combined Clamp in Driving Mode"};
    const std::string on = s_checkFile("chk_ranges.ibs") + s_checkFile("acdc_endpoints.ibs") +
                           s_checkFile("acdc_submodel.ibs");
    for (const char *text : texts)
        EXPECT_NE(on.find(text), std::string::npos) << text;
    std::string off;
    {
        /* Both gates open again when the block ends, whatever happens in it. */
        struct GatesClosed {
            GatesClosed()
            {
                acdc_SetCheckGate(0);
                chk_SetCheckGate(0);
            }
            ~GatesClosed()
            {
                acdc_SetCheckGate(1);
                chk_SetCheckGate(1);
            }
        } const gates;
        EXPECT_EQ(acdc_CheckAllModels(nullptr), 0);
        off = s_checkFile("chk_ranges.ibs") + s_checkFile("acdc_endpoints.ibs") +
              s_checkFile("acdc_submodel.ibs");
    }
    for (const char *text : texts)
        EXPECT_EQ(off.find(text), std::string::npos) << text;
    /* The line-time messages of the tables stay. */
    EXPECT_NE(off.find("Typ value is not in between"), std::string::npos);
}

} // namespace

namespace {

/* Appends a line of x to a table; the repeated-x reports it gives. */
/* Links a new line of the given x as line iLine of the file. */
void s_link(RNGP **ppList, double x, int *pnCount, unsigned long iLine)
{
    RNGP *pLine = nullptr;
    EXPECT_EQ(RNGP_New(&pLine), 1);
    pLine->dX = x;
    gulLineNum = iLine;
    RNGP_LinkLine(ppList, pLine, pnCount, 1);
}

/* The same as line 4, returning what it printed. */
std::string s_append(RNGP **ppList, double x, int *pnCount)
{
    return CaptureOutput([&] { s_link(ppList, x, pnCount, 4); });
}

int s_reports(const std::string &printed)
{
    int n = 0;
    for (size_t at = printed.find("repeated"); at != std::string::npos;
         at = printed.find("repeated", at + 1))
        ++n;
    return n;
}

} // namespace

/* The repeated-x check reports a line once when an earlier line holds its
 * x, however many do, also when two tables are filled in turn, a table was
 * built by other means before its first append, or lines were released in
 * between; 0.0 and -0.0 are one value. Long tables with many repeats give
 * one report per repeating line. */
TEST(CurveLines, RepeatedFirstColumnAcrossTablesAndReleases)
{
    RNGP *pA = nullptr, *pB = nullptr;
    int nA = 0, nB = 0;
    EXPECT_EQ(s_append(&pA, 1.0, &nA), "");
    EXPECT_EQ(s_append(&pB, 1.0, &nB), "");
    EXPECT_EQ(s_append(&pA, 2.0, &nA), "");
    EXPECT_EQ(s_append(&pB, 0.0, &nB), "");
    EXPECT_EQ(s_reports(s_append(&pA, 1.0, &nA)), 1);
    EXPECT_EQ(s_reports(s_append(&pB, -0.0, &nB)), 1);
    EXPECT_EQ(s_reports(s_append(&pB, 1.0, &nB)), 1);
    EXPECT_EQ(s_reports(s_append(&pB, 1.0, &nB)), 1);
    EXPECT_EQ(nA, 3);
    EXPECT_EQ(nB, 5);

    /* A released stray line, then more lines of A. */
    RNGP *pStray = nullptr;
    ASSERT_EQ(RNGP_New(&pStray), 1);
    RNGP_Free(pStray);
    EXPECT_EQ(s_reports(s_append(&pA, 2.0, &nA)), 1);
    EXPECT_EQ(nA, 4);
    RNGP_FreeList(pB);

    /* A table linked by hand, then appended to. */
    CRV *pHand = s_makeCrv({{3.0, 0, 0, 0}, {4.0, 0, 0, 0}, {3.0, 0, 0, 0}});
    int nHand = 0;
    EXPECT_EQ(s_reports(s_append(&pHand->pLines, 3.0, &nHand)), 1);
    EXPECT_EQ(nHand, 4);
    EXPECT_EQ(s_xs(pHand), "3.000000 4.000000 3.000000 3.000000");
    s_freeCrv(pHand);

    /* A sawtooth of 3000 lines over 50 values, read as lines 1 to 3000 in
     * one capture (a capture per line costs seconds under wine): every line
     * after the first 50 repeats a value and is reported once, by its own
     * line number. */
    RNGP *pSaw = nullptr;
    int nSaw = 0;
    const std::string sawReports = CaptureOutput([&] {
        for (int i = 0; i < 3000; ++i)
            s_link(&pSaw, 0.1 * (i % 50), &nSaw, static_cast<unsigned long>(i + 1));
    });
    EXPECT_EQ(nSaw, 3000);
    std::vector<unsigned long> reportedLines;
    for (size_t at = sawReports.find("(line "); at != std::string::npos;
         at = sawReports.find("(line ", at + 1))
        reportedLines.push_back(std::stoul(sawReports.substr(at + 6)));
    std::vector<unsigned long> expectedLines;
    for (unsigned long line = 51; line <= 3000; ++line)
        expectedLines.push_back(line);
    EXPECT_EQ(reportedLines, expectedLines);
    EXPECT_EQ(s_reports(sawReports), 3000 - 50);
    int nWalked = 0;
    for (const RNGP *p = pSaw; p; p = p->pNext, ++nWalked) {
        if (p->pNext) {
            EXPECT_EQ(p->pNext->pPrev, p);
        }
    }
    EXPECT_EQ(nWalked, 3000);
    RNGP_FreeList(pSaw);
    RNGP_FreeList(pA);
}

/* A table whose x values rise or fall strictly needs no index of them: a
 * new x beyond the last is beyond every earlier one. One that leaves its
 * order, at any line, is indexed from then on, and its repeats are
 * reported line by line as a walk of the earlier lines finds them. */
TEST(CurveLines, RepeatedFirstColumnInAndOutOfOrder)
{
    const double kNaN = NAN;
    const struct {
        const char *szWhat;
        std::vector<double> xs;
        std::vector<int> reports; /* per line */
    } cases[] = {
        {"rising, then an earlier value", {1, 2, 3, 2}, {0, 0, 0, 1}},
        {"falling, then an earlier value", {3, 2, 1, 2}, {0, 0, 0, 1}},
        {"the last value again", {1, 2, 2, 2}, {0, 0, 1, 1}},
        {"the first value again", {5, 5}, {0, 1}},
        {"between earlier values, then one of them", {1, 3, 2, 4, 2.5, 3}, {0, 0, 0, 0, 0, 1}},
        {"falling, then rising past all, then back", {3, 1, 4, 3, 1}, {0, 0, 0, 1, 1}},
        {"-0.0 after 0.0", {-1, 0.0, -0.0}, {0, 0, 1}},
        {"NaN repeats nothing", {1, kNaN, kNaN, 1, 2}, {0, 0, 0, 1, 0}},
        {"NaN first", {kNaN, 1, 1}, {0, 0, 1}},
    };
    for (const auto &c : cases) {
        RNGP *pList = nullptr;
        int nCount = 0;
        for (size_t i = 0; i < c.xs.size(); ++i)
            EXPECT_EQ(s_reports(s_append(&pList, c.xs[i], &nCount)), c.reports[i])
                << c.szWhat << ", line " << i + 1;
        EXPECT_EQ(nCount, static_cast<int>(c.xs.size())) << c.szWhat;
        RNGP_FreeList(pList);
    }
}

/* A sum whose x steps back reads each input, at the first point after a
 * step, as a query from the table's start does (the cursors are placed
 * where such a walk stops), also with gaps in a corner; the inputs come
 * back unchanged. */
TEST(CurveQuery, SumOfSawtoothTablesReadsFromTheStartAfterEachStepBack)
{
    CRV *pA = new CRV{};
    CRV *pB = new CRV{};
    RNGP *apTail[2] = {nullptr, nullptr};
    for (int i = 0; i < 400; ++i) {
        CRV *apCrv[2] = {pA, pB};
        for (int k = 0; k < 2; ++k) {
            RNGP *pLine = nullptr;
            ASSERT_EQ(RNGP_New(&pLine), 1);
            pLine->dX = k == 0 ? 0.01 * i - (i % 4 == 2 ? 0.025 : 0.0)
                               : 0.013 * i - (i % 7 == 3 ? 0.05 : 0.0);
            pLine->eXFlag = RNG_GIVEN;
            pLine->dTyp = k == 0 ? i : 1000.0 - 3 * i;
            pLine->eTypFlag = (i % 5 == 1 && k == 0) ? RNG_NA : RNG_GIVEN;
            pLine->pPrev = apTail[k];
            (apTail[k] ? apTail[k]->pNext : apCrv[k]->pLines) = pLine;
            apTail[k] = pLine;
        }
    }
    const std::string xsA = s_xs(pA);
    CRV *pSum = qry_AddCrvsProcess(pA, pB, CORNER_TYP);
    ASSERT_NE(pSum, nullptr);
    int nStepsBack = 0;
    for (const RNGP *p = pSum->pLines->pNext; p; p = p->pNext) {
        if (!(p->dX < p->pPrev->dX))
            continue;
        ++nStepsBack;
        double dA = 0.0, dB = 0.0;
        ASSERT_EQ(qry_Y(pA, CORNER_TYP, &dA, p->dX), 1);
        ASSERT_EQ(qry_Y(pB, CORNER_TYP, &dB, p->dX), 1);
        EXPECT_EQ(p->dTyp, dA + dB) << p->dX;
    }
    EXPECT_GT(nStepsBack, 100);
    EXPECT_EQ(s_xs(pA), xsA);
    CRV_Free(pSum);
    s_freeCrv(pA);
    s_freeCrv(pB);
}

namespace {

/* The curve sum written out plainly, step by step as its rule reads: the
 * inputs' cursors are lines of the inputs, each corner read with
 * qry_AddYRngpAtX (which walks from the cursor over the lines without the
 * corner's value), and all go back to the first lines whenever x does not
 * rise. */
CRV *s_plainSum(CRV *pA, CRV *pB, int eMask)
{
    const int corners[3] = {CORNER_MIN, CORNER_TYP, CORNER_MAX};
    struct Input {
        CRV *pCrv = nullptr;
        bool bReversed = false;
        RNGP *pWalk = nullptr;
        double dX = 0.0;
        RNGP *apCursor[3] = {nullptr, nullptr, nullptr};
    } in[2];
    CRV *apInputs[2] = {pA, pB};
    for (int k = 0; k < 2; ++k) {
        CRV *pCrv = apInputs[k];
        if (!pCrv || !pCrv->pLines || qry_ValueDirection(pCrv->pLines) == 0)
            continue;
        if (qry_ValueDirection(pCrv->pLines) < 0) {
            pCrv->pLines = qry_ReverseRngpLinks(pCrv->pLines);
            in[k].bReversed = true;
        }
        in[k].pCrv = pCrv;
        in[k].pWalk = qry_FirstXPoint(pCrv->pLines, &in[k].dX);
    }
    CRV *pSum = new CRV{};
    RNGP *pTail = nullptr;
    double dLastX = 3.4028234663852886e38;
    while (in[0].pWalk || in[1].pWalk) {
        Input *pTake = nullptr;
        double dX = 0.0;
        if (in[0].pWalk && in[1].pWalk && std::fabs(in[0].dX - in[1].dX) < 1e-5) {
            dX = in[0].dX;
            in[0].pWalk = qry_NextXPoint(in[0].pWalk, &in[0].dX);
            in[1].pWalk = qry_NextXPoint(in[1].pWalk, &in[1].dX);
        } else {
            pTake = !in[1].pWalk || (in[0].pWalk && in[1].dX > in[0].dX) ? &in[0] : &in[1];
            dX = pTake->dX;
            pTake->pWalk = qry_NextXPoint(pTake->pWalk, &pTake->dX);
        }
        if (!(std::fabs(dX - dLastX) > 1e-5))
            continue;
        RNGP *pPoint = nullptr;
        EXPECT_EQ(RNGP_New(&pPoint), 1);
        pPoint->dX = dX;
        pPoint->eXFlag = RNG_GIVEN;
        if (dX < dLastX)
            for (Input &input : in)
                for (RNGP *&pCursor : input.apCursor)
                    pCursor = input.pCrv ? input.pCrv->pLines : nullptr;
        for (int i = 0; i < 3; ++i)
            if (eMask & corners[i])
                qry_AddYRngpAtX(&in[0].apCursor[i], &in[1].apCursor[i], 1, corners[i], pPoint, dX);
        (pTail ? pTail->pNext : pSum->pLines) = pPoint;
        pPoint->pPrev = pTail;
        pTail = pPoint;
        dLastX = dX;
    }
    for (Input &input : in)
        if (input.bReversed)
            input.pCrv->pLines = qry_ReverseRngpLinks(input.pCrv->pLines);
    return pSum;
}

/* A random table: its x order (rising, falling, stepping back, repeating
 * or nearly repeating values), lines without x, and corners given, NA or
 * absent, line by line or NA from the second line to the last but one. */
CRV *s_randomCrv(std::mt19937 &rng)
{
    auto pick = [&](int n) { return static_cast<int>(rng() % static_cast<unsigned>(n)); };
    const int nLines = pick(4) == 0 ? pick(4) : pick(60);
    const int eOrder = pick(5);
    const bool bNaBetween = pick(3) == 0;
    CRV *pCrv = new CRV{};
    RNGP *pTail = nullptr;
    for (int i = 0; i < nLines; ++i) {
        RNGP *pLine = nullptr;
        EXPECT_EQ(RNGP_New(&pLine), 1);
        const double dRandom = (pick(20001) - 10000) * 1e-3;
        pLine->dX = eOrder == 0   ? 0.1 * i
                    : eOrder == 1 ? 3.0 - 0.07 * i
                    : eOrder == 2 ? 0.05 * i - (i % 3 == 2 ? 0.12 : 0.0)
                    : eOrder == 3 ? 0.5 * (i / 3) + (i % 3 == 2 ? 4e-6 : 0.0)
                                  : dRandom;
        pLine->eXFlag = pick(25) == 0 ? RNG_NA : RNG_GIVEN;
        double *values[3] = {&pLine->dTyp, &pLine->dMin, &pLine->dMax};
        int *flags[3] = {&pLine->eTypFlag, &pLine->eMinFlag, &pLine->eMaxFlag};
        for (int c = 0; c < 3; ++c) {
            const bool bInside = i > 0 && i < nLines - 1;
            *values[c] = (pick(2001) - 1000) * 1e-3;
            *flags[c] = bNaBetween && c > 0 && bInside ? RNG_NA
                        : pick(6) == 0                 ? RNG_NA
                        : pick(12) == 0                ? RNG_ABSENT
                                                       : RNG_GIVEN;
            if (*flags[c] != RNG_GIVEN)
                *values[c] = 0.0;
        }
        pLine->pPrev = pTail;
        (pTail ? pTail->pNext : pCrv->pLines) = pLine;
        pTail = pLine;
    }
    return pCrv;
}

/* Every line of the two tables, value for value and bit for bit. */
void s_expectSameLines(const CRV *pGot, const CRV *pWant)
{
    const RNGP *p = pGot ? pGot->pLines : nullptr;
    const RNGP *q = pWant->pLines;
    for (int i = 0; p || q; ++i, p = p->pNext, q = q->pNext) {
        ASSERT_TRUE(p && q) << "line " << i;
        const double got[4] = {p->dX, p->dTyp, p->dMin, p->dMax};
        const double want[4] = {q->dX, q->dTyp, q->dMin, q->dMax};
        EXPECT_EQ(memcmp(got, want, sizeof got), 0) << "line " << i << " at " << q->dX;
        EXPECT_EQ(p->eXFlag, q->eXFlag);
        EXPECT_EQ(p->eTypFlag, q->eTypFlag) << "line " << i;
        EXPECT_EQ(p->eMinFlag, q->eMinFlag) << "line " << i;
        EXPECT_EQ(p->eMaxFlag, q->eMaxFlag) << "line " << i;
    }
}

} // namespace

/* The curve sum steps from each corner's point to its next without reading
 * the lines between them again: it gives, bit for bit, the sum that walks
 * the lines from its cursors and from the first lines at every step back,
 * for tables of every order, gaps and NA runs (among them the corner copies
 * of tables whose minimum and maximum are NA between the first and the last
 * line), with one another and with the zero curve, for every mask; and the
 * inputs come back as they were. */
TEST(CurveQuery, SumGivesThePlainSumBitForBit)
{
    std::mt19937 rng(46);
    const int masks[] = {CORNER_TYP, CORNER_MIN, CORNER_MAX, CORNER_TYP | CORNER_MIN | CORNER_MAX};
    for (int n = 0; n < 1500; ++n) {
        CRV *pA = s_randomCrv(rng);
        CRV *pB = rng() % 3 == 0 ? qry_NullYFriendlyCrv() : s_randomCrv(rng);
        const std::string xsA = s_xs(pA), xsB = s_xs(pB);
        for (int eMask : masks) {
            SCOPED_TRACE("case " + std::to_string(n) + " mask " + std::to_string(eMask));
            CRV *pWant = s_plainSum(pA, pB, eMask);
            CRV *pGot = qry_AddCrvsProcess(pA, pB, eMask);
            ASSERT_NE(pGot, nullptr);
            s_expectSameLines(pGot, pWant);
            CRV_Free(pGot);
            RNGP_FreeList(pWant->pLines);
            delete pWant;
        }
        EXPECT_EQ(s_xs(pA), xsA);
        EXPECT_EQ(s_xs(pB), xsB);
        s_freeCrv(pA);
        if (pB != qry_NullYFriendlyCrv())
            s_freeCrv(pB);
    }
}
