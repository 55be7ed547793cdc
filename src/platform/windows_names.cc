/*
 * Converts names between UTF-16 and UTF-8 in both directions, one code point at a time, and looks
 * up device names. Going narrow, surrogate pairs are joined before their code is encoded; going
 * wide, each sequence is decoded and then split into units again. Both directions let a lone
 * surrogate through as a three-byte sequence, and the round trip depends on that agreement.
 */
#include "platform/windows_names.h"

#include <cstdint>

namespace txtcel::platform {
namespace {

bool is_high_surrogate(std::uint32_t unit) { return unit >= 0xD800 && unit < 0xDC00; }

bool is_low_surrogate(std::uint32_t unit) { return unit >= 0xDC00 && unit < 0xE000; }

void put_code_point(std::string& out, std::uint32_t code) {
    if (code < 0x80) {
        out += static_cast<char>(code);
    } else if (code < 0x800) {
        out += static_cast<char>(0xC0 | (code >> 6));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
        out += static_cast<char>(0xE0 | (code >> 12));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
        out += static_cast<char>(0xF0 | (code >> 18));
        out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
        out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
        out += static_cast<char>(0x80 | (code & 0x3F));
    }
}

void put_unit(std::wstring& out, std::uint32_t code) {
    if (code < 0x10000) {
        out += static_cast<wchar_t>(code);
        return;
    }
    // For example 0x1F600 leaves 0xF600, whose upper ten bits 0x3D and lower ten 0x200 give the
    // pair D83D DE00.
    code -= 0x10000;
    out += static_cast<wchar_t>(0xD800 | (code >> 10));
    out += static_cast<wchar_t>(0xDC00 | (code & 0x3FF));
}

// The code of the sequence that starts at `at`, with `length` set to its
// bytes; 0 bytes when no valid sequence starts there. The three bytes of a
// lone surrogate are a sequence here, as narrow_name writes them.
std::uint32_t decode(std::string_view text, std::size_t at, std::size_t& length) {
    // The first byte is read before any length check, so `at` must lie inside `text`.
    auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[at + i]); };
    unsigned char lead = byte(0);
    length = 0;
    // 0x80 to 0xBF only continue a sequence, and C0 and C1 could only start overlong two-byte
    // forms, so none of them may lead.
    std::size_t size = lead < 0x80   ? 1
                       : lead < 0xC2 ? 0
                       : lead < 0xE0 ? 2
                       : lead < 0xF0 ? 3
                       : lead < 0xF5 ? 4
                                     : 0;
    if (size == 0 || at + size > text.size()) return 0;
    static const unsigned char LEAD_BITS[] = {0, 0x7F, 0x1F, 0x0F, 0x07};
    std::uint32_t code = lead & LEAD_BITS[size];
    for (std::size_t i = 1; i < size; ++i) {
        if ((byte(i) & 0xC0) != 0x80) return 0;
        code = (code << 6) | (byte(i) & 0x3F);
    }
    // The shortest form only, and nothing past the last code point.
    static const std::uint32_t LEAST[] = {0, 0, 0x80, 0x800, 0x10000};
    // E0 80 80 decodes to 0, below 0x800, and is refused; F4 90 80 80 gives 0x110000, past the
    // end.
    if (code < LEAST[size] || code > 0x10FFFF) return 0;
    length = size;
    return code;
}

}  // namespace

std::string narrow_name(std::wstring_view wide) {
    std::string narrow;
    narrow.reserve(wide.size());
    for (std::size_t i = 0; i < wide.size(); ++i) {
        std::uint32_t unit = static_cast<std::uint16_t>(wide[i]);
        // A high half with no low half right after it, even at the end of the name, falls through
        // and is encoded alone.
        if (is_high_surrogate(unit) && i + 1 < wide.size() &&
            is_low_surrogate(static_cast<std::uint16_t>(wide[i + 1]))) {
            std::uint32_t low = static_cast<std::uint16_t>(wide[++i]);
            unit = 0x10000 + ((unit - 0xD800) << 10) + (low - 0xDC00);
        }
        put_code_point(narrow, unit);
    }
    return narrow;
}

std::wstring wide_name(std::string_view narrow) {
    std::wstring wide;
    // Enough for any input, as no sequence yields more units than it has bytes.
    wide.reserve(narrow.size());
    for (std::size_t i = 0; i < narrow.size();) {
        std::size_t length;
        std::uint32_t code = decode(narrow, i, length);
        if (length == 0) {
            wide += L'\xFFFD';
            // Only one byte is skipped, so E2 82 41 becomes two U+FFFD and then the letter A.
            ++i;
            continue;
        }
        put_unit(wide, code);
        i += length;
    }
    return wide;
}

reserved_device reserved_device_of(std::string_view name) {
    return reserved_device_in(name, WINDOWS_DEVICES);
}

}  // namespace txtcel::platform
