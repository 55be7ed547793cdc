// Pictures read back with libpng, for the tests that check what a renderer
// drew, and the lookup of a renderer on PATH.
#pragma once

#include <png.h>
#include <unistd.h>

#include <cstddef>
#include <cstdlib>
#include <filesystem>
#include <sstream>
#include <string>
#include <vector>

namespace txtcel::testing {

struct colour {
    unsigned red, green, blue;
    bool operator==(const colour& other) const {
        return red == other.red && green == other.green && blue == other.blue;
    }
};

struct picture {
    unsigned width = 0;
    unsigned height = 0;
    std::vector<unsigned char> rgb;  // rows top to bottom, 3 bytes a pixel

    colour at(unsigned x, unsigned y) const {
        const unsigned char* p = &rgb[3 * (static_cast<std::size_t>(y) * width + x)];
        return {p[0], p[1], p[2]};
    }
};

// Reads a PNG file as 8-bit RGB, whatever its own format. Returns an empty
// string, or what libpng said was wrong.
inline std::string read_png(const std::filesystem::path& path, picture& out) {
    png_image image{};
    image.version = PNG_IMAGE_VERSION;
    if (png_image_begin_read_from_file(&image, path.c_str()) == 0) return image.message;
    image.format = PNG_FORMAT_RGB;
    out.width = image.width;
    out.height = image.height;
    out.rgb.resize(PNG_IMAGE_SIZE(image));
    if (png_image_finish_read(&image, nullptr, out.rgb.data(), 0, nullptr) == 0) {
        return image.message;
    }
    return {};
}

// The full path of `program` on PATH, or an empty string.
inline std::string find_on_path(const std::string& program) {
    const char* path = std::getenv("PATH");
    std::istringstream directories(path != nullptr ? path : "");
    for (std::string directory; std::getline(directories, directory, ':');) {
        std::filesystem::path candidate =
            std::filesystem::path(directory.empty() ? "." : directory) / program;
        if (access(candidate.c_str(), X_OK) == 0) return candidate.string();
    }
    return {};
}

}  // namespace txtcel::testing
