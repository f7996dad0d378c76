/*
 * keywords.cpp - the keyword tables of IBIS 2.x to 5.0 and the remaps of
 * their repeated names, all made from the one list of rows (keywords.def).
 *
 * Row order matters: the lookup takes the first row whose name matches, so
 * the later rows of a repeated name (the package model's and the board's
 * MANUFACTURER, the board's NUMBER_OF_PINS, the seven submodel tables) are
 * reached only through the remaps.
 */
#include "keywords.h"

#include <iterator>

/* One table per version from the one list of rows: KEYWORD_n stands for the
 * rows that came with version n, and each later table takes in the rows of
 * one more version. */
#define KEYWORD(name, code, value, first, owner, opens, remap) KEYWORD_##first(name, code)
#define KW_ROW(name, code) {name, code},
#define KW_NO_ROW(name, code)

#define KEYWORD_2 KW_ROW
#define KEYWORD_3 KW_NO_ROW
#define KEYWORD_4 KW_NO_ROW
#define KEYWORD_5 KW_NO_ROW
extern const IbisKeyword keywords[] = {
#include "keywords.def"
};

#undef KEYWORD_3
#define KEYWORD_3 KW_ROW
extern const IbisKeyword keywords_Ver3[] = {
#include "keywords.def"
};

#undef KEYWORD_4
#define KEYWORD_4 KW_ROW
extern const IbisKeyword keywords_Ver4[] = {
#include "keywords.def"
};

#undef KEYWORD_5
#define KEYWORD_5 KW_ROW
extern const IbisKeyword keywords_Ver5[] = {
#include "keywords.def"
};

#undef KEYWORD_2
#undef KEYWORD_3
#undef KEYWORD_4
#undef KEYWORD_5
#undef KW_ROW
#undef KW_NO_ROW
#undef KEYWORD

static_assert(std::size(keywords) == 50 && std::size(keywords_Ver3) == 88 &&
                  std::size(keywords_Ver4) == 109 && std::size(keywords_Ver5) == 120,
              "rows of each version's table, end row included");

