/*
 * errlog.h - the leveled and numbered message log.
 *
 * A finding is raised by a numeric code, which the checker spells by its
 * name from the message list (errlog_messages.def); the code selects a
 * printf-style format from errorLogTable, made from the same list; the log
 * formats the caller's arguments once, prints the text in the form of its
 * kind on one stream (standard output unless ERRLOG_SetOutputFile says
 * otherwise), counts it, and ERRLOG_Totals prints the counts with a pass or
 * fail verdict.
 *
 * Linkage: every function and variable declared here has C linkage, so the
 * log keeps its plain names and is callable from C and C++ alike. The other
 * procedural headers of this folder (cmn.h, strlist.h, parse_state.h)
 * follow the same convention.
 */
#ifndef QV_ERRLOG_H
#define QV_ERRLOG_H

#include <stdio.h>

#ifdef __cplusplus
extern "C" {
#endif

/* Room of a formatted message text, terminator included: a longer text
 * is cut to fit, so a caller may cut a long last argument to this many
 * characters without changing what is printed. */
#define ERRLOG_MESSAGE_ROOM 2208

/* The kind of a message: fixes its counter, its suppression flag and its
 * printed form. The line forms print the number of the line being parsed. */
typedef int ERRLOG_LEVEL;
enum {
    ERRLOG_BUG = 0,
    ERRLOG_LINE_BUG = 1,
    ERRLOG_ERROR = 2,
    ERRLOG_LINE_ERROR = 3,
    ERRLOG_WARN = 4,
    ERRLOG_LINE_WARN = 5,
    ERRLOG_CAUTION = 6,
    ERRLOG_LINE_CAUTION = 7,
    ERRLOG_NOTE = 8,
    ERRLOG_LINE_NOTE = 9,
    ERRLOG_INFO = 10
};

/*
 * One row of the message table.
 *
 * `code` and `variant` together are the row's key; rows are sorted by code,
 * then by variant, and every key is present once. Most codes have the one
 * text of variant 0. A code that stands for different texts at different
 * call sites has one row per text, variants 1, 2, ... after its variant-0
 * row. The printed form never shows the variant.
 *
 * `kind` is the kind the code is raised with (the ERRLOG_...New function its
 * call sites use); the log itself prints in the kind of the function called.
 */
typedef struct ERRLOG_ENTRY {
    int code;
    const char *format;
    ERRLOG_LEVEL kind;
    int variant;
} ERRLOG_ENTRY;

/* Key of text n of a code that carries several texts (n = 0 is the code's
 * plain row). Codes stay below ERRLOG_VARIANT_STRIDE. */
#define ERRLOG_VARIANT_STRIDE 10000
#define ERRLOG_VARIANT(code, n) ((n)*ERRLOG_VARIANT_STRIDE + (code))

/* The names of the messages, one per row of the table (errlog_messages.def),
 * each standing for its row's key: the checker raises every message by its
 * name, e.g. ERRLOG_LineErrorNew(MSG_PIN_DUPLICATE_PIN, szPin). */
enum ERRLOG_MESSAGE_NAME {
#define ERRLOG_MESSAGE(name, code, variant, kind, format) name = ERRLOG_VARIANT(code, variant),
#include "errlog_messages.def"
#undef ERRLOG_MESSAGE
};

extern const ERRLOG_ENTRY errorLogTable[];
extern const int errorLogTableSize; /* number of rows of errorLogTable */

/* Row index of a key (a plain code or an ERRLOG_VARIANT key), or -1. */
int BSearchErrorLogTable(int code);

/* The coded family: the message's name (or a code), then the values its
 * format needs, in order. A key missing from the table prints the info
 * message "Error code doesn't exist." (nothing in the uncoded style). */
void ERRLOG_BugNew(int code, ...);
void ERRLOG_LineBugNew(int code, ...);
void ERRLOG_ErrorNew(int code, ...);
void ERRLOG_LineErrorNew(int code, ...);
void ERRLOG_WarnNew(int code, ...);
void ERRLOG_LineWarnNew(int code, ...);
void ERRLOG_CautionNew(int code, ...);
void ERRLOG_NoteNew(int code, ...);
void ERRLOG_LineNoteNew(int code, ...);

#if defined(__GNUC__)
#define ERRLOG_PRINTF_LIKE __attribute__((format(printf, 1, 2)))
#else
#define ERRLOG_PRINTF_LIKE
#endif

/* The uncoded family: a printf-style format and its values. */
void ERRLOG_Bugx(const char *format, ...) ERRLOG_PRINTF_LIKE;
void ERRLOG_LineBugx(const char *format, ...) ERRLOG_PRINTF_LIKE;
void ERRLOG_Errorx(const char *format, ...) ERRLOG_PRINTF_LIKE;
void ERRLOG_LineErrorx(const char *format, ...) ERRLOG_PRINTF_LIKE;
void ERRLOG_Warnx(const char *format, ...) ERRLOG_PRINTF_LIKE;
void ERRLOG_LineWarnx(const char *format, ...) ERRLOG_PRINTF_LIKE;
void ERRLOG_Cautionx(const char *format, ...) ERRLOG_PRINTF_LIKE;
void ERRLOG_LineCautionx(const char *format, ...) ERRLOG_PRINTF_LIKE;
void ERRLOG_Notex(const char *format, ...) ERRLOG_PRINTF_LIKE;
void ERRLOG_LineNotex(const char *format, ...) ERRLOG_PRINTF_LIKE;

/* Prints the totals and the verdict; returns what printing the last line
 * returned. The counts are left as they are. */
int ERRLOG_Totals(void);

/* Stores the bug, error and warning counts through the non-null pointers. */
void ERRLOG_GetCounts(unsigned long *pulBugs, unsigned long *pulErrors, unsigned long *pulWarns);

/* Output stream of the log; null means standard output from the next print
 * on. The log never closes it. */
void ERRLOG_SetOutputFile(FILE *fp);

/* A program that prints the log can learn that its output is gone: after
 * each message and after the totals the log looks at the stream's error
 * indicator, and the first time it finds it set it calls pfnFailed (which
 * may end the process). Null, as at load: the indicator is left to the
 * program. A failed write of anything else on the stream (a banner) is
 * found at the next message or at the totals. */
void ERRLOG_SetWriteFailed(void (*pfnFailed)(void));

/* Non-zero suppresses the kind: nothing is formatted, printed or counted.
 * The flag is stored as given. */
void ERRLOG_SuppressBugs(int flag);
void ERRLOG_SuppressErrors(int flag);
void ERRLOG_SuppressWarns(int flag);

/* 1 at load: cautions are neither printed nor counted unless a driving
 * program clears it. */
extern int gbSuppressCautions;
/* 1 at load: coded messages print in the uncoded style (kind in words, no
 * code). Zero selects the coded style (kind letter and code). */
extern int gbOldStyleErrors;

#ifdef __cplusplus
}
#endif

#endif /* QV_ERRLOG_H */
