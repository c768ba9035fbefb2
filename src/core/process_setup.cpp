#include "core/process_setup.h"

#include <csignal>

namespace {

void file_size_passed(int)
{
    // The write that passed the limit fails with EFBIG; its writer says so.
}

void lease_asked_back(int)
{
    // A lease of the core is let go by its taker at once anyway.
}

void catch_signal(int signal, void (*handler)(int))
{
    struct sigaction now
    {
    };
    if (::sigaction(signal, nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) != 0 || now.sa_handler != SIG_DFL)
        return;
    struct sigaction caught
    {
    };
    caught.sa_handler = handler;
    caught.sa_flags = SA_RESTART;
    sigemptyset(&caught.sa_mask);
    ::sigaction(signal, &caught, nullptr);
}

}  // namespace

void qv_set_up_process()
{
    // Looked at every time (a sigaction costs little next to a write): a
    // child made by fork keeps its parent's handler, and one that set the
    // default again gets the handler anew.
    catch_signal(SIGXFSZ, file_size_passed);
    catch_signal(SIGIO, lease_asked_back);
}
