/*
 * acdc.cpp - DC and AC consistency checks (skeleton: filled in next).
 */
#include "curves.h"
#include "ibis_modules.h"

extern "C" void acdc_SetCheckGate(int) {}
int acdc_CheckAllModels(MDL *) { return 0; }
int acdc_CheckAllSubModels(MDL *, SUBMDL *) { return 0; }
int acdc_CheckModel(MDL *) { return 1; }
int acdc_CheckModelProcess(MDL *, int) { return 1; }
int acdc_CheckModelProcessWave(MDL *, int, WVFRM *, CRV *, CRV *, int) { return 1; }
int acdc_CheckModelProcessTestLoad(MDL *, int, CRV *, CRV *) { return 1; }
int acdc_VI_Given_VIC_VR(CRV *, int, double *, double *, double, double, double) { return 0; }
int acdc_Interesction(double *, double *, double, double, double, double) { return 0; }
int acdc_checkIsso(MDL *, int) { return 1; }
int acdc_CheckShuntCurrents(MDL *) { return 1; }
int acdc_CurrentNotExcessive(CRV *, const char *, const char *, double, double) { return 1; }
int acdc_CheckOpenEndedCurrents(MDL *) { return 1; }
int acdc_CurrentNotZero(CRV *) { return 1; }
int acdc_CheckSubModelClamps(MDL *, SUBMDL *, int) { return 0; }