namespace {

/* When a remapped row is reached from the first row of its name. */
enum KW_WHEN { KW_NEVER, KW_WHEN_AFTER, KW_WHEN_IN_BOARD_FILE, KW_WHEN_IN_SUBMODEL };

struct KeywordRemap {
    int eFrom; /* the first row of the name; KW_NOT_KEY: none */
    KW_WHEN eWhen;
    int eAfterFirst; /* KW_WHEN_AFTER: the codes in force that lead here */
    int eAfterLast;
};

#define KW_NO_REMAP                                                                                \
    {                                                                                              \
        KW_NOT_KEY, KW_NEVER, 0, 0                                                                 \
    }
#define KW_REMAP_AFTER(from, first, last)                                                          \
    {                                                                                              \
        from, KW_WHEN_AFTER, first, last                                                           \
    }
#define KW_REMAP_IN_BOARD_FILE(from)                                                               \
    {                                                                                              \
        from, KW_WHEN_IN_BOARD_FILE, 0, 0                                                          \
    }
#define KW_REMAP_IN_SUBMODEL(from)                                                                 \
    {                                                                                              \
        from, KW_WHEN_IN_SUBMODEL, 0, 0                                                            \
    }

/* Every row as the list writes it, in its order. */
struct KeywordRow {
    const char *szName;
    int eCode;
    KeywordRemap remap;
};

constexpr KeywordRow s_rows[] = {
#define KEYWORD(name, code, value, first, owner, opens, remap) {name, code, remap},
#include "keywords.def"
#undef KEYWORD
};

#undef KW_NO_REMAP
#undef KW_REMAP_AFTER
#undef KW_REMAP_IN_BOARD_FILE
#undef KW_REMAP_IN_SUBMODEL

constexpr int kRows = static_cast<int>(std::size(s_rows));

constexpr bool s_sameName(const char *a, const char *b)
{
    for (; *a != '\0' && *a == *b; ++a, ++b) {
    }
    return *a == *b;
}

/* Every code from 0 to KW_NOT_KEY has one row; a row that opens a record
 * has an owner, and every owner has one row that opens its records. */
constexpr bool s_oneRowPerCodeAndOneOpenerPerOwner()
{
    int nRows[KW_NOT_KEY + 1] = {};
    for (const KeywordRow &r : s_rows) {
        if (!KW_IsCode(r.eCode))
            return false;
        ++nRows[r.eCode];
    }
    int nOpeners[OWNER_TESTLOAD + 1] = {};
    for (int c = 0; c <= KW_NOT_KEY; ++c) {
        if (nRows[c] != 1)
            return false;
        if (KW_OpensRecord(c))
            ++nOpeners[KW_Owner(c)];
    }
    if (nOpeners[OWNER_NONE] != 0)
        return false;
    for (int i = OWNER_NONE + 1; i <= OWNER_TESTLOAD; ++i)
        if (nOpeners[i] != 1)
            return false;
    return true;
}
static_assert(s_oneRowPerCodeAndOneOpenerPerOwner(),
              "one row per code; one row opens the records of each owner");

/* A remapped row repeats the name of the row it is reached from, which
 * stands before it. */
constexpr bool s_remapsRepeatAnEarlierName()
{
    for (int i = 0; i < kRows; ++i) {
        const KeywordRemap &m = s_rows[i].remap;
        if (m.eWhen == KW_NEVER)
            continue;
        bool bFound = false;
        for (int j = 0; j < i; ++j)
            bFound = bFound ||
                     (s_rows[j].eCode == m.eFrom && s_sameName(s_rows[j].szName, s_rows[i].szName));
        if (!bFound)
            return false;
    }
    return true;
}
static_assert(s_remapsRepeatAnEarlierName(), "a remap reaches a later row of the same name");

/* The remapped rows of each found code, in the order of the list: the first
 * by code, the next by the row before it. The driver remaps every keyword
 * line, so a code finds its rows without a walk of the list. */
struct RemapChains {
    int first[KW_NOT_KEY + 1]; /* by found code: its first remapped row, or -1 */
    int next[kRows];           /* by row: the next remapped row of its found code, or -1 */
};

constexpr RemapChains s_makeRemapChains()
{
    RemapChains chains{};
    int last[KW_NOT_KEY + 1] = {};
    for (int c = 0; c <= KW_NOT_KEY; ++c)
        chains.first[c] = last[c] = -1;
    for (int i = 0; i < kRows; ++i) {
        chains.next[i] = -1;
        const KeywordRemap &m = s_rows[i].remap;
        if (m.eWhen == KW_NEVER)
            continue;
        if (last[m.eFrom] < 0)
            chains.first[m.eFrom] = i;
        else
            chains.next[last[m.eFrom]] = i;
        last[m.eFrom] = i;
    }
    return chains;
}

constexpr RemapChains s_remaps = s_makeRemapChains();

bool s_applies(const KeywordRemap &m, int ePrevious, bool bBoardFile, bool bInSubModel)
{
    switch (m.eWhen) {
    case KW_WHEN_AFTER:
        return ePrevious >= m.eAfterFirst && ePrevious <= m.eAfterLast;
    case KW_WHEN_IN_BOARD_FILE:
        return bBoardFile;
    case KW_WHEN_IN_SUBMODEL:
        return bInSubModel;
    default:
        return false;
    }
}

} // namespace

int KW_Remap(int eCode, int ePrevious, bool bBoardFile, bool bInSubModel)
{
    if (!KW_IsCode(eCode))
        return eCode;
    for (int i = s_remaps.first[eCode]; i >= 0; i = s_remaps.next[i])
        if (s_applies(s_rows[i].remap, ePrevious, bBoardFile, bInSubModel))
            return s_rows[i].eCode;
    return eCode;
}

const IbisKeyword *KW_TableForVersion(int eVersion)
{
    if (eVersion <= 2)
        return keywords;
    if (eVersion == 3)
        return keywords_Ver3;
    if (eVersion == 4)
        return keywords_Ver4;
    return keywords_Ver5;
}
