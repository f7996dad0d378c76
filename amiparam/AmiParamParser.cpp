/*
 * AmiParamParser.cpp - typed lookups by dotted path in a parsed AMI
 * parameter tree.
 */
#include "AmiParamParser.h"

#include <climits>
#include <cmath>
#include <cstring>
#include <memory>
#include <vector>

namespace QuorvelixModelBuilder {
namespace AMI {

namespace {

/* Marks a path that szName does not continue. */
constexpr size_t kNoMatch = static_cast<size_t>(-1);

/* A node's dotted path is its parent's path, a dot when that path is not
 * empty, then its own name. Given that the parent's path is the first
 * `matched` characters of szName, the length of the node's path when it too
 * starts szName, else kNoMatch. Paths are compared where they stand in
 * szName instead of being built, so a lookup reads each name of the tree it
 * passes once, however deep the tree. */
size_t s_ChildPathLength(const char *szName, size_t matched, const char *szPart)
{
    size_t k = matched;
    if (matched > 0 && szName[k++] != '.')
        return kNoMatch;
    for (; *szPart != '\0'; ++szPart, ++k)
        if (szName[k] != *szPart)
            return kNoMatch;
    return k;
}

/* Whether a leaf below a branch whose path is the first `matched` characters
 * of szName can have the path szName: the name must go on with a dot. An
 * empty branch path (an empty root name) can lead anywhere. */
bool s_MayLeadTo(const char *szName, size_t matched)
{
    return matched != kNoMatch && (matched == 0 || szName[matched] == '.');
}

} // namespace

ParamParser::ParamParser(const char *szText) : m_bIsValid(false), m_pOutTree(nullptr)
{
    if (!szText)
        return; /* a host may hand over no string at all */
    const size_t length = std::strlen(szText);
    std::unique_ptr<char[]> copy(new char[length + 1]);
    std::memcpy(copy.get(), szText, length + 1);
    m_bIsValid = GetParsedTree(copy.get(), &m_pOutTree) == AMI_PARSE_OK;
}

ParamParser::~ParamParser()
{
    FreeParsedTree(&m_pOutTree);
}

const LEAF_STRUCT *ParamParser::GetLeaf(const char *szName) const
{
    if (!m_pOutTree || !m_bIsValid || !m_pOutTree->pNodes || !szName)
        return nullptr;
    const NODE_STRUCT &root = m_pOutTree->pNodes[0];
    if (!root.pNode || root.eNodeType != AMI_NODE_BRANCH)
        return nullptr;
    return FindLeafWithName(static_cast<const BRANCH_STRUCT *>(root.pNode), szName, "");
}

/* Depth-first in text order, the first hit winning. Kept iterative with its
 * own stack: nesting depth comes from the input and is not bounded. A branch
 * whose path the name does not continue is not entered, as nothing below it
 * can match. */
const LEAF_STRUCT *ParamParser::FindLeafWithName(const BRANCH_STRUCT *pBranch, const char *szName,
                                                 const char *szPrefix) const
{
    struct Frame {
        const BRANCH_STRUCT *pBranch;
        size_t matched; /* the branch's path is szName's first characters */
        int next;
    };
    std::vector<Frame> stack;
    auto enter = [&](const BRANCH_STRUCT *pChild, size_t matched) {
        if (!pChild || pChild->nItems == 0 || matched == kNoMatch)
            return;
        matched = s_ChildPathLength(szName, matched, pChild->szName);
        if (s_MayLeadTo(szName, matched))
            stack.push_back(Frame{pChild, matched, 0});
    };
    enter(pBranch, s_ChildPathLength(szName, 0, szPrefix));
    while (!stack.empty()) {
        Frame &frame = stack.back();
        if (frame.next == frame.pBranch->nItems) {
            stack.pop_back();
            continue;
        }
        const NODE_STRUCT &child = frame.pBranch->pItems[frame.next++];
        if (!child.pNode)
            continue;
        if (child.eNodeType == AMI_NODE_BRANCH) {
            enter(static_cast<const BRANCH_STRUCT *>(child.pNode), frame.matched);
            continue;
        }
        const LEAF_STRUCT *pLeaf = static_cast<const LEAF_STRUCT *>(child.pNode);
        const size_t matched = s_ChildPathLength(szName, frame.matched, pLeaf->szName);
        if (matched != kNoMatch && szName[matched] == '\0')
            return pLeaf;
    }
    return nullptr;
}

bool ParamParser::IsParamLeafBranch(const BRANCH_STRUCT *pBranch) const
{
    return pBranch && pBranch->nItems > 0 && pBranch->pItems[0].eNodeType == AMI_NODE_LEAF;
}

/* The first value of the leaf at szName when it has the type asked for. */
const VALUE_STRUCT *ParamParser::FirstValue(const char *szName, int eType1, int eType2) const
{
    const LEAF_STRUCT *pLeaf = GetLeaf(szName);
    if (!pLeaf || pLeaf->nItems < 1 || !pLeaf->pItems)
        return nullptr;
    const VALUE_STRUCT *pValue = &pLeaf->pItems[0];
    return pValue->eValueType == eType1 || pValue->eValueType == eType2 ? pValue : nullptr;
}

bool ParamParser::GetValue(double &dValue, const char *szName) const
{
    const VALUE_STRUCT *pValue = FirstValue(szName, AMI_VALUE_INTEGER, AMI_VALUE_FLOAT);
    if (!pValue)
        return false;
    dValue = GetValueNumber(pValue->szValue);
    return true;
}

bool ParamParser::GetValue(int &iValue, const char *szName) const
{
    double dValue = 0.0;
    if (!GetValue(dValue, szName) || std::isnan(dValue))
        return false;
    /* Toward zero; what lies beyond the int range saturates. */
    if (dValue >= static_cast<double>(INT_MAX) + 1.0)
        iValue = INT_MAX;
    else if (dValue <= static_cast<double>(INT_MIN) - 1.0)
        iValue = INT_MIN;
    else
        iValue = static_cast<int>(dValue);
    return true;
}

bool ParamParser::GetValue(bool &bValue, const char *szName) const
{
    const VALUE_STRUCT *pValue = FirstValue(szName, AMI_VALUE_BOOLEAN, AMI_VALUE_BOOLEAN);
    if (!pValue)
        return false;
    /* A boolean value is exactly True or False. */
    bValue = std::strcmp(pValue->szValue, "True") == 0;
    return true;
}

bool ParamParser::GetValue(char *&szValue, const char *szName) const
{
    const VALUE_STRUCT *pValue = FirstValue(szName, AMI_VALUE_STRING, AMI_VALUE_STRING);
    if (!pValue)
        return false;
    /* Drop the first and last characters: the quotes of a quoted text. */
    const size_t length = std::strlen(pValue->szValue);
    const size_t inner = length >= 2 ? length - 2 : 0;
    char *szText = new char[inner + 1];
    std::memcpy(szText, pValue->szValue + (length >= 2 ? 1 : 0), inner);
    szText[inner] = '\0';
    delete[] szValue;
    szValue = szText;
    return true;
}

} // namespace AMI
} // namespace QuorvelixModelBuilder
