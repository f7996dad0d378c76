/*
 * extern.cpp - completes the model being read from outside the keyword
 * protocol: for a reader that stops before the keyword that would end it.
 */
#include <stdio.h>

#include "mdl.h"

void EXTERN_Fini(void)
{
    if (!gCurrentModel)
        return;
    fputs("IN EXTERN FINI\n", stdout);
    MDL_EndCurrentModel();
}
