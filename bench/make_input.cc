// Writes a deterministic benchmark input of a kind and size; see inputs.h.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "inputs.h"

// Makes the text in pieces of at least 1 MiB and writes them until exactly the size asked for is
// out.
int main(int argc, char** argv) {
    if (argc != 4 || !txtcel::bench::is_input_kind(argv[1])) {
        std::fprintf(stderr, "usage: make_input prose|long|crdense BYTES OUTPUT\n");
        return 2;
    }
    const std::string kind = argv[1];
    const unsigned long long size = std::strtoull(argv[2], nullptr, 10);
    std::FILE* out = std::fopen(argv[3], "wb");
    if (out == nullptr) {
        std::perror(argv[3]);
        return 1;
    }
    // Shared by all pieces, since a new generator for each would repeat the first.
    txtcel::bench::generator g;
    std::string chunk;
    for (unsigned long long written = 0; written < size;) {
        chunk.clear();
        txtcel::bench::append_input(chunk, kind, 1 << 20, g);
        // Cuts the last piece, perhaps inside a line: a size of 10 writes 10 bytes.
        std::size_t take = chunk.size() < size - written ? chunk.size() : size - written;
        if (std::fwrite(chunk.data(), 1, take, out) != take) {
            std::perror(argv[3]);
            return 1;
        }
        written += take;
    }
    // Buffered bytes may be written only now, so a full disk can first show here.
    if (std::fclose(out) != 0) {
        std::perror(argv[3]);
        return 1;
    }
    return 0;
}
