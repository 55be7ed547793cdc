// Writes a deterministic test input of a given kind and size:
//   prose  CR LF lines of 0 to 79 printable characters, about 45 on average
//   long   LF lines of 200 to 2000 characters
//   crdense  bytes where CR, LF and CR LF are frequent, and no 0x1A
#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <string>

namespace {

// A small fixed generator, so that every run makes the same bytes.
struct generator {
    std::uint64_t state = 0x9E3779B97F4A7C15u;
    std::uint32_t next() {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<std::uint32_t>(state >> 16);
    }
    std::uint32_t below(std::uint32_t n) { return next() % n; }
};

void append_line(std::string& out, generator& g, std::uint32_t length, const char* line_end) {
    for (std::uint32_t i = 0; i < length; ++i) {
        out += g.below(6) == 0 ? ' ' : static_cast<char>('a' + g.below(26));
    }
    out += line_end;
}

}  // namespace

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_input prose|long|crdense BYTES OUTPUT\n");
        return 2;
    }
    const std::string kind = argv[1];
    const std::uint64_t size = std::strtoull(argv[2], nullptr, 10);
    std::FILE* out = std::fopen(argv[3], "wb");
    if (out == nullptr) {
        std::perror(argv[3]);
        return 1;
    }
    generator g;
    std::string chunk;
    for (std::uint64_t written = 0; written < size;) {
        chunk.clear();
        while (chunk.size() < (1u << 20)) {
            if (kind == "prose") {
                // Mostly full lines with some short and blank ones: mean near 45.
                std::uint32_t length = g.below(4) == 0 ? g.below(30) : 30 + g.below(50);
                append_line(chunk, g, length, "\r\n");
            } else if (kind == "long") {
                append_line(chunk, g, 200 + g.below(1801), "\n");
            } else if (kind == "crdense") {
                static const char bytes[] = {'\r', '\n', 'a', ' ', '\x80', '\t'};
                chunk += bytes[g.below(sizeof bytes)];
            } else {
                std::fprintf(stderr, "make_input: unknown kind %s\n", kind.c_str());
                return 2;
            }
        }
        std::size_t take = static_cast<std::size_t>(std::min<std::uint64_t>(chunk.size(), size - written));
        if (std::fwrite(chunk.data(), 1, take, out) != take) {
            std::perror(argv[3]);
            return 1;
        }
        written += take;
    }
    if (std::fclose(out) != 0) {
        std::perror(argv[3]);
        return 1;
    }
    return 0;
}
