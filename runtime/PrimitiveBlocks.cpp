#include "PrimitiveBlocks.h"

#include "c_numeric.h"

namespace QuorvelixModelBuilder {

std::string MuxControlRangeMessage(int control, size_t iNumberInputs)
{
    const bool bPlural = iNumberInputs >= 2;
    // Signed, so an empty bus prints the bound -1 rather than a wrapped size_t.
    const long long iUpperBound = static_cast<long long>(iNumberInputs) - 1;
    // The numbers as in the C locale, whatever locale the host has set.
    return "Control input signal value is equal to " + NumberTextC(control) + ".  There " +
           (bPlural ? "are " : "is ") + NumberTextC(iNumberInputs) +
           (bPlural ? " inputs" : " input") + " connected.  The valid control input range is [0," +
           NumberTextC(iUpperBound) + "].";
}

void PostMuxControlRange(DFModel* pBlock, int control, size_t iNumberInputs)
{
    DFErrorHandler::PostError(pBlock, MuxControlRangeMessage(control, iNumberInputs).c_str());
}

} // namespace QuorvelixModelBuilder
