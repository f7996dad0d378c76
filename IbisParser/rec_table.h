/*
 * rec_table.h - the tables of rows that the record modules look names up
 * in (sub-parameters, values, supplies and the like): how many rows a table
 * holds before its end row (REC_ROWS), and which rows the file's IBIS
 * version knows.
 *
 * A table of names that grew with the IBIS version is one table, never a
 * copy per version: each row names the first version that knows it
 * (iFirstVersion; 0 or no such field: every version), the rows of later
 * versions follow those of earlier ones (REC_VersionsAscend checks it at
 * compile time), and the look-ups pass over rows the file's version does
 * not know (REC_InVersion).
 */
#ifndef QV_REC_TABLE_H
#define QV_REC_TABLE_H

#include <iterator>

#include "parse.h"

/* ---- rows of tables ------------------------------------------------------ */

/* Number of rows of a table before its end row (the row that carries the
 * "not found" name and code, such as {"NOT_SUB", 0}): the rows a look-up
 * reads. Every length of a table is taken with std::size, which refuses a
 * pointer where a division of sizeofs would count its bytes; an end row is
 * walked to only where the walk is the table's design (the keyword
 * tables, the reserved words). */
#define REC_ROWS(table) (static_cast<int>(std::size(table)) - 1)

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

#endif /* QV_REC_TABLE_H */
