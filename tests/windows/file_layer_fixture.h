// The fixture of the file layer's tests: a folder of their own, and an
// input and an output that are closed after each test, whatever it did.
#pragma once

#include <gtest/gtest.h>

#include <cstdint>
#include <string>

#include "platform/file.h"
#include "windows_files.h"

namespace txtcel::testing {

// The rest of the file, read load by load.
inline std::string read_all(platform::file& f) {
    std::string bytes;
    unsigned char chunk[4096];
    for (std::int64_t got; (got = platform::read_load(f, chunk, sizeof chunk)) > 0;) {
        bytes.append(reinterpret_cast<char*>(chunk), static_cast<std::size_t>(got));
    }
    return bytes;
}

inline bool write_text(platform::file& f, const std::string& text) {
    return platform::write_all(f, reinterpret_cast<const unsigned char*>(text.data()), text.size());
}

class file_layer : public ::testing::Test {
  protected:
    temp_folder folder;
    platform::file input;
    platform::file output;

    void TearDown() override {
        platform::close_file(input);
        platform::close_file(output);
    }
};

}  // namespace txtcel::testing
