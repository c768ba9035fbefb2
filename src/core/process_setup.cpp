#include "core/process_setup.h"

#include <csignal>

namespace {

void file_size_passed(int)
{
    // The write that passed the limit fails with EFBIG; its writer says so.
}

}  // namespace

void qv_set_up_process()
{
    // Looked at every time (a sigaction costs little next to a write): a
    // child made by fork keeps its parent's handler, and one that set the
    // default again gets the handler anew.
    struct sigaction now
    {
    };
    if (::sigaction(SIGXFSZ, nullptr, &now) != 0 || (now.sa_flags & SA_SIGINFO) != 0 || now.sa_handler != SIG_DFL)
        return;
    struct sigaction caught
    {
    };
    caught.sa_handler = file_size_passed;
    caught.sa_flags = SA_RESTART;
    sigemptyset(&caught.sa_mask);
    ::sigaction(SIGXFSZ, &caught, nullptr);
}
