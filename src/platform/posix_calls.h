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
};

// The host's own calls.
const posix_calls& host_calls();

// The table in use; starts as host_calls().
posix_calls& active_calls();

}  // namespace txtcel::platform
