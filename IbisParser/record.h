/*
 * record.h - reading patterns that every record module of the checker
 * shares, each written once and parameterised by the module's own message
 * codes.
 *
 * The shape of a record module (submdl.cpp is the model to follow for a
 * family of keywords, mspec.cpp for a block of sub-parameters):
 *  - one table of the keywords it owns, a REC_KEYWORD row per code in code
 *    order (one row for a module of one keyword): the code, the block's
 *    name in its messages, the keyword that must end the block, the record
 *    field the block fills (the module's own field type) and the kind,
 *    whose steps read the keyword line and the data lines, end the block
 *    and check what the next keyword ends; no switch over the codes. The
 *    table is checked at compile time against the owners of the keyword
 *    list (REC_KeywordsOfOwner over keywords.def);
 *  - one driver, REC_MODULE, over that table: the module's ReceiveLine and
 *    Fini hand it their arguments and nothing else. The driver owns the
 *    module's keyword in force and the steps between the lines and the
 *    rows: a line while no record is open is an orphan (REC_RequireOpen), a
 *    keyword line goes to its row's keyword step, a data line to the data
 *    step of the row of its code (found by one subtraction), the block left
 *    gets its end step and the arriving keyword its arrival step, a keyword
 *    of the family other than the one that opens a record (and that one's
 *    end keyword) continues the record, and any other ends it through the
 *    module's completion step. The driver alone opens and ends the
 *    module's records (no step does). What differs between modules (the
 *    messages of lines that find nothing to go to, whether a keyword step
 *    gets the whole line, when block ends are checked, whether an ended
 *    record stays current, where an end keyword closes it) is the module's
 *    REC_GLUE row;
 *  - one table of a block's sub-parameters, a row per name: the name as
 *    written, its code or the record field it fills (a pointer to member),
 *    the names its messages print, and the first IBIS version that knows it
 *    (tables that grew with IBIS are one table, never a copy per version);
 *    a sub-parameter line is read by its first word (REC_FirstToken), finds
 *    its row (REC_FindRow) and stores the value through the row; Fini runs
 *    the block's checks; Free releases the fields that rows name by walking
 *    the same tables (a block whose kind names its field is released by
 *    that field's name);
 *  - names that grew with IBIS 4.0 are limited by REC_NameLimit; names
 *    that must be unique, and names looked up at TEST, go through one
 *    REC_TableIndex per row list (added as each row gets its name: Append
 *    for file-order lists, AddHead for newest-first ones; Forget when the
 *    list goes); names that are not the rows of one list (labels, ports,
 *    positions in an array) go through a REC_NameTable; no name is found
 *    by walking earlier rows. The one search by the beginning of a name
 *    (the package search's model names, pkgmdl.cpp) sorts its texts
 *    instead: a hash finds whole names only;
 *  - every message that names its reporting site passes REC_HERE (the
 *    glue's messages the module's REC_SITE).
 *
 * The words of a line, one reader per job; each takes the form of words
 * (REC_WORDS) the module's lines are split by, and finds the same words in
 * the same form:
 *  - REC_FirstToken: the first word copied out of a line that stays as it
 *    is, nothing allocated: the name that chooses a sub-parameter's row;
 *  - REC_NextToken: the next word cut off in place: lines read word by word
 *    whose count of words varies, and lines whose rest after some words is
 *    read whole (REC_NextToken passes over the name before its values);
 *  - REC_SplitRow: the first n words cut off in place and the count of all,
 *    nothing allocated: the rows of tables, once per row;
 *  - REC_SplitLine: heap copies of the first n words and the count, with
 *    '=' (or the module's separator) a word of its own, the line left as it
 *    is, a failed split reported with the module's own code: sub-parameter
 *    and keyword lines that are read again whole or held const, and words
 *    kept beyond the line. The readers of whole lines below
 *    (REC_ReadNameValue, REC_ReadNameWord, REC_ReadNameWordArgs,
 *    REC_ExpectNoItems, REC_ReadBlockName) split through it.
 * No module calls the argument splitter (CMN_ArgParse) itself; blanks
 * alone are skipped with CMN_EatWhitespace.
 *
 * What else this header holds, one helper per job:
 *  - {name, code} tables with a first version per row: exact look-up of a
 *    name, and the walk of a value table that proposes the row's own
 *    spelling ("try") for a value that matches a row only when case is
 *    ignored;
 *  - sub-parameter lines: "name = value" lines with a numeric value, "name
 *    word" lines;
 *  - keyword lines that must carry nothing after the keyword, and keyword
 *    lines that name their block;
 *  - a block keyword given twice for one owner ("Already Defined"): the
 *    first block is reported and released, the second replaces it;
 *  - the glue of a record module (REC_MODULE, REC_GLUE), with the lines
 *    that arrive while no record of the module is open;
 *  - record lists linked through their pNext member: newest first, file
 *    order with a remembered tail (no walk per appended row), look-up,
 *    release, and the index of names (duplicates, look-up by name);
 *  - the keyed hash of every table whose keys come from a file (REC_HashText,
 *    REC_HashWord), the hash of names under every index built on it
 *    (REC_NameTable), and keys made of several names for it
 *    (REC_JoinedKeys).
 *
 * A name given k times is reported k-1 times, never once per pair of rows:
 * a row read while its list grows is reported when the index counts rows
 * of its name before it (REC_TableIndex::Append, AddHead, or the count of a
 * REC_NameTable), once however many there are; a finished list reports
 * each row that is not the last of its name in the list (FindLast), which
 * in a newest-first list is every row but the one the file gave first.
 */
#ifndef QV_RECORD_H
#define QV_RECORD_H

#include <stdint.h>
#include <stdlib.h>
#include <string.h>

#include <deque>
#include <initializer_list>
#include <new>
#include <string>
#include <vector>

#include "cmn.h"
#include "cmn_chars.h"
#include "errlog.h"
#include "ibis_modules.h"
#include "keywords.h"
#include "parse.h"

/* ---- reporting site ------------------------------------------------------ */

/* The reporting site of a message whose text names it ("%s:%d:..." or
 * "Unable to Parse %s: %s %d"): the printed source name and the line, as two
 * arguments. Every site is written REC_HERE, whether the message is raised
 * directly (ERRLOG_BugNew(code, REC_HERE)) or through a helper below that
 * takes (szFile, iLine). */
#define REC_HERE CMN_SourceName(__FILE__), __LINE__

/* ---- names whose longest form grew with IBIS 4.0 --------------------------- */

/* Model, selector, signal and similar names were limited to 20 characters
 * before IBIS 4.0. */
enum { REC_NAME_MAX_BEFORE_4 = 20 };

/* The longest name the file's version allows: nMax from IBIS 4.0 on,
 * nBefore4 in earlier files. */
inline unsigned int REC_NameLimit(unsigned int nMax, unsigned int nBefore4 = REC_NAME_MAX_BEFORE_4)
{
    return geFileVersion >= 4 ? nMax : nBefore4;
}

/* ---- {name, code} tables ------------------------------------------------- */

/* A table of names that grew with the IBIS version is one table: each row
 * names the first version that knows it (0: every version), and the rows
 * of later versions follow those of earlier ones, so that the rows a file
 * may use are always a prefix (REC_VersionsAscend checks it at compile
 * time). The look-ups pass over rows later than the file's version. */
typedef struct REC_NAMECODE {
    const char *szName;
    int eCode;
    int iFirstVersion = 0;
} REC_NAMECODE;

/* Number of rows of a table before its end row (the row that carries the
 * "not found" name and code, such as {"NOT_SUB", 0}). */
#define REC_ROWS(table) ((int)(sizeof(table) / sizeof((table)[0])) - 1)

/* The first version that knows a row: its iFirstVersion, or 0 for rows of
 * tables that serve every version alike and carry no such field. */
