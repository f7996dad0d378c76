/*
 * node.cpp - the names of a component's [Node Declarations] block.
 */
#include "cmpnt.h"

int NODE_NewList(NODE_LIST **pp) { *pp = nullptr; return 0; }
int NODE_ParseLine(char *, NODE_LIST *) { return 1; }
void NODE_FreeList(NODE_LIST *) {}
void TestNodeErrors(CMPNT *, const char *) {}
