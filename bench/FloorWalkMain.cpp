// The floor as a whole program: maps a file and walks it as FloorWalk does,
// for comparing quorvel-check with the least any checker could take.
//   quorvel_floor_walk FILE
#include "FloorWalk.h"

#include <cstdio>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char* argv[]) {
    if (argc != 2) {
        std::fprintf(stderr, "usage: quorvel_floor_walk FILE\n");
        return 2;
    }
    const int fd = open(argv[1], O_RDONLY);
    struct stat status {};
    if (fd < 0 || fstat(fd, &status) != 0 || status.st_size < 14) {
        std::perror(argv[1]);
        return 1;
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    void* mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
    if (mapped == MAP_FAILED) {
        std::perror("mmap");
        return 1;
    }
    const auto result = quorvel::bench::FloorWalk(static_cast<const std::uint8_t*>(mapped), size);
    std::printf("%u / %u = %u\n", result.division, result.divisor,
                result.divisor == 0 ? 0 : result.division / result.divisor);
    munmap(mapped, size);
    close(fd);
    return 0;
}
