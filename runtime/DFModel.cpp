#include "DFModel.h"

#include <cstdio>
#include <cstring>
#include <string>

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

// The line is made whole first, its newline included, and handed to one
// fputs. Instances on several threads write at once, and only a call that
// holds the C runtime's lock of the stream for the whole line keeps out the
// others: fputs does on both systems (glibc and the Windows C runtime lock
// the stream around it). fprintf would not do on Windows: in a mingw-w64
// C++ program it is mingw's own formatter, and its writes and the runtime's
// fputs do not exclude each other (a warning of one instance was seen cut
// by another's stop line), where glibc locks the stream for both. Flushed at
// once, so that the line is there even if the host stops soon after. A line
// of the usual length is made on the stack, so that reporting allocates
// nothing.
void WriteErrorLine(const char* pText)
{
    const char* text = pText != nullptr ? pText : "";
    const std::size_t size = std::strlen(text);
    char usual[512];
    std::string longer;
    const char* line = usual;
    if (size + 2 <= sizeof usual) {
        std::memcpy(usual, text, size);
        usual[size] = '\n';
        usual[size + 1] = '\0';
    } else {
        longer.assign(text, size);
        longer += '\n';
        line = longer.c_str();
    }
    std::fputs(line, stderr);
    std::fflush(stderr);
}

// While a model is set up in a scope (DFSetupScope.h), the scope keeps the
// error texts and writes each distinct warning once.
void DFErrorHandler::PostError(DFModel*, const char* pText)
{
    if (DFSetupScope* pScope = DFSetupScope::Current()) {
        pScope->NoteError(pText);
    }
    WriteErrorLine(pText);
}
void DFErrorHandler::PostWarning(DFModel*, const char* pText)
{
    DFSetupScope* pScope = DFSetupScope::Current();
    if (pScope == nullptr || pScope->NoteWarning(pText)) {
        WriteErrorLine(pText);
    }
}
void DFErrorHandler::PostInfo(DFModel*, const char* pText)
{
    WriteErrorLine(pText);
}
void DFErrorHandler::PostLog(DFModel*, const char* pText)
{
    WriteErrorLine(pText);
}
void DFErrorHandler::PostProgress(DFModel*, const char* pText)
{
    WriteErrorLine(pText);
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
