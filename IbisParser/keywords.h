/*
 * keywords.h - the keyword code space of the IBIS parser and the keyword
 * tables of IBIS 2.x, 3.x, 4.x and 5.0.
 *
 * Every keyword has one code, the same in every version. The parse driver
 * turns the text of a keyword line into a code by the table of the file's
 * version; from then on only the code travels: it selects the record module
 * that owns the keyword and is the argument of the modules' Fini and
 * ReceiveLine operations.
 */
#ifndef QV_KEYWORDS_H
#define QV_KEYWORDS_H

/* One row of a keyword table: the keyword in upper case with '_' for each
 * blank, and its code. Every table ends with {"NOT_KEY", KW_NOT_KEY}. */
typedef struct IbisKeyword {
    const char *szName;
    int eCode;
} IbisKeyword;

/* The codes, each with its value from its row of the keyword list. */
enum {
#define KEYWORD(name, code, value, first, owner, opens, remap) code = value,
#include "keywords.def"
#undef KEYWORD
};

/* The tables, each ending with its NOT_KEY row. A later version's table is
 * the earlier one with rows added: all four are filled from one list of
 * rows, each with the first version that holds it (keywords.def); how many
 * rows each holds is checked where they are filled (keywords.cpp). */
extern const IbisKeyword keywords[];      /* IBIS 2.x */
extern const IbisKeyword keywords_Ver3[]; /* IBIS 3.x */
extern const IbisKeyword keywords_Ver4[]; /* IBIS 4.x */
extern const IbisKeyword keywords_Ver5[]; /* IBIS 5.0 */

/* Record modules that own keyword codes. */
typedef enum IbisOwner {
    OWNER_NONE = 0, /* the driver's own codes (KW_COMMENT_CHAR, KW_END) and NOT_KEY */
    OWNER_HDR,
    OWNER_CMPNT,
    OWNER_EXT,
    OWNER_MDL,
    OWNER_PKGMDL,
    OWNER_EBDMDL,
    OWNER_MSEL,
    OWNER_SUBMDL,
    OWNER_TESTDATA,
    OWNER_TESTLOAD
} IbisOwner;

/* The opens column of a row: the keyword opens a record of its owner. */
enum { KW_WITHIN = 0, KW_OPENS = 1 };

/* What the keyword list says of each code, laid out by code at compile
 * time: the driver asks several times per line, so an answer is one index,
 * and the record modules check their keyword tables against the owners. */
struct KW_CODEINFO {
    IbisOwner eOwner;
    int iFirstVersion; /* 2 to 5; 0 for the codes of no owner */
    bool bOpens;
};
struct KW_CODESPACE {
    KW_CODEINFO info[KW_NOT_KEY + 1];
};

constexpr KW_CODESPACE KW_MakeCodeSpace()
{
    KW_CODESPACE space{};
#define KEYWORD(name, code, value, first, owner, opens, remap)                                     \
    space.info[code] = KW_CODEINFO{owner, owner == OWNER_NONE ? 0 : first, opens == KW_OPENS};
#include "keywords.def"
#undef KEYWORD
    return space;
}
inline constexpr KW_CODESPACE kKeywordCodes = KW_MakeCodeSpace();

constexpr bool KW_IsCode(int eCode)
{
    return eCode >= 0 && eCode <= KW_NOT_KEY;
}

/* The owner of a code, the lowest file version (2 to 5) whose sender
 * serves it, and whether it opens a record of its owner. Codes outside
 * KW_IBIS_VER to KW_NOT_KEY have no owner. */
constexpr IbisOwner KW_Owner(int eCode)
{
    return KW_IsCode(eCode) ? kKeywordCodes.info[eCode].eOwner : OWNER_NONE;
}
constexpr int KW_FirstVersion(int eCode)
{
    return KW_IsCode(eCode) ? kKeywordCodes.info[eCode].iFirstVersion : 0;
}
constexpr bool KW_OpensRecord(int eCode)
{
    return KW_IsCode(eCode) && kKeywordCodes.info[eCode].bOpens;
}

/* The code a found keyword stands for where its name is repeated (the
 * remap column): eCode as the look-up found it, ePrevious the keyword in
 * force before it. */
int KW_Remap(int eCode, int ePrevious, bool bBoardFile, bool bInSubModel);

/* The table the sender of a file version uses: 0 to 2 keywords, 3
 * keywords_Ver3, 4 keywords_Ver4, 5 and above keywords_Ver5. */
const IbisKeyword *KW_TableForVersion(int eVersion);

#endif /* QV_KEYWORDS_H */
