// A parsed tree written as one line, so a test states the whole tree it
// expects: a branch is name(children), a leaf name[values], a value
// text:type, "#k" after a leaf name gives its keyword code, "/s" after a
// value its reserved-word code, and "-" stands for an entry without a node.
#ifndef QV_TESTS_TREE_DUMP_H
#define QV_TESTS_TREE_DUMP_H

#include "ami.h"

#include <string>

std::string DumpTree(const _tagTree *pTree);

#endif
