/*
 * algmod.cpp - the [Algorithmic Model] block of a model, the TEST-time
 * lookup of the files it names, and the parameter-file check.
 *
 * Every file an [Algorithmic Model] names is resolved against one base
 * directory, the directory of the component file, taken once when the
 * TEST-time check starts: the existence test and the read of a parameter
 * file open the same path, and a read never moves the base for the next
 * entry (nor for the package search that runs after the model checks).
 *
 * The parameter-file check walks the parsed tree without recursion, so a
 * file nested to any depth is checked without exhausting the stack.
 */
#include "algmod.h"

#include <string.h>
#include <sys/stat.h>

#include <iterator>
#include <string>
#include <vector>

#include "cmn.h"
#include "errlog.h"
#include "ibis_modules.h"
#include "mdl.h"
#include "parse.h"
#include "rec_index.h"
#include "rec_list.h"
#include "rec_subparam.h"
#include "rec_words.h"

unsigned long gAlgmodBeginLine = 0;

namespace {

const char kKeywordName[] = "Algorithmic Model";
const char kLineName[] = "Algorithmic Model Sub-Parameter";

#ifdef _WIN32
const char kPathSeparator = '\\';
#else
const char kPathSeparator = '/';
#endif

/* ---- Executable lines ------------------------------------------------- */

/* Copies a name into a field of ALGMOD_NAME_MAX characters; a longer one
 * is reported with eTooLong and keeps its first characters. */
void s_setName(char *szField, const char *szName, int eTooLong)
{
    if (strlen(szName) > ALGMOD_NAME_MAX)
        ERRLOG_LineErrorNew(eTooLong, szName);
    CMN_strncpy(szField, szName, ALGMOD_NAME_MAX);
}

/* Platform, compiler and bits of "platform_compiler_bits": each underscore
 * is an item of its own, so exactly name, '_', name, '_', name is needed.
 * Fills the entry's platform, compiler and bits; 0 when the word is not of
 * that form (after its message), else 1. */
int s_readPlatformWord(const char *szWord, ALGMOD_EXEC *pExec)
{
    CMN_ARGS parts;
    if (!REC_SplitLine(szWord, 5, kLineName, MSG_ALGMOD_UNABLE_PARSE_LINE, REC_HERE, &parts, '_'))
        return 0;
    bool bForm = parts.iCount == 5;
    for (int i = 0; bForm && i < 5; ++i)
        bForm = (strcmp(parts.ppArgs[i], "_") == 0) == (i % 2 == 1);
    if (bForm) {
        s_setName(pExec->szPlatform, parts.ppArgs[0], MSG_ALGMOD_PLATFORM_NAME_TOO_LONG);
        s_setName(pExec->szCompiler, parts.ppArgs[2], MSG_ALGMOD_COMPILER_NAME_TOO_LONG);
        unsigned int uBits = 0;
        if (CMN_StrToUI(parts.ppArgs[4], &uBits) == 1)
            pExec->iBits = static_cast<int>(uBits);
        else
            ERRLOG_LineErrorNew(MSG_ALGMOD_COULD_NOT_PARSE_BITS_ALGORITHMIC, szWord);
    } else {
        ERRLOG_LineErrorNew(MSG_ALGMOD_COULD_NOT_PARSE_PLATFORM_COMPILER);
    }
    CMN_ArgFree(&parts);
    return bForm ? 1 : 0;
}

void s_freeExec(ALGMOD_EXEC *pExec)
{
    if (pExec->pTree != nullptr)
        FreeParsedTree(&pExec->pTree);
    CMN_free(pExec);
}

/* ---- file lookup ------------------------------------------------------ */

bool s_isAbsolute(const std::string &name)
{
#ifdef _WIN32
    if (name.size() >= 2 && name[1] == ':')
        return true;
    return !name.empty() && (name[0] == '\\' || name[0] == '/');
#else
    return !name.empty() && name[0] == '/';
#endif
}

bool s_hasDirectory(const char *szName)
{
    return strchr(szName, kPathSeparator) != nullptr || strchr(szName, '/') != nullptr;
}

/* The base directory of the whole check and the one rule that turns a name
 * into the path that is tested and read. */
struct FileBase {
    char szDir[CMN_PATH_SIZE]; /* with its trailing separator, or empty */

