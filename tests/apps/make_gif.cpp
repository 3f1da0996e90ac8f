// Writes a banded test GIF of WIDTH x HEIGHT pixels to FILE, for the tests
// that send a picture through the program.
#include <cstdio>
#include <cstdlib>

#include "gif_maker.h"

int main(int argc, char** argv) {
    if (argc != 4) {
        std::fprintf(stderr, "usage: make_gif WIDTH HEIGHT FILE\n");
        return 2;
    }
    const std::vector<uint8_t> gif = zv::test::MakeBandedGif(std::atoi(argv[1]), std::atoi(argv[2]));
    FILE* file = std::fopen(argv[3], "wb");
    if (!file || std::fwrite(gif.data(), 1, gif.size(), file) != gif.size() || std::fclose(file) != 0) {
        std::perror(argv[3]);
        return 1;
    }
    return 0;
}
