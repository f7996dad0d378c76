/*
 * rec_words.h - the words of a line and the keyword lines of the checker's
 * record modules, one reader per job, and the reporting site of their
 * messages (REC_HERE).
 *
 * The words of a line: each reader takes the form of words (REC_WORDS) the
 * module's lines are split by, and finds the same words in the same form:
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
 *    kept beyond the line. The readers of whole lines (those of keyword
 *    lines below, and of sub-parameter lines in rec_subparam.h) split
 *    through it.
 * No module calls the argument splitter (CMN_ArgParse) itself; blanks
 * alone are skipped with CMN_EatWhitespace.
 *
 * Keyword lines: a keyword that must carry nothing after it
 * (REC_ExpectNoItems); a keyword line that names its block
 * (REC_ReadBlockName), whose names grew with IBIS 4.0 (REC_NameLimit); a
 * block keyword given twice for one owner ("Already Defined",
 * REC_ReplaceRepeated): the first block is reported and released, the
 * second replaces it; the record of a block keyword that an owner holds
 * once and that takes no value (REC_NewBlock).
 */
#ifndef QV_REC_WORDS_H
#define QV_REC_WORDS_H

#include <stddef.h>

#include "cmn.h"
#include "cmn_chars.h"
#include "errlog.h"
#include "parse.h"

/* ---- reporting site ------------------------------------------------------ */

/* The reporting site of a message whose text names it ("%s:%d:..." or
 * "Unable to Parse %s: %s %d"): the printed source name and the line, as two
 * arguments. Every site is written REC_HERE, whether the message is raised
 * directly (ERRLOG_BugNew(code, REC_HERE)) or through a helper below that
 * takes (szFile, iLine). The name is fixed when the module is compiled: a
 * site costs nothing until its message is raised. */
#define REC_HERE CMN_HERE_FILE, __LINE__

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

/* ---- keyword lines --------------------------------------------------------- */

/* The rest of a keyword line (after CMN_EatKeyword) of a keyword that takes
 * no value: split with no slots (failure: a bug of kind eBugKind,
 * ERRLOG_BUG or ERRLOG_LINE_BUG, "Unable to Parse %s: %s %d" with szName
 * and the site); n items give error (line) eItemCount with n+1, szName and
 * 1. Returns the number of items, or -1 when the split failed. */
int REC_ExpectNoItems(const char *szRest, const char *szName, int eItemCount, int eParseBug,
                      ERRLOG_LEVEL eBugKind, const char *szFile, int iLine);

/* The codes of a block keyword line that names its block ([Model], [Model
 * Selector], [External Circuit], [Submodel], [Test Data], [Test Load]), and
 * where the blocks' readings differ:
 *  eNoBracketBug: bug (line) "Unable to eat keyword <%s>: %s %d" (szTag,
 *                 site); 0: none
 *  eSaveFailed:   error "Unable to Save ... Name" (the split failed)
 *  eMissing:      error (line) "'...' Keyword Missing name"; 0: a line
 *                 without a name gives eItemCount with the count 0
 *  eItemCount:    error (line) "Incorrect Number of Line Items (%d) For
 *                 Keyword %s: Expecting %d" (count, szCounted or szWhat, 1)
 *  eTooLong:      error (line) "... Name Over %d Characters Long" (nMax)
 *  eReserved:     error (line) "Invalid ... Name ("%s"); Reserved Word."
 *  eDuplicate:    error (line) "... Name Previously Defined ("%s")"
 *  bReadOnWithoutBracket: a line without ']' is read on as a line without
 *                 a name (else its reading ends after eNoBracketBug);
 *  bCheckCutName: a name over nMax is checked, once cut, as any other. */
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
    const char *szCounted = nullptr;
    bool bReadOnWithoutBracket = false;
    bool bCheckCutName = false;
} REC_NAMECODES;

/* The one reader of a block's name: the name of a keyword line (the whole
 * line, from its '[') into szName (nMax characters and the terminator).
 * The first token is the name; a name over nMax is reported and cut and
 * gets no further check (unless bCheckCutName); else a reserved word is
 * reported, and a name for which bTaken(name) holds is reported as defined
 * before; the name is stored in every case. 0 when no name was read. */
int REC_ReadBlockName(char *szLine, char *szName, int nMax, const REC_NAMECODES *pCodes,
                      const char *szFile, int iLine, int (*bTaken)(const char *szName));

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

/* The codes of a block keyword that one owner holds once and whose line
 * carries nothing after the keyword ([Model Spec], [Submodel Spec],
 * [Receiver Thresholds], [Driver Schedule]), each the module's own:
 *  szName:     the block's name in eItemCount and eParseBug;
 *  eRepeated:  error (line), without arguments: the owner holds one already;
 *  eNoMemory:  bug "Unable to Allocate Memory: %s %d" (the site);
 *  eNoKeyword: bug (line) "Should Not Be Here: %s, %d" (the site): the line
 *              has no ']';
 *  eItemCount, eParseBug: REC_ExpectNoItems's, as a bug (ERRLOG_BUG). */
typedef struct REC_BLOCKCODES {
    const char *szName;
    int eRepeated;
    int eNoMemory;
    int eNoKeyword;
    int eItemCount;
    int eParseBug;
} REC_BLOCKCODES;

/* REC_NewBlock's part that does not depend on the record's type: a zeroed
 * record of nSize bytes in the slot ppSlot (a T **), and the keyword line
 * checked. */
int REC_MakeBlock(char *szLine, void *ppSlot, size_t nSize, const REC_BLOCKCODES &codes,
                  const char *szFile, int iLine);

/* The record of such a block, made in *ppSlot as its keyword line szLine
 * arrives: a block the slot holds already is reported and released with
 * pfnFree (REC_ReplaceRepeated), a zeroed record takes its place, and the
 * line must carry nothing after the keyword. The messages that print a
 * site print szFile and iLine, the module's REC_HERE. Returns 1, or 0 when
 * no record could be made (the slot is then empty). */
template <typename T>
int REC_NewBlock(char *szLine, T **ppSlot, void (*pfnFree)(T *), const REC_BLOCKCODES &codes,
                 const char *szFile, int iLine)
{
    CMN_ASSERT(szLine != nullptr && ppSlot != nullptr);
    REC_ReplaceRepeated(ppSlot, pfnFree, codes.eRepeated);
    return REC_MakeBlock(szLine, ppSlot, sizeof **ppSlot, codes, szFile, iLine);
}

#endif /* QV_REC_WORDS_H */
