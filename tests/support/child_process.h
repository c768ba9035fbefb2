#ifndef QV_TESTS_CHILD_PROCESS_H
#define QV_TESTS_CHILD_PROCESS_H

#include <functional>

#include <cerrno>
#include <csignal>
#include <sys/wait.h>
#include <time.h>
#include <unistd.h>

// Runs a part of a test in a child process, as a program of its own would
// run it: every signal with its default disposition (the test's helpers
// may ignore some, and an earlier part may have set handlers), nothing
// blocked. The part's result (0 to 100) comes back:
//
//     QCOMPARE(qv_in_child_process([&] { ...; return 0; }), 0);
//
// A child ended by a signal gives 200 + the signal's number; one that is
// not done within timeout_ms is killed (200 + SIGKILL), so that a part
// that hangs fails instead.
constexpr int k_qv_child_signalled = 200;

inline int qv_in_child_process(const std::function<int()> &part, int timeout_ms = 60000)
{
    const pid_t child = ::fork();
    if (child < 0)
        return 126;
    if (child == 0) {
        for (int signal = 1; signal < NSIG; ++signal) {
            if (signal != SIGKILL && signal != SIGSTOP)
                std::signal(signal, SIG_DFL);
        }
        sigset_t none;
        sigemptyset(&none);
        ::sigprocmask(SIG_SETMASK, &none, nullptr);
        ::_exit(part());
    }
    int status = 0;
    for (int waited = 0;; waited += 10) {
        const pid_t done = ::waitpid(child, &status, WNOHANG);
        if (done == child)
            break;
        if (done < 0 && errno != EINTR)
            return 127;
        if (waited >= timeout_ms) {
            ::kill(child, SIGKILL);
            while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
            }
            break;
        }
        const timespec pause{0, 10 * 1000 * 1000};
        ::nanosleep(&pause, nullptr);
    }
    if (WIFSIGNALED(status))
        return k_qv_child_signalled + WTERMSIG(status);
    return WIFEXITED(status) ? WEXITSTATUS(status) : 127;
}

#endif