template <typename Row>
constexpr auto REC_FirstVersionOf(const Row &row, int) -> decltype(row.iFirstVersion)
{
    return row.iFirstVersion;
}
template <typename Row>
constexpr int REC_FirstVersionOf(const Row &, long)
{
    return 0;
}

/* 1 when the first nRows rows of a version-grown table name their first
 * versions in ascending order. */
template <typename Row>
constexpr bool REC_VersionsAscend(const Row *pRows, int nRows)
{
    for (int i = 1; i < nRows; ++i)
        if (REC_FirstVersionOf(pRows[i], 0) < REC_FirstVersionOf(pRows[i - 1], 0))
            return false;
    return true;
}

/* 1 when the file's version knows the row. */
template <typename Row>
inline bool REC_InVersion(const Row &row)
{
    return REC_FirstVersionOf(row, 0) <= geFileVersion;
}

/* The first of the first nRows rows of the file's version whose name equals
 * szName exactly, or null. Rows are any module's {name, ..., first version}
 * rows (REC_NAMECODE, or a row that also carries the module's field).
 * Names of sub-parameters, supplies and the like are matched so. */
template <typename Row>
const Row *REC_FindRow(const Row *pRows, int nRows, const char *szName)
{
    for (int i = 0; i < nRows; i++)
        if (REC_InVersion(pRows[i]) && strcmp(pRows[i].szName, szName) == 0)
            return &pRows[i];
    return nullptr;
}

/* The first of the first nRows rows of the file's version whose name equals
 * szName ignoring case, or null. */
const REC_NAMECODE *REC_FindIgnoringCase(const REC_NAMECODE *pRows, int nRows, const char *szName);

/* Walks the first nRows rows of the file's version in order: a row equal to
 * szValue gives its code; a row equal only ignoring case gives error (line) eTryCode
 * "Invalid %s ("%s") (try "%s")" with szWhat, the value and the row's name,
 * and the walk stops there; no row gives error (line) eInvalidCode
 * "Invalid %s ("%s")" with szWhat and the value (nothing when eInvalidCode
 * is 0). Returns the row's code, or 0 when the value did not match. */
int REC_MatchValue(const REC_NAMECODE *pRows, int nRows, const char *szWhat, const char *szValue,
                   int eTryCode, int eInvalidCode);

/* ---- the keywords of a record module: one registration row each ---------- */

/* Every record module registers the keywords it owns in one table of rows,
 * and its driver (REC_MODULE, below) dispatches keyword lines, data lines
 * and block ends through the rows, never through switches over the codes. A row
 * names the keyword's code, the block's name in its messages, the keyword
 * that must end the block (KW_NOT_KEY: any keyword ends it), the record
 * field the block fills (Field, the module's own) and the kind of keyword
 * it is: what its lines and its end do. Rows stand at their code's offset
 * from the first row, so a code finds its row by one subtraction. */
template <typename Record, typename Field>
struct REC_KEYWORD;

/* No field: for the rows of modules whose kinds name their fields
 * themselves. */
struct REC_NOFIELD {
    int eType = 0;
};

/* What a kind of keyword does; a null step does nothing:
 *  eField:     the type of field its rows name, in the module's own numbering
 *              (the Field's eType; 0: none), checked against every row at
 *              compile time (REC_KeywordsInOrder);
 *  pfnKeyword: its keyword line, as the module's glue hands it (the whole
 *              line, or the text after its ']' where every keyword of the
 *              module takes a value); ePrevious is the keyword before it;
 *  pfnData:    one of its data lines;
 *  pfnEnd:     closes its block as the keyword eNewCode (of this module or
 *              another) arrives; false when the record must stay open;
 *  pfnArrive:  checks, as the keyword arrives after the block of ePrevious,
 *              the block it follows.
 * r is the module's open record (null where a module's step runs without
 * one). */
template <typename Record, typename Field>
struct REC_KIND {
    typedef REC_KEYWORD<Record, Field> Row;
    int eField;
    void (*pfnKeyword)(Record *r, const Row &k, char *szLine, int ePrevious) = nullptr;
    void (*pfnData)(Record *r, const Row &k, char *szLine) = nullptr;
    bool (*pfnEnd)(Record *r, const Row &k, int eNewCode) = nullptr;
    void (*pfnArrive)(Record *r, const Row &k, int ePrevious) = nullptr;
};

template <typename Record, typename Field>
struct REC_KEYWORD {
    int eCode;
    const char *szBlock;
    int eEnd;
    Field field;
    const REC_KIND<Record, Field> *pKind;

    /* The steps of the row's kind. */
    void Keyword(Record *r, char *szLine, int ePrevious) const
    {
        if (pKind->pfnKeyword != nullptr)
            pKind->pfnKeyword(r, *this, szLine, ePrevious);
    }
    /* false when the kind takes no data lines (the module reports them). */
    bool Data(Record *r, char *szLine) const
    {
        if (pKind->pfnData == nullptr)
            return false;
        pKind->pfnData(r, *this, szLine);
        return true;
    }
    bool End(Record *r, int eNewCode) const
    {
        return pKind->pfnEnd == nullptr || pKind->pfnEnd(r, *this, eNewCode);
    }
    void Arrive(Record *r, int ePrevious) const
    {
        if (pKind->pfnArrive != nullptr)
            pKind->pfnArrive(r, *this, ePrevious);
    }
};

/* The row of eCode among the nRows rows, or null for a code the module
 * does not own (outside the table, or a row without a kind: a code of
 * another module between two of this one's). */
template <typename Record, typename Field>
const REC_KEYWORD<Record, Field> *REC_FindKeyword(const REC_KEYWORD<Record, Field> *pRows,
                                                  size_t nRows, int eCode)
{
    const int i = eCode - pRows[0].eCode;
    if (i < 0 || i >= static_cast<int>(nRows) || pRows[i].pKind == nullptr)
        return nullptr;
    return &pRows[i];
}
template <typename Record, typename Field, size_t N>
const REC_KEYWORD<Record, Field> *REC_FindKeyword(const REC_KEYWORD<Record, Field> (&rows)[N],
                                                  int eCode)
{
    return REC_FindKeyword(rows, N, eCode);
}

/* 1 when every row stands at its code's offset from the first and names a
 * field of the type its kind reads. */
template <typename Record, typename Field, size_t N>
constexpr bool REC_KeywordsInOrder(const REC_KEYWORD<Record, Field> (&rows)[N])
{
    for (size_t i = 0; i < N; ++i) {
        if (rows[i].eCode != rows[0].eCode + static_cast<int>(i))
            return false;
        if (rows[i].pKind != nullptr && rows[i].field.eType != rows[i].pKind->eField)
            return false;
    }
    return true;
}

/* 1 when the rows with a kind are exactly the codes that the keyword list
 * (keywords.def) gives eOwner; a row without a kind stands for a code of
 * another owner between two of this one's. A module's keyword table is
 * checked so at compile time, so that it follows the list. */
template <typename Record, typename Field, size_t N>
constexpr bool REC_KeywordsOfOwner(const REC_KEYWORD<Record, Field> (&rows)[N], IbisOwner eOwner)
{
    for (int c = 0; c <= KW_NOT_KEY; ++c) {
        const int i = c - rows[0].eCode;
        const bool bRow = i >= 0 && i < static_cast<int>(N) && rows[i].pKind != nullptr;
        if (bRow != (KW_Owner(c) == eOwner))
            return false;
    }
    return true;
}

/* 1 when every row with a kind is a code that the keyword list gives
 * eOwner: the table of a module that reads some of another module's
 * keywords for it (the EMI block of a component). */
template <typename Record, typename Field, size_t N>
constexpr bool REC_KeywordsOwnedBy(const REC_KEYWORD<Record, Field> (&rows)[N], IbisOwner eOwner)
{
    for (size_t i = 0; i < N; ++i)
        if (rows[i].pKind != nullptr && KW_Owner(rows[i].eCode) != eOwner)
            return false;
    return true;
}

