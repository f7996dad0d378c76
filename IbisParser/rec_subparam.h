/*
 * rec_subparam.h - the sub-parameters of the checker's record modules: the
 * rows that name them and their values, the look-ups in those rows, and
 * the readers of sub-parameter lines.
 *
 * Sub-parameters: every block that has sub-parameters keeps them in one
 * table of REC_SUBPARAM rows, a row per name: the name as written, what its
 * line fills (the module's own Field: a member of the record, a code, or
 * the step that reads the line with the member it fills), the name its
 * messages print, and the first IBIS version that knows it. A line finds
 * its row by its first word (REC_ReadSubParam, or REC_FindSubParam for a
 * word already taken from its line) and is read through the row; the
 * module's Fini and Free walk the same table.
 *
 * Values: a table of the values a sub-parameter may take (Model_type,
 * Polarity, Test_load_type, ...) is a table of {name, code} rows
 * (REC_NAMECODE), the code being what the record stores; a table that grew
 * with IBIS names the first version of each row (rec_table.h).
 *
 * Look-ups, one per job: a name matched exactly (REC_FindRow) or ignoring
 * case (REC_FindIgnoringCase); a value walked through a value table that
 * proposes the row's own spelling ("try") for a value that matches a row
 * only when case is ignored (REC_MatchValue).
 *
 * Lines: "name = value" lines with a numeric value (REC_ReadNameValue) and
 * "name word" lines (REC_ReadNameWord, REC_ReadNameWordArgs), each
 * reporting a malformed line with the module's own codes (REC_SUBCODES);
 * a text value kept within its longest length (REC_StoreName).
 */
#ifndef QV_REC_SUBPARAM_H
#define QV_REC_SUBPARAM_H

#include <stddef.h>
#include <string.h>

#include "cmn.h"
#include "errlog.h"
#include "rec_table.h"
#include "rec_words.h"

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

/* ---- the rows of a block's sub-parameters ----------------------------------- */

/* One sub-parameter of a block: every block that has sub-parameters keeps
 * them in one table of these rows, a row per name:
 *  szName:        the name as written in the file (matched exactly, or
 *                 ignoring case where the block says so);
 *  field:         what its line fills, the module's own Field: a member of
 *                 the record, a code, or, where the block reads its lines
 *                 in more than one way, the step that reads the line
 *                 (pfnRead) with the member it fills;
 *  szShown:       the name its messages print, where that is not szName
 *                 (null: szName);
 *  iFirstVersion: the first IBIS version that knows it (0: every version);
 *                 the rows of later versions follow those of earlier ones
 *                 (REC_VersionsAscend), so one table serves every version.
 * Adding a sub-parameter is adding its row: the reader finds it, and the
 * module's Fini and Free walk the same table. */
template <typename Field>
struct REC_SUBPARAM {
    const char *szName;
    Field field;
    const char *szShown = nullptr;
    int iFirstVersion = 0;

    /* The name the row's messages print. */
    const char *Shown() const { return szShown != nullptr ? szShown : szName; }
};

/* The longest sub-parameter name a reader copies out of a line: longer than
 * any row's name, so that a word cut to it matches no row. */
enum { REC_SUBPARAM_NAME_SIZE = 64 };

/* The row of the file's version named szWord (a word already taken from
 * its line), or null; bIgnoreCase compares the names ignoring case. */
template <typename Field, size_t N>
const REC_SUBPARAM<Field> *REC_FindSubParam(const REC_SUBPARAM<Field> (&rows)[N],
                                            const char *szWord, bool bIgnoreCase = false)
{
    for (const REC_SUBPARAM<Field> &row : rows)
        if (REC_InVersion(row) &&
            (bIgnoreCase ? CMN_StrSameIC(row.szName, szWord) : strcmp(row.szName, szWord) == 0))
            return &row;
    return nullptr;
}

/* The row of a sub-parameter line: its first word (REC_FirstToken, with the
 * module's separator and form of words) among the rows of the file's
 * version; no row gives error (line) eUnknown (nothing when 0) and null.
 * The line is left as it is and nothing is allocated. */
template <typename Field, size_t N>
const REC_SUBPARAM<Field> *
REC_ReadSubParam(const char *szLine, const REC_SUBPARAM<Field> (&rows)[N], int eUnknown,
                 char cSeparator = '=', REC_WORDS eWords = REC_WORDS_ARGS)
{
    char szWord[REC_SUBPARAM_NAME_SIZE];
    REC_FirstToken(szLine, szWord, sizeof szWord, cSeparator, eWords);
    const REC_SUBPARAM<Field> *pRow = REC_FindSubParam(rows, szWord);
    if (pRow == nullptr && eUnknown != 0)
        ERRLOG_LineErrorNew(eUnknown);
    return pRow;
}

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

/* Stores a sub-parameter's text value into szDest (nMax characters and the
 * terminator): a longer value gives error (line) eTooLong "%s Name Over %d
 * Characters Long" (szName, nMax) and is cut; otherwise a reserved word
 * gives error (line) eReserved "Invalid %s ("%s"); Reserved Word." (szName,
 * value). The value is stored in either case. */
void REC_StoreName(char *szDest, const char *szValue, int nMax, const char *szName, int eTooLong,
                   int eReserved);

#endif /* QV_REC_SUBPARAM_H */
