#include "core/file_identity.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <unistd.h>

SQvFileIdentity SQvFileIdentity::of_descriptor(int fd)
{
    struct stat status
    {
    };
    return ::fstat(fd, &status) == 0 ? of(status) : SQvFileIdentity{};
}

SQvFileIdentity SQvFileIdentity::of_path(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat status
    {
    };
    return !name.isEmpty() && ::stat(name.constData(), &status) == 0 ? of(status) : SQvFileIdentity{};
}

EQvMadeFileOpen qv_open_made_file(const QByteArray &name, const SQvFileIdentity &made, bool read_too, int *fd,
                                  int *error)
{
    *fd = -1;
    *error = 0;
    // A look before the opening: only the file made is opened at all.
    struct stat there
    {
    };
    if (::lstat(name.constData(), &there) != 0) {
        *error = errno;
        return *error == ENOENT ? EQvMadeFileOpen::Gone : EQvMadeFileOpen::Failed;
    }
    if (!S_ISREG(there.st_mode) || SQvFileIdentity::of(there) != made)
        return EQvMadeFileOpen::Taken;
    // Not through a link, and without waiting, should the name be swapped
    // between the look and the opening; the descriptor tells the rest.
    int opened = -1;
    for (const int access : {read_too ? O_RDWR : O_WRONLY, O_WRONLY}) {
        do {
            opened = ::open(name.constData(), access | O_APPEND | O_NOFOLLOW | O_NONBLOCK | O_CLOEXEC);
        } while (opened < 0 && errno == EINTR);
        if (opened >= 0 || errno != EACCES || access == O_WRONLY)
            break;
    }
    if (opened < 0) {
        *error = errno;
        if (*error == ENOENT)
            return EQvMadeFileOpen::Gone;
        // A link (ELOOP), a pipe without a reader (ENXIO), a folder
        // (EISDIR) or a file busy under a lease (EWOULDBLOCK) took the name
        // after the look.
        return *error == ELOOP || *error == ENXIO || *error == EISDIR ? EQvMadeFileOpen::Taken
                                                                       : EQvMadeFileOpen::Failed;
    }
    struct stat status
    {
    };
    if (::fstat(opened, &status) != 0 || !S_ISREG(status.st_mode) || SQvFileIdentity::of(status) != made) {
        ::close(opened);
        return EQvMadeFileOpen::Taken;
    }
    *fd = opened;
    return EQvMadeFileOpen::Opened;
}