/* ---- words of a line ---------------------------------------------------- */

/* How the words of a line are told apart. A line read from a file holds
 * no whitespace but blanks and tabs unless the illegal-character check is
 * switched off, so the forms differ only on such lines; each reader keeps
 * the form its counts and messages were always made with.
 *  REC_WORDS_ARGS:  whitespace of every kind before a word is skipped, and a
 *                   word ends at a blank or a tab (the words of
 *                   CMN_ArgParse): sub-parameter lines, typ/min/max values;
 *  REC_WORDS_BLANK: blanks and tabs alone separate words (as strtok with
 *                   " \t"): table rows and headers;
 *  REC_WORDS_SPACE: whitespace of every kind separates words. */
enum REC_WORDS { REC_WORDS_ARGS, REC_WORDS_BLANK, REC_WORDS_SPACE };

/* The forms' two tests, for the readers below: c is passed over before a
 * word; c ends a word (the end of the line always does). */
inline bool REC_SkipsBefore(REC_WORDS eWords, char c)
{
    return eWords == REC_WORDS_BLANK ? c == ' ' || c == '\t' : CMN_IsSpaceC(c);
}
inline bool REC_EndsWord(REC_WORDS eWords, char c)
{
    return c == '\0' || (eWords == REC_WORDS_SPACE ? CMN_IsSpaceC(c) : c == ' ' || c == '\t');
}

/* The first word of a line, copied into szName (nSize bytes, cut to fit);
 * "" for an empty line. cSeparator ('=' unless the module splits at blanks
 * only, '\0') also ends a word and is a word of its own, as REC_SplitLine
 * finds it. The line is left as it is and nothing is allocated: the name
 * that chooses a sub-parameter's row is read so before the line itself. */
void REC_FirstToken(const char *szLine, char *szName, size_t nSize, char cSeparator = '=',
                    REC_WORDS eWords = REC_WORDS_ARGS);

/* The next word of a line that the module may alter, cut off in place; the
 * cursor moves past it and the character that ended it. Null when the line
 * holds no more words. For lines read word by word whose count of words
 * varies, or whose rest after some words is read whole (a value, the
 * values after a name, which REC_NextToken skips). */
char *REC_NextToken(char **ppCursor, REC_WORDS eWords = REC_WORDS_SPACE);

/* A line that the module may alter, split in place: its first nMax words
 * are cut off and go to apTokens (slots without a word are null), the rest
 * of the line is left as it is; returns the number of words of the whole
 * line. For rows of tables, one call per row with nothing allocated. */
inline int REC_SplitRow(char *szLine, char **apTokens, int nMax, REC_WORDS eWords = REC_WORDS_BLANK)
{
    for (int i = 0; i < nMax; ++i)
        apTokens[i] = nullptr;
    int nCount = 0;
    char *p = szLine;
    for (;;) {
        while (REC_SkipsBefore(eWords, *p))
            ++p;
        if (*p == '\0')
            return nCount;
        char *pStart = p;
        while (!REC_EndsWord(eWords, *p))
            ++p;
        if (nCount < nMax) {
            apTokens[nCount] = pStart;
            if (*p != '\0')
                *p++ = '\0';
        }
        ++nCount;
    }
}

/* A line split into heap copies of its first iSlots words (CMN_ArgParsePlus,
 * words of REC_WORDS_ARGS), with cSeparator ('=' unless the module splits
 * at blanks only, '\0') as a word of its own, and the count of all its
 * words; the line is left as it is. For sub-parameter and keyword lines
 * that are read again whole or held as const, and for words kept beyond
 * the line. 1 with pArgs filled (release it with CMN_ArgFree); 0 with pArgs
 * empty after the failure eFailCode (nothing when 0), of kind eFailKind:
 *  ERRLOG_LINE_BUG, ERRLOG_BUG: "Unable to Parse %s: %s %d" with szWhat and
 *                   the site (most modules number it with the line, some
 *                   give a later split of a line the plain form);
 *  ERRLOG_ERROR:    a text of the module's own without arguments ("Unable
 *                   to Save ... Name"). */
int REC_SplitLine(const char *szLine, int iSlots, const char *szWhat, int eFailCode,
                  const char *szFile, int iLine, CMN_ARGS *pArgs, char cSeparator = '=',
                  ERRLOG_LEVEL eFailKind = ERRLOG_LINE_BUG);

/* ---- sub-parameter lines --------------------------------------------------- */

/* The codes a module raises for malformed sub-parameter lines; 0 where the
 * module has no such message.
 *  eParseBug:       bug (line) "Unable to Parse %s: %s %d" (what, source, line)
 *  eItemCount:      error (line) "Incorrect Number of Line Items (%d) For %s:
 *                   Expecting %d" (count, name, expected)
 *  eInvalidLine:    error (line) "Invalid %s Line" (name)
 *  eInvalidValue:   error (line) "Invalid %s Value ("%s")" (name, token)
 *  eMissingSetting: error (line) "'%s' Subparameter Missing Setting" (name);
 *                   0: a name without its word gives eInvalidLine */
typedef struct REC_SUBCODES {
    int eParseBug;
    int eItemCount;
    int eInvalidLine;
    int eInvalidValue;
    int eMissingSetting;
} REC_SUBCODES;

/* A "name = value" line (three slots): one or two tokens give eInvalidLine,
 * result 0; more than three give eItemCount (count, name, 3) and reading
 * goes on with the first three; a second token other than exactly "=" gives
 * eInvalidLine, result 0. The third token is read with CMN_Get_Value into
 * *pdValue: a result of 0 gives eInvalidValue (name, token) and result 0;
 * a number followed by more digits (2) is taken silently. 1 when a number
 * was stored. A failed split gives the parse bug with szName, result 0. */
int REC_ReadNameValue(const char *szLine, const char *szName, const REC_SUBCODES *pCodes,
                      const char *szFile, int iLine, double *pdValue);

/* A "name word" line (two slots): one token gives eMissingSetting (or
 * eInvalidLine when the module has none); more than two give eInvalidLine
 * when the second token is exactly "=", else eItemCount (count, name, 2);
 * the word is not read in these cases. Two tokens: the word is copied into
 * szWord (nSize bytes, cut to fit) and the result is 1; *pnLength (when
 * not null) receives the word's whole length. */
int REC_ReadNameWord(const char *szLine, const char *szName, const REC_SUBCODES *pCodes,
                     const char *szFile, int iLine, char *szWord, int nSize,
                     size_t *pnLength = nullptr);

/* As above, but the word is handed over whole: on 1, pArgs holds the two
 * tokens (the word is pArgs->ppArgs[1]; release them with CMN_ArgFree); on
 * 0 there is nothing to release. A failed split gives the parse bug in the
 * form eBugKind. For values that are matched against a table and printed
 * as written, however long. */
int REC_ReadNameWordArgs(const char *szLine, const char *szName, const REC_SUBCODES *pCodes,
                         const char *szFile, int iLine, CMN_ARGS *pArgs,
                         ERRLOG_LEVEL eBugKind = ERRLOG_LINE_BUG);

/* ---- keyword lines --------------------------------------------------------- */

/* The rest of a keyword line (after CMN_EatKeyword) of a keyword that takes
 * no value: split with no slots (failure: a bug of kind eBugKind,
 * ERRLOG_BUG or ERRLOG_LINE_BUG, "Unable to Parse %s: %s %d" with szName
 * and the site); n items give error (line) eItemCount with n+1, szName and
 * 1. Returns the number of items, or -1 when the split failed. */
int REC_ExpectNoItems(const char *szRest, const char *szName, int eItemCount, int eParseBug,
                      ERRLOG_LEVEL eBugKind, const char *szFile, int iLine);

