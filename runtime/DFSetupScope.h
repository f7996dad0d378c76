// What the blocks of one model report while the model is set up (the Setup
// and Initialize that AMI_Init runs), kept for that one call.
//
// A scope is in force on the thread that opened it, until it closes; scopes
// nest (the innermost is in force), and no other thread sees it, so models
// set up at the same time on several threads share nothing. Without a scope
// the blocks behave exactly as they always do. While a scope is in force:
//
//  - every report still goes to the standard error stream, except that a
//    warning whose text this scope has written already is not written again
//    (every slew filter of a model at many samples per bit warns of the same
//    thing: one line says it);
//  - the error texts are kept, each distinct text once, in the order they
//    were first posted, so that the caller can hand the reasons of a failure
//    on in its own message;
//  - a block may keep what it designed from its parameters under a key made
//    of every input of the design, so that identical blocks of the model
//    design once and take the same coefficients, bit for bit.
#ifndef QUORVELIX_DFSETUPSCOPE_H
#define QUORVELIX_DFSETUPSCOPE_H

#include <map>
#include <string>
#include <vector>

namespace QuorvelixModelBuilder {

class DFSetupScope {
public:
    DFSetupScope();
    ~DFSetupScope();
    DFSetupScope(const DFSetupScope&) = delete;
    DFSetupScope& operator=(const DFSetupScope&) = delete;

    // The scope in force on the calling thread, or null.
    static DFSetupScope* Current();

    // The error texts posted in this scope, each once, in order.
    const std::vector<std::string>& ErrorTexts() const { return m_ErrorTexts; }

    // The coefficients kept under the key, or null.
    const std::vector<double>* FindDesign(const std::string& key) const;
    void KeepDesign(const std::string& key, const std::vector<double>& coefficients);

    // For DFErrorHandler: records an error text; tells whether a warning is
    // new to this scope (and records it).
    void NoteError(const char* pText);
    bool NoteWarning(const char* pText);

private:
    DFSetupScope* m_pOuter;
    std::vector<std::string> m_ErrorTexts;
    std::vector<std::string> m_WarningTexts;
    std::map<std::string, std::vector<double>> m_Designs;
};

} // namespace QuorvelixModelBuilder

#endif
