// Puts an allocator in place of the host's that fails the allocation
// numbered `fail_at`, counted from 1, and serves every other one.
#pragma once

#include "conversion/byte_buffer.h"

namespace txtcel::testing {

class failing_allocator {
  public:
    explicit failing_allocator(int fail_at) : saved_(active_buffer_allocator()) {
        calls_ = 0;
        fail_at_ = fail_at;
        host_ = saved_;
        active_buffer_allocator() = allocate;
    }
    ~failing_allocator() { active_buffer_allocator() = saved_; }
    failing_allocator(const failing_allocator&) = delete;
    failing_allocator& operator=(const failing_allocator&) = delete;

    static int calls() { return calls_; }

  private:
    static unsigned char* allocate(std::size_t size) {
        return ++calls_ == fail_at_ ? nullptr : host_(size);
    }

    buffer_allocator saved_;
    static inline int calls_ = 0;
    static inline int fail_at_ = 0;
    static inline buffer_allocator host_ = nullptr;
};

}  // namespace txtcel::testing