/* The codes of a block keyword line that names its block (as [Test Data]
 * and [Test Load] do):
 *  eNoBracketBug: bug (line) "Unable to eat keyword <%s>: %s %d" (szTag, site)
 *  eSaveFailed:   error "Unable to Save ... Name" (the split failed)
 *  eMissing:      error (line) "'...' Keyword Missing name"
 *  eItemCount:    error (line) "Incorrect Number of Line Items (%d) For
 *                 Keyword %s: Expecting %d" (count, szWhat, 1)
 *  eTooLong:      error (line) "... Name Over %d Characters Long" (nMax)
 *  eReserved:     error (line) "Invalid ... Name ("%s"); Reserved Word."
 *  eDuplicate:    error (line) "... Name Previously Defined ("%s")" */
typedef struct REC_NAMECODES {
    const char *szTag;  /* "TestData" */
    const char *szWhat; /* "Test Data" */
    int eNoBracketBug;
    int eSaveFailed;
    int eMissing;
    int eItemCount;
    int eTooLong;
    int eReserved;
    int eDuplicate;
} REC_NAMECODES;

/* Reads the name of a keyword line (the whole line, from its '[') into
 * szName (nMax characters and the terminator). The first token is the name;
 * a name over nMax is reported and cut and gets no further check; else a
 * reserved word is reported, and a name for which bTaken(name) holds is
 * reported as defined before; the name is stored in every case. 0 when the
 * line held no ']' or no name. */
int REC_ReadBlockName(char *szLine, char *szName, int nMax, const REC_NAMECODES *pCodes,
                      const char *szFile, int iLine, int (*bTaken)(const char *szName));

/* Stores a sub-parameter's text value into szDest (nMax characters and the
 * terminator): a longer value gives error (line) eTooLong "%s Name Over %d
 * Characters Long" (szName, nMax) and is cut; otherwise a reserved word
 * gives error (line) eReserved "Invalid %s ("%s"); Reserved Word." (szName,
 * value). The value is stored in either case. */
void REC_StoreName(char *szDest, const char *szValue, int nMax, const char *szName, int eTooLong,
                   int eReserved);

/* A line that reaches a module while none of its records is open: error
 * (line) eKeywordCode for a keyword line (eLineKind LINE_KEYWORD), eDataCode
 * for any other line. Every module checks its lines so. Returns 1 when a
 * record is open (pCurrent not null), else 0 after the message. */
int REC_RequireOpen(const void *pCurrent, int eLineKind, int eKeywordCode, int eDataCode);

/* A block keyword that one owner may hold once: when *ppSlot already holds
 * a block, error (line) eCode with the format's arguments, the old block is
 * released with pfnFree and the slot is emptied, so the new block replaces
 * it. Returns 1 when a block was replaced. */
template <typename T, typename... Args>
int REC_ReplaceRepeated(T **ppSlot, void (*pfnFree)(T *), int eCode, Args... args)
{
    if (*ppSlot == nullptr)
        return 0;
    ERRLOG_LineErrorNew(eCode, args...);
    pfnFree(*ppSlot);
    *ppSlot = nullptr;
    return 1;
}

/* ---- the glue of a record module: one driver each ------------------------ */

/* The parse driver hands every record module its lines (ReceiveLine) and
 * the end of each keyword block (Fini); REC_MODULE is that glue, written
 * once around a module's keyword rows. It keeps the module's keyword in
 * force and runs the steps of the rows: a keyword line goes to its row's
 * keyword step, a data line to the data step of the row of its code, and
 * as the next keyword arrives the block left gets its end step and the
 * arriving keyword its arrival step. A keyword of the module continues the
 * open record, except the one that opens a record and that keyword's end
 * keyword, which end it: the module's completion step runs and the record
 * is closed. What differs between modules is a REC_GLUE row.
 *
 * The driver alone opens and ends a module's records: the module's current
 * record is the driver's to set. The parse driver calls the Init of a
 * keyword that opens a record (keywords.def), which makes the record and
 * hands it to Open; a module whose records are blocks of another module's
 * record has its opening keyword line make one (the glue's pfnNew). A
 * record ends when Fini announces a keyword that does not continue it, or
 * at the line of its opening keyword's end keyword where the glue says so
 * (eClose); never in a step of the rows.
 *
 * Where the block ends are checked (eEnds):
 *  REC_ENDS_AT_FINI:    as the driver announces the next keyword (Fini);
 *                       an end step that returns false leaves its block
 *                       open and holds the record: no arrival step, and no
 *                       keyword but the one that opens a record ends it
 *                       (with the completion step); an arrival step gets
 *                       the keyword of the last keyword line received;
 *  REC_ENDS_ON_ARRIVAL: as each keyword line of the module arrives, against
 *                       the keyword line before it; when the record ends,
 *                       once more against the keyword of the last Fini that
 *                       continued the record (the component's rule: an
 *                       unclosed block is reported both by the end of the
 *                       record and by the keyword line that follows).
 * The text a keyword step gets (eText): REC_TEXT_LINE the whole line from
 * its '[', REC_TEXT_REST the text after its ']'.
 * What becomes of an ended record (eAfter): REC_RECORD_CLOSES, no record is
 * open any more; REC_RECORD_STAYS, the record stays the module's current
 * one (the model selector's: a keyword announced after it, as an illegal
 * [Model Selector] of a package file read by the search is, ends it and
 * checks it again).
 * Where the opening keyword's end keyword ends the record (eClose):
 * REC_CLOSED_AT_FINI as Fini announces it, as any keyword that does not
 * continue the record; REC_CLOSED_BY_END_KEYWORD at its own line, after its
 * keyword step (a block that a keyword of its own ends, where the owner
 * announces no keyword of the block: [End External Circuit], whose module
 * has no Fini, and [End EMI Component]). */
enum REC_ENDS { REC_ENDS_AT_FINI, REC_ENDS_ON_ARRIVAL };
enum REC_TEXT { REC_TEXT_LINE, REC_TEXT_REST };
enum REC_AFTER { REC_RECORD_CLOSES, REC_RECORD_STAYS };
enum REC_CLOSE { REC_CLOSED_AT_FINI, REC_CLOSED_BY_END_KEYWORD };

/* The site of a module's glue messages, for the texts that name it. */
#define REC_SITE __FILE__, __LINE__

/* One module's glue. The messages (0: none) are raised with their table's
 * kind; those whose text names the reporting site name the module's, from
 * REC_SITE:
 *  eOrphanKeyword, eOrphanData: a keyword or data line while no record of
 *                  the module is open (REC_RequireOpen);
 *  eNoData:        a data line under a keyword that takes no data lines;
 *  eUnowned:       a keyword line of a code the module has no row for;
 *  eBadKind:       a line of a kind other than keyword and data (0: it is
 *                  ignored).
 * pfnComplete runs the record's checks as it ends (eNewCode: the keyword
 * that ends it); pfnKeywordLine, where a module has it, checks every
 * keyword line of an open record after the block ends and before the
 * keyword's own step. pfnNew, for a module whose records are blocks of
 * another's record, makes the record that its opening keyword line asks
 * for (szText as the keyword step gets it) in the owner's slot ppSlot, as
 * ReceiveLine is handed it, and returns it; null when none was made (the
 * line then goes no further). */
template <typename Record>
struct REC_GLUE {
    int eOpener; /* KW_NOT_KEY: no keyword of the module ends its record */
    REC_ENDS eEnds;
    REC_TEXT eText;
    REC_AFTER eAfter;
    int eOrphanKeyword;
    int eOrphanData;
    int eNoData;
    int eUnowned;
    int eBadKind;
    void (*pfnComplete)(Record *r, int eNewCode);
    void (*pfnKeywordLine)(Record *r, int eCode);
    const char *szFile;
    int iLine;
    REC_CLOSE eClose = REC_CLOSED_AT_FINI;
    Record *(*pfnNew)(char *szText, Record **ppSlot) = nullptr;
};

