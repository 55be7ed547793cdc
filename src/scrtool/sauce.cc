// scrtool sauce show, add and strip: the SAUCE record that carries a screen
// image's width and credits at the end of its file.
#include "formats/sauce.h"

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "conversion/utf8_text.h"
#include "glyphs/glyphs.h"
#include "scrtool/commands.h"
#include "scrtool/sauce_fields.h"
#include "scrtool/screen_formats.h"
#include "scrtool/screen_layout.h"
#include "scrtool/screen_source.h"
#include "scrtool/status.h"
#include "scrtool/streams.h"

namespace txtcel::scrtool {
namespace {

using formats::sauce_reading;
using formats::sauce_record;
using formats::sauce_status;

constexpr const char* DEFAULT_FONT = "IBM VGA";
// TInfo1 has 16 bits.
constexpr std::uint64_t MAX_ANSI_WIDTH = 65535;

// Text from the command line, in UTF-8, as code page 437 bytes. Returns
// false with `bad` set to the first character that has no glyph (or to
// U+FFFD for invalid UTF-8).
bool to_cp437(const std::string& utf8, std::string& out, char32_t& bad) {
    out.clear();
    const auto* bytes = reinterpret_cast<const unsigned char*>(utf8.data());
    for (std::size_t i = 0; i < utf8.size();) {
        utf8_sequence found{1, true, false, bytes[i]};
        if (bytes[i] >= 0x80) found = decode_utf8_sequence(bytes + i, utf8.size() - i);
        int byte = found.valid ? glyphs::cp437_byte(found.code_point) : -1;
        if (byte < 0) {
            bad = found.valid ? found.code_point : 0xFFFD;
            return false;
        }
        out += static_cast<char>(byte);
        i += found.size;
    }
    return true;
}

// Code page 437 bytes of a field as UTF-8, each byte its glyph.
std::string to_utf8(const std::string& cp437) {
    std::string out;
    for (char c : cp437) {
        const glyphs::utf8_glyph& glyph = glyphs::utf8_glyph_of(static_cast<unsigned char>(c));
        out.append(glyph.bytes, glyph.size);
    }
    return out;
}

std::string hex_code_point(char32_t code_point) {
    static const char DIGITS[] = "0123456789ABCDEF";
    std::string hex;
    for (char32_t rest = code_point; rest != 0 || hex.size() < 4; rest >>= 4) {
        hex.insert(hex.begin(), DIGITS[rest & 15]);
    }
    return "U+" + hex;
}

const char* data_type_name(unsigned type) {
    static const char* const NAMES[] = {"None",       "Character", "Bitmap",  "Vector",    "Audio",
                                        "BinaryText", "XBin",      "Archive", "Executable"};
    return type < sizeof NAMES / sizeof NAMES[0] ? NAMES[type] : "unknown";
}

// The name of a file type, where its data type names them: Character's.
const char* file_type_name(unsigned data_type, unsigned type) {
    static const char* const CHARACTER[] = {"ASCII",  "ANSi", "ANSiMation", "RIP script", "PCBoard",
                                            "Avatar", "HTML", "Source",     "TundraDraw"};
    if (data_type != formats::SAUCE_DATA_CHARACTER) return "";
    return type < sizeof CHARACTER / sizeof CHARACTER[0] ? CHARACTER[type] : "unknown";
}

std::string json_string(const std::string& text) {
    std::string out = "\"";
    for (char c : text) {
        if (c == '"' || c == '\\') out += '\\';
        out += c;
    }
    return out + "\"";
}

// The record's fields, one "name: value" a line, or as one JSON object on
// a line of its own; lines end as the system's messages do.
std::string describe(const sauce_reading& reading, bool json) {
    const std::string end(platform::message_line_end());
    const sauce_record& r = reading.record;
    struct field {
        const char* name;
        const char* key;
        std::string value;
        bool text;
    };
    std::uint64_t width = record_width(r);
    std::vector<field> fields = {
        {"title", "title", to_utf8(r.title), true},
        {"author", "author", to_utf8(r.author), true},
        {"group", "group", to_utf8(r.group), true},
        {"date", "date", to_utf8(r.date), true},
        {"file size", "file_size", std::to_string(r.file_size), false},
        {"data size", "data_size", std::to_string(reading.data_size), false},
        {"data type", "data_type", std::to_string(r.data_type), false},
        {"data type name", "data_type_name", data_type_name(r.data_type), true},
        {"file type", "file_type", std::to_string(r.file_type), false},
        {"file type name", "file_type_name", file_type_name(r.data_type, r.file_type), true},
        {"width", "width", std::to_string(width), false},
        {"tinfo1", "tinfo1", std::to_string(r.tinfo1), false},
        {"tinfo2", "tinfo2", std::to_string(r.tinfo2), false},
        {"tinfo3", "tinfo3", std::to_string(r.tinfo3), false},
        {"tinfo4", "tinfo4", std::to_string(r.tinfo4), false},
        {"tflags", "tflags", std::to_string(r.tflags), false},
        {"ice colours", "ice_colours", formats::sauce_ice_colours(r.tflags) ? "true" : "false",
         false},
        {"letter spacing", "letter_spacing",
         std::to_string(formats::sauce_letter_spacing_bits(r.tflags)), false},
        {"aspect ratio", "aspect_ratio", std::to_string(formats::sauce_aspect_ratio_bits(r.tflags)),
         false},
        {"font", "font", to_utf8(r.font_name), true},
    };
    std::string out;
    if (!json) {
        for (const field& f : fields) out += std::string(f.name) + ": " + f.value + end;
        out += "comments: " + std::to_string(r.comments.size()) + end;
        for (const std::string& line : r.comments) out += "comment: " + to_utf8(line) + end;
        return out;
    }
    out = "{";
    for (const field& f : fields) {
        out += json_string(f.key) + ": " + (f.text ? json_string(f.value) : f.value) + ", ";
    }
    out += "\"comments\": [";
    for (std::size_t i = 0; i < r.comments.size(); ++i) {
        out += (i == 0 ? "" : ", ") + json_string(to_utf8(r.comments[i]));
    }
    return out + "]}" + end;
}

// Opens the input and reads its record; a pipe is spooled first.
int open_with_record(const sauce_options& options, input_file& input, sauce_reading& reading) {
    if (int status = open_input(options.input, input)) return status;
    if (int status = spool_input(input)) return status;
    return read_record(input, reading);
}

// Opens the output of add and strip: the input itself in place, unless -o
// names another file (or "-" is the input: then standard output).
int open_rewrite(const sauce_options& options, const input_file& input, output_file& output) {
    bool in_place = options.output.empty() && input.name != STANDARD_STREAM;
    if (in_place) return open_output(input.name, input_file{}, output);
    return open_output(options.output, input, output);
}

std::string output_name_of(const sauce_options& options, const input_file& input) {
    return options.output.empty() && input.name != STANDARD_STREAM ? input.name : options.output;
}

// Writes the data of `input` (its first `data_size` bytes) and `tail`.
int rewrite(const sauce_options& options, input_file& input, std::uint64_t data_size,
            const std::vector<unsigned char>& tail) {
    if (int status = check_output_kind(output_name_of(options, input), output_kind::bytes)) {
        return status;
    }
    output_file output;
    if (int status = open_rewrite(options, input, output)) return status;
    byte_writer out;
    if (!out.start(output)) return finish_output(output, STATUS_FAILED);
    int status = copy_input(input, 0, data_size, out);
    if (status == STATUS_OK) out.put(tail.data(), tail.size());
    out.flush();
    if (out.failed()) status = STATUS_FAILED;
    // In place the input is the target, and Windows renames nothing over a
    // file that is open: the input is closed before the output is finished.
    platform::close_file(input.file);
    return finish_output(output, status);
}

// Takes a text option into a record field, or says why it cannot be.
bool take_text(const char* option, const std::string& value, std::string& field) {
    char32_t bad = 0;
    if (to_cp437(value, field, bad)) return true;
    complain(std::string(option) + ": " +
             (bad == 0xFFFD ? std::string("invalid UTF-8")
                            : hex_code_point(bad) + " has no code page 437 glyph"));
    return false;
}

// Makes `record` say what its format's record says of the screen's size:
// an XBin file says its own; ANSI art is drawn to find its rows; a screen
// image's width is -w, else 80, and even. Returns STATUS_OK, or the
// failure's status after saying why.
int say_size(const sauce_options& options, screen_source& source, sauce_record& record) {
    const screen_layout& layout = source.layout;
    switch (layout.row->record) {
        case record_kind::xbin:
            formats::set_xbin_size(record, layout.xbin->width, layout.xbin->height);
            return STATUS_OK;
        case record_kind::character:
            if (int status = start_cells(source)) return status;
            // Rows not counted are left unsaid.
            formats::set_ansi_size(record, layout.width, layout.cells.value_or(0) / layout.width);
            record.file_type = layout.row->written.file_type;
            record.tflags = formats::with_sauce_ice_colours(record.tflags, layout.ice);
            return STATUS_OK;
        case record_kind::binary_text: {
            std::string error;
            if (formats::set_binary_text_width(
                    record, options.width != 0 ? options.width : DEFAULT_WIDTH, error)) {
                return STATUS_OK;
            }
            complain("--width: " + error);
            return STATUS_USAGE;
        }
    }
    return STATUS_FAILED;  // not a kind of record: the switch names them all
}

}  // namespace

sauce_record fresh_sauce_record() {
    sauce_record record;
    record.date = formats::today_sauce_date();
    record.font_name = DEFAULT_FONT;
    return record;
}

int take_sauce_fields(const sauce_fields& fields, sauce_record& record) {
    std::string taken;
    const struct {
        const char* option;
        const std::optional<std::string>& value;
        std::string& field;
    } texts[] = {{"--title", fields.title, record.title},
                 {"--author", fields.author, record.author},
                 {"--group", fields.group, record.group},
                 {"--font", fields.font, record.font_name}};
    for (const auto& text : texts) {
        if (text.value && !take_text(text.option, *text.value, text.field)) return STATUS_USAGE;
    }
    if (!fields.comments.empty()) {
        record.comments.clear();
        for (const std::string& line : fields.comments) {
            if (!take_text("--comment", line, taken)) return STATUS_USAGE;
            record.comments.push_back(taken);
        }
    }
    if (fields.date) {
        if (!formats::valid_sauce_date(*fields.date)) {
            complain("--date: '" + printable_name(*fields.date) +
                     "' is not a real date as CCYYMMDD");
            return STATUS_USAGE;
        }
        record.date = *fields.date;
    }
    // The sizes of the fields are checked as the record would be written.
    std::vector<unsigned char> tail;
    std::string error;
    if (!formats::write_sauce(record, tail, error)) {
        complain(error);
        return STATUS_USAGE;
    }
    return STATUS_OK;
}

std::vector<unsigned char> carried_record(const sauce_reading& reading, sauce_record record,
                                          std::uint64_t data_size, const std::string& name) {
    std::vector<unsigned char> tail;
    if (reading.status != sauce_status::found) return tail;
    record.file_size = formats::sauce_file_size(data_size);
    std::string error;
    if (!formats::write_sauce(record, tail, error)) {
        complain_about(name, "warning: its SAUCE record is not carried over: " + error);
        tail.clear();
    }
    return tail;
}

int run_sauce_show(const sauce_options& options) {
    input_file input;
    sauce_reading reading;
    if (int status = open_with_record(options, input, reading)) return status;
    if (reading.status != sauce_status::found) {
        complain_about(input.name, "has no SAUCE record");
        return STATUS_FAILED;
    }
    if (!reading.file_size_matches) {
        complain_about(input.name, "warning: the record's FileSize is " +
                                       std::to_string(reading.record.file_size) +
                                       " bytes, but the data is " +
                                       std::to_string(reading.data_size));
    }
    if (reading.comment_id_missing) {
        complain_about(input.name,
                       "warning: the record counts comment lines, but no COMNT "
                       "block is there");
    }
    output_file output;
    if (int status = open_output(options.output, input, output)) return status;
    byte_writer out;
    if (!out.start(output)) return finish_output(output, STATUS_FAILED);
    out.put(describe(reading, options.json));
    out.flush();
    return finish_output(output, out.failed() ? STATUS_FAILED : STATUS_OK);
}

int run_sauce_add(const sauce_options& options) {
    // Every field is settled before anything is read.
    sauce_record record = fresh_sauce_record();
    if (int status = take_sauce_fields(options.fields, record)) return status;
    record.tflags = formats::with_sauce_ice_colours(record.tflags, options.ice);
    std::string error;
    if (options.width > MAX_ANSI_WIDTH) {
        complain("--width: at most " + std::to_string(MAX_ANSI_WIDTH) + " cells a row");
        return STATUS_USAGE;
    }

    input_file input;
    sauce_reading reading;
    if (int status = open_with_record(options, input, reading)) return status;
    if (reading.status == sauce_status::found && !options.replace) {
        complain_about(input.name, "has a SAUCE record already; give --replace to replace it");
        return STATUS_FAILED;
    }
    screen_source source;
    source_request request;
    request.width = options.width;
    request.from = options.from;
    request.ice = options.ice;
    if (int status = describe_screen_source(input, request, source)) return status;
    if (int status = say_size(options, source, record)) return status;
    const screen_layout& layout = source.layout;
    const std::uint64_t data_size = *layout.data_size;
    record.file_size = formats::sauce_file_size(data_size);
    std::vector<unsigned char> tail;
    formats::write_sauce(record, tail, error);
    return rewrite(options, input, data_size, tail);
}

int run_sauce_strip(const sauce_options& options) {
    input_file input;
    sauce_reading reading;
    if (int status = open_with_record(options, input, reading)) return status;
    if (reading.status != sauce_status::found) {
        complain_about(input.name, "has no SAUCE record");
        return STATUS_FAILED;
    }
    return rewrite(options, input, reading.data_size, {});
}

}  // namespace txtcel::scrtool
