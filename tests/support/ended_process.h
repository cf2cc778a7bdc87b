#pragma once

// A PID that no process has: that of a child that has ended and been reaped. Lock files that
// name it are stale.

#include <sys/types.h>
#include <sys/wait.h>
#include <unistd.h>

namespace kelvora::test {

inline pid_t endedProcess() {
    const pid_t pid = fork();
    if (pid == 0)
        _exit(0);
    waitpid(pid, nullptr, 0);
    return pid;
}

} // namespace kelvora::test