/* The keywords in force of a module: the last keyword line received while
 * a record was open, and the new code of the last Fini. Two modules may
 * share them (the external circuit's keywords are the model's). */
struct REC_INFORCE {
    int eCurrent = KW_NOT_KEY;
    int eFiniNew = KW_NOT_KEY;
};

/* Raises a glue message eCode (0: nothing) with its table's kind (a line
 * bug or a line error), passing the site for the texts that print it. */
void REC_RaiseGlueMessage(int eCode, const char *szFile, int iLine);

template <typename Record, typename Field>
class REC_MODULE {
public:
    typedef REC_KEYWORD<Record, Field> Row;

    /* The module's rows, its current record (a variable of its own, which
     * the driver sets back to null as the record ends) and its glue. */
    template <size_t N>
    constexpr REC_MODULE(const Row (&rows)[N], Record *&rCurrent, const REC_GLUE<Record> &glue)
        : m_pRows(rows), m_nRows(N), m_rCurrent(rCurrent), m_glue(glue)
    {
    }
    /* A module whose keywords in force are another module's. */
    template <size_t N>
    constexpr REC_MODULE(const Row (&rows)[N], Record *&rCurrent, const REC_GLUE<Record> &glue,
                         REC_INFORCE &shared)
        : m_pRows(rows), m_nRows(N), m_rCurrent(rCurrent), m_glue(glue), m_pShared(&shared)
    {
    }
    REC_MODULE(const REC_MODULE &) = delete;
    REC_MODULE &operator=(const REC_MODULE &) = delete;

    /* The row of eCode, or null for a code the module does not own. */
    const Row *Find(int eCode) const { return REC_FindKeyword(m_pRows, m_nRows, eCode); }

    REC_INFORCE &InForce() { return m_pShared != nullptr ? *m_pShared : m_inForce; }

    /* One line of the module: eKind LINE_KEYWORD with the keyword line of
     * eCode, or LINE_DATA with a data line under the keyword eCode. ppSlot
     * is where a record that the line opens goes (pfnNew). */
    void ReceiveLine(int eKind, int eCode, char *szLine, Record **ppSlot = nullptr)
    {
        CMN_ASSERT(szLine != nullptr);
        if (eKind != LINE_KEYWORD && eKind != LINE_DATA) {
            s_raise(m_glue.eBadKind);
            return;
        }
        if (eKind == LINE_KEYWORD && eCode == m_glue.eOpener && m_glue.pfnNew != nullptr) {
            m_rCurrent = m_glue.pfnNew(s_text(szLine), ppSlot);
            if (m_rCurrent == nullptr)
                return;
        }
        Record *r = m_rCurrent;
        if (!REC_RequireOpen(r, eKind, m_glue.eOrphanKeyword, m_glue.eOrphanData))
            return;
        const Row *pRow = Find(eCode);
        if (eKind == LINE_DATA) {
            if (pRow == nullptr || !pRow->Data(r, szLine))
                s_raise(m_glue.eNoData);
            return;
        }
        REC_INFORCE &inForce = InForce();
        const int ePrevious = inForce.eCurrent;
        inForce.eCurrent = eCode;
        if (m_glue.eEnds == REC_ENDS_ON_ARRIVAL)
            s_checkEnds(r, ePrevious, eCode);
        if (m_glue.pfnKeywordLine != nullptr)
            m_glue.pfnKeywordLine(r, eCode);
        if (pRow == nullptr) {
            s_raise(m_glue.eUnowned);
            return;
        }
        pRow->Keyword(r, s_text(szLine), ePrevious);
        if (m_glue.eClose == REC_CLOSED_BY_END_KEYWORD && s_endsOpener(eCode))
            s_complete(r, eCode);
    }

    /* The keyword eNewCode follows a block of the module. */
    void Fini(int eNewCode)
    {
        REC_INFORCE &inForce = InForce();
        const bool bOnArrival = m_glue.eEnds == REC_ENDS_ON_ARRIVAL;
        const int eLeft = bOnArrival ? inForce.eFiniNew : inForce.eCurrent;
        inForce.eFiniNew = eNewCode;
        Record *r = m_rCurrent;
        const bool bContinues = s_continues(eNewCode);
        if (r == nullptr || (bContinues && bOnArrival))
            return;
        if (!s_checkEnds(r, eLeft, eNewCode)) {
            /* A block left open holds the record; a new record of the module
             * still ends it. */
            if (s_opens(eNewCode))
                s_complete(r, eNewCode);
            return;
        }
        if (!bContinues)
            s_complete(r, eNewCode);
    }

    /* Init made r (null: none could be made); it is the open record now. */
    void Open(Record *r) { m_rCurrent = r; }

    /* The open record ends outside the keyword protocol (a reader that
     * stops before the keyword that would end it): its completion step runs
     * with KW_NOT_KEY. False when no record is open. */
    bool End()
    {
        if (m_rCurrent == nullptr)
            return false;
        s_complete(m_rCurrent, KW_NOT_KEY);
        return true;
    }

    /* r is about to be released: when it is the open record, no record is
     * open any more (true). */
    bool Forget(const Record *r)
    {
        if (r == nullptr || r != m_rCurrent)
            return false;
        m_rCurrent = nullptr;
        return true;
    }

    /* Forgets the open record and the keywords in force. */
    void Reset()
    {
        m_rCurrent = nullptr;
        InForce() = REC_INFORCE();
    }

private:
    /* A keyword of the module other than the opening one and its end (which
     * the module may close at its own line instead). */
    bool s_continues(int eCode) const
    {
        const Row *pOpener = Find(m_glue.eOpener);
        return Find(eCode) != nullptr &&
               (pOpener == nullptr ||
                (eCode != pOpener->eCode &&
                 (eCode != pOpener->eEnd || m_glue.eClose == REC_CLOSED_BY_END_KEYWORD)));
    }

    /* The keyword that opens a record of the module. */
    bool s_opens(int eCode) const { return eCode == m_glue.eOpener && Find(eCode) != nullptr; }

    /* The end keyword of the keyword that opens a record. */
    bool s_endsOpener(int eCode) const
    {
        const Row *pOpener = Find(m_glue.eOpener);
        return pOpener != nullptr && eCode == pOpener->eEnd;
    }

    /* The text a keyword step gets of a keyword line. */
    char *s_text(char *szLine) const
    {
        if (m_glue.eText == REC_TEXT_REST)
            CMN_EatKeyword(&szLine);
        return szLine;
    }

    /* The record ends as eNewCode arrives: its checks, and it closes. */
    void s_complete(Record *r, int eNewCode)
    {
        m_glue.pfnComplete(r, eNewCode);
        if (m_glue.eAfter == REC_RECORD_CLOSES)
            m_rCurrent = nullptr;
    }

    /* The end step of the block of eLeft as eNew arrives, then the arrival
     * step of eNew; false when the end step keeps the record open. */
    bool s_checkEnds(Record *r, int eLeft, int eNew) const
    {
        const Row *pLeft = Find(eLeft);
        if (pLeft != nullptr && !pLeft->End(r, eNew))
            return false;
        if (const Row *pNew = Find(eNew))
            pNew->Arrive(r, eLeft);
        return true;
    }

    void s_raise(int eCode) const { REC_RaiseGlueMessage(eCode, m_glue.szFile, m_glue.iLine); }

    const Row *m_pRows;
    size_t m_nRows;
    Record *&m_rCurrent;
    REC_GLUE<Record> m_glue;
    REC_INFORCE m_inForce;
    REC_INFORCE *m_pShared = nullptr;
};

/* ---- lists linked through pNext -------------------------------------------- */

/* Links pItem in front of *ppHead (newest-first lists). */
template <typename T>
void REC_Prepend(T **ppHead, T *pItem)
{
    pItem->pNext = *ppHead;
    *ppHead = pItem;
}

