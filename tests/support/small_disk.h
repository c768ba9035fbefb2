#ifndef QV_TESTS_SMALL_DISK_H
#define QV_TESTS_SMALL_DISK_H

#include <QByteArray>
#include <QFile>
#include <QString>

#include <functional>

#include <fcntl.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/wait.h>
#include <unistd.h>

// A disk that holds only so many bytes, for one part of a test:
//
//     const int result = qv_on_small_disk(folder, 64 * 1024, [&] { ...; return 0; });
//     if (result == k_qv_no_small_disk)
//         QSKIP("no file system of our own here");
//     QCOMPARE(result, 0);
//
// The part runs in a child process with a mount namespace of its own, in
// which a file system of that size (tmpfs) is mounted on the folder; the
// rest of the machine sees neither. Unlike CQvFileSizeLimit, which limits
// each file, the disk counts all files together (a second copy of a file
// needs room of its own). The part's result (0 to 100) comes back as the
// child's exit code; what it writes there is gone when it ends.
constexpr int k_qv_no_small_disk = 125;

namespace qv_small_disk_detail {

inline bool write_text(const char *path, const QByteArray &text)
{
    const int fd = ::open(path, O_WRONLY | O_CLOEXEC);
    if (fd < 0)
        return false;
    const bool ok = ::write(fd, text.constData(), size_t(text.size())) == text.size();
    ::close(fd);
    return ok;
}

// A mount namespace of this process's own: directly as root, else inside a
// user namespace in which this user is root.
inline bool own_mounts()
{
    if (::unshare(CLONE_NEWNS) == 0)
        return true;
    const QByteArray uid = QByteArray::number(uint(::geteuid()));
    const QByteArray gid = QByteArray::number(uint(::getegid()));
    return ::unshare(CLONE_NEWUSER | CLONE_NEWNS) == 0 && write_text("/proc/self/setgroups", "deny")
           && write_text("/proc/self/uid_map", "0 " + uid + " 1") && write_text("/proc/self/gid_map", "0 " + gid + " 1");
}

}  // namespace qv_small_disk_detail

inline int qv_on_small_disk(const QString &folder, qint64 bytes, const std::function<int()> &part)
{
    const pid_t child = ::fork();
    if (child < 0)
        return k_qv_no_small_disk;
    if (child == 0) {
        const QByteArray where = QFile::encodeName(folder);
        const QByteArray options = "size=" + QByteArray::number(bytes);
        if (!qv_small_disk_detail::own_mounts()
            || ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) != 0
            || ::mount("tmpfs", where.constData(), "tmpfs", 0, options.constData()) != 0)
            ::_exit(k_qv_no_small_disk);
        ::_exit(part());
    }
    int status = 0;
    while (::waitpid(child, &status, 0) < 0 && errno == EINTR) {
    }
    return WIFEXITED(status) ? WEXITSTATUS(status) : 126;
}

#endif