    std::string resolve(const char *szName) const
    {
        const std::string name(szName);
        if (s_isAbsolute(name))
            return name;
        std::string path(szDir);
        if (!path.empty() && path.back() != kPathSeparator && path.back() != '/')
            path += kPathSeparator;
        return path + name;
    }
};

/* 1 when the path names a regular file that opens for reading. Anything
 * else counts as missing and is not opened: opening a FIFO blocks until a
 * writer comes (a named file must never hang the check), a directory opens
 * on some systems only, and the parameter-file reader refuses both. */
int s_checkFileExists(const std::string &path)
{
    struct stat st;
    if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode))
        return 0;
    FILE *fp = CMN_fopen(path.c_str(), "r");
    if (fp == nullptr)
        return 0;
    const bool bRegular = fstat(fileno(fp), &st) == 0 && S_ISREG(st.st_mode);
    fclose(fp);
    return bRegular ? 1 : 0;
}

/* Reads a parameter file into gsBuffer. A plain name is read in the base
 * directory under its own name (which the banner prints); a name with a
 * directory part is read through its resolved path. The reader's own idea
 * of the current directory is set back afterwards. */
int s_readParamFile(const FileBase &base, const char *szName)
{
    const CMN_SavedIbsPath dir(base.szDir);
    const bool bPlain = !s_hasDirectory(szName) && !s_isAbsolute(szName);
    return bPlain ? PARSE(szName, FILE_AMI) : PARSE(base.resolve(szName).c_str(), FILE_AMI);
}

PTREE s_AmiTest();

/* The parameter files one check has read, by the path that was read: the
 * paths are kept as keys of their own and indexed by name. */
struct CheckedFiles {
    REC_JoinedKeys paths;
    REC_NameTable<int> known;

    /* false when the path was read already */
    bool Insert(const std::string &path)
    {
        if (known.Find(path.c_str()) != nullptr)
            return false;
        known.Add(paths.Keep({path.c_str()}), 0);
        return true;
    }
};

/* The files of one entry. A parameter file that several entries name (one
 * per platform, as a rule) is read and checked once per check, by the
 * first entry that names it; the others keep no tree. */
void s_testExec(const FileBase &base, ALGMOD_EXEC *pExec, const char *szModel,
                CheckedFiles &checked)
{
    if (pExec->szFileName[0] != '\0' && !s_checkFileExists(base.resolve(pExec->szFileName)))
        ERRLOG_ErrorNew(MSG_ALGMOD_CODE_FILE_NOT_FOUND_DEFINED, pExec->szFileName, szModel);
    if (pExec->szParamFile[0] == '\0')
        return;
    if (strchr(pExec->szParamFile, '.') == nullptr) {
        ERRLOG_ErrorNew(MSG_ALGMOD_AMI_PARAMETER_FILE_AMI_EXTENSION, pExec->szParamFile, szModel);
        return;
    }
    const std::string path = base.resolve(pExec->szParamFile);
    if (!s_checkFileExists(path)) {
        ERRLOG_ErrorNew(MSG_ALGMOD_AMI_PARAMETER_FILE_NOT_FOUND, pExec->szParamFile, szModel);
        return;
    }
    if (!checked.Insert(path))
        return;
    if (!s_readParamFile(base, pExec->szParamFile)) {
        if (gsBuffer != nullptr)
            CMN_freeSetNull(&gsBuffer);
        return;
    }
    PTREE pTree = s_AmiTest();
    if (pExec->pTree != nullptr)
        FreeParsedTree(&pExec->pTree);
    pExec->pTree = pTree;
}

/* ---- parameter-file check --------------------------------------------- */

/* A parameter's format items: the format word and the values after it. */
struct FormatRule {
    int eFormat; /* AMI_STR_... */
    int nExact;  /* items required, format word included; 0: at least nMin */
    int nMin;
    int nNumbers; /* numbers the message says are expected */
};

