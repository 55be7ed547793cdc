// What a sequence is in ANSI art, after ECMA-48, apart from what it does:
// the bytes of a file are told apart, one at a time, into text and the
// escape sequences among it. A control sequence is ESC [, parameter bytes
// 0x30-0x3F, intermediate bytes 0x20-0x2F and a final byte 0x40-0x7E; the
// strings ESC P, ESC ], ESC X, ESC ^ and ESC _ run to ESC \ (ESC ] to BEL
// too), however long; any other escape is ESC, intermediate bytes and a
// final byte 0x30-0x7E. Nothing here draws, allocates, holds a string or
// prints.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string>

namespace txtcel::formats {

constexpr unsigned char ANSI_ESC = 0x1B;
constexpr unsigned char ANSI_BEL = 0x07;

// A control sequence keeps this many parameters; any more are counted and
// dropped. A parameter's value stops at ANSI_PARAMETER_MAX, however many
// digits it has.
constexpr std::size_t ANSI_MAX_PARAMETERS = 16;
constexpr std::uint32_t ANSI_PARAMETER_MAX = 0xFFFFFFFFu;
constexpr std::size_t ANSI_MAX_INTERMEDIATES = 2;
// CAN and SUB cancel a string, as they cancel a sequence on a VT terminal:
// the string ends without its terminator and the byte is read as itself.
constexpr unsigned char ANSI_CAN = 0x18;
constexpr unsigned char ANSI_SUB = 0x1A;

// A control sequence as read. A parameter left empty ("ESC[;5H") is
// missing; a value is only meaningful where `given` says so.
struct ansi_control_sequence {
    unsigned char private_marker = 0;  // one of < = > ? before the parameters, or 0
    unsigned char final_byte = 0;
    std::size_t parameter_count = 0;  // kept, at most ANSI_MAX_PARAMETERS
    std::array<std::uint32_t, ANSI_MAX_PARAMETERS> values{};
    std::array<bool, ANSI_MAX_PARAMETERS> given{};
    // The parameter came after a colon: it is a sub-parameter of the one
    // before it ("38:2::255:0:0" is one parameter of five parts).
    std::array<bool, ANSI_MAX_PARAMETERS> sub{};
    std::size_t intermediate_count = 0;  // all of them, kept or not
    std::array<unsigned char, ANSI_MAX_INTERMEDIATES> intermediates{};
    // More parameters than are kept, a private marker after the first
    // byte, or a parameter byte after an intermediate: the sequence is
    // well formed as ECMA-48 frames it, but nothing acts on it.
    bool odd = false;
    bool too_many_parameters = false;  // one reason for `odd`

    // The parameter at `index`, or 1 when it is missing or 0, as the
    // cursor sequences read theirs.
    std::uint32_t at_least_one(std::size_t index) const {
        return index < parameter_count && given[index] && values[index] != 0 ? values[index] : 1;
    }
    // The parameter at `index`, 0 when it is missing.
    std::uint32_t value(std::size_t index) const {
        return index < parameter_count && given[index] ? values[index] : 0;
    }
};

enum class ansi_token_kind {
    none,              // the byte is part of a sequence still being read
    text,              // the byte is text: a glyph or a control to act on
    control_sequence,  // the byte ended a control sequence, now in sequence()
    escape,            // the byte ended an escape, now in escape_name()
    string,            // the byte ended a string; string_kind() says which
    interrupted,       // a control sequence or escape was cut by a byte that cannot be in it
    lone_escape,       // ESC was followed by a byte that cannot follow it
};

// What step() made of one byte. When `again` is set the byte was not used:
// it ended the sequence before it (an interrupted one, a lone ESC, or a
// string cancelled), and is to be stepped once more.
struct ansi_step {
    ansi_token_kind kind = ansi_token_kind::none;
    bool again = false;
};

// --- Interface ---

class ansi_tokenizer {
  public:
    // Reads the next byte of the data. A byte that cannot be part of a
    // control sequence or an escape (any but 0x20-0x7E) interrupts one, and
    // one that cannot follow ESC ends the ESC: the sequence is dropped and
    // the byte given back to be stepped again, as text or a new ESC. A
    // string's bytes are all part of it, however many, up to its terminator
    // or a CAN or SUB, which is given back.
    ansi_step step(unsigned char byte);

    // Says that no more data comes. Returns true when a sequence was being
    // read: it is cut short, and dropped; in_string() said whether it was a
    // string.
    bool finish();

    // The control sequence the last step ended.
    const ansi_control_sequence& sequence() const { return sequence_; }
    // The escape the last step ended, as "ESC c" or "ESC (B".
    std::string escape_name() const;
    // The byte after ESC that started the string the last step ended or the
    // one being read (P, ], X, ^ or _), and whether it ended without its
    // terminator, cancelled.
    unsigned char string_kind() const { return string_kind_; }
    bool string_unterminated() const { return string_unterminated_; }
    bool in_string() const { return state_ == state::string || state_ == state::string_escape; }

  private:
    enum class state { ground, escape, escape_intermediate, control, string, string_escape };

    ansi_step parameter(unsigned char byte);

    state state_ = state::ground;
    ansi_control_sequence sequence_;
    std::size_t parameters_seen_ = 0;  // kept or not
    unsigned char escape_byte_ = 0;
    std::size_t escape_intermediate_count_ = 0;  // all of them, kept or not
    std::array<unsigned char, ANSI_MAX_INTERMEDIATES> escape_intermediates_{};
    unsigned char string_kind_ = 0;
    bool string_unterminated_ = false;
};

}  // namespace txtcel::formats
