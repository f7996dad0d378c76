/*
 * errlog.cpp - the message log: formatting, printed forms, counters and
 * totals. The message texts live in the message list (errlog_messages.def),
 * whose rows errlog_table.cpp makes.
 */
#include "errlog.h"

#include <stdarg.h>
#include <string.h>

#include <mutex>

#include "cmn.h"
#include "parse_state.h"

/* Counters and the flags without a setter of their own keep C linkage so a
 * driving program can reach them by name; only the two flags a driving
 * program is meant to touch are declared in errlog.h. */
extern "C" {
unsigned long gulBug_cnt = 0;
unsigned long gulError_cnt = 0;
unsigned long gulWarn_cnt = 0;
unsigned long gulCaution_cnt = 0;
int gbSuppressBugs = 0;
int gbSuppressErrors = 0;
int gbSuppressWarns = 0;
int gbSuppressCautions = 1;
int gbOldStyleErrors = 1;
}

namespace {

FILE *gpLogFile = nullptr;
/* Called once when a write to the stream has failed (ERRLOG_SetWriteFailed). */
void (*gpfnWriteFailed)(void) = nullptr;
bool gbWriteFailedCalled = false;

/* Room of the formatted message text, terminator included; a longer text is
 * cut to fit. */
const size_t kMessageSize = ERRLOG_MESSAGE_ROOM;
/* Upper bound of every wrap range: the indented text line then has at most
 * 79 characters. */
const size_t kWrapHi = 75;
/* Width of the line-number column. */
const int kLineWidth = 4;

/* Everything that depends on the level. */
struct LevelForm {
    const char *szWord;      /* the kind in words (uncoded style) */
    char cLetter;            /* the kind letter (coded style) */
    bool bLine;              /* prints the line number */
    size_t nWrapLo;          /* wrap when the text length is nWrapLo..75; 0 never */
    unsigned long *pulCount; /* null: not counted */
    int *pbSuppress;         /* null: never suppressed */
};

/* The uncoded style prints nothing for info (szWord null). */
const LevelForm s_Forms[] = {
    {"PROGRAM BUG", 'B', false, 0, &gulBug_cnt, &gbSuppressBugs},
    {"PROGRAM BUG", 'B', true, 0, &gulBug_cnt, &gbSuppressBugs},
    {"ERROR", 'E', false, 72, &gulError_cnt, &gbSuppressErrors},
    {"ERROR", 'E', true, 60, &gulError_cnt, &gbSuppressErrors},
    {"WARNING", 'W', false, 70, &gulWarn_cnt, &gbSuppressWarns},
    {"WARNING", 'W', true, 58, &gulWarn_cnt, &gbSuppressWarns},
    {"CAUTION", 'C', false, 70, &gulCaution_cnt, &gbSuppressCautions},
    {"CAUTION", 'C', true, 58, &gulCaution_cnt, &gbSuppressCautions},
    {"NOTE", 'N', false, 73, nullptr, nullptr},
    {"NOTE", 'N', true, 61, nullptr, nullptr},
    {nullptr, 'I', false, 0, nullptr, nullptr},
};

FILE *s_Stream()
{
    if (gpLogFile == nullptr)
        gpLogFile = stdout;
    return gpLogFile;
}

/* After a write: a stream whose error indicator is set has lost output. */
void s_CheckWritten(FILE *fp)
{
    if (gpfnWriteFailed != nullptr && !gbWriteFailedCalled && ferror(fp)) {
        gbWriteFailedCalled = true;
        gpfnWriteFailed();
    }
}

bool s_Suppressed(ERRLOG_LEVEL level)
{
    const int *pbFlag = s_Forms[level].pbSuppress;
    return pbFlag != nullptr && *pbFlag != 0;
}

/* Appends the text at pOut; returns the position after it. */
char *s_Put(char *pOut, const char *szText, size_t n)
{
    memcpy(pOut, szText, n);
    return pOut + n;
}

/* Appends the number right-aligned in at least kLineWidth places, as
 * "%*lu" prints it. */
char *s_PutLineNumber(char *pOut, unsigned long ulValue)
{
    char szDigits[24];
    size_t n = 0;
    do {
        szDigits[n++] = static_cast<char>('0' + ulValue % 10);
        ulValue /= 10;
    } while (ulValue != 0);
    for (size_t pad = n; pad < static_cast<size_t>(kLineWidth); ++pad)
        *pOut++ = ' ';
    while (n > 0)
        *pOut++ = szDigits[--n];
    return pOut;
}

/* Prints an already formatted text in the form of its level: the uncoded
 * style shows the kind in words, the coded style its letter and the code.
 * The printed line is put together here and written at once: a check of a
 * large file may print tens of thousands of messages. */
void s_Print(ERRLOG_LEVEL level, bool bCoded, int code, const char *szText)
{
    const LevelForm &form = s_Forms[level];
    char szHead[32];
    if (bCoded)
        snprintf(szHead, sizeof szHead, "%c%04d", form.cLetter, code);
    else if (form.szWord != nullptr)
        snprintf(szHead, sizeof szHead, "%s", form.szWord);
    else
        return;

    const size_t n = strlen(szText);
    CMN_ASSERT(n < kMessageSize);
    const bool bWrap = form.nWrapLo != 0 && n >= form.nWrapLo && n <= kWrapHi;
    const char *szSep = bWrap ? " -\n    " : " - ";
    /* Head, line number, separator, text and line feed. */
    char szLine[sizeof szHead + 32 + 8 + kMessageSize + 1];
    char *pOut = s_Put(szLine, szHead, strlen(szHead));
    if (form.bLine) {
        pOut = s_Put(pOut, " (line ", 7);
        pOut = s_PutLineNumber(pOut, PARSE_GetLineNum());
        *pOut++ = ')';
    }
    pOut = s_Put(pOut, szSep, strlen(szSep));
    pOut = s_Put(pOut, szText, n);
    *pOut++ = '\n';
    FILE *fp = s_Stream();
    fwrite(szLine, 1, static_cast<size_t>(pOut - szLine), fp);
    s_CheckWritten(fp);
}

void s_Count(ERRLOG_LEVEL level)
{
    if (s_Forms[level].pulCount != nullptr)
        ++*s_Forms[level].pulCount;
}

/* Formats into a buffer of the message's own and prints it in the style
 * selected; the code is shown only by the coded style. */
void s_FormatAndPrint(ERRLOG_LEVEL level, bool bCoded, int code, const char *szFormat, va_list args)
{
    char szText[kMessageSize];
    CMN_vsnprintf(szText, sizeof szText, szFormat, args);
    s_Print(level, bCoded, code, szText);
    s_Count(level);
}

/* One message at a time in the process: a model library's AMI_Init logs
 * the parameter parser's failed allocations here, and simulators set up
 * instances on several threads at once. */
std::mutex gLogLock;

/* A coded message: a key missing from the table prints the info text
 * (before the suppression test, so for every kind); a suppressed kind costs
 * no formatting. */
void s_ErrLogNew(int key, ERRLOG_LEVEL level, va_list args)
{
    std::lock_guard<std::mutex> lock(gLogLock);
    const bool bCoded = gbOldStyleErrors == 0;
    const int idx = BSearchErrorLogTable(key);
    if (idx < 0) {
        s_Print(ERRLOG_INFO, bCoded, 0, "Error code doesn't exist.");
        return;
    }
    if (s_Suppressed(level))
        return;
    const ERRLOG_ENTRY &row = errorLogTable[idx];
    s_FormatAndPrint(level, bCoded, row.code, row.format, args);
}

/* An uncoded message: the caller's own format, always in the uncoded style. */
void s_ErrLog(ERRLOG_LEVEL level, const char *szFormat, va_list args)
{
    std::lock_guard<std::mutex> lock(gLogLock);
    if (s_Suppressed(level))
        return;
    s_FormatAndPrint(level, false, 0, szFormat, args);
}

/* Orders table keys: by code, then by variant. */
int s_CompareKey(int code, int variant, const ERRLOG_ENTRY &row)
{
    if (code != row.code)
        return code < row.code ? -1 : 1;
    if (variant != row.variant)
        return variant < row.variant ? -1 : 1;
    return 0;
}

} // namespace

