/*
 * ibis_api.h - marks the checker's interface: INIT, PARSE, TEST, FINI and
 * the switch setters. A Linux model library leaves these visible to the
 * program that loads it and hides everything else it is built from; a
 * Windows DLL exports only the IBIS-AMI functions, so there the mark is
 * empty.
 */
#ifndef QV_IBIS_API_H
#define QV_IBIS_API_H

#if defined(__GNUC__) && !defined(_WIN32)
#define IBIS_API __attribute__((visibility("default")))
#else
#define IBIS_API
#endif

#endif
