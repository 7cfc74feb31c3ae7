// The floor as a whole program: walks a file as FloorWalk does, for
// comparing quorvel-check with the least any checker could take.
//   quorvel_floor_walk [--mapped | --populate] FILE
// By default the file is read into memory first, in huge pages, as the
// check reads it: on this kind of machine that is the fastest of the three
// (bench/run-ratios times them all). --mapped maps the file instead, its
// pages coming in as the walk first touches them; --populate maps it with
// every page brought in at once.
#include "FloorWalk.h"

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

int main(int argc, char* argv[]) {
    const bool mappedAsIs = argc == 3 && std::strcmp(argv[1], "--mapped") == 0;
    const bool populate = argc == 3 && std::strcmp(argv[1], "--populate") == 0;
    if (argc != 2 && !mappedAsIs && !populate) {
        std::fprintf(stderr, "usage: quorvel_floor_walk [--mapped | --populate] FILE\n");
        return 2;
    }
    const bool read = argc == 2;
    const char* name = argv[argc - 1];
    const int fd = open(name, O_RDONLY);
    struct stat status {};
    if (fd < 0 || fstat(fd, &status) != 0 || status.st_size < 14) {
        std::perror(name);
        return 1;
    }
    const auto size = static_cast<std::size_t>(status.st_size);
    const std::uint8_t* bytes = nullptr;
    void* mapped = MAP_FAILED;
    std::uint8_t* buffer = nullptr;
    if (read) {
        // In huge pages where the system has them: in 4 KiB pages, the
        // faults of filling 96 MiB took five times the mapped walk.
        constexpr std::size_t kHugePage = std::size_t{2} << 20;
        const std::size_t rounded = (size + kHugePage - 1) / kHugePage * kHugePage;
        buffer = static_cast<std::uint8_t*>(std::aligned_alloc(kHugePage, rounded));
        if (buffer != nullptr) {
            madvise(buffer, rounded, MADV_HUGEPAGE);
        }
        std::size_t got = 0;
        while (buffer != nullptr && got < size) {
            const ssize_t n = ::read(fd, buffer + got, size - got);
            if (n <= 0) {
                std::perror("read");
                return 1;
            }
            got += static_cast<std::size_t>(n);
        }
        bytes = buffer;
    } else {
        mapped = mmap(nullptr, size, PROT_READ, MAP_PRIVATE | (populate ? MAP_POPULATE : 0), fd, 0);
        if (mapped == MAP_FAILED) {
            std::perror("mmap");
            return 1;
        }
        bytes = static_cast<const std::uint8_t*>(mapped);
    }
    if (bytes == nullptr) {
        std::perror("malloc");
        return 1;
    }
    const auto result = quorvel::bench::FloorWalk(bytes, size);
    std::printf("%u / %u = %u\n", result.division, result.divisor,
                result.divisor == 0 ? 0 : result.division / result.divisor);
    if (mapped != MAP_FAILED) {
        munmap(mapped, size);
    }
    std::free(buffer);
    close(fd);
    return 0;
}
