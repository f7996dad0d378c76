/*
 * parse_state.cpp - the parse driver's line count, file name and
 * line-length switch, read by the message log and the text routines.
 */
#include "parse_state.h"

#include "cmn.h"

extern "C" {

int gbAllowAnyLineLength = 0;

static unsigned long s_ulLineNum = 0;
static char s_szFileName[PARSE_FILENAME_SIZE] = "";

unsigned long PARSE_GetLineNum(void)
{
    return s_ulLineNum;
}

char *PARSE_GetFileName(char *szBuf)
{
    CMN_ASSERT(szBuf != nullptr);
    return CMN_strncpy(szBuf, s_szFileName, PARSE_FILENAME_SIZE - 1);
}

void PARSE_SetLineNum(unsigned long ulLineNum)
{
    s_ulLineNum = ulLineNum;
}

void PARSE_SetFileName(const char *szName)
{
    CMN_strncpy(s_szFileName, szName ? szName : "", PARSE_FILENAME_SIZE - 1);
}

void PARSE_AllowAnyLineLength(int flag)
{
    gbAllowAnyLineLength = flag ? 1 : 0;
}

} /* extern "C" */
