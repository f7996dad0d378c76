/*
 * process_no_seams.cpp - the seam of every shipped program: no start is
 * refused, no child is told to end, nothing happens after a verdict.
 */
#include "process_seams.h"

namespace QvProcess {

namespace Seam {

Start TakeStart(const Command &)
{
    return Start();
}

bool RefusesJob()
{
    return false;
}

void AfterVerdict() {}

} // namespace Seam

void PassMoment() {}

} // namespace QvProcess