const FormatRule s_formatRules[] = {
    {AMI_STR_VALUE, 2, 0, 1},     {AMI_STR_RANGE, 4, 0, 3},      {AMI_STR_CORNER, 4, 0, 3},
    {AMI_STR_GAUSSIAN, 3, 0, 2},  {AMI_STR_DUAL_DIRAC, 4, 0, 3}, {AMI_STR_DJRJ, 4, 0, 3},
    {AMI_STR_INCREMENT, 5, 0, 4}, {AMI_STR_STEPS, 5, 0, 4},      {AMI_STR_LIST, 0, 2, 1},
    {AMI_STR_TABLE, -1, 0, 0},
};

bool s_isNumber(const VALUE_STRUCT &value)
{
    return value.eValueType == AMI_VALUE_INTEGER || value.eValueType == AMI_VALUE_FLOAT;
}

/* Bit of a reserved word in a set of allowed words. */
constexpr unsigned long s_bit(int eWord)
{
    return 1ul << eWord;
}

bool s_inSet(const VALUE_STRUCT &value, unsigned long ulSet)
{
    return value.eStringType >= 0 && (ulSet & s_bit(value.eStringType)) != 0;
}

const unsigned long kGeneralUsages =
    s_bit(AMI_STR_IN) | s_bit(AMI_STR_OUT) | s_bit(AMI_STR_INFO) | s_bit(AMI_STR_INOUT);
const unsigned long kGeneralTypes = s_bit(AMI_STR_FLOAT) | s_bit(AMI_STR_INTEGER) |
                                    s_bit(AMI_STR_STRING) | s_bit(AMI_STR_BOOLEAN) |
                                    s_bit(AMI_STR_TAP) | s_bit(AMI_STR_UI);

const FormatRule *s_findFormat(int eFormat)
{
    for (const FormatRule &rule : s_formatRules)
        if (rule.eFormat == eFormat)
            return &rule;
    return nullptr;
}

/* The item check of one format (s_checkNumericValue, s_checkRange,
 * s_checkCorner, s_checkDualDirac, s_checkDjRj and the general ones share
 * this table-driven form): 1 when the items are good, else E4632. */
int s_checkFormatItems(const FormatRule &rule, const LEAF_STRUCT &leaf, const char *szParam)
{
    if (rule.nExact < 0)
        return 1;
    bool bGood = rule.nExact > 0 ? leaf.nItems == rule.nExact : leaf.nItems >= rule.nMin;
    for (int i = 1; bGood && rule.nExact > 0 && i < leaf.nItems; ++i)
        bGood = s_isNumber(leaf.pItems[i]);
    if (bGood)
        return 1;
    ERRLOG_ErrorNew(MSG_ALGMOD_ILLEGAL_FORMAT_EXPECTED_NUMBER_S, leaf.pItems[0].szValue, szParam,
                    rule.nNumbers);
    return 0;
}

/* s_checkIntegerValue: 1 when the leaf has two items and the second is an
 * integer, else E4633. Nothing calls it. */
[[maybe_unused]] int s_checkIntegerValue(const LEAF_STRUCT &leaf, const char *szParam)
{
    if (leaf.nItems == 2 && leaf.pItems[1].eValueType == AMI_VALUE_INTEGER)
        return 1;
    ERRLOG_ErrorNew(MSG_ALGMOD_ILLEGAL_FORMAT_EXPECTED_INTEGER_S, "Value", szParam, 1);
    return 0;
}

const char *s_branchName(const NODE_STRUCT &node)
{
    return static_cast<const BRANCH_STRUCT *>(node.pNode)->szName;
}

bool s_isBranch(const NODE_STRUCT &node)
{
    return node.pNode != nullptr && node.eNodeType == AMI_NODE_BRANCH;
}

bool s_isLeaf(const NODE_STRUCT &node)
{
    return node.pNode != nullptr && node.eNodeType == AMI_NODE_LEAF;
}

const LEAF_STRUCT &s_leaf(const NODE_STRUCT &node)
{
    return *static_cast<const LEAF_STRUCT *>(node.pNode);
}

const BRANCH_STRUCT &s_branch(const NODE_STRUCT &node)
{
    return *static_cast<const BRANCH_STRUCT *>(node.pNode);
}

