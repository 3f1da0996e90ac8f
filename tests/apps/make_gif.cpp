// Writes a banded test GIF of WIDTH x HEIGHT pixels to FILE (interlaced
// with a fourth argument "interlaced"), for the tests that send a picture
// through the program and the fuzz target's seeds.
#include <cstdio>
#include <cstdlib>
#include <string>

#include "gif_maker.h"

int main(int argc, char** argv) {
    if (argc != 4 && argc != 5) {
        std::fprintf(stderr, "usage: make_gif WIDTH HEIGHT FILE [interlaced]\n");
        return 2;
    }
    const bool interlaced = argc == 5 && std::string(argv[4]) == "interlaced";
    const std::vector<uint8_t> gif = zv::test::MakeBandedGif(static_cast<unsigned>(std::atoi(argv[1])),
                                                             static_cast<unsigned>(std::atoi(argv[2])), interlaced);
    FILE* file = std::fopen(argv[3], "wb");
    if (!file || std::fwrite(gif.data(), 1, gif.size(), file) != gif.size() || std::fclose(file) != 0) {
        std::perror(argv[3]);
        return 1;
    }
    return 0;
}
