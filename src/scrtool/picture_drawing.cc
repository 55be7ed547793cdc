// The library's drawing of a picture, and its PNG written to an output.
#include "scrtool/picture_drawing.h"

#include <algorithm>
#include <string>
#include <string_view>

#include "scrtool/status.h"

namespace txtcel::scrtool {

namespace {

void call_library(const drawing& picture, rendered& out) {
    ansilove_options options{};
    if (ansilove_init(&out.context, &options) != 0) return;
    out.begun = true;
    // With no mapping length the library leaves the buffer to its owner:
    // ansilove_clean frees only the picture.
    out.context.buffer = picture.image.get();
    out.context.length = picture.size;
    out.context.maplen = 0;
    options.font = picture.font;
    options.bits = picture.letter_width;
    // Every cell with bit 7 that is to blink has lost it already.
    options.icecolors = true;
    if (!picture.xbin) options.columns = static_cast<std::int16_t>(picture.width);
    out.drawn = picture.xbin ? ansilove_xbin(&out.context, &options)
                             : ansilove_binary(&out.context, &options);
}

}  // namespace

void render(const drawing& picture, rendered& out) {
    listen_to_library(&out.chatter);
    call_library(picture, out);
    listen_to_library(nullptr);
}

void discard(rendered& picture) {
    if (picture.begun) ansilove_clean(&picture.context);
    picture.begun = false;
}

bool short_of_memory(const rendered& picture) {
    if (!picture.begun) return false;
    if (picture.drawn == 0) return picture.context.png.buffer == nullptr;
    return picture.context.error == ANSILOVE_MEMORY_ERROR ||
           picture.context.error == ANSILOVE_GD_ERROR;
}

int deliver(rendered& picture, const input_file& input, output_file& output) {
    if (!picture.begun) {
        complain_about(input.name,
                       std::string("drawing failed: ") + ansilove_error(&picture.context));
        return STATUS_FAILED;
    }
    if (short_of_memory(picture)) {
        // What GD and libpng said of it, in as many as seven lines, is
        // this one.
        complain_about(input.name, "out of memory");
        picture.memory_short = true;
        discard(picture);
        return STATUS_FAILED;
    }
    // Anything else the library said is passed on, a line at a time.
    std::string_view chatter(picture.chatter.text, picture.chatter.size);
    while (!chatter.empty()) {
        std::size_t end = std::min(chatter.find('\n'), chatter.size());
        if (end > 0) complain_about(input.name, chatter.substr(0, end));
        chatter.remove_prefix(std::min(end + 1, chatter.size()));
    }
    const ansilove_png& png = picture.context.png;
    int status = STATUS_OK;
    if (picture.drawn != 0 || png.buffer == nullptr || png.length <= 0) {
        std::string why =
            picture.drawn != 0 ? ansilove_error(&picture.context) : "the library made no picture";
        complain_about(input.name, "drawing failed: " + why);
        status = STATUS_FAILED;
    } else {
        byte_writer writer;
        if (writer.start(output)) {
            writer.put(png.buffer, static_cast<std::size_t>(png.length));
            writer.flush();
        } else {
            // It has no buffer: memory is all it can lack.
            picture.memory_short = true;
        }
        // A write that failed has been reported; the run has failed with it,
        // standard output as much as a file.
        if (writer.failed()) status = STATUS_FAILED;
    }
    discard(picture);
    return status;
}

int draw(const drawing& picture, const input_file& input, output_file& output) {
    rendered drawn;
    render(picture, drawn);
    return deliver(drawn, input, output);
}

}  // namespace txtcel::scrtool
