// Pictures compared pixel for pixel, and the fixtures of the tests that
// check scrtool png's pictures against ansilove's: scrtool png run in the
// test's directory and the pictures read from there, and ansilove found on
// PATH and run there too. Without ansilove on PATH those tests skip,
// saying so.
#pragma once

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "png_picture.h"
#include "run_binary.h"
#include "scrtool_test.h"
#include "skip.h"

namespace txtcel::testing {

// How two pictures are compared.
struct comparing {
    unsigned rows = 0;        // rows of cells from the top; all, and the same size, when 0
    unsigned tolerance = 0;   // how far a channel may be off
    unsigned cell_width = 8;  // for saying which cell differs
    unsigned cell_height = 16;
};

// Returns an empty string when the pictures are alike, or where they first
// differ.
inline std::string difference(const picture& a, const picture& b, const comparing& how = {}) {
    const unsigned height = how.rows == 0 ? a.height : how.rows * how.cell_height;
    if (a.width != b.width || (how.rows == 0 && a.height != b.height) || a.height < height ||
        b.height < height) {
        return std::to_string(a.width) + " x " + std::to_string(a.height) + " against " +
               std::to_string(b.width) + " x " + std::to_string(b.height);
    }
    auto near = [&how](unsigned x, unsigned y) { return (x > y ? x - y : y - x) <= how.tolerance; };
    auto shown = [](const colour& c) {
        return std::to_string(c.red) + "," + std::to_string(c.green) + "," + std::to_string(c.blue);
    };
    for (unsigned y = 0; y < height; ++y) {
        for (unsigned x = 0; x < a.width; ++x) {
            const colour p = a.at(x, y);
            const colour q = b.at(x, y);
            if (!near(p.red, q.red) || !near(p.green, q.green) || !near(p.blue, q.blue)) {
                return "pixel " + std::to_string(x) + "," + std::to_string(y) + " (row " +
                       std::to_string(y / how.cell_height) + ", column " +
                       std::to_string(x / how.cell_width) + "): " + shown(p) + " against " +
                       shown(q);
            }
        }
    }
    return {};
}

// A test in a temporary directory that draws pictures there and reads them.
class picture_test : public scrtool_test {
  protected:
    picture read(const std::string& name) {
        picture image;
        EXPECT_EQ(read_png(dir / name, image), "") << name;
        return image;
    }

    // scrtool png's picture of the file `name`, drawn with `arguments`.
    picture png_of(const std::string& name, std::vector<std::string> arguments = {}) {
        arguments.insert(arguments.begin(), "png");
        arguments.insert(arguments.end(), {"-o", name + ".png", name});
        run_result r = run(arguments);
        EXPECT_EQ(r.status, 0) << r.err;
        return read(name + ".png");
    }
};

// A picture test with ansilove, skipped when ansilove is not on PATH.
template <class base = picture_test>
class ansilove_test : public base {
  protected:
    std::string ansilove;

    void SetUp() override {
        base::SetUp();
        ansilove = find_on_path("ansilove");
        if (ansilove.empty()) {
            TXTCEL_SKIP("ansilove is not on PATH (Debian: apt-get install ansilove)");
        }
    }

    // ansilove's picture of the file `name`, drawn with `arguments`.
    picture ansilove_of(const std::string& name, std::vector<std::string> arguments = {}) {
        arguments.insert(arguments.end(), {"-o", name + ".ansilove.png", name});
        run_result r = run_binary(ansilove, this->dir.path(), arguments);
        EXPECT_EQ(r.status, 0) << r.err << r.out;
        return this->read(name + ".ansilove.png");
    }
};

}  // namespace txtcel::testing
