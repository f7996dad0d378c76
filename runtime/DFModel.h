// Block base class and the error handler every block reports through.
#ifndef QUORVELIX_DFMODEL_H
#define QUORVELIX_DFMODEL_H

#include <memory>

namespace Quorvelix {
// Declared for the handler's interface only; nothing in the system defines it.
class IServiceProvider;
} // namespace Quorvelix

namespace QuorvelixModelBuilder {

// Every block and every generated model derives from this class. It holds no
// data; the five lifecycle operations come first in the dispatch table, then
// the destructor, so derived classes may append their own virtuals after it.
class DFModel {
public:
    DFModel() = default;

    virtual bool Setup();
    virtual bool Initialize();
    virtual bool Run();
    virtual bool Finalize();
    virtual bool UpdateDynamicParameters();

    virtual ~DFModel();
};

// Static-only reporting interface. Every Post function writes the text and one
// newline to the standard error stream and flushes it; the block argument
// identifies the caller but is not printed. While a DFSetupScope is in force
// on the calling thread, it also keeps the error texts, and a warning it has
// written already is not written again (DFSetupScope.h).
class DFErrorHandler {
public:
    DFErrorHandler() = delete;

    static void PostError(DFModel* pBlock, const char* pText);
    static void PostWarning(DFModel* pBlock, const char* pText);
    static void PostInfo(DFModel* pBlock, const char* pText);
    static void PostLog(DFModel* pBlock, const char* pText);
    static void PostProgress(DFModel* pBlock, const char* pText);
    static void ClearProgress(DFModel* pBlock);
    static bool StopRequested();
    static std::shared_ptr<Quorvelix::IServiceProvider> serviceProvider();
};

// Writes the text and a newline on the standard error stream as one whole
// line, and flushes it: the one writer of every line the model libraries
// write there (the Post functions above, the entry layer's stop line), so
// that the lines of instances on several threads never cut into each other.
// A null text writes an empty line.
void WriteErrorLine(const char* pText);

} // namespace QuorvelixModelBuilder

#endif
