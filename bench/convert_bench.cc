// Microbenchmarks of the reader and the cell kernels on in-memory text, in
// input bytes per second. The platform calls are the test fake, so no time
// goes to the kernel; these are never run as timed tests.
#include <benchmark/benchmark.h>

#include <algorithm>
#include <cstring>
#include <map>
#include <string>

#include "conversion/byte_buffer.h"
#include "conversion/cell_kernels.h"
#include "conversion/convert.h"
#include "conversion/dos_text.h"
#include "fake_posix.h"
#include "front_end/driver.h"
#include "inputs.h"
#include "kernel_in_use.h"

namespace txtcel {
namespace {

constexpr std::size_t TEXT_SIZE = 8 << 20;

// The text of each kind, made once, on first use.
const std::string& text_of(const std::string& kind) {
    static std::map<std::string, std::string> texts;
    std::string& text = texts[kind];
    if (text.empty()) {
        bench::generator g;
        bench::append_input(text, kind, TEXT_SIZE, g);
    }
    return text;
}

// One kernel over the text, a load at a time copied into a load buffer as
// a read would, into an output buffer that is emptied whenever it fills, as
// writing it out would.
void kernel(benchmark::State& state, cell_kernel which, const std::string& kind) {
    testing::kernel_in_use in_use(which);
    if (!in_use.in_use()) {
        state.SkipWithError("kernel not available here");
        return;
    }
    const std::string& text = text_of(kind);
    const auto* bytes = reinterpret_cast<const unsigned char*>(text.data());
    // Buffers as the program's own, which start on a cache line.
    byte_buffer load = make_byte_buffer(DEFAULT_LOAD_SIZE + KERNEL_READ_SLACK);
    unsigned char* loaded = load.get();
    std::memset(loaded, 0, DEFAULT_LOAD_SIZE + KERNEL_READ_SLACK);
    byte_buffer cells = make_byte_buffer(DEFAULT_OUTPUT_BUFFER_SIZE + KERNEL_WRITE_SLACK);
    unsigned char* out = cells.get();
    convert_function convert = active_cell_kernel();
    for (auto _ : state) {
        line_state line{0x1E, 0};
        std::size_t used = 0;
        for (std::size_t at = 0; at < text.size();) {
            std::size_t count = std::min(text.size() - at, DEFAULT_LOAD_SIZE);
            std::memcpy(loaded, bytes + at, count);
            at += count;
            for (std::size_t taken = 0; taken < count;) {
                taken += convert(loaded + taken, count - taken, line, out, used,
                                 DEFAULT_OUTPUT_BUFFER_SIZE);
                if (used > DEFAULT_OUTPUT_BUFFER_SIZE) used = 0;
            }
        }
        benchmark::DoNotOptimize(out);
        benchmark::ClobberMemory();
    }
    state.SetBytesProcessed(static_cast<std::int64_t>(state.iterations() * text.size()));
}

// The reader alone: loads from the fake file, cut into chunks.
void reader(benchmark::State& state, const std::string& kind) {
    testing::fake_posix fake;
    fake.files.input = text_of(kind);
    for (auto _ : state) {
        text_stream input;
        open_text_stream(input, fake.files.input_name.c_str());
        std::size_t total = 0;
        for (text_chunk chunk; next_text_chunk(input, chunk);) total += chunk.size;
        benchmark::DoNotOptimize(total);
        close_text_stream(input);
    }
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * fake.files.input.size()));
}

// The whole conversion, on fake files.
void conversion(benchmark::State& state, const std::string& kind) {
    testing::fake_posix fake;
    fake.files.input = text_of(kind);
    for (auto _ : state) {
        fake.files.output.clear();
        screen_job job;
        job.cell_attribute = 0x1E;
        open_text_stream(job.text_input, fake.files.input_name.c_str());
        open_screen_stream(job.screen_output, fake.files.output_name.c_str(), job.text_input.file);
        benchmark::DoNotOptimize(convert_and_report(job));
        finish_run(job);
    }
    state.SetBytesProcessed(
        static_cast<std::int64_t>(state.iterations() * fake.files.input.size()));
}

void register_all() {
    for (const char* kind : bench::INPUT_KINDS) {
        for (cell_kernel k :
             {cell_kernel::scalar, cell_kernel::word, cell_kernel::sse2, cell_kernel::avx2}) {
            benchmark::RegisterBenchmark(
                (std::string("kernel/") + cell_kernel_name(k) + "/" + kind).c_str(),
                [k, kind](benchmark::State& s) { kernel(s, k, kind); });
        }
        benchmark::RegisterBenchmark((std::string("reader/") + kind).c_str(),
                                     [kind](benchmark::State& s) { reader(s, kind); });
        benchmark::RegisterBenchmark((std::string("conversion/") + kind).c_str(),
                                     [kind](benchmark::State& s) { conversion(s, kind); });
    }
}

}  // namespace
}  // namespace txtcel

int main(int argc, char** argv) {
    benchmark::Initialize(&argc, argv);
    txtcel::register_all();
    benchmark::RunSpecifiedBenchmarks();
    benchmark::Shutdown();
    return 0;
}
