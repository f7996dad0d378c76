#include "DFModel.h"

#include <cstdio>

#include "DFSetupScope.h"

namespace QuorvelixModelBuilder {

bool DFModel::Setup()
{
    return true;
}
bool DFModel::Initialize()
{
    return true;
}
bool DFModel::Run()
{
    return true;
}
bool DFModel::Finalize()
{
    return true;
}
bool DFModel::UpdateDynamicParameters()
{
    return true;
}
DFModel::~DFModel() = default;

namespace {

// One line per report: the text unchanged, then the line end, flushed at once
// so the report is visible even if the host stops soon after. One call
// writes the whole line, so that blocks of instances on other threads cannot
// cut into it. A null text (never passed by the system) prints an empty line
// rather than failing.
void s_WriteLine(const char* pText)
{
    std::fprintf(stderr, "%s\n", pText != nullptr ? pText : "");
    std::fflush(stderr);
}

} // namespace

// While a model is set up in a scope (DFSetupScope.h), the scope keeps the
// error texts and writes each distinct warning once.
void DFErrorHandler::PostError(DFModel*, const char* pText)
{
    if (DFSetupScope* pScope = DFSetupScope::Current()) {
        pScope->NoteError(pText);
    }
    s_WriteLine(pText);
}
void DFErrorHandler::PostWarning(DFModel*, const char* pText)
{
    DFSetupScope* pScope = DFSetupScope::Current();
    if (pScope == nullptr || pScope->NoteWarning(pText)) {
        s_WriteLine(pText);
    }
}
void DFErrorHandler::PostInfo(DFModel*, const char* pText)
{
    s_WriteLine(pText);
}
void DFErrorHandler::PostLog(DFModel*, const char* pText)
{
    s_WriteLine(pText);
}
void DFErrorHandler::PostProgress(DFModel*, const char* pText)
{
    s_WriteLine(pText);
}
void DFErrorHandler::ClearProgress(DFModel*) {}
bool DFErrorHandler::StopRequested()
{
    return false;
}

std::shared_ptr<Quorvelix::IServiceProvider> DFErrorHandler::serviceProvider()
{
    return std::shared_ptr<Quorvelix::IServiceProvider>();
}

} // namespace QuorvelixModelBuilder