/* Where a module last appended: the list's head slot and first row, its
 * last row and how many rows lead up to it. One tail may serve every list
 * of a kind: appending to another list (another head slot) finds that
 * list's end by one walk, and a list that starts empty starts the tail
 * afresh, so a released list never leaves a stale tail. */
template <typename T>
struct REC_TAIL {
    T **ppHead = nullptr;
    T *pFirst = nullptr;
    T *pLast = nullptr;
    size_t nRows = 0; /* rows of the list up to pLast */

    /* The last row of the list that starts at pHead (null for an empty
     * list): no walk when the tail last appended to that list or found its
     * end; otherwise one walk, whose end the tail then keeps (for a list
     * known by its first row, whose head slot is unknown). A module that
     * asks about lists it releases forgets the tail of a released list. */
    T *Last(T *pHead)
    {
        if (pHead == nullptr)
            return nullptr;
        if (pHead != pFirst || pLast == nullptr || pLast->pNext != nullptr) {
            ppHead = nullptr;
            pFirst = pLast = pHead;
            for (nRows = 1; pLast->pNext != nullptr; ++nRows)
                pLast = pLast->pNext;
        }
        return pLast;
    }
};

/* Appends pItem at the end of the list *ppHead (file-order lists): a table
 * of n rows appended through one tail is linked in n steps. Returns the
 * number of rows the list held before, counted on the same steps. */
template <typename T>
size_t REC_Append(T **ppHead, REC_TAIL<T> *pTail, T *pItem)
{
    pItem->pNext = nullptr;
    T *pLast = *ppHead;
    size_t nRows = 0;
    if (pLast != nullptr) {
        nRows = 1;
        if (pTail->ppHead == ppHead && pTail->pLast != nullptr && pTail->pLast->pNext == nullptr) {
            pLast = pTail->pLast;
            nRows = pTail->nRows;
        }
        for (; pLast->pNext != nullptr; ++nRows)
            pLast = pLast->pNext;
        pLast->pNext = pItem;
    } else {
        *ppHead = pItem;
    }
    pTail->ppHead = ppHead;
    pTail->pFirst = *ppHead;
    pTail->pLast = pItem;
    pTail->nRows = nRows + 1;
    return nRows;
}

/* The tails of a few lists that grow in turn (the rising and the falling
 * waveforms of one model, whose tables may alternate in the file): the
 * tail of the list at ppHead, or the tail used least lately, which then
 * starts afresh for that list. Lists that alternate among at most N are
 * appended to without a walk. */
template <typename T, size_t N>
struct REC_TAILS {
    REC_TAIL<T> tails[N];
    size_t uses[N] = {};
    size_t nUses = 0;

    REC_TAIL<T> *For(T **ppHead)
    {
        size_t iOldest = 0;
        for (size_t i = 0; i < N; ++i) {
            if (tails[i].ppHead == ppHead) {
                uses[i] = ++nUses;
                return &tails[i];
            }
            if (uses[i] < uses[iOldest])
                iOldest = i;
        }
        tails[iOldest] = REC_TAIL<T>();
        uses[iOldest] = ++nUses;
        return &tails[iOldest];
    }

    /* The last row of the list at ppHead (null for an empty list): one step
     * when the list was last appended to, or its end found, through these
     * tails. */
    T *Last(T **ppHead)
    {
        if (*ppHead == nullptr)
            return nullptr;
        REC_TAIL<T> *pTail = For(ppHead);
        T *pLast = pTail->Last(*ppHead);
        pTail->ppHead = ppHead;
        return pLast;
    }
};

/* Releases every row of the list with pfnFree (which frees one row). */
template <typename T, typename F>
void REC_FreeList(T *pHead, F pfnFree)
{
    while (pHead != nullptr) {
        T *pNext = pHead->pNext;
        pfnFree(pHead);
        pHead = pNext;
    }
}

/* The first row of the list for which pred(row) holds, or null. */
template <typename T, typename P>
T *REC_FindIf(T *pHead, P pred)
{
    for (; pHead != nullptr; pHead = pHead->pNext)
        if (pred(pHead))
            return pHead;
    return nullptr;
}

/* ---- chains of elements with forks ----------------------------------------- */

/* A chain being read whose forks open branches (the R/L/C sections of a
 * package pin, the elements of a board path): the element the next one
 * follows and the forks open, the innermost last. A fork's branch hangs
 * from its pData; the element after its Endfork continues the chain that
 * holds the fork. T has pNext and a void *pData. */
template <typename T>
struct REC_CHAIN {
    T *pCurrent = nullptr;
    std::vector<T *> forks;

    /* Links pElem after the current element, or as the first of the
     * branch of the fork just opened; with no current element (a chain's
     * start, or after an element that could not be made) at the end of the
     * chain *ppHead. pElem becomes current. */
    void Link(T **ppHead, T *pElem)
    {
        if (pCurrent == nullptr) {
            while (*ppHead != nullptr)
                ppHead = &(*ppHead)->pNext;
            *ppHead = pElem;
        } else if (!forks.empty() && pCurrent == forks.back() && pCurrent->pData == nullptr) {
            pCurrent->pData = pElem;
        } else {
            pCurrent->pNext = pElem;
        }
        pCurrent = pElem;
    }

    void Clear()
    {
        pCurrent = nullptr;
        forks.clear();
    }
};

/* ---- the keyed hash of keys that come from a file ---------------------------- */

/* Every table whose keys a file chooses (names, the x values of a table)
 * finds them by a hash keyed with a secret the file cannot know, drawn per
 * process: a file could otherwise pick keys whose home slots sit together
 * and make each key walk all the others. The hash is SipHash-1-3, whose
 * output cannot be steered without the key. Nothing printed depends on
 * the key: the tables are only asked for a key's entry, never walked in
 * slot order. */
struct REC_HASHKEY {
    uint64_t k0;
    uint64_t k1;
};

/* The process's key, drawn at its first use (CMN_DrawSecret). */
inline REC_HASHKEY &REC_ProcessKey()
{
    static REC_HASHKEY key = [] {
        REC_HASHKEY drawn;
        CMN_DrawSecret(&drawn.k0, &drawn.k1);
        return drawn;
    }();
    return key;
}

/* The key that tables starting from now on take. */
inline const REC_HASHKEY &REC_HashKey()
{
    return REC_ProcessKey();
}

/* Gives the tables that start from now on this key (tests run the checker
 * under chosen keys); a table that holds keys keeps the one it has. */
inline void REC_SetHashKey(const REC_HASHKEY &key)
{
    REC_ProcessKey() = key;
}

/* SipHash of nBytes bytes at pData, with cRounds compression and dRounds
 * finalisation rounds. */
