/*
 * rec_subrow.h - the one row of a block's sub-parameters and its reader.
 */
#ifndef QV_REC_SUBROW_H
#define QV_REC_SUBROW_H

#include <stddef.h>

#include "record.h"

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

#endif /* QV_REC_SUBROW_H */
