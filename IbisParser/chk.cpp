/*
 * chk.cpp - range checks (skeleton: filled in next).
 */
#include "curves.h"
#include "ibis_modules.h"

extern "C" void chk_SetCheckGate(int) {}
int chk_CheckAllComponents(CMPNT *) { return 0; }
int chk_CheckAllModels(MDL *) { return 0; }
int chk_CheckAllSubModels(SUBMDL *) { return 0; }
int chk_CheckComponent(CMPNT *) { return 1; }
int chk_CheckModel(MDL *) { return 1; }
int chk_CheckSubModel(SUBMDL *) { return 1; }
int chk_RngValIsInRange(const RNG *, int, const char *, double, double, double) { return 1; }
int chk_RngValMinMax(const RNG *, int, const char *) { return 1; }
int chk_CheckPackage(PKG *, const char *) { return 1; }
int chk_CheckPin(PIN *, const char *) { return 1; }
int chk_RampLineIsInRange(const RAMP_RATIOS *, const char *, const char *, const char *, double) { return 1; }
int chk_CheckModelRange(MDL *) { return 1; }
int chk_CheckModelCurves(MDL *) { return 1; }
int chk_CheckModelWaves(MDL *) { return 1; }
int chk_CheckSubModelRange(SUBMDL *) { return 1; }
int chk_CheckNode(CMPNT *) { return 1; }
int chk_UniqueNode(CMPNT *, NODE *, NODE *) { return 1; }
