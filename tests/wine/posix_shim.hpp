// The two POSIX calls the file-browser tests make, for their Windows build (force-included by
// tests/CMakeLists.txt when cross-compiling). Nothing in the library uses them.
//
//   mkdtemp   replaces the trailing XXXXXX and creates the directory, as on POSIX
//   geteuid   0: Windows has no POSIX permission bits that could lock the test's own user
//             out of a directory, which is the case the tests already skip for the superuser
#pragma once

#include <direct.h>
#include <io.h>
#include <stdlib.h>

#include <cerrno>
#include <cstring>

inline char* mkdtemp(char* pattern) {
    const std::size_t length = std::strlen(pattern);
    if (length < 6 || std::strcmp(pattern + length - 6, "XXXXXX") != 0) {
        errno = EINVAL;
        return nullptr;
    }
    char* const tail = pattern + length - 6;
    for (int attempt = 0; attempt < 100; ++attempt) {
        std::memcpy(tail, "XXXXXX", 6);
        if (_mktemp_s(pattern, length + 1) != 0) return nullptr;
        if (_mkdir(pattern) == 0) return pattern;
        if (errno != EEXIST) return nullptr;
    }
    return nullptr;
}

inline int geteuid() {
    return 0;
}
