#include "core/file_opens.h"

#include "core/process_setup.h"

#include <cerrno>
#include <fcntl.h>

EQvFileOpens qv_other_file_opens(int fd)
{
    const int mode = ::fcntl(fd, F_GETFL);
    if (mode < 0)
        return EQvFileOpens::Unknown;
    // A read lease is refused while the file is open for writing, a write
    // lease while it is open at all (besides fd).
    const int kind = (mode & O_ACCMODE) == O_RDONLY ? F_RDLCK : F_WRLCK;
    // An open elsewhere while the lease stands signals this process.
    qv_set_up_process();
    if (::fcntl(fd, F_SETLEASE, kind) == 0) {
        ::fcntl(fd, F_SETLEASE, F_UNLCK);
        return EQvFileOpens::None;
    }
    return errno == EAGAIN ? EQvFileOpens::Some : EQvFileOpens::Unknown;
}
