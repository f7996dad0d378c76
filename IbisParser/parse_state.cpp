/*
 * parse_state.cpp - the parse driver's line count, file name and
 * line-length switch: the part of the driver's state that the message log
 * and the text routines read. The driver (parse.cpp) writes it.
 */
#include "parse_state.h"

#include "cmn.h"

extern "C" {

unsigned long gulLineNum = 0;
char gsFileName[PARSE_FILENAME_SIZE] = "";
int gbAllowAnyLineLength = 0;

unsigned long PARSE_GetLineNum(void)
{
    return gulLineNum;
}

char *PARSE_GetFileName(char *szBuf)
{
    CMN_ASSERT(szBuf != nullptr);
    return CMN_strncpy(szBuf, gsFileName, PARSE_FILENAME_SIZE - 1);
}

void PARSE_SetLineNum(unsigned long ulLineNum)
{
    gulLineNum = ulLineNum;
}

void PARSE_SetFileName(const char *szName)
{
    CMN_strncpy(gsFileName, szName ? szName : "", PARSE_FILENAME_SIZE - 1);
}

void PARSE_AllowAnyLineLength(int flag)
{
    gbAllowAnyLineLength = flag ? 1 : 0;
}

} /* extern "C" */
