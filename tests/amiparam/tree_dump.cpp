/*
 * Walks a parsed tree depth first from its first entry: DumpEntry picks the form by node type, and
 * DumpBranch calls it again for each child.
 */
#include "tree_dump.h"

namespace {

// Declared ahead because DumpBranch and DumpEntry call each other.
std::string DumpEntry(const NODE_STRUCT &entry);

std::string DumpLeaf(const LEAF_STRUCT &leaf)
{
    std::string s = leaf.szName;
    if (leaf.eParamKeyword != AMI_KEY_NONE)
        s += "#" + std::to_string(leaf.eParamKeyword);
    s += "[";
    for (int k = 0; k < leaf.nItems; ++k) {
        const VALUE_STRUCT &v = leaf.pItems[k];
        s += (k ? " " : "") + std::string(v.szValue) + ":" + std::to_string(v.eValueType);
        if (v.eStringType != AMI_STR_NONE)
            s += "/" + std::to_string(v.eStringType);
    }
    return s + "]";
}

std::string DumpBranch(const BRANCH_STRUCT &branch)
{
    std::string s = std::string(branch.szName) + "(";
    for (int k = 0; k < branch.nItems; ++k)
        s += (k ? " " : "") + DumpEntry(branch.pItems[k]);
    return s + ")";
}

std::string DumpEntry(const NODE_STRUCT &entry)
{
    if (!entry.pNode)
        return "-";
    if (entry.eNodeType == AMI_NODE_BRANCH)
        return DumpBranch(*static_cast<const BRANCH_STRUCT *>(entry.pNode));
    // Every type other than AMI_NODE_BRANCH is read as a leaf.
    return DumpLeaf(*static_cast<const LEAF_STRUCT *>(entry.pNode));
}

} // namespace

std::string DumpTree(const _tagTree *pTree)
{
    if (!pTree || !pTree->pNodes || pTree->nNodes < 1)
        return "<none>";
    // Entries after the first leave no trace in the text, even when nNodes is above 1.
    return DumpEntry(pTree->pNodes[0]);
}
