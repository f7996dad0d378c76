// libFuzzer target: any text given to GetParsedTree or ParamParser must give a
// result code of the table, a well-formed tree on success, and lookups that
// agree with the tree; the sanitizers watch memory and undefined behaviour.
// The checks cost time linear in the tree, as the parse does: a check that
// grew faster would make the long inputs of a long run ever slower to try.
#include "AmiParamParser.h"
#include "ami.h"

#include <cstdint>
#include <cstdlib>
#include <cstring>
#include <string>
#include <unordered_set>
#include <vector>

using QuorvelixModelBuilder::AMI::ParamParser;

namespace {

void Require(bool condition)
{
    if (!condition)
        std::abort();
}

// The branches met on the walk, each with the branch above it, and the
// leaves with the branch they stand in: a leaf's dotted path is made only
// for the leaves looked up, so no path is copied per node (a path is as long
// as the tree is deep).
struct WalkedBranch {
    size_t above; // index of the branch above; the root's is its own
    const char *szName;
};
struct LeafAt {
    size_t branch;
    const LEAF_STRUCT *pLeaf;
};

// Root name, the names of the branches on the way, the leaf name: joined by
// dots, an empty path taking no dot before the next name.
std::string PathOf(const std::vector<WalkedBranch> &branches, const LeafAt &leaf)
{
    std::vector<const char *> names{leaf.pLeaf->szName};
    for (size_t b = leaf.branch;; b = branches[b].above) {
        names.push_back(branches[b].szName);
        if (branches[b].above == b)
            break;
    }
    std::string path;
    for (auto it = names.rbegin(); it != names.rend(); ++it) {
        if (!path.empty())
            path += '.';
        path += *it;
    }
    return path;
}

// Every child of a branch is one level below it and shares the node of an
// entry of the tree; collects the branches and the leaves.
void CheckTree(const _tagTree *pTree, std::vector<WalkedBranch> &branches,
               std::vector<LeafAt> &leaves)
{
    Require(pTree->nNodes >= 1 && pTree->pNodes != nullptr);
    const NODE_STRUCT &root = pTree->pNodes[0];
    Require(root.eNodeType == AMI_NODE_BRANCH && root.pNode != nullptr);
    std::unordered_set<const void *> owned;
    for (int k = 0; k < pTree->nNodes; ++k)
        if (pTree->pNodes[k].pNode)
            owned.insert(pTree->pNodes[k].pNode);

    struct Item {
        const NODE_STRUCT *pEntry;
        size_t above;
    };
    std::vector<Item> stack{{&root, 0}};
    while (!stack.empty()) {
        const Item item = stack.back();
        stack.pop_back();
        const auto *pBranch = static_cast<const BRANCH_STRUCT *>(item.pEntry->pNode);
        const size_t here = branches.size();
        branches.push_back({here == 0 ? 0 : item.above, pBranch->szName});
        for (int k = pBranch->nItems - 1; k >= 0; --k) {
            const NODE_STRUCT &child = pBranch->pItems[k];
            Require(child.iLevel == item.pEntry->iLevel + 1);
            if (!child.pNode)
                continue;
            Require(owned.count(child.pNode) == 1);
            if (child.eNodeType == AMI_NODE_BRANCH) {
                stack.push_back({&child, here});
                continue;
            }
            const auto *pLeaf = static_cast<const LEAF_STRUCT *>(child.pNode);
            Require(pLeaf->nItems >= 0 && (pLeaf->nItems == 0 || pLeaf->pItems));
            for (int v = 0; v < pLeaf->nItems; ++v)
                Require(GetValueType(pLeaf->pItems[v].szValue) == pLeaf->pItems[v].eValueType);
            leaves.push_back({here, pLeaf});
        }
    }
}

// Each lookup walks the tree, so the lookups are tried on a fixed number of
// leaves spread evenly over those found (every leaf of a smaller tree): their
// cost stays linear in the tree, and the first and last leaves found are
// always among them.
constexpr size_t kLookedUpLeaves = 16;

// The lookups of one leaf path agree with the first value of the leaf found.
void CheckLookups(const ParamParser &parser, const std::string &path)
{
    const LEAF_STRUCT *pLeaf = parser.GetLeaf(path.c_str());
    Require(pLeaf != nullptr);
    const int type = pLeaf->nItems > 0 ? pLeaf->pItems[0].eValueType : AMI_VALUE_NONE;
    double d = 0;
    int i = 0;
    bool b = false;
    char *s = nullptr;
    Require(parser.GetValue(d, path.c_str()) ==
            (type == AMI_VALUE_INTEGER || type == AMI_VALUE_FLOAT));
    parser.GetValue(i, path.c_str());
    Require(parser.GetValue(b, path.c_str()) == (type == AMI_VALUE_BOOLEAN));
    Require(parser.GetValue(s, path.c_str()) == (type == AMI_VALUE_STRING));
    delete[] s;
}

} // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    const std::string text(reinterpret_cast<const char *>(data), size);
    const char *szText = text.c_str(); // up to the first NUL, as a C caller sees it

    GetValueType(szText);
    int count = -1;
    const int valid = ISValidBuffer(szText, &count);
    Require((valid == 1 && count >= 0) || (valid == 0 && count == 0));

    PTREE pSentinel = reinterpret_cast<PTREE>(&count);
    PTREE pTree = pSentinel;
    const int rc = GetParsedTree(szText, &pTree);
    Require(rc >= AMI_PARSE_OK && rc <= AMI_PARSE_EMPTY_WORD);
    Require((rc == AMI_PARSE_OK) == (pTree != pSentinel));

    std::vector<std::string> paths; // of the leaves whose lookups are tried
    if (rc == AMI_PARSE_OK) {
        std::vector<WalkedBranch> branches;
        std::vector<LeafAt> leaves;
        CheckTree(pTree, branches, leaves);
        /* The names stand in the tree: the paths are made before it goes. */
        const size_t n = leaves.size();
        const size_t tried = n < kLookedUpLeaves ? n : kLookedUpLeaves;
        for (size_t k = 0; k < tried; ++k)
            paths.push_back(PathOf(branches, leaves[tried < 2 ? 0 : k * (n - 1) / (tried - 1)]));
        FreeParsedTree(&pTree);
        Require(pTree == nullptr);
    }

    ParamParser parser(szText);
    Require(parser.m_bIsValid == (rc == AMI_PARSE_OK));
    for (const std::string &path : paths)
        CheckLookups(parser, path);
    double d = 0;
    parser.GetValue(d, szText);
    return 0;
}