template <int cRounds, int dRounds>
uint64_t REC_SipHash(const REC_HASHKEY &key, const void *pData, size_t nBytes)
{
    uint64_t v0 = key.k0 ^ 0x736f6d6570736575ULL;
    uint64_t v1 = key.k1 ^ 0x646f72616e646f6dULL;
    uint64_t v2 = key.k0 ^ 0x6c7967656e657261ULL;
    uint64_t v3 = key.k1 ^ 0x7465646279746573ULL;
    auto rotl = [](uint64_t x, int b) { return (x << b) | (x >> (64 - b)); };
    auto round = [&]() {
        v0 += v1;
        v1 = rotl(v1, 13);
        v1 ^= v0;
        v0 = rotl(v0, 32);
        v2 += v3;
        v3 = rotl(v3, 16);
        v3 ^= v2;
        v0 += v3;
        v3 = rotl(v3, 21);
        v3 ^= v0;
        v2 += v1;
        v1 = rotl(v1, 17);
        v1 ^= v2;
        v2 = rotl(v2, 32);
    };
    auto compress = [&](uint64_t m) {
        v3 ^= m;
        for (int i = 0; i < cRounds; ++i)
            round();
        v0 ^= m;
    };
    const unsigned char *p = static_cast<const unsigned char *>(pData);
    size_t nLeft = nBytes;
    for (; nLeft >= 8; nLeft -= 8, p += 8) {
        uint64_t m = 0;
        for (int i = 0; i < 8; ++i) /* little-endian on every platform */
            m |= static_cast<uint64_t>(p[i]) << (8 * i);
        compress(m);
    }
    uint64_t b = static_cast<uint64_t>(nBytes) << 56;
    switch (nLeft) {
    case 7:
        b |= static_cast<uint64_t>(p[6]) << 48;
        [[fallthrough]];
    case 6:
        b |= static_cast<uint64_t>(p[5]) << 40;
        [[fallthrough]];
    case 5:
        b |= static_cast<uint64_t>(p[4]) << 32;
        [[fallthrough]];
    case 4:
        b |= static_cast<uint64_t>(p[3]) << 24;
        [[fallthrough]];
    case 3:
        b |= static_cast<uint64_t>(p[2]) << 16;
        [[fallthrough]];
    case 2:
        b |= static_cast<uint64_t>(p[1]) << 8;
        [[fallthrough]];
    case 1:
        b |= static_cast<uint64_t>(p[0]);
        break;
    default:
        break;
    }
    compress(b);
    v2 ^= 0xff;
    for (int i = 0; i < dRounds; ++i)
        round();
    return v0 ^ v1 ^ v2 ^ v3;
}

/* The hash of a text (its characters, without the terminator). */
inline uint64_t REC_HashText(const REC_HASHKEY &key, const char *sz)
{
    return REC_SipHash<1, 3>(key, sz, strlen(sz));
}

/* The hash of a 64-bit word (the bits of a value). */
inline uint64_t REC_HashWord(const REC_HASHKEY &key, uint64_t u)
{
    unsigned char bytes[8];
    for (int i = 0; i < 8; ++i)
        bytes[i] = static_cast<unsigned char>(u >> (8 * i));
    return REC_SipHash<1, 3>(key, bytes, sizeof bytes);
}

/* ---- the index of names ------------------------------------------------------ */

/* One name of a REC_NameTable: how many times it was added, and the values
 * added with it first and last. A caller may change the values, and may
 * point szKey at another text equal to it (the text it borrows goes, an
 * equal one stays). */
template <typename V>
struct REC_NAMEENTRY {
    const char *szKey;
    int nCount;
    uint32_t uHash; /* the low bits of the name's hash, kept by the table */
    V first;
    V last;
};

/* The one hash of names that every index of the checker is built on: names
 * (compared exactly, borrowed from the caller, who keeps them alive while
 * they are in the table) with a count and a first and last value each.
 * Adding and finding a name walk nothing, whatever the number of names and
 * whatever names a file chose: an empty table takes the process's hash
 * key (REC_HashKey) with its first name and keeps it while it holds names.
 *
 * What a full memory does depends on the user: an index that can fall back
 * on walking its rows (REC_TableIndex) builds the table REC_WALK_WHEN_FULL
 * and is told by a result of -1; a table that the checks cannot do without
 * is built REC_FAIL_WHEN_FULL and ends the entry point through the
 * allocation report (std::bad_alloc, as a standard container would). */
enum REC_WHENFULL { REC_FAIL_WHEN_FULL, REC_WALK_WHEN_FULL };

template <typename V>
class REC_NameTable {
public:
    typedef REC_NAMEENTRY<V> Entry;

    explicit REC_NameTable(REC_WHENFULL eWhenFull = REC_FAIL_WHEN_FULL) : m_eWhenFull(eWhenFull) {}
    ~REC_NameTable() { s_release(m_pSlots); }
    REC_NameTable(const REC_NameTable &) = delete;
    REC_NameTable &operator=(const REC_NameTable &) = delete;

    /* Adds szKey with value: returns how many times the name was added
     * before. A new name takes value as its first and last; a known one
     * keeps its first value (or takes value as its first, bFront) and
     * takes value as its last (or keeps it, bFront). -1 when the table
     * could not grow (REC_WALK_WHEN_FULL): the name was not added. */
    int Add(const char *szKey, V value, bool bFront = false)
    {
        if (m_nUsed == 0)
            m_key = REC_HashKey();
        if ((m_nUsed + 1) * 2 > m_nSlots && !s_grow())
            return -1;
        const uint32_t uHash = s_hash(szKey);
        Entry *pSlot = s_slot(szKey, uHash);
        if (pSlot->szKey == nullptr) {
            pSlot->szKey = szKey;
            pSlot->nCount = 0;
            pSlot->first = value;
            pSlot->last = value;
            pSlot->uHash = uHash;
            ++m_nUsed;
        } else if (bFront) {
            pSlot->first = value;
        } else {
            pSlot->last = value;
        }
        return pSlot->nCount++;
    }

    /* The entry of szKey, or null when the name was never added. */
    Entry *Find(const char *szKey)
    {
        if (m_nUsed == 0)
            return nullptr;
        Entry *pSlot = s_slot(szKey, s_hash(szKey));
        return pSlot->szKey != nullptr ? pSlot : nullptr;
    }
    const Entry *Find(const char *szKey) const
    {
        return const_cast<REC_NameTable *>(this)->Find(szKey);
    }

    /* Takes the entry (from Find) out of the table. */
    void Remove(Entry *pEntry)
    {
        /* Later slots of the same run move back into the gap, so that every
         * name stays reachable from its home slot without markers. */
        const size_t uMask = m_nSlots - 1;
        size_t iGap = static_cast<size_t>(pEntry - m_pSlots);
        m_pSlots[iGap].szKey = nullptr;
        --m_nUsed;
        for (size_t i = (iGap + 1) & uMask; m_pSlots[i].szKey != nullptr; i = (i + 1) & uMask) {
            const size_t iHome = m_pSlots[i].uHash & uMask;
            /* the slot may move to the gap when its home is not after the
             * gap on the way round to it */
            if (((i - iHome) & uMask) >= ((i - iGap) & uMask)) {
                m_pSlots[iGap] = m_pSlots[i];
                m_pSlots[i].szKey = nullptr;
                iGap = i;
            }
        }
    }

    /* Forgets every name. A table grown beyond its first size gives its
     * room back, so that forgetting costs what the names added since the
     * last time did, however large the table once grew. */
    void Clear()
    {
        if (m_nSlots > kFirstSlots) {
            s_release(m_pSlots);
            m_pSlots = nullptr;
            m_nSlots = 0;
        } else if (m_nUsed != 0) {
            for (size_t i = 0; i < m_nSlots; ++i)
                m_pSlots[i].szKey = nullptr;
        }
        m_nUsed = 0;
    }

private:
    enum : size_t { kFirstSlots = 64 };

    /* The low bits of a name's hash: a table holds far fewer than 2^31
     * names, so they are all its slots ever use. */
    uint32_t s_hash(const char *sz) const { return static_cast<uint32_t>(REC_HashText(m_key, sz)); }

    /* The slot of szKey, whose hash is uHash: the one holding it, or the
     * free one where it goes. */
    Entry *s_slot(const char *szKey, uint32_t uHash) const
    {
        const size_t uMask = m_nSlots - 1;
        size_t i = uHash & uMask;
        while (m_pSlots[i].szKey != nullptr &&
               (m_pSlots[i].uHash != uHash || strcmp(m_pSlots[i].szKey, szKey) != 0))
            i = (i + 1) & uMask;
        return &m_pSlots[i];
    }

