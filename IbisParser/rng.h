/*
 * rng.h - typ/min/max triples (RNG) read from the text after a keyword or
 * sub-parameter name.
 *
 * Each corner has a flag: RNG_ABSENT (no column, or one that did not read
 * as a number), RNG_GIVEN, RNG_NA; the value of an absent or NA corner is 0.
 * Corner codes of the checks: 1 typical, 2 minimum, 4 maximum.
 */
#ifndef QV_RNG_H
#define QV_RNG_H

enum { RNG_ABSENT = 0, RNG_GIVEN = 1, RNG_NA = 2 };
enum { CORNER_TYP = 1, CORNER_MIN = 2, CORNER_MAX = 4 };

typedef struct RNG {
    double dTyp;
    int eTypFlag;
    double dMin;
    int eMinFlag;
    double dMax;
    int eMaxFlag;
} RNG;

/* Reads a triple from szText into a new RNG placed in *ppRng; szName names
 * it in the messages. 1 when no column was unreadable; 0 when one was (the
 * RNG is still made) or when the split or allocation failed (*ppRng null). */
int RNG_ParseRange(const char *szText, const char *szName, RNG **ppRng);
/* Releases a triple; null does nothing. */
void RNG_Free(RNG *pRng);

#endif /* QV_RNG_H */
