/*
 * Splits a byte stream into plain text, escapes, control sequences and strings, one byte per call,
 * without acting on what they mean. step() is a state machine whose state lasts between calls, so
 * a sequence may be spread over several reads. An empty step means that nothing is complete yet; a
 * token kind means that its details can be read from the members. A step whose second value is
 * true ended a sequence at a byte outside it, and since the state is already ground, that byte can
 * be stepped again as ordinary input.
 */
#include "formats/ansi_sequences.h"

#include <algorithm>

namespace txtcel::formats {
namespace {

constexpr unsigned char CONTROL_INTRODUCER = '[';
constexpr unsigned char STRING_TERMINATOR = '\\';

// All five also lie in the range of escape_final(), so step() has to test them first. After an
// intermediate they are plain finals: ESC ( X is an escape, not a string.
bool starts_string(unsigned char byte) {
    return byte == 'P' || byte == ']' || byte == 'X' || byte == '^' || byte == '_';
}

bool intermediate(unsigned char byte) { return byte >= 0x20 && byte <= 0x2F; }

// The final byte of an escape: ESC Fp, Fe and Fs, and after intermediates
// the final of an nF escape.
bool escape_final(unsigned char byte) { return byte >= 0x30 && byte <= 0x7E; }

}  // namespace

ansi_step ansi_tokenizer::parameter(unsigned char byte) {
    ansi_control_sequence& s = sequence_;
    // ECMA-48 puts every parameter byte before the intermediates.
    if (s.intermediate_count > 0) s.odd = true;
    if (byte >= '<' && byte <= '?') {
        if (parameters_seen_ == 0 && s.private_marker == 0) {
            s.private_marker = byte;
        } else {
            s.odd = true;
        }
        return {};
    }
    // Only a digit or separator opens the first parameter, so ESC[m has none, while ESC[;5H has
    // two, the first not given.
    if (parameters_seen_ == 0) parameters_seen_ = 1;
    if (byte == ';' || byte == ':') {
        ++parameters_seen_;
        if (parameters_seen_ > ANSI_MAX_PARAMETERS) {
            s.odd = true;
            s.too_many_parameters = true;
        } else if (byte == ':') {
            // The mark goes on the parameter the colon opens: in 38:5:1 the 5 and the 1 are
            // marked, the 38 is not.
            s.sub[parameters_seen_ - 1] = true;
        }
    } else if (parameters_seen_ <= ANSI_MAX_PARAMETERS) {
        // A digit; a value too large for its type stops at the largest.
        std::size_t index = parameters_seen_ - 1;
        std::uint32_t digit = byte - '0';
        std::uint32_t& value = s.values[index];
        // The test comes before the multiplication, so nothing overflows, and a value at the
        // largest stays there through further digits.
        value = value > (ANSI_PARAMETER_MAX - digit) / 10 ? ANSI_PARAMETER_MAX : value * 10 + digit;
        // Tells a written 0 from a parameter left out, as both hold the value 0.
        s.given[index] = true;
    }
    s.parameter_count =
        parameters_seen_ < ANSI_MAX_PARAMETERS ? parameters_seen_ : ANSI_MAX_PARAMETERS;
    return {};
}

ansi_step ansi_tokenizer::step(unsigned char byte) {
    switch (state_) {
        case state::ground:
            if (byte == ANSI_ESC) {
                state_ = state::escape;
                return {};
            }
            return {ansi_token_kind::text, false};
        case state::escape:
            if (byte == CONTROL_INTRODUCER) {
                state_ = state::control;
                sequence_ = ansi_control_sequence{};
                parameters_seen_ = 0;
                return {};
            }
            if (starts_string(byte)) {
                state_ = state::string;
                string_kind_ = byte;
                string_unterminated_ = false;
                return {};
            }
            // Reset only on the way in from ESC; later intermediates enter at the next case and
            // keep the count. The state is still escape here, which is how a lone ESC is told from
            // an escape cut off after an intermediate.
            escape_intermediate_count_ = 0;
            [[fallthrough]];
        case state::escape_intermediate:
            if (intermediate(byte)) {
                if (escape_intermediate_count_ < ANSI_MAX_INTERMEDIATES) {
                    escape_intermediates_[escape_intermediate_count_] = byte;
                }
                ++escape_intermediate_count_;
                state_ = state::escape_intermediate;
                return {};
            }
            if (escape_final(byte)) {
                state_ = state::ground;
                escape_byte_ = byte;
                return {ansi_token_kind::escape, false};
            }
            // A control, DEL or a byte above 0x7E, even a second ESC, cannot
            // follow: the ESC alone is dropped and the byte read as itself.
            {
                const bool lone = state_ == state::escape;
                state_ = state::ground;
                return {lone ? ansi_token_kind::lone_escape : ansi_token_kind::interrupted, true};
            }
        case state::control:
            if (byte >= 0x30 && byte <= 0x3F) return parameter(byte);
            if (byte >= 0x20 && byte <= 0x2F) {
                if (sequence_.intermediate_count < ANSI_MAX_INTERMEDIATES) {
                    sequence_.intermediates[sequence_.intermediate_count] = byte;
                }
                // Counts on past what is stored, so whoever reads the intermediates must bound the
                // index.
                ++sequence_.intermediate_count;
                return {};
            }
            state_ = state::ground;
            if (byte >= 0x40 && byte <= 0x7E) {
                sequence_.final_byte = byte;
                return {ansi_token_kind::control_sequence, false};
            }
            return {ansi_token_kind::interrupted, true};
        case state::string:
        case state::string_escape: {
            bool after_escape = state_ == state::string_escape;
            state_ = state::string;
            if ((after_escape && byte == STRING_TERMINATOR) ||
                (byte == ANSI_BEL && string_kind_ == ']')) {
                state_ = state::ground;
                return {ansi_token_kind::string, false};
            }
            if (byte == ANSI_ESC) {
                state_ = state::string_escape;
                return {};
            }
            // Still reported as a string, so its kind is known, but marked unterminated.
            if (byte == ANSI_CAN || byte == ANSI_SUB) {
                state_ = state::ground;
                string_unterminated_ = true;
                return {ansi_token_kind::string, true};
            }
            return {};
        }
    }
    return {};
}

std::string ansi_tokenizer::escape_name() const {
    std::string name = "ESC ";
    for (std::size_t i = 0; i < std::min(escape_intermediate_count_, ANSI_MAX_INTERMEDIATES); ++i) {
        name += static_cast<char>(escape_intermediates_[i]);
    }
    return name + static_cast<char>(escape_byte_);
}

// True when the data ended inside a sequence or string; a second call returns false.
bool ansi_tokenizer::finish() {
    bool cut = state_ != state::ground;
    state_ = state::ground;
    return cut;
}

}  // namespace txtcel::formats
