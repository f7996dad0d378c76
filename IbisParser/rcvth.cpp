/*
 * rcvth.cpp - [Receiver Thresholds] blocks of a model and their TEST check.
 */
#include "mspec.h"

int RCVTH_New(char *, RCVTH **ppRcvth)
{
    *ppRcvth = nullptr;
    return 0;
}
void RCVTH_ReceiveLine(char *, RCVTH *, const char *) {}
void RCVTH_Fini(MDL *) {}
void RCVTH_Free(RCVTH *) {}
void RCVTH_Check(MDL *) {}
