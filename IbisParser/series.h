/*
 * series.h - the records of a component's series elements: [Series Pin
 * Mapping] rows (spinmpg) and [Series Switch Groups] entries (sswch). Their
 * operations are declared with the component family (cmpnt.h).
 */
#ifndef QV_SERIES_H
#define QV_SERIES_H

#include "cmpnt.h"

#define SPINMPG_PIN_MAX 5
#define SPINMPG_MODEL_MAX 40 /* 20 before IBIS 4.0 */
#define SERIES_GROUP_MAX 20  /* function group names */
#define SSWCH_STATE_MAX 3

/* One [Series Pin Mapping] row; absent columns leave their texts empty. */
struct SPINMPG {
    struct SPINMPG *pNext;
    int nCols;
    char szPin_1[SPINMPG_PIN_MAX + 1];
    char szPin_2[SPINMPG_PIN_MAX + 1];
    char szModel_name[SPINMPG_MODEL_MAX + 1];
    char szFunction_table_group[SERIES_GROUP_MAX + 1];
};

/* One [Series Switch Groups] entry: a state and the groups in that state,
 * possibly over several lines until its closing "/". */
struct SSWCH {
    struct SSWCH *pNext;
    char szState[SSWCH_STATE_MAX + 1];
    char **ppGroupNames; /* owned, each SERIES_GROUP_MAX + 1 bytes */
    unsigned int nGroupNames;
};

#endif /* QV_SERIES_H */
