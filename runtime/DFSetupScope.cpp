#include "DFSetupScope.h"

#include <algorithm>
#include <new>

namespace QuorvelixModelBuilder {

namespace {

// Per thread: a scope belongs to the call that opened it.
thread_local DFSetupScope* t_pCurrent = nullptr;

bool s_Holds(const std::vector<std::string>& texts, const char* pText)
{
    return std::find(texts.begin(), texts.end(), pText) != texts.end();
}

} // namespace

DFSetupScope::DFSetupScope() : m_pOuter(t_pCurrent)
{
    t_pCurrent = this;
}

DFSetupScope::~DFSetupScope()
{
    t_pCurrent = m_pOuter;
}

DFSetupScope* DFSetupScope::Current()
{
    return t_pCurrent;
}

const std::vector<double>* DFSetupScope::FindDesign(const std::string& key) const
{
    const auto found = m_Designs.find(key);
    return found == m_Designs.end() ? nullptr : &found->second;
}

void DFSetupScope::KeepDesign(const std::string& key, const std::vector<double>& coefficients)
{
    m_Designs[key] = coefficients;
}

// Keeping a text must not turn a report into a failure of its own: should
// memory run out, the text is on the standard error stream all the same.
void DFSetupScope::NoteError(const char* pText)
{
    if (pText == nullptr || s_Holds(m_ErrorTexts, pText)) {
        return;
    }
    try {
        m_ErrorTexts.emplace_back(pText);
    } catch (const std::bad_alloc&) {
    }
}

bool DFSetupScope::NoteWarning(const char* pText)
{
    if (pText == nullptr) {
        return true;
    }
    if (s_Holds(m_WarningTexts, pText)) {
        return false;
    }
    try {
        m_WarningTexts.emplace_back(pText);
    } catch (const std::bad_alloc&) {
    }
    return true;
}

} // namespace QuorvelixModelBuilder
