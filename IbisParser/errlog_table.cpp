/*
 * errlog_table.cpp - the message table of the log, expanded from its one
 * list (errlog_messages.def).
 */
#include "errlog.h"

#include <iterator>

extern "C" const ERRLOG_ENTRY errorLogTable[] = {
#define ERRLOG_MESSAGE(name, code, variant, kind, format) {code, format, kind, variant},
#include "errlog_messages.def"
#undef ERRLOG_MESSAGE
};

extern "C" const int errorLogTableSize = static_cast<int>(std::size(errorLogTable));
