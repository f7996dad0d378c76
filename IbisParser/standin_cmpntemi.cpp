/*
 * standin_cmpntemi.cpp - stand-in for the EMI component module until that
 * module is built: it opens no block and reports nothing, so the component
 * reads its EMI lines without messages. Delete this file when the module
 * arrives.
 */
#include "cmpnt.h"

void CMPNTEMI_ReceiveLine(int, int, char *, CMPNTEMI **) {}
void CMPNTEMI_Fini(int) {}
int CMPNTEMI_InProgress(void) { return 0; }
void CMPNTEMI_Test(CMPNT *, CMPNTEMI *) {}
void CMPNTEMI_Free(CMPNTEMI *) {}
