#pragma once

// Running one of the programs with little memory, as a machine without
// enough for a file would: a child process whose address space is limited,
// and the program run in it. Not under the sanitizers, whose shadow memory
// no limit leaves room for, nor on Windows: QUORVEL_CAN_LIMIT_MEMORY says
// where it can be done.
#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define QUORVEL_CAN_LIMIT_MEMORY 1

#include <cstdint>
#include <fcntl.h>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <string>
#include <vector>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvel::testing {

struct LimitedRun {
    bool exited = false; // and was not killed, as an abort kills it
    int status = 0;
    std::string out;
    std::string err;
};

// Runs program with arguments in an address space of `limit` bytes, its
// standard output and error kept in files under scratch.
inline LimitedRun RunWithLittleMemory(const std::string& program,
                                      const std::vector<std::string>& arguments,
                                      std::uint64_t limit, const std::filesystem::path& scratch) {
    const std::filesystem::path outPath = scratch / "limited-out";
    const std::filesystem::path errPath = scratch / "limited-err";
    std::vector<std::string> all{program};
    all.insert(all.end(), arguments.begin(), arguments.end());
    std::vector<char*> argv;
    for (std::string& argument : all) {
        argv.push_back(argument.data());
    }
    argv.push_back(nullptr);
    const pid_t child = fork();
    if (child == 0) {
        const int out = open(outPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const int err = open(errPath.c_str(), O_WRONLY | O_CREAT | O_TRUNC, 0600);
        const rlimit space{limit, limit};
        if (out < 0 || err < 0 || dup2(out, 1) < 0 || dup2(err, 2) < 0 ||
            setrlimit(RLIMIT_AS, &space) != 0) {
            _exit(124);
        }
        execv(program.c_str(), argv.data());
        _exit(125);
    }
    LimitedRun run;
    int status = 0;
    if (child < 0 || waitpid(child, &status, 0) != child) {
        return run;
    }
    run.exited = WIFEXITED(status);
    run.status = run.exited ? WEXITSTATUS(status) : -1;
    const auto read = [](const std::filesystem::path& path) {
        std::ifstream in(path, std::ios::binary);
        return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
    };
    run.out = read(outPath);
    run.err = read(errPath);
    std::filesystem::remove(outPath);
    std::filesystem::remove(errPath);
    return run;
}

// A file of division 960 whose 4,000,001 note events, a tick apart, make it
// 12 MB: more than kLittleMemory leaves room for, twice over.
inline std::vector<std::uint8_t> TooLargeForLittleMemory() {
    std::vector<std::uint8_t> events{0x00, 0x90, 0x3C, 0x64};
    for (int i = 0; i < 4000000; ++i) {
        events.insert(events.end(), {0x01, 0x3C, static_cast<std::uint8_t>(i % 2 ? 0x64 : 0x00)});
    }
    events.insert(events.end(), {0x00, 0xFF, 0x2F, 0x00});
    std::vector<std::uint8_t> file{'M', 'T', 'h', 'd',  0,    0,   0,   6,   0,
                                   0,   0,   1,   0x03, 0xC0, 'M', 'T', 'r', 'k'};
    for (int shift = 24; shift >= 0; shift -= 8) {
        file.push_back(static_cast<std::uint8_t>(events.size() >> shift));
    }
    file.insert(file.end(), events.begin(), events.end());
    return file;
}

// What the programs are given: enough for a small file, not for 12 MB.
inline constexpr std::uint64_t kLittleMemory = 24 * 1024 * 1024;

} // namespace quorvel::testing

#endif
