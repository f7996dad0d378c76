/*
 * errlog_table.cpp - the message table of the log.
 *
 * One row per message: code, printf-style format, the kind its call sites
 * raise it with, and the variant (0 for a code's plain text; 1, 2, ... for
 * the further texts of a code that different call sites give different
 * texts, raised as ERRLOG_VARIANT(code, n)).
 *
 * Keep the rows sorted by code, then by variant, with every key once: the
 * log finds a row by bisection. Codes come in blocks, one block per source
 * module, starting at a multiple of 100.
 */
#include "errlog.h"

extern "C" const ERRLOG_ENTRY errorLogTable[] = {
    {0, "Error code doesn't exist.", ERRLOG_INFO, 0},

    /* cmn */
    {1900, "File Name Requires '.ibs' Extension.", ERRLOG_ERROR, 0},
    {1901, "Unable to append filename extension.", ERRLOG_ERROR, 0},
    {1902, "File Name Requires '.ebd' Extension.", ERRLOG_ERROR, 0},
    {1903, "File Name Requires '.pkg' Extension.", ERRLOG_ERROR, 0},
    {1904, "Unable to assemble filename.", ERRLOG_ERROR, 0},
    {1905, "Unable To Open File '%s%s'", ERRLOG_ERROR, 0},
    {1906, "Memory allocation failed.  This request %u.\n", ERRLOG_ERROR, 0},
    {1907, "Memory reallocation failed.  This request %u.\n", ERRLOG_ERROR, 0},
    {1908, "Unable to Allocate Memory: %s %d", ERRLOG_BUG, 0},
    {1909, "Invalid %s Value (\"%s\")", ERRLOG_LINE_ERROR, 0},
    {1910, "Suspicious %s %s Value (\"%s\"); Numeric in Scale", ERRLOG_LINE_WARN, 0},
    {1911, "Duplicate '%s' keyword.", ERRLOG_LINE_ERROR, 0},
    {1912, "%s string '%s' is too long, truncating to %u characters.", ERRLOG_LINE_ERROR, 0},
    {1913, "Zero length value for keyword '%s'.", ERRLOG_LINE_ERROR, 0},
    {1914, "%s string '%s' is too long, maximum length %u allowed.", ERRLOG_LINE_ERROR, 0},
    {1915, "Required keyword '%s' not found in file '%s'.", ERRLOG_ERROR, 0},
    {1916, "Illegal use of Reserved Word '%s'.", ERRLOG_LINE_ERROR, 0},
    {1917, "Found illegal %s character (code %x).%s", ERRLOG_LINE_ERROR, 0},
    {1918, "Unexpected '=' found", ERRLOG_LINE_ERROR, 0},
    {1919, "Unexpected token '%s' found in R/L/C section", ERRLOG_LINE_ERROR, 0},
    {1920, "Premature end of R/L/C section", ERRLOG_LINE_ERROR, 0},
    {1921, "Error parsing R/L/C section. Missing '='", ERRLOG_LINE_ERROR, 0},
    {1922, "Illegal number found '%s'", ERRLOG_LINE_ERROR, 0},
    {1923, "Numerical value expected", ERRLOG_LINE_ERROR, 0},
    {1924, "File Name Requires '.ami' Extension.", ERRLOG_ERROR, 0},

    /* string */
    {2100, "Unable to Allocate Memory: %s %d", ERRLOG_BUG, 0},
    {2101, "Should not be here %s %d", ERRLOG_BUG, 0},
};

extern "C" const int errorLogTableSize =
    static_cast<int>(sizeof errorLogTable / sizeof errorLogTable[0]);
