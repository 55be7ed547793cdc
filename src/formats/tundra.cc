/*
 * Turns a stream of characters and commands into a canvas in two stages. While loads arrive,
 * read() splits them into commands, holding a cut one in pending_ until the next load, and draw()
 * puts each character on a row made on first use, together with the shades of its colours.
 * finish(), called after the last load, flattens those rows into character and attribute pairs and
 * then settles the palette from the shades. A fault goes through refuse(), and from then on both
 * read() and finish() return false.
 */
#include "formats/tundra.h"

#include <algorithm>
#include <cstring>
#include <new>

#include "formats/screen_image.h"

namespace txtcel::formats {
namespace {

constexpr unsigned char POSITION = 1;
constexpr unsigned char FOREGROUND = 2;
constexpr unsigned char BACKGROUND = 4;
constexpr unsigned char BOTH = 6;

// The bytes a command takes, its own among them; 1 for a character.
std::size_t command_size(unsigned char byte) {
    switch (byte) {
        case POSITION:
            return 9;
        case FOREGROUND:
        case BACKGROUND:
            return 6;
        case BOTH:
            return 10;
        default:
            return 1;
    }
}

// Each byte is widened before its shift, as 0x80 or more shifted by 24 would not fit a signed int.
// The bytes 00 00 01 02 give 258.
std::uint32_t big_endian_32(const unsigned char* at) {
    return std::uint32_t{at[0]} << 24 | std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 |
           at[3];
}

// A colour's 4 bytes: the first is not used.
std::uint32_t colour_at(const unsigned char* at) {
    return std::uint32_t{at[1]} << 16 | std::uint32_t{at[2]} << 8 | at[3];
}

rgb rgb_of(std::uint32_t colour) {
    return {static_cast<int>(colour >> 16 & 0xFF), static_cast<int>(colour >> 8 & 0xFF),
            static_cast<int>(colour & 0xFF)};
}

// The inverse of rgb_of() for parts of 0 to 255, so that VGA's colours and those of the file
// compare as plain numbers.
std::uint32_t packed(const rgb& colour) {
    return static_cast<std::uint32_t>(colour.red) << 16 |
           static_cast<std::uint32_t>(colour.green) << 8 | static_cast<std::uint32_t>(colour.blue);
}

}  // namespace

// The size is tested first, so a shorter buffer is never compared.
bool is_tundra_header(const unsigned char* head, std::size_t size) {
    return size >= TUNDRA_HEADER_SIZE && std::memcmp(head, TUNDRA_MAGIC, TUNDRA_HEADER_SIZE) == 0;
}

// A width of 0 becomes 80, as draw() needs at least one cell in a row to write to.
tundra_reader::tundra_reader(std::uint32_t width, ansi_limits limits)
    : width_(width == 0 ? TUNDRA_WIDTH : width), limits_(limits) {
    // VGA's own colour goes in first, which is what lets a shade of 0 mean "nothing lost" in
    // lay_out_colours().
    for (unsigned number = 0; number < shades_.size(); ++number) {
        shades_[number].push_back(packed(VGA_COLOURS[number]));
    }
}

bool tundra_reader::read(const unsigned char* data, std::size_t size) {
    std::size_t i = 0;
    while (i < size && !refused()) {
        if (pending_size_ > 0) {
            // Takes only what the held command still lacks: with 3 of 10 bytes held, a load of 4
            // makes 7 and the command waits on.
            std::size_t take = std::min(pending_wanted_ - pending_size_, size - i);
            std::memcpy(pending_ + pending_size_, data + i, take);
            pending_size_ += take;
            i += take;
            if (pending_size_ < pending_wanted_) break;
            // Emptied before the command runs, or finish() would report it as cut short; the bytes
            // themselves stay for command() to read.
            pending_size_ = 0;
            command(pending_);
            continue;
        }
        const std::size_t wanted = command_size(data[i]);
        if (wanted == 1) {
            draw(data[i]);
            ++i;
        } else if (size - i >= wanted) {
            command(data + i);
            i += wanted;
        } else {
            // At least 1 byte and at most 9 are left here, so they fit in pending_, and a size
            // above 0 marks a command as held.
            pending_wanted_ = wanted;
            pending_size_ = size - i;
            std::memcpy(pending_, data + i, pending_size_);
            i = size;
        }
    }
    return !refused();
}

void tundra_reader::command(const unsigned char* bytes) {
    switch (bytes[0]) {
        case POSITION: {
            const std::uint32_t row = big_endian_32(bytes + 1);
            const std::uint32_t column = big_endian_32(bytes + 5);
            // Only the column is checked here. The row is left to draw(), so a move far down is no
            // fault unless something is drawn there.
            if (column >= width_) {
                refuse(tundra_status::corrupt, "has a position at column " +
                                                   std::to_string(column) + ", past the " +
                                                   std::to_string(width_) + " of a row");
                return;
            }
            row_ = row;
            column_ = column;
            return;
        }
        case FOREGROUND:
            set_colours(colour_at(bytes + 2), background_);
            break;
        case BACKGROUND:
            set_colours(foreground_, colour_at(bytes + 2));
            break;
        default:
            set_colours(colour_at(bytes + 2), colour_at(bytes + 6));
            break;
    }
    // Drawn after the colours are set, so the character already wears them.
    draw(bytes[1]);
}

void tundra_reader::set_colours(std::uint32_t foreground, std::uint32_t background) {
    if (foreground == foreground_ && background == background_) return;
    const unsigned fore = nearest_vga_colour(rgb_of(foreground), 16);
    const unsigned back = nearest_vga_colour(rgb_of(background), 16);
    // Foreground 7 on background 1 gives 0x17; a background of 8 or more sets bit 7, which ice_
    // later reports.
    attribute_ = static_cast<unsigned char>(fore | back << 4);
    foreground_shade_ = shade_of(fore, foreground);
    background_shade_ = shade_of(back, background);
    foreground_ = foreground;
    background_ = background;
}

unsigned char tundra_reader::shade_of(unsigned number, std::uint32_t colour) {
    std::vector<std::uint32_t>& shades = shades_[number];
    for (std::size_t shade = 0; shade < shades.size(); ++shade) {
        if (shades[shade] == colour) return static_cast<unsigned char>(shade);
    }
    // Places 0 to 254 are the ones handed out, so 255 cannot be mistaken for a real place.
    if (shades.size() == OTHER_SHADE) return OTHER_SHADE;
    shades.push_back(colour);
    return static_cast<unsigned char>(shades.size() - 1);
}

// Returns false so that finish() can pass it straight on.
bool tundra_reader::refuse(tundra_status status, std::string text) {
    status_ = status;
    error_ = std::move(text);
    refused_row_ = row_;
    return false;
}

void tundra_reader::draw(unsigned char character) {
    // The wrap waits for the next character, so a file that just fills its last row gains no empty
    // row after it.
    if (column_ >= width_) {
        column_ = 0;
        ++row_;
    }
    // The limits and the map are consulted only when the row changes; current_ stays valid as rows
    // are added, since a std::map does not move its elements.
    if (current_ == nullptr || current_row_ != row_) {
        if (row_ >= limits_.rows) {
            refuse(tundra_status::too_many_rows, "");
            return;
        }
        // Counts the whole canvas down to this row, drawn on or not, as finish() lays it all out:
        // row 99 at width 80 needs 8,000 cells.
        if ((row_ + 1) * width_ > limits_.cells) {
            refuse(tundra_status::too_many_cells, "");
            return;
        }
        try {
            // A row already drawn on is kept as it is, so coming back to it replaces only the
            // cells drawn again.
            auto [at, made] = drawn_.try_emplace(row_);
            if (made) {
                std::vector<unsigned char>& cells = at->second.cells;
                // The zeros leave both shades at VGA's own for cells that are never drawn.
                cells.assign(4 * std::size_t{width_}, 0);
                for (std::size_t cell = 0; cell < cells.size(); cell += 4) {
                    cells[cell] = BLANK_CHAR;
                    cells[cell + 1] = DEFAULT_ATTRIBUTE;
                }
            }
            current_ = &at->second;
            current_row_ = row_;
        } catch (const std::bad_alloc&) {
            refuse(tundra_status::no_memory, "");
            return;
        }
    }
    unsigned char* cell = current_->cells.data() + 4 * static_cast<std::size_t>(column_);
    cell[0] = character;
    cell[1] = attribute_;
    cell[2] = foreground_shade_;
    cell[3] = background_shade_;
    ++column_;
}

bool tundra_reader::finish() {
    if (refused()) return false;
    if (pending_size_ > 0) {
        const char* what = pending_[0] == POSITION ? "a position" : "a colour";
        return refuse(tundra_status::corrupt, std::string("ends inside ") + what);
    }
    // The map is ordered by row, so its last key is the lowest row drawn on: a single character on
    // row 4 makes 5 rows.
    rows_ = drawn_.empty() ? 0 : drawn_.rbegin()->first + 1;
    try {
        cells_.assign(2 * rows_ * width_, BLANK_CHAR);
    } catch (const std::bad_alloc&) {
        return refuse(tundra_status::no_memory, "");
    }
    for (std::size_t cell = 1; cell < cells_.size(); cell += 2) cells_[cell] = DEFAULT_ATTRIBUTE;
    for (const auto& [row, drawn] : drawn_) {
        unsigned char* to = cells_.data() + 2 * row * width_;
        for (std::size_t cell = 0; cell < width_; ++cell) {
            to[2 * cell] = drawn.cells[4 * cell];
            to[2 * cell + 1] = drawn.cells[4 * cell + 1];
        }
    }
    // Needs rows_ and the shades, which the canvas does not carry, so it runs before drawn_ is
    // cleared.
    lay_out_colours();
    drawn_.clear();
    return true;
}

// Which colour each VGA number stands for, as the cells show them, and
// whether two of them share one; then the palette, or the count of the
// cells that lose their own colours.
void tundra_reader::lay_out_colours() {
    std::array<int, 16> shown;  // the shade each number shows, -1 for none
    shown.fill(-1);
    bool shared = false;
    // Notes a shade shown at a VGA number. Shades 0 and 1 both at number 4 clash, as a palette has
    // one entry for each number; OTHER_SHADE clashes by itself, since its colour was not kept.
    auto show = [&shown, &shared](unsigned number, unsigned char shade) {
        if (shade == OTHER_SHADE || (shown[number] >= 0 && shown[number] != shade)) {
            shared = true;
        }
        shown[number] = shade;
    };
    for (const auto& [row, drawn] : drawn_) {
        for (std::size_t at = 0; at < drawn.cells.size(); at += 4) {
            const unsigned attribute = drawn.cells[at + 1];
            show(attribute & 0x0F, drawn.cells[at + 2]);
            show(attribute >> 4, drawn.cells[at + 3]);
            ice_ = ice_ || attribute >= 0x80;
        }
    }
    // Rows never drawn on are blank, light grey on black.
    if (drawn_.size() < rows_) {
        // These blanks claim VGA's own colours at numbers 7 and 0, so another shade at either one
        // rules the palette out.
        show(DEFAULT_ATTRIBUTE & 0x0F, 0);
        show(DEFAULT_ATTRIBUTE >> 4, 0);
    }
    if (!shared) {
        std::array<rgb, 16> colours = VGA_COLOURS;
        bool differs = false;
        for (unsigned number = 0; number < shown.size(); ++number) {
            // Skips numbers not shown (-1) and those showing VGA's own (0). OTHER_SHADE cannot get
            // here, as it sets shared, so the index is within the list.
            if (shown[number] > 0) {
                colours[number] = rgb_of(shades_[number][static_cast<std::size_t>(shown[number])]);
                differs = true;
            }
        }
        if (differs) palette_ = colours;
        return;
    }
    for (const auto& [row, drawn] : drawn_) {
        for (std::size_t at = 0; at < drawn.cells.size(); at += 4) {
            // A cell counts once, even when both its colours were changed.
            if (drawn.cells[at + 2] != 0 || drawn.cells[at + 3] != 0) ++approximated_;
        }
    }
}

}  // namespace txtcel::formats
