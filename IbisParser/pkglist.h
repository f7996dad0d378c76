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
 * with its trailing separator or empty for the current directory:
 *  - Linux: plain files (not links, not directories) whose name ends in
 *    ".pkg" and does not begin with '.', in byte order of their names;
 *  - Windows: files that are neither directories nor hidden nor system
 *    files whose extension is ".pkg" in any case, named in lower case, in
 *    alphabetical order ignoring case.
 * An unreadable directory gives no names. */
std::vector<std::string> PKGLIST_PackageFiles(const char *szDir);

#endif /* QV_PKGLIST_H */