/* The general rules for one leaf of parameter szParam. */
void s_checkGeneralLeaf(const LEAF_STRUCT &leaf, const char *szParam)
{
    if (leaf.nItems < 1 || leaf.pItems == nullptr) {
        ERRLOG_ErrorNew(MSG_ALGMOD_ILLEGAL_FORMAT, leaf.szName, szParam);
        return;
    }
    const VALUE_STRUCT &first = leaf.pItems[0];
    switch (leaf.eParamKeyword) {
    case AMI_KEY_USAGE:
        if (!s_inSet(first, kGeneralUsages))
            ERRLOG_ErrorNew(MSG_ALGMOD_ILLEGAL_VALUE_SPECIFIED, "Usage", first.szValue, szParam);
        break;
    case AMI_KEY_TYPE:
        if (!s_inSet(first, kGeneralTypes))
            ERRLOG_ErrorNew(MSG_ALGMOD_ILLEGAL_VALUE_SPECIFIED, "Type", first.szValue, szParam);
        break;
    case AMI_KEY_FORMAT: {
        const FormatRule *pRule =
            first.eStringType >= 0 ? s_findFormat(first.eStringType) : nullptr;
        if (pRule == nullptr)
            ERRLOG_ErrorNew(MSG_ALGMOD_ILLEGAL_VALUE_SPECIFIED, "Format", first.szValue, szParam);
        else
            s_checkFormatItems(*pRule, leaf, szParam);
        break;
    }
    default:
        break;
    }
}

/* The general rules for every leaf below a branch, depth first in the
 * order of the text; each leaf is checked under the name of the branch
 * that holds it. */
void s_checkGeneralBranch(const BRANCH_STRUCT &top)
{
    struct Frame {
        const BRANCH_STRUCT *pBranch;
        int iNext;
    };
    std::vector<Frame> stack{{&top, 0}};
    while (!stack.empty()) {
        Frame &frame = stack.back();
        if (frame.iNext >= frame.pBranch->nItems) {
            stack.pop_back();
            continue;
        }
        const NODE_STRUCT &child = frame.pBranch->pItems[frame.iNext++];
        if (s_isLeaf(child))
            s_checkGeneralLeaf(s_leaf(child), frame.pBranch->szName);
        else if (s_isBranch(child))
            stack.push_back({&s_branch(child), 0});
    }
}

/* The children of a branch by the general rules, leaves under szParam. */
void s_checkGeneralChildren(const BRANCH_STRUCT &branch, const char *szParam)
{
    for (int i = 0; i < branch.nItems; ++i) {
        const NODE_STRUCT &child = branch.pItems[i];
        if (s_isBranch(child))
            s_checkGeneralBranch(s_branch(child));
        else if (s_isLeaf(child))
            s_checkGeneralLeaf(s_leaf(child), szParam);
    }
}

/* What a known reserved parameter's Default must be. */
enum DefaultRule { kDefaultAny, kDefaultInteger, kDefaultTrueFalse, kDefaultNumber };

struct ReservedRule {
    const char *szName;
    unsigned long ulUsages;
    unsigned long ulTypes;
    unsigned long ulFormats; /* 0: the parameter takes no Format */
    bool bDefaultRequired;
    DefaultRule eDefault;
};

const unsigned long kInfo = s_bit(AMI_STR_INFO);
const unsigned long kOutOrInfo = s_bit(AMI_STR_OUT) | s_bit(AMI_STR_INFO);
const unsigned long kFloatOrUI = s_bit(AMI_STR_FLOAT) | s_bit(AMI_STR_UI);
const unsigned long kJitterFormats = s_bit(AMI_STR_GAUSSIAN) | s_bit(AMI_STR_DUAL_DIRAC) |
                                     s_bit(AMI_STR_DJRJ) | s_bit(AMI_STR_TABLE);
const unsigned long kValueFormats =
    s_bit(AMI_STR_VALUE) | s_bit(AMI_STR_RANGE) | s_bit(AMI_STR_CORNER);

