// The POSIX calls under the file layer, gathered in one table so that tests
// can put failing, interrupted or partial versions in their place.
#pragma once

#include <sys/stat.h>
#include <sys/types.h>

namespace txtcel::platform {

struct posix_calls {
    int (*open)(const char* name, int flags, mode_t mode);
    ssize_t (*read)(int descriptor, void* buffer, size_t size);
    ssize_t (*pread)(int descriptor, void* buffer, size_t size, off_t offset);
    ssize_t (*write)(int descriptor, const void* bytes, size_t size);
    off_t (*lseek)(int descriptor, off_t offset, int whence);
    int (*fstat)(int descriptor, struct stat* status);
    int (*ftruncate)(int descriptor, off_t length);
    int (*flock)(int descriptor, int operation);
    int (*close)(int descriptor);
    // The calls that replace an output by name.
    int (*lstat)(const char* name, struct stat* status);
    ssize_t (*readlink)(const char* name, char* buffer, size_t size);
    int (*stat)(const char* name, struct stat* status);
    int (*access)(const char* name, int mode);  // with the effective user and group
    int (*mkostemp)(char* pattern, int flags);
    int (*chown)(const char* name, uid_t owner, gid_t group);
    int (*chmod)(const char* name, mode_t mode);
    int (*rename)(const char* from, const char* to);
    int (*unlink)(const char* name);
    ssize_t (*listxattr)(const char* name, char* list, size_t size);
};

// The host's own calls.
const posix_calls& host_calls();

// The table in use; starts as host_calls().
posix_calls& active_calls();

}  // namespace txtcel::platform
