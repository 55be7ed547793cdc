// Puts one cell kernel in use for a scope, so that a test can run the same
// conversion through each of them. An output stream takes the kernel in use
// when it is opened, so the stream must be opened inside the scope.
#pragma once

#include "conversion/cell_kernels.h"

namespace txtcel::testing {

class kernel_in_use {
  public:
    explicit kernel_in_use(cell_kernel kernel) : in_use_(use_cell_kernel(kernel)) {}
    // The program's own choice, the fastest kernel, is put back.
    ~kernel_in_use() { use_fastest_cell_kernel(); }
    kernel_in_use(const kernel_in_use&) = delete;
    kernel_in_use& operator=(const kernel_in_use&) = delete;

    // False when this build or this processor lacks the kernel; the kernel
    // in use is then unchanged.
    bool in_use() const { return in_use_; }

  private:
    bool in_use_;
};

}  // namespace txtcel::testing
