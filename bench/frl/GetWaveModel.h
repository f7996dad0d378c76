// The FRL library in the GetWave benchmarks (bench/flat/ModelGetWaveBench.cpp).
#ifndef QUORVELIX_BENCH_FRL_GETWAVEMODEL_H
#define QUORVELIX_BENCH_FRL_GETWAVEMODEL_H

#include "FrlPathReference.h"
#include "FrlReference.h"
#include "ParameterTable.h"

#include <string>
#include <utility>
#include <vector>

namespace QvBench::GetWaveModel {

using Model = Redriver_FRL_Signal_Path;
using Reference = Redriver_FRL_Signal_PathReference;
using PathReference = Redriver_FRL_Signal_PathPathReference;

const char* const kLibrary = FRL_MODEL_PATH;
const char* const kRoot = "Redriver_FRL_Signal_Path";

// The settings measured, by name, as changes from the defaults of the
// class's parameter table: the parameter string and the reference loops'
// model are both made from them.
const std::vector<std::pair<std::string, QvTest::Changes>> kSettings = {
    {"defaults", {}},
    {"linear", {{"GLOBAL_LINR_EN", 1}, {"TX_AC_EN", 1}}},
};

} // namespace QvBench::GetWaveModel

#endif
