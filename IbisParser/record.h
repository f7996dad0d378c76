/*
 * record.h - the keyword rows of a record module of the checker and the
 * one driver over them, written once and parameterised by the module's own
 * message codes.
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
 *    module's records (no step does); a module's Init opens its record
 *    through REC_MODULE::Init, one path for every module. What differs between modules (the
 *    messages of lines that find nothing to go to, whether a keyword step
 *    gets the whole line, when block ends are checked, whether an ended
 *    record stays current, where an end keyword closes it) is the module's
 *    REC_GLUE row;
 *  - the lines of its blocks read by the readers of words and keyword lines
 *    (rec_words.h) and of sub-parameter lines (rec_subparam.h); Fini runs
 *    the block's checks; Free releases what the record holds;
 *  - its lists of rows linked and released by rec_list.h, and names that
 *    must be unique, or are looked up at TEST, indexed by rec_index.h;
 *  - every message that names its reporting site passes REC_HERE
 *    (rec_words.h), the glue's messages too (the site of the module's
 *    REC_GLUE row), and is raised through REC_RaiseMessage.
 */
#ifndef QV_RECORD_H
#define QV_RECORD_H

#include <stddef.h>

#include "cmn.h"
#include "ibis.h"
#include "ibis_modules.h"
#include "keywords.h"
#include "rec_words.h"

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

/* A line that reaches a module while none of its records is open: error
 * (line) eKeywordCode for a keyword line (eLineKind LINE_KEYWORD), eDataCode
 * for any other line. Every module checks its lines so. Returns 1 when a
 * record is open (pCurrent not null), else 0 after the message. */
int REC_RequireOpen(const void *pCurrent, int eLineKind, int eKeywordCode, int eDataCode);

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
 * keyword that opens a record (keywords.def), which opens it through Init
 * (made, opened, placed in the tree); a module whose records are blocks of another module's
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

/* One module's glue. The messages (0: none) are raised with their table's
 * kind (REC_RaiseMessage); those whose text names the reporting site name
 * the row's, szFile and iLine, written REC_HERE:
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

/* Raises eCode (0: nothing) with its table's kind, whichever it is,
 * passing the site (the printed source name and line, REC_HERE) for the
 * texts that print it. */
void REC_RaiseMessage(int eCode, const char *szFile, int iLine);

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

    /* The Init of every module whose keyword opens a record, one path for
     * all: with no tree to add a record to, eNoTree (raised with its
     * table's kind, at the site szFile, iLine for the texts that print it)
     * and nothing opens; otherwise pfnNew makes the record (and reports its
     * own failure), the driver opens it (none when it could not be made,
     * so that no earlier record takes the new block's lines) and pfnAdd
     * places it at the head of its list in the tree. Returns the record
     * opened, or null. */
    Record *Init(int (*pfnNew)(Record **), void (*pfnAdd)(IBIS *, Record *), int eNoTree,
                 const char *szFile, int iLine)
    {
        IBIS *pIbis = nullptr;
        if (!IBIS_GetIBIS(&pIbis)) {
            REC_RaiseMessage(eNoTree, szFile, iLine);
            return nullptr;
        }
        Record *r = nullptr;
        if (!pfnNew(&r))
            r = nullptr;
        Open(r);
        if (r != nullptr)
            pfnAdd(pIbis, r);
        return r;
    }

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

    void s_raise(int eCode) const { REC_RaiseMessage(eCode, m_glue.szFile, m_glue.iLine); }

    const Row *m_pRows;
    size_t m_nRows;
    Record *&m_rCurrent;
    REC_GLUE<Record> m_glue;
    REC_INFORCE m_inForce;
    REC_INFORCE *m_pShared = nullptr;
};

#endif /* QV_RECORD_H */
