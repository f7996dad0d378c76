// IBIS-AMI entry points of the pass-through model (impulse-response variant):
// AMI_Init runs every column of the impulse matrix through Thru in place.
#include "AmiEntryLayer.h"
#include "Thru.h"

namespace {
// Thru has no AMI parameters, and its unit gain runs at any samples per bit.
const QuorvelixAmi::ModelInfo<Thru> kThru = {"Thru", &Thru::tx_in, &Thru::tx_out, nullptr, 0, 0};
} // namespace

QV_AMI_IMPULSE_ENTRY_POINTS(Thru, kThru)
