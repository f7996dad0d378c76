// Entry points of the waveform test model library, defined the way a
// production model defines them.
#include "AmiEntryLayer.h"
#include "WaveTestModel.h"

QV_AMI_WAVEFORM_ENTRY_POINTS(Wave_Test_Model, kWaveTestModel)
