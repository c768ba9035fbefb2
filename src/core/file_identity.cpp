#include "core/file_identity.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

namespace {

// The file at dirfd and name (flags: AT_EMPTY_PATH for dirfd itself).
SQvFileIdentity identity_at(int dirfd, const char *name, int flags)
{
    struct statx status
    {
    };
    if (::statx(dirfd, name, flags | AT_STATX_SYNC_AS_STAT, STATX_INO | STATX_BTIME, &status) != 0
        || (status.stx_mask & STATX_INO) == 0)
        return SQvFileIdentity{};
    SQvFileIdentity identity;
    identity.device = makedev(status.stx_dev_major, status.stx_dev_minor);
    identity.inode = ino_t(status.stx_ino);
    identity.known = true;
    if ((status.stx_mask & STATX_BTIME) != 0) {
        identity.born_s = status.stx_btime.tv_sec;
        identity.born_ns = status.stx_btime.tv_nsec;
        identity.born_known = true;
    }
    return identity;
}

}  // namespace

SQvFileIdentity SQvFileIdentity::of_descriptor(int fd)
{
    return fd < 0 ? SQvFileIdentity{} : identity_at(fd, "", AT_EMPTY_PATH);
}

SQvFileIdentity SQvFileIdentity::of_path(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    return name.isEmpty() ? SQvFileIdentity{} : identity_at(AT_FDCWD, name.constData(), 0);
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
    // Told with the file's birth where the file system keeps it: a file
    // made under the name after the one made here was deleted often gets
    // its number at once.
    if (!S_ISREG(there.st_mode) || identity_at(AT_FDCWD, name.constData(), AT_SYMLINK_NOFOLLOW) != made)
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
    if (::fstat(opened, &status) != 0 || !S_ISREG(status.st_mode) || SQvFileIdentity::of_descriptor(opened) != made) {
        ::close(opened);
        return EQvMadeFileOpen::Taken;
    }
    *fd = opened;
    return EQvMadeFileOpen::Opened;
}
