#pragma once

// Running a job in a child process whose address space leaves it only a
// little memory more than the tests hold already, to see a job run out of
// memory. Not under the sanitizers, whose shadow memory no limit leaves room
// for, nor on Windows: QUORVEL_CAN_LIMIT_MEMORY says where it can be done.
#if !defined(_WIN32) && !defined(__SANITIZE_ADDRESS__) && !defined(__SANITIZE_THREAD__)
#define QUORVEL_CAN_LIMIT_MEMORY 1

#include <cstdint>
#include <fstream>
#include <functional>
#include <string>

#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

namespace quorvel::testing {

struct LimitedRun {
    bool exited = false; // and not killed or aborted
    int status = 0;
    std::string printed; // what the job returned to print
};

// The address space this process holds now, in bytes.
inline std::uint64_t AddressSpace() {
    std::ifstream status("/proc/self/status");
    for (std::string line; std::getline(status, line);) {
        if (line.rfind("VmSize:", 0) == 0) {
            return std::stoull(line.substr(7)) * 1024;
        }
    }
    return 0;
}

// Runs job() in a child whose address space may grow by `more` bytes; job
// sets what it printed and returns the exit status.
inline LimitedRun RunWithLittleMemory(std::uint64_t more,
                                      const std::function<int(std::string& printed)>& job) {
    int pipeEnds[2];
    if (pipe(pipeEnds) != 0) {
        return {};
    }
    const std::uint64_t limit = AddressSpace() + more;
    const pid_t child = fork();
    if (child == 0) {
        const rlimit space{limit, limit};
        if (setrlimit(RLIMIT_AS, &space) != 0) {
            _exit(124);
        }
        std::string printed;
        const int status = job(printed);
        [[maybe_unused]] const ssize_t written = write(pipeEnds[1], printed.data(), printed.size());
        _exit(status);
    }
    close(pipeEnds[1]);
    LimitedRun run;
    char buffer[512];
    for (ssize_t got = 0; (got = read(pipeEnds[0], buffer, sizeof buffer)) > 0;) {
        run.printed.append(buffer, static_cast<std::size_t>(got));
    }
    close(pipeEnds[0]);
    int status = 0;
    waitpid(child, &status, 0);
    run.exited = WIFEXITED(status);
    run.status = run.exited ? WEXITSTATUS(status) : -1;
    return run;
}

} // namespace quorvel::testing

#endif