const ReservedRule s_reservedRules[] = {
    {"Init_Returns_Impulse", kInfo, s_bit(AMI_STR_BOOLEAN), 0, true, kDefaultAny},
    {"GetWave_Exists", kInfo, s_bit(AMI_STR_BOOLEAN), 0, true, kDefaultAny},
    {"Max_Init_Aggressors", kInfo, s_bit(AMI_STR_INTEGER), 0, true, kDefaultInteger},
    {"Ignore_Bits", kOutOrInfo, s_bit(AMI_STR_INTEGER), 0, true, kDefaultInteger},
    {"Use_Init_Output", kInfo, s_bit(AMI_STR_BOOLEAN), 0, true, kDefaultTrueFalse},
    {"Tx_Jitter", kOutOrInfo, kFloatOrUI, kJitterFormats, false, kDefaultNumber},
    {"Rx_Clock_PDF", kOutOrInfo, kFloatOrUI, kJitterFormats, false, kDefaultNumber},
    {"Tx_DCD", kOutOrInfo, kFloatOrUI, kValueFormats, false, kDefaultNumber},
    {"Rx_Receiver_Sensitivity", kOutOrInfo, s_bit(AMI_STR_FLOAT), kValueFormats, false,
     kDefaultNumber},
};

const ReservedRule *s_findReserved(const char *szName)
{
    return REC_FindRow(s_reservedRules, int(std::size(s_reservedRules)), szName);
}

bool s_defaultFits(DefaultRule eRule, const VALUE_STRUCT &value)
{
    switch (eRule) {
    case kDefaultInteger:
        return value.eValueType == AMI_VALUE_INTEGER;
    case kDefaultTrueFalse:
        return value.eValueType == AMI_VALUE_BOOLEAN;
    case kDefaultNumber:
        return s_isNumber(value);
    default:
        return true;
    }
}

/* The leaves a known reserved parameter was given. */
struct GivenLeaves {
    bool bUsage = false;
    bool bType = false;
    bool bFormat = false;
    bool bDefault = false;
    bool bDescription = false;
};

/* One leaf with values of a known reserved parameter. */
void s_checkReservedLeaf(const ReservedRule &rule, const LEAF_STRUCT &leaf, GivenLeaves &given)
{
    const VALUE_STRUCT &first = leaf.pItems[0];
    switch (leaf.eParamKeyword) {
    case AMI_KEY_USAGE:
        given.bUsage = true;
        if (!s_inSet(first, rule.ulUsages))
            ERRLOG_ErrorNew(MSG_ALGMOD_ILLEGAL_VALUE_SPECIFIED, "Usage", first.szValue,
                            rule.szName);
        break;
    case AMI_KEY_TYPE:
        given.bType = true;
        if (!s_inSet(first, rule.ulTypes))
            ERRLOG_ErrorNew(MSG_ALGMOD_ILLEGAL_VALUE_SPECIFIED, "Type", first.szValue, rule.szName);
        break;
    case AMI_KEY_FORMAT:
        if (rule.ulFormats == 0)
            given.bFormat = true;
        else if (!s_inSet(first, rule.ulFormats))
            ERRLOG_ErrorNew(MSG_ALGMOD_ILLEGAL_VALUE_SPECIFIED, "Format", first.szValue,
                            rule.szName);
        else if (s_checkFormatItems(*s_findFormat(first.eStringType), leaf, rule.szName))
            given.bFormat = true; /* a later faulty Format takes nothing back */
        break;
    case AMI_KEY_DEFAULT:
        if (s_defaultFits(rule.eDefault, first))
            given.bDefault = true;
        else
            ERRLOG_ErrorNew(MSG_ALGMOD_ILLEGAL_VALUE_SPECIFIED, "Default", first.szValue,
                            rule.szName);
        break;
    case AMI_KEY_DESCRIPTION:
        given.bDescription = true;
        break;
    default:
        ERRLOG_ErrorNew(MSG_ALGMOD_UNKNOWN_PARAMETER_FOUND_CHILD, leaf.szName, rule.szName);
        break;
    }
}

