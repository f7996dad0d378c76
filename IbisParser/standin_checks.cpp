/*
 * standin_checks.cpp - stand-in for the whole-tree checks (receiver thresholds, DC and AC
 * consistency, ranges, driver schedules, algorithmic models) until that module is built: it
 * creates no record and accepts every line silently, so a file that uses
 * these keywords is still read to its end. Delete this file when the
 * module arrives.
 */
#include "ibis_modules.h"

void RCVTH_Check(MDL *) {}
void acdc_CheckAllModels(MDL *) {}
void acdc_CheckAllSubModels(MDL *, SUBMDL *) {}
void chk_CheckAllModels(MDL *) {}
void chk_CheckAllComponents(CMPNT *) {}
void chk_CheckAllSubModels(SUBMDL *) {}
void DRVSH_Test(MDL *) {}
void ALGMOD_Test(MDL *) {}
