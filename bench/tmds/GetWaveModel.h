// The TMDS library in the GetWave benchmarks (bench/flat/ModelGetWaveBench.cpp).
#ifndef QUORVELIX_BENCH_TMDS_GETWAVEMODEL_H
#define QUORVELIX_BENCH_TMDS_GETWAVEMODEL_H

#include "ParameterTable.h"
#include "TmdsPathReference.h"
#include "TmdsReference.h"

#include <string>
#include <utility>
#include <vector>

namespace QvBench::GetWaveModel {

using Model = Redriver_TMDS_Signal_Path;
using Reference = Redriver_TMDS_Signal_PathReference;
using PathReference = Redriver_TMDS_Signal_PathPathReference;

const char* const kLibrary = TMDS_MODEL_PATH;
const char* const kRoot = "Redriver_TMDS_Signal_Path";

// The settings measured, by name, as changes from the defaults of the
// class's parameter table: the parameter string and the reference loops'
// model are both made from them.
const std::vector<std::pair<std::string, QvTest::Changes>> kSettings = {
    {"defaults", {}},
    {"ctle_sel_1_term_0", {{"CTLE_SEL", 1}, {"EQ", 0}, {"TERM", 0}}},
};

} // namespace QvBench::GetWaveModel

#endif