/* The check of one of the known reserved parameters. */
void s_checkReservedParameter(const ReservedRule &rule, const BRANCH_STRUCT &param)
{
    GivenLeaves given;
    for (int i = 0; i < param.nItems; ++i) {
        const NODE_STRUCT &child = param.pItems[i];
        if (s_isBranch(child)) {
            ERRLOG_ErrorNew(MSG_ALGMOD_FOUND_BRANCH_EXPECTING_LEAF, s_branchName(child),
                            rule.szName);
        } else if (s_isLeaf(child)) {
            const LEAF_STRUCT &leaf = s_leaf(child);
            if (leaf.nItems < 1 || leaf.pItems == nullptr)
                ERRLOG_ErrorNew(MSG_ALGMOD_ILLEGAL_FORMAT, leaf.szName, rule.szName);
            else
                s_checkReservedLeaf(rule, leaf, given);
        }
    }
    if (!given.bUsage)
        ERRLOG_ErrorNew(MSG_ALGMOD_PARAMETER_MANDATORY_FOR, "Usage", rule.szName);
    if (!given.bType)
        ERRLOG_ErrorNew(MSG_ALGMOD_PARAMETER_MANDATORY_FOR, "Type", rule.szName);
    if (rule.ulFormats == 0 && given.bFormat)
        ERRLOG_ErrorNew(MSG_ALGMOD_UNEXPECTED_PARAMETER_SPECIFIED, "Format", rule.szName);
    if (rule.ulFormats != 0 && !given.bFormat)
        ERRLOG_ErrorNew(MSG_ALGMOD_PARAMETER_MANDATORY_FOR, "Format", rule.szName);
    if (rule.bDefaultRequired && !given.bDefault)
        ERRLOG_ErrorNew(MSG_ALGMOD_PARAMETER_MANDATORY_FOR, "Default", rule.szName);
    if (!given.bDescription)
        ERRLOG_ErrorNew(MSG_ALGMOD_PARAMETER_MANDATORY_FOR, "Description", rule.szName);
}

/* The check of one Reserved_Parameters branch. */
void s_checkReserved(const BRANCH_STRUCT &reserved)
{
    bool bInitReturnsImpulse = false;
    bool bGetWaveExists = false;
    for (int i = 0; i < reserved.nItems; ++i) {
        const NODE_STRUCT &child = reserved.pItems[i];
        if (s_isLeaf(child)) {
            ERRLOG_ErrorNew(MSG_ALGMOD_EXPECTED_BRANCH_BUT_FOUND_LEAF, s_leaf(child).szName,
                            reserved.szName);
            s_checkGeneralLeaf(s_leaf(child), reserved.szName);
            continue;
        }
        if (!s_isBranch(child))
            continue;
        const BRANCH_STRUCT &param = s_branch(child);
        const ReservedRule *pRule = s_findReserved(param.szName);
        if (pRule == nullptr) {
            ERRLOG_ErrorNew(MSG_ALGMOD_UNKNOWN_PARAMETER_FOUND_CHILD, param.szName,
                            reserved.szName);
            s_checkGeneralChildren(param, param.szName);
            continue;
        }
        bInitReturnsImpulse |= strcmp(param.szName, "Init_Returns_Impulse") == 0;
        bGetWaveExists |= strcmp(param.szName, "GetWave_Exists") == 0;
        s_checkReservedParameter(*pRule, param);
    }
    if (!bInitReturnsImpulse)
        ERRLOG_ErrorNew(MSG_ALGMOD_PARAMETER_MANDATORY, "Init_Returns_Impulse");
    if (!bGetWaveExists)
        ERRLOG_ErrorNew(MSG_ALGMOD_PARAMETER_MANDATORY, "GetWave_Exists");
}

/* The message for a text that did not parse. */
void s_reportParseResult(int eResult)
{
    switch (eResult) {
    case AMI_PARSE_UNBALANCED:
        ERRLOG_ErrorNew(MSG_ALGMOD_AMI_PARAMETER_FILE_MISMATCHED_PARENTHESIS);
        break;
    case AMI_PARSE_NO_OPEN:
        ERRLOG_ErrorNew(MSG_ALGMOD_AMI_PARAMETER_FILE_START_PARENTHESIS);
        break;
    case AMI_PARSE_NO_ROOT:
    case AMI_PARSE_MISPLACED_CLOSE:
        ERRLOG_ErrorNew(MSG_ALGMOD_TOO_FEW_NODES_BRANCHES_LEAVES);
        break;
    case AMI_PARSE_EMPTY_WORD:
        ERRLOG_ErrorNew(MSG_ALGMOD_INVALID_SYNTAX_BRANCH_LEAF_LEAST);
        break;
    default:
        ERRLOG_BugNew(MSG_ALGMOD_INTERNAL_ERROR_WHILE_PARSING_AMI);
        break;
    }
}

