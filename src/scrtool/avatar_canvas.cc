// Avatar files, drawn on the ANSI canvas through their own codes.
#include <memory>

#include "formats/ansi_reader.h"
#include "formats/avatar.h"
#include "scrtool/ansi_canvas.h"
#include "scrtool/format_readers.h"
#include "scrtool/screen_source.h"

namespace txtcel::scrtool {
namespace {

// Passes the bytes it is given, and the call that ends them, to an Avatar reader built on the
// caller's ansi_reader, so the canvas can drive it through canvas_codes alone.
class avatar_codes final : public canvas_codes {
  public:
    explicit avatar_codes(formats::ansi_reader& reader) : avatar_(reader) {}
    bool read(const unsigned char* data, std::size_t size) override {
        return avatar_.read(data, size);
    }
    void finish() override { avatar_.finish(); }

  private:
    formats::avatar_reader avatar_;
};

std::unique_ptr<canvas_codes> make_avatar_codes(formats::ansi_reader& reader) {
    return std::make_unique<avatar_codes>(reader);
}

}  // namespace

// Hands over the function, not a made object: the codes can be built only from an ansi_reader, and
// there is none here.
std::unique_ptr<format_reader> make_avatar_reader() {
    return make_canvas_reader_with(make_avatar_codes);
}

}  // namespace txtcel::scrtool
