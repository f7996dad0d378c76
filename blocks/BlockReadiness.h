// Shared by the filter blocks whose Run walks arrays that Initialize builds.
#ifndef QUORVELIX_BLOCKREADINESS_H
#define QUORVELIX_BLOCKREADINESS_H

#include "DFModel.h"

namespace QuorvelixModelBuilder {

// Text posted when Run is called with no successful Initialize behind it
// (never initialised, Initialize failed, or finalised since): the block's
// arrays may then not match its parameters, so it refuses to touch them.
constexpr const char* kRunWithoutInitializeText = "Run called without a successful Initialize.";

inline bool PostRunWithoutInitialize(DFModel* pBlock)
{
    DFErrorHandler::PostError(pBlock, kRunWithoutInitializeText);
    return false;
}

} // namespace QuorvelixModelBuilder

#endif