/* Parses and checks the parameter-file text in gsBuffer, which it always
 * releases. The tree when the text parsed (the caller owns it), else null. */
PTREE s_AmiTest()
{
    if (gsBuffer == nullptr)
        return nullptr;
    PTREE pTree = nullptr;
    const int eResult = GetParsedTree(gsBuffer, &pTree);
    CMN_freeSetNull(&gsBuffer);
    if (eResult != AMI_PARSE_OK) {
        s_reportParseResult(eResult);
        return nullptr;
    }
    const BRANCH_STRUCT &root = s_branch(pTree->pNodes[0]);
    if (root.nItems == 0) {
        ERRLOG_ErrorNew(MSG_ALGMOD_NO_RESERVED_PARAMETERS_FOUND);
        return pTree;
    }
    bool bReserved = false;
    for (int i = 0; i < root.nItems; ++i) {
        const NODE_STRUCT &child = root.pItems[i];
        if (s_isLeaf(child)) {
            s_checkGeneralLeaf(s_leaf(child), root.szName);
        } else if (s_isBranch(child)) {
            const BRANCH_STRUCT &branch = s_branch(child);
            if (strcmp(branch.szName, "Reserved_Parameters") == 0) {
                bReserved = true;
                s_checkReserved(branch);
            } else if (strcmp(branch.szName, "Model_Specific") == 0) {
                s_checkGeneralChildren(branch, "Model_Specific");
            } else {
                ERRLOG_ErrorNew(MSG_ALGMOD_UNKNOWN_BRANCH_FOUND, branch.szName);
            }
        }
    }
    if (!bReserved)
        ERRLOG_ErrorNew(MSG_ALGMOD_NO_RESERVED_PARAMETERS_FOUND);
    return pTree;
}

/* The entries of a block that a later entry repeats (platform and
 * compiler equal ignoring case, the same bits), in list order: each entry's
 * key, its names in capitals and its bits, is indexed once, and an entry
 * is repeated when it is not the last of its key. */
std::vector<bool> s_repeatedEntries(const ALGMOD_EXEC *pExecs)
{
    REC_JoinedKeys keys;
    std::vector<const char *> entryKeys;
    for (const ALGMOD_EXEC *p = pExecs; p != nullptr; p = p->pNext) {
        std::string platform(p->szPlatform), compiler(p->szCompiler);
        for (std::string *pName : {&platform, &compiler})
            for (char &c : *pName)
                c = CMN_ToUpperC(c);
        entryKeys.push_back(
            keys.Keep({platform.c_str(), compiler.c_str(), std::to_string(p->iBits).c_str()}));
    }
    REC_NameTable<size_t> last; /* key -> the place of its last entry */
    for (size_t i = 0; i < entryKeys.size(); ++i)
        last.Add(entryKeys[i], i);
    std::vector<bool> bRepeated(entryKeys.size());
    for (size_t i = 0; i < entryKeys.size(); ++i)
        bRepeated[i] = last.Find(entryKeys[i])->last != i;
    return bRepeated;
}

} // namespace

int ALGMOD_New(char *szLine, ALGMOD **ppAlgMod)
{
    CMN_ASSERT(szLine != nullptr);
    CMN_ASSERT(ppAlgMod != nullptr);
    REC_ReplaceRepeated(ppAlgMod, ALGMOD_Free, MSG_ALGMOD_ALREADY_DEFINED_MODEL);
    if (!CMN_malloc(ppAlgMod, sizeof **ppAlgMod)) {
        ERRLOG_BugNew(MSG_ALGMOD_UNABLE_ALLOCATE_MEMORY, REC_HERE);
        return 0;
    }
    char *pRest = szLine;
    if (!CMN_EatKeyword(&pRest))
        ERRLOG_LineBugNew(MSG_ALGMOD_UNREACHABLE, REC_HERE);
    REC_ExpectNoItems(pRest, kKeywordName, MSG_ALGMOD_INCORRECT_NUMBER_LINE_ITEMS_EXPECTING,
                      MSG_ALGMOD_UNABLE_PARSE_KEYWORD, ERRLOG_BUG, REC_HERE);
    gAlgmodBeginLine = PARSE_GetLineNum();
    return 1;
}