    /* Doubles the slots (at most half of them are used); false when memory
     * is refused and the table walks when full. A table that must hold
     * every name takes its memory as the standard containers do, so that a
     * refusal ends the entry point through the allocation report. */
    bool s_grow()
    {
        const size_t nNew = m_nSlots ? m_nSlots * 2 : kFirstSlots;
        Entry *pNew = nullptr;
        if (m_eWhenFull == REC_FAIL_WHEN_FULL) {
            pNew = static_cast<Entry *>(::operator new(nNew * sizeof(Entry)));
            memset(static_cast<void *>(pNew), 0, nNew * sizeof(Entry));
        } else {
            pNew = static_cast<Entry *>(calloc(nNew, sizeof(Entry)));
            if (pNew == nullptr)
                return false;
        }
        /* Every name is new to the grown slots: the first free slot from
         * its home takes it. */
        for (size_t i = 0; i < m_nSlots; ++i) {
            if (m_pSlots[i].szKey == nullptr)
                continue;
            size_t j = m_pSlots[i].uHash & (nNew - 1);
            while (pNew[j].szKey != nullptr)
                j = (j + 1) & (nNew - 1);
            pNew[j] = m_pSlots[i];
        }
        s_release(m_pSlots);
        m_pSlots = pNew;
        m_nSlots = nNew;
        return true;
    }

    void s_release(Entry *pSlots)
    {
        if (m_eWhenFull == REC_FAIL_WHEN_FULL)
            ::operator delete(pSlots);
        else
            free(pSlots);
    }

    REC_WHENFULL m_eWhenFull;
    REC_HASHKEY m_key = {0, 0}; /* taken when the first name comes */
    Entry *m_pSlots = nullptr;
    size_t m_nSlots = 0; /* a power of two, or 0 */
    size_t m_nUsed = 0;
};

/* ---- keys of several names ------------------------------------------------- */

/* Keys of a REC_NameTable that are made of several names (the three ports
 * of a converter line): the names joined by a tab. No word of a split line
 * holds a tab, so two keys are equal exactly when their names are. Keep
 * makes a key that lives as long as the set, for a table to borrow; Probe
 * makes one for a single look-up, good until the next Probe. */
class REC_JoinedKeys {
public:
    const char *Keep(std::initializer_list<const char *> names)
    {
        m_kept.emplace_back();
        s_join(&m_kept.back(), names);
        return m_kept.back().c_str();
    }
    const char *Probe(std::initializer_list<const char *> names)
    {
        s_join(&m_probe, names);
        return m_probe.c_str();
    }

private:
    static void s_join(std::string *pKey, std::initializer_list<const char *> names)
    {
        pKey->clear();
        bool bFirst = true;
        for (const char *szName : names) {
            if (!bFirst)
                pKey->push_back('\t');
            pKey->append(szName);
            bFirst = false;
        }
    }

    std::deque<std::string> m_kept; /* a deque moves none of its keys as it grows */
    std::string m_probe;
};

/* ---- row lists with a count of rows per name ------------------------------ */

/* The one index of a row list by name, for duplicate detection and look-up
 * by name. Follows one row list while it is built: its last row and how
 * many rows carry each name, so that adding a row and counting the earlier
 * rows of the same name ("Duplicate Pin") walk nothing, whatever the size
 * of the table, and finding the first (or last) row of a name at TEST does
 * not walk the list either. File-order lists add through Append;
 * newest-first lists link the row with REC_Prepend and add it through
 * AddHead once its name is set. The list is recognised by its head: a call
 * for another list (a new one, or one this index did not build) starts over
 * from that list's rows. Names are borrowed from the rows: call Forget
 * before the list it follows is released (or Reset, when any row of it
 * may go). T has a pNext member; keyOf gives a row's name. */
template <typename T>
class REC_TableIndex {
public:
    typedef const char *(*KeyFn)(const T *);

    explicit REC_TableIndex(KeyFn keyOf) : m_keyOf(keyOf), m_names(REC_WALK_WHEN_FULL) {}
    REC_TableIndex(const REC_TableIndex &) = delete;
    REC_TableIndex &operator=(const REC_TableIndex &) = delete;

    /* Appends pRow at the end of *ppHead; returns the number of rows that
     * were in the list already with the same name. */
    int Append(T **ppHead, T *pRow)
    {
        if (*ppHead == nullptr || *ppHead != m_pHead || m_pTail == nullptr ||
            m_pTail->pNext != nullptr)
            s_follow(*ppHead);
        pRow->pNext = nullptr;
        if (*ppHead == nullptr)
            *ppHead = pRow;
        else
            m_pTail->pNext = pRow;
        m_pHead = *ppHead;
        m_pTail = pRow;
        return s_count(pRow);
    }

    /* pHead was just linked in front of the list that follows it (a
     * newest-first list) and its name is set: adds it and returns the number
     * of rows already in the list with the same name. Find gives the newest
     * row of a name. */
    int AddHead(T *pHead)
    {
        if (pHead->pNext != m_pHead || (m_pHead != nullptr && m_pTail == nullptr) ||
            (m_pTail != nullptr && m_pTail->pNext != nullptr))
            s_follow(pHead->pNext);
        m_pHead = pHead;
        if (m_pTail == nullptr)
            m_pTail = pHead;
        return s_count(pHead, true);
    }

    /* The first row of the list at pHead whose name is szKey, or null. The
     * index follows that list from here on; should it lack room for every
     * name, the list is walked instead. */
    T *Find(T *pHead, const char *szKey)
    {
        if (pHead == nullptr)
            return nullptr;
        if (pHead != m_pHead || m_pTail == nullptr || m_pTail->pNext != nullptr)
            s_follow(pHead);
        if (!m_bComplete) {
            for (T *p = pHead; p != nullptr; p = p->pNext)
                if (strcmp(m_keyOf(p), szKey) == 0)
                    return p;
            return nullptr;
        }
        const typename REC_NameTable<T *>::Entry *pEntry = m_names.Find(szKey);
        return pEntry != nullptr ? pEntry->first : nullptr;
    }

    /* The last row of the list at pHead whose name is szKey, or null: in a
     * newest-first list, the row of that name given first in the file. */
    T *FindLast(T *pHead, const char *szKey)
    {
        if (pHead == nullptr)
            return nullptr;
        if (pHead != m_pHead || m_pTail == nullptr || m_pTail->pNext != nullptr)
            s_follow(pHead);
        if (!m_bComplete) {
            T *pLast = nullptr;
            for (T *p = pHead; p != nullptr; p = p->pNext)
                if (strcmp(m_keyOf(p), szKey) == 0)
                    pLast = p;
            return pLast;
        }
        const typename REC_NameTable<T *>::Entry *pEntry = m_names.Find(szKey);
        return pEntry != nullptr ? pEntry->last : nullptr;
    }

    /* The list that starts at pHead is about to be released. */
    void Forget(const T *pHead)
    {
        if (pHead != nullptr && pHead == m_pHead)
            Reset();
    }

    /* Follows no list any more (a row of the list it follows may go). */
    void Reset()
    {
        m_pHead = m_pTail = nullptr;
        m_names.Clear();
        m_bComplete = true;
    }

private:
    void s_follow(T *pHead)
    {
        Reset();
        for (T *p = pHead; p != nullptr; p = p->pNext) {
            s_count(p);
            m_pTail = p;
        }
        m_pHead = pHead;
    }

    /* Adds one row; returns the rows of its name before it. A row added at
     * the front (bFront) becomes the first of its name. When the table
     * cannot grow, counting stops (0) rather than failing, and Find walks. */
    int s_count(T *pRow, bool bFront = false)
    {
        if (!m_bComplete)
            return 0;
        const int n = m_names.Add(m_keyOf(pRow), pRow, bFront);
        if (n < 0) {
            m_bComplete = false;
            return 0;
        }
        return n;
    }

    KeyFn m_keyOf;
    T *m_pHead = nullptr;
    T *m_pTail = nullptr;
    REC_NameTable<T *> m_names;
    bool m_bComplete = true; /* every row of the list is in the table */
};

#endif /* QV_RECORD_H */