extern "C" {

int BSearchErrorLogTable(int key)
{
    if (key < 0)
        return -1;
    const int code = key % ERRLOG_VARIANT_STRIDE;
    const int variant = key / ERRLOG_VARIANT_STRIDE;
    int lo = 0;
    int hi = errorLogTableSize - 1;
    while (lo <= hi) {
        const int mid = lo + (hi - lo) / 2;
        const int cmp = s_CompareKey(code, variant, errorLogTable[mid]);
        if (cmp == 0)
            return mid;
        if (cmp < 0)
            hi = mid - 1;
        else
            lo = mid + 1;
    }
    return -1;
}

#define ERRLOG_DEFINE_CODED(name, level)                                                           \
    void name(int code, ...)                                                                       \
    {                                                                                              \
        va_list args;                                                                              \
        va_start(args, code);                                                                      \
        s_ErrLogNew(code, level, args);                                                            \
        va_end(args);                                                                              \
    }

ERRLOG_DEFINE_CODED(ERRLOG_BugNew, ERRLOG_BUG)
ERRLOG_DEFINE_CODED(ERRLOG_LineBugNew, ERRLOG_LINE_BUG)
ERRLOG_DEFINE_CODED(ERRLOG_ErrorNew, ERRLOG_ERROR)
ERRLOG_DEFINE_CODED(ERRLOG_LineErrorNew, ERRLOG_LINE_ERROR)
ERRLOG_DEFINE_CODED(ERRLOG_WarnNew, ERRLOG_WARN)
ERRLOG_DEFINE_CODED(ERRLOG_LineWarnNew, ERRLOG_LINE_WARN)
ERRLOG_DEFINE_CODED(ERRLOG_CautionNew, ERRLOG_CAUTION)
ERRLOG_DEFINE_CODED(ERRLOG_NoteNew, ERRLOG_NOTE)
ERRLOG_DEFINE_CODED(ERRLOG_LineNoteNew, ERRLOG_LINE_NOTE)

#define ERRLOG_DEFINE_UNCODED(name, level)                                                         \
    void name(const char *format, ...)                                                             \
    {                                                                                              \
        va_list args;                                                                              \
        va_start(args, format);                                                                    \
        s_ErrLog(level, format, args);                                                             \
        va_end(args);                                                                              \
    }

ERRLOG_DEFINE_UNCODED(ERRLOG_Bugx, ERRLOG_BUG)
ERRLOG_DEFINE_UNCODED(ERRLOG_LineBugx, ERRLOG_LINE_BUG)
ERRLOG_DEFINE_UNCODED(ERRLOG_Errorx, ERRLOG_ERROR)
ERRLOG_DEFINE_UNCODED(ERRLOG_LineErrorx, ERRLOG_LINE_ERROR)
ERRLOG_DEFINE_UNCODED(ERRLOG_Warnx, ERRLOG_WARN)
ERRLOG_DEFINE_UNCODED(ERRLOG_LineWarnx, ERRLOG_LINE_WARN)
ERRLOG_DEFINE_UNCODED(ERRLOG_Cautionx, ERRLOG_CAUTION)
ERRLOG_DEFINE_UNCODED(ERRLOG_LineCautionx, ERRLOG_LINE_CAUTION)
ERRLOG_DEFINE_UNCODED(ERRLOG_Notex, ERRLOG_NOTE)
ERRLOG_DEFINE_UNCODED(ERRLOG_LineNotex, ERRLOG_LINE_NOTE)

int ERRLOG_Totals(void)
{
    FILE *fp = s_Stream();
    if (gulBug_cnt != 0 || gulError_cnt != 0 || gulWarn_cnt != 0) {
        fprintf(fp, "\n");
        if (gulBug_cnt != 0)
            fprintf(fp, "Bugs    : %ld\n", static_cast<long>(gulBug_cnt));
    }
    fprintf(fp, "Errors  : %ld\n", static_cast<long>(gulError_cnt));
    if (gulWarn_cnt != 0)
        fprintf(fp, "Warnings: %ld\n", static_cast<long>(gulWarn_cnt));
    if (gulCaution_cnt != 0)
        fprintf(fp, "Cautions: %ld\n", static_cast<long>(gulCaution_cnt));
    const bool bFailed = gulBug_cnt != 0 || gulError_cnt != 0;
    const int result = fprintf(fp, "\nFile %s\n", bFailed ? "Failed" : "Passed");
    s_CheckWritten(fp);
    return result;
}

void ERRLOG_GetCounts(unsigned long *pulBugs, unsigned long *pulErrors, unsigned long *pulWarns)
{
    if (pulBugs != nullptr)
        *pulBugs = gulBug_cnt;
    if (pulErrors != nullptr)
        *pulErrors = gulError_cnt;
    if (pulWarns != nullptr)
        *pulWarns = gulWarn_cnt;
}

void ERRLOG_SetOutputFile(FILE *fp)
{
    gpLogFile = fp;
}

void ERRLOG_SetWriteFailed(void (*pfnFailed)(void))
{
    gpfnWriteFailed = pfnFailed;
    gbWriteFailedCalled = false;
}

void ERRLOG_SuppressBugs(int flag)
{
    gbSuppressBugs = flag;
}

void ERRLOG_SuppressErrors(int flag)
{
    gbSuppressErrors = flag;
}

void ERRLOG_SuppressWarns(int flag)
{
    gbSuppressWarns = flag;
}

} /* extern "C" */