void ALGMOD_ReceiveLine(char *szLine, ALGMOD *pAlgMod)
{
    CMN_ASSERT(szLine != nullptr);
    CMN_ASSERT(pAlgMod != nullptr);
    CMN_ARGS args;
    if (!REC_SplitLine(szLine, 4, kLineName, MSG_ALGMOD_UNABLE_PARSE_LINE, REC_HERE, &args, '\0'))
        return;
    ALGMOD_EXEC *pExec = nullptr;
    if (args.iCount != 4) {
        ERRLOG_LineErrorNew(MSG_ALGMOD_INCORRECT_NUMBER_LINE_ITEMS_EXPECTING, args.iCount,
                            kKeywordName, 4);
    } else if (strcmp(args.ppArgs[0], "Executable") != 0) {
        ERRLOG_LineErrorNew(MSG_ALGMOD_UNKNOWN_LINE_ALGORITHMIC_MODEL);
    } else if (!CMN_malloc(&pExec, sizeof *pExec)) {
        ERRLOG_BugNew(MSG_ALGMOD_UNABLE_ALLOCATE_MEMORY, REC_HERE);
    } else {
        pExec->iBits = -1;
        if (s_readPlatformWord(args.ppArgs[1], pExec)) {
            s_setName(pExec->szFileName, args.ppArgs[2], MSG_ALGMOD_FILENAME_TOO_LONG);
            s_setName(pExec->szParamFile, args.ppArgs[3], MSG_ALGMOD_FILENAME_TOO_LONG);
            REC_Prepend(&pAlgMod->pExecs, pExec);
        } else {
            CMN_free(pExec);
        }
    }
    if (args.ppArgs != nullptr)
        CMN_ArgFree(&args);
}

void ALGMOD_Fini(ALGMOD *pAlgMod)
{
    if (pAlgMod == nullptr)
        return;
    const int iLine = static_cast<int>(gAlgmodBeginLine);
    /* An entry given k times is reported k-1 times: once by each entry that
     * a later one repeats, not once per pair. */
    const std::vector<bool> bRepeated = s_repeatedEntries(pAlgMod->pExecs);
    size_t i = 0;
    for (ALGMOD_EXEC *pE = pAlgMod->pExecs; pE != nullptr; pE = pE->pNext, ++i) {
        if (pE->iBits != 32 && pE->iBits != 64)
            ERRLOG_ErrorNew(MSG_ALGMOD_NUMBER_BITS_32_64_PLATFORM, pE->szPlatform, pE->szCompiler,
                            iLine);
        if (bRepeated[i])
            ERRLOG_ErrorNew(MSG_ALGMOD_DUPLICATE_SUB_PARAMETER_PLATFORM_COMPILER, pE->szPlatform,
                            pE->szCompiler, pE->iBits, iLine);
    }
}

void ALGMOD_Free(ALGMOD *pAlgMod)
{
    if (pAlgMod == nullptr)
        return;
    REC_FreeList(pAlgMod->pExecs, s_freeExec);
    CMN_free(pAlgMod);
}

void ALGMOD_Test(MDL *pMdls)
{
    FileBase base;
    CMN_GetIbsPath(base.szDir);
    CheckedFiles checked;
    for (MDL *pMdl = pMdls; pMdl != nullptr; pMdl = pMdl->pNext) {
        const ALGMOD *pAlgMod = pMdl->pAlgorithmic_Model;
        if (pAlgMod == nullptr)
            continue;
        if (pAlgMod->pExecs == nullptr)
            ERRLOG_ErrorNew(MSG_ALGMOD_EMPTY_ALGORITHMIC_MODEL_DEFINED_MODEL, pMdl->szName);
        for (ALGMOD_EXEC *pExec = pAlgMod->pExecs; pExec != nullptr; pExec = pExec->pNext)
            s_testExec(base, pExec, pMdl->szName, checked);
    }
}

void AMI_Test(void)
{
    PTREE pTree = s_AmiTest();
    FreeParsedTree(&pTree);
}
