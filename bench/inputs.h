// Deterministic benchmark inputs, the same bytes on every run:
//   prose    CR LF lines of 0 to 79 printable characters, about 45 on average
//   long     LF lines of 200 to 2000 characters
//   crdense  bytes where CR, LF and CR LF are frequent, and no 0x1A
//   boxes    CR LF lines of 0 to 79 code page 437 box-drawing and block
//            characters (0xB0 to 0xDF), with a blank now and then
#pragma once

#include <cstdint>
#include <string>

namespace txtcel::bench {

// A small fixed generator (xorshift).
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

inline void append_line(std::string& out, generator& g, std::uint32_t length,
                        const char* line_end) {
    for (std::uint32_t i = 0; i < length; ++i) {
        out += g.below(6) == 0 ? ' ' : static_cast<char>('a' + g.below(26));
    }
    out += line_end;
}

// The kinds of input, each a line of its own below.
constexpr const char* INPUT_KINDS[] = {"prose", "long", "crdense", "boxes"};

inline bool is_input_kind(const std::string& kind) {
    for (const char* k : INPUT_KINDS) {
        if (kind == k) return true;
    }
    return false;
}

// Appends at least `size` bytes of the kind to `out`, ending on a whole line
// or piece. The generator carries on from call to call.
inline void append_input(std::string& out, const std::string& kind, std::size_t size,
                         generator& g) {
    std::size_t goal = out.size() + size;
    while (out.size() < goal) {
        if (kind == "prose") {
            // Mostly full lines with some short and blank ones: a mean near 45.
            std::uint32_t length = g.below(4) == 0 ? g.below(30) : 30 + g.below(50);
            append_line(out, g, length, "\r\n");
        } else if (kind == "long") {
            append_line(out, g, 200 + g.below(1801), "\n");
        } else if (kind == "boxes") {
            std::uint32_t length = g.below(80);
            for (std::uint32_t i = 0; i < length; ++i) {
                out += g.below(8) == 0 ? ' ' : static_cast<char>(0xB0 + g.below(48));
            }
            out += "\r\n";
        } else {
            static const char bytes[] = {'\r', '\r', '\r', '\n', 'a', ' ', '\x80', '\t',
                                         'b',  'c',  'd',  'e',  'f', 'g', 'h',    'i'};
            out += bytes[g.below(sizeof bytes)];
        }
    }
}

}  // namespace txtcel::bench
