/*
 * pkglist.h - the package files of a directory, for the package-model
 * search.
 *
 * The directory is read through the system's directory interface, never
 * through a command processor: a directory name from an input file then
 * cannot change what runs, and no temporary file is needed.
 */
#ifndef QV_PKGLIST_H
#define QV_PKGLIST_H

#include <string>
#include <vector>

/* Names (without directory) of the package files of szDir, a directory
 * with its trailing separator or empty for the current directory: the
 * files whose name ends in ".pkg" in any case, as the names stand on disk,
 * in alphabetical order ignoring case (names that differ only in case in
 * byte order). Linux skips names beginning with '.' and what is not a plain
 * file (links, directories); Windows skips directories, hidden and system
 * files. An unreadable directory gives no names. */
std::vector<std::string> PKGLIST_PackageFiles(const char *szDir);

#endif /* QV_PKGLIST_H */
