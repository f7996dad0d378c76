/*
 * The component's differential marks: the query the model checks ask
 * (which model serves a [Diff Pin] pair, directly or through a model
 * selector) and the cautions the pin checks give for a differential model
 * or selector used outside any pair. Cautions are suppressed in the
 * checking program, so they are seen here with the suppression lifted.
 */
#include <string>

#ifdef _WIN32
#include <direct.h>
#define chdir _chdir
#else
#include <unistd.h>
#endif

#include "cmpnt.h"
#include "errlog.h"
#include "ibis.h"
#include "ibis_test_support.h"
#include "mdl.h"
#include "parse.h"
#include "submdl.h"

namespace {

const char kFile[] = "cmpnt_diffmarks.ibs";

/* Runs f in the fixture folder and returns what it printed. */
template <typename F>
std::string s_inFixtures(F f)
{
    EXPECT_EQ(chdir("fixtures"), 0);
    const std::string printed = CaptureOutput(f);
    EXPECT_EQ(chdir(".."), 0);
    return printed;
}

int s_count(const std::string &text, const std::string &part)
{
    int n = 0;
    for (size_t at = text.find(part); at != std::string::npos; at = text.find(part, at + 1))
        ++n;
    return n;
}

MDL *s_model(const char *szName)
{
    MDL *pMdls = nullptr;
    EXPECT_EQ(IBIS_GetMdls(gpIbis, &pMdls), 1);
    MDL *pMdl = MDL_FindModel(szName, pMdls);
    EXPECT_NE(pMdl, nullptr) << szName;
    return pMdl;
}

TEST(CmpntDiffMarks, QueryFindsPairPinsDirectlyAndThroughSelectors)
{
    ASSERT_EQ(INIT(), 1);
    s_inFixtures([] { EXPECT_EQ(PARSE(kFile, FILE_IBS), 1); });

    /* A model named by the pair's own pins: the first pin of the pair. */
    PIN *pPin = nullptr;
    MDL *pDm = s_model("dm");
    EXPECT_EQ(pDm->eDiffState, MDL_DIFF_STATE_NEW);
    EXPECT_EQ(CMPNT_IsDifferentialPinModel(pDm, &pPin), 1);
    ASSERT_NE(pPin, nullptr);
    EXPECT_STREQ(pPin->szPin, "1");
    EXPECT_EQ(pDm->eDiffState, 0);

    /* A model that a pair pin reaches through its model selector. */
    pPin = nullptr;
    EXPECT_EQ(CMPNT_IsDifferentialPinModel(s_model("se4"), &pPin), 1);
    ASSERT_NE(pPin, nullptr);
    EXPECT_STREQ(pPin->szPin, "5");

    /* Used on no pair: not differential, the mark stays; the selector that
     * a pair pin names without this model is marked as not differential. */
    MSEL *pMsels = nullptr;
    ASSERT_EQ(IBIS_GetMsels(gpIbis, &pMsels), 1);
    MSEL *pSel2 = MSEL_FindMsel("sel2", pMsels);
    ASSERT_NE(pSel2, nullptr);
    EXPECT_EQ(pSel2->eDiffState, 2);
    MDL *pSe = s_model("se");
    EXPECT_EQ(CMPNT_IsDifferentialPinModel(pSe, nullptr), 0);
    EXPECT_EQ(pSe->eDiffState, MDL_DIFF_STATE_NEW);
    EXPECT_EQ(pSel2->eDiffState, 0);

    CaptureOutput([] { FINI(); });
}

TEST(CmpntDiffMarks, DifferentialModelsOutsidePairsGiveCautions)
{
    ASSERT_EQ(INIT(), 1);
    const int bSuppressed = gbSuppressCautions;
    gbSuppressCautions = 0;
    const std::string printed = s_inFixtures([] {
        PARSE(kFile, FILE_IBS);
        (TEST)(FILE_IBS, 0);
        FINI();
    });
    gbSuppressCautions = bSuppressed;

    EXPECT_EQ(s_count(printed, "CAUTION"), 2) << printed;
    EXPECT_NE(printed.find("CAUTION - Pin 3 is not defined as a Diff Pin though the associated "
                           "Model dm was determined to be Differential\n"),
              std::string::npos)
        << printed;
    EXPECT_NE(printed.find("CAUTION - Pin 4 is not defined as a Diff Pin though the associated "
                           "Model Selector sel was determined to be Differential\n"),
              std::string::npos)
        << printed;
}

} // namespace
