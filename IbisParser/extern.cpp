/*
 * extern.cpp - completes the model being read from outside the keyword
 * protocol: for a reader that stops before the keyword that would end it.
 * With a model current it prints the line "IN EXTERN FINI" on the standard
 * output stream, then runs the model's completion checks and clears the
 * current model; with none it does nothing.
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
