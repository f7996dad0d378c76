/*
 * extern.cpp - completes the model being read from outside the keyword
 * protocol.
 */
#include "mdl.h"

void EXTERN_Fini(void) {}
