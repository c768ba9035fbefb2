#include "core/whole_file.h"

#include "core/file_identity.h"
#include "core/file_opens.h"
#include "core/process_setup.h"

#include <QElapsedTimer>
#include <QFile>
#include <QList>
#include <QRandomGenerator>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/resource.h>
#include <sys/stat.h>
#include <sys/statvfs.h>
#include <sys/xattr.h>
#include <unistd.h>

namespace {

// Symbolic links followed before the name counts as a loop, as the system
// counts them.
constexpr int k_max_links = 40;
// Largest piece handed to one write (the system takes less than 2 GiB at a
// time anyway).
constexpr qint64 k_write_piece = qint64(1) << 30;
// How long a save in place waits for a lock that another program holds on
// the file.
constexpr qint64 k_lock_wait_ms = 5000;

using Result = EQvWholeFileResult;

struct SOutcome
{
    Result result = Result::Saved;
    int error = 0;
    SQvFileIdentity file;  // the file saved
};

SOutcome failed(Result result, int error)
{
    SOutcome outcome;
    outcome.result = result;
    outcome.error = error == 0 ? EIO : error;
    return outcome;
}

int open_file(const QByteArray &name, int flags, mode_t mode = 0)
{
    int fd = -1;
    do {
        fd = ::open(name.constData(), flags | O_CLOEXEC, mode);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

void close_file(int fd)
{
    // A close interrupted by a signal has closed the descriptor on Linux.
    ::close(fd);
}

// The folder part of a name ("." for a bare name).
QByteArray folder_of(const QByteArray &name)
{
    const int slash = name.lastIndexOf('/');
    if (slash < 0)
        return QByteArrayLiteral(".");
    return slash == 0 ? QByteArrayLiteral("/") : name.left(slash);
}

// The file a name stands for: the name itself, or the end of its symbolic
// links (also a link that leads nowhere yet: the save makes its target).
bool follow_links(QByteArray &name, int *error)
{
    for (int hops = 0; hops <= k_max_links; ++hops) {
        QByteArray target(4096, '\0');
        const ssize_t size = ::readlink(name.constData(), target.data(), size_t(target.size()));
        if (size < 0)
            return true;  // not a link (or nothing there): the name itself
        if (size >= target.size()) {
            *error = ENAMETOOLONG;
            return false;
        }
        target.truncate(int(size));
        name = target.startsWith('/') ? target : folder_of(name) + '/' + target;
    }
    *error = ELOOP;
    return false;
}

// Writes every byte at offset 0 onwards; false with *error when the file
// took less (*written, when given: how many it took).
bool write_all(int fd, const QByteArray &bytes, int *error, qint64 *written = nullptr)
{
    const char *data = bytes.constData();
    const qint64 size = bytes.size();
    qint64 ignored = 0;
    qint64 &done = written != nullptr ? *written : ignored;
    done = 0;
    while (done < size) {
        const ssize_t n = ::pwrite(fd, data + done, size_t(qMin(size - done, k_write_piece)), off_t(done));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = n < 0 ? errno : ENOSPC;
            return false;
        }
        done += n;
    }
    return true;
}

// The bytes reach the disk; a file system that cannot sync counts as done.
bool sync_file(int fd, int *error)
{
    if (::fdatasync(fd) == 0 || errno == EINVAL || errno == EROFS)
        return true;
    *error = errno;
    return false;
}

// A name beside the file that nothing holds: "<name>.XXXXXX", the file's
// own name shortened where it leaves no room for the ending (a name may
// have at most 255 bytes).
QByteArray temporary_name(const QByteArray &name)
{
    static const char k_letters[] = "abcdefghijklmnopqrstuvwxyzABCDEFGHIJKLMNOPQRSTUVWXYZ0123456789";
    const int slash = name.lastIndexOf('/');
    QByteArray temporary = name.left(slash + 1) + name.mid(slash + 1).left(200) + '.';
    for (int i = 0; i < 6; ++i)
        temporary += k_letters[QRandomGenerator::global()->bounded(int(sizeof k_letters) - 1)];
    return temporary;
}

// The names of the open file's extended attributes (none where its file
// system keeps none). False with *error when they cannot be listed.
bool attribute_names(int fd, QList<QByteArray> *names, int *error)
{
    names->clear();
    for (int tries = 0; tries < 8; ++tries) {
        const ssize_t size = ::flistxattr(fd, nullptr, 0);
        if (size < 0 && (errno == ENOTSUP || errno == ENOSYS))
            return true;
        if (size <= 0) {
            *error = size < 0 ? errno : 0;
            return size == 0;
        }
        QByteArray list(int(size), '\0');
        const ssize_t got = ::flistxattr(fd, list.data(), size_t(list.size()));
        if (got < 0 && errno == ERANGE)
            continue;  // it grew meanwhile
        if (got < 0) {
            *error = errno;
            return false;
        }
        list.truncate(int(got));
        for (const QByteArray &attribute : list.split('\0')) {
            if (!attribute.isEmpty())
                names->append(attribute);
        }
        return true;
    }
    *error = ERANGE;
    return false;
}

// The value of the open file's attribute; false with *error when it cannot
// be read (ENODATA: the file has none of that name).
bool attribute_value(int fd, const QByteArray &name, QByteArray *value, int *error)
{
    for (int tries = 0; tries < 8; ++tries) {
        const ssize_t size = ::fgetxattr(fd, name.constData(), nullptr, 0);
        if (size < 0) {
            *error = errno;
            return false;
        }
        value->resize(int(size));
        const ssize_t got = size == 0 ? 0 : ::fgetxattr(fd, name.constData(), value->data(), size_t(size));
        if (got < 0 && errno == ERANGE)
            continue;
        if (got < 0) {
            *error = errno;
            return false;
        }
        value->truncate(int(got));
        return true;
    }
    *error = ERANGE;
    return false;
}

// Gives the new file (to) exactly the extended attributes of the old one
// (from): its POSIX access list among them. What the new file took from its
// folder (a default access list) and the old one has not goes. False with
// *error when one cannot be set or removed.
bool copy_attributes(int from, int to, int *error)
{
    QList<QByteArray> wanted;
    QList<QByteArray> present;
    if (!attribute_names(from, &wanted, error) || !attribute_names(to, &present, error))
        return false;
    for (const QByteArray &name : qAsConst(present)) {
        if (!wanted.contains(name) && ::fremovexattr(to, name.constData()) != 0 && errno != ENODATA) {
            *error = errno;
            return false;
        }
    }
    for (const QByteArray &name : qAsConst(wanted)) {
        QByteArray value;
        if (!attribute_value(from, name, &value, error))
            return false;
        QByteArray now;
        int ignored = 0;
        if (present.contains(name) && attribute_value(to, name, &now, &ignored) && now == value)
            continue;  // given already (a label the system sets, say)
        if (::fsetxattr(to, name.constData(), value.constData(), size_t(value.size()), 0) != 0) {
            *error = errno;
            return false;
        }
    }
    return true;
}

// Writes a new file beside name and puts it in name's place. old: the file
// there now (null when there is none), open as old_fd; its owner, group,
// extended attributes (its access list among them) and mode go to the new
// file. *replaceable is false when the file cannot be replaced this way
// (the folder may not be changed, the owner or an attribute not kept, no
// room for a second copy): nothing has changed then.
SOutcome write_and_replace(const QByteArray &name, const struct stat *old, int old_fd, const QByteArray &bytes,
                           bool *replaceable)
{
    *replaceable = true;
    QByteArray temporary;
    int fd = -1;
    for (int tries = 0; fd < 0 && tries < 100; ++tries) {
        temporary = temporary_name(name);
        // A new file takes the mode new files get here; a replacement is
        // hidden from others until it has the old file's mode.
        fd = open_file(temporary, O_WRONLY | O_CREAT | O_EXCL, old != nullptr ? 0600 : 0666);
        if (fd < 0 && errno != EEXIST)
            break;
    }
    if (fd < 0) {
        const int error = errno;
        *replaceable = false;
        return failed(error == ENOSPC || error == EDQUOT ? Result::CannotWrite : Result::CannotReplace, error);
    }
    const auto drop = [&](Result result, int error) {
        close_file(fd);
        ::unlink(temporary.constData());
        return failed(result, error);
    };
    if (old != nullptr) {
        // The owner first (a change of owner drops some attributes), the
        // mode last (it settles the access list's mask).
        const bool same_owner = old->st_uid == ::geteuid() && old->st_gid == ::getegid();
        int error = 0;
        bool kept = same_owner || ::fchown(fd, old->st_uid, old->st_gid) == 0;
        if (!kept)
            error = errno;
        kept = kept && copy_attributes(old_fd, fd, &error);
        if (kept && ::fchmod(fd, old->st_mode & 07777) != 0) {
            kept = false;
            error = errno;
        }
        if (!kept) {
            *replaceable = false;
            return drop(Result::CannotReplace, error);
        }
    }
    int error = 0;
    if (!write_all(fd, bytes, &error) || !sync_file(fd, &error)) {
        // No room for a second copy: the old file may still take the bytes
        // in its own place.
        if (old != nullptr && (error == ENOSPC || error == EDQUOT || error == EFBIG))
            *replaceable = false;
        return drop(Result::CannotWrite, error);
    }
    SOutcome saved;
    saved.file = SQvFileIdentity::of_descriptor(fd);
    if (::close(fd) != 0 && errno != EINTR) {
        error = errno;
        ::unlink(temporary.constData());
        return failed(Result::CannotWrite, error);
    }
    if (::rename(temporary.constData(), name.constData()) != 0) {
        error = errno;
        ::unlink(temporary.constData());
        *replaceable = false;
        return failed(Result::CannotReplace, error);
    }
    return saved;
}

// Room for size bytes in the open file whose size is now `had`, taken
// before the first byte is overwritten: the blocks of the whole length (a
// longer file, or holes of a sparse one), and a file size the process may
// write (a limit on it cuts a write short wherever it falls). The file keeps
// its size when there is no room.
bool make_room(int fd, off_t had, qint64 size, int *error)
{
    rlimit limit{};
    if (::getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != RLIM_INFINITY && quint64(size) > limit.rlim_cur) {
        *error = EFBIG;
        return false;
    }
    if (size == 0)
        return true;
    // The system call itself: the library's stand-in for file systems
    // without it writes bytes, and may not read a file open for writing.
    int result = -1;
    do {
        result = ::fallocate(fd, 0, 0, off_t(size));
    } while (result != 0 && errno == EINTR);
    if (result == 0)
        return true;
    const int failure = errno;
    if (failure == EOPNOTSUPP || failure == ENOSYS || failure == EINVAL) {
        // The file system takes no reservation: the free space must do (one
        // that tells no size, a file system of the system's own, cannot say).
        struct statvfs space
        {
        };
        if (size <= had || ::fstatvfs(fd, &space) != 0 || space.f_blocks == 0
            || quint64(space.f_bavail) * quint64(space.f_frsize) >= quint64(size - had))
            return true;
        *error = ENOSPC;
        return false;
    }
    // A reservation that failed half way may have grown the file.
    struct stat now
    {
    };
    if (::fstat(fd, &now) == 0 && now.st_size != had) {
        int cut = -1;
        do {
            cut = ::ftruncate(fd, had);
        } while (cut != 0 && errno == EINTR);
    }
    *error = failure;
    return false;
}

// A failure in place: one that left the old bytes alone and says nothing
// of room or of the disk (a file that cannot be written at a place, such
// as a file of the system's own) means the file cannot be written in place
// at all.
SOutcome failed_in_place(int error, bool touched)
{
    const bool writing = error == ENOSPC || error == EDQUOT || error == EFBIG || error == EIO;
    return failed(touched || writing ? Result::CannotWrite : Result::CannotReplace, error);
}

// Takes the whole file for writing with a lock of the open file, the kind
// that meets the record locks of other programs (fcntl) as well as other
// locks of open files; false while one of them holds a part of the file. A
// system or file system without such locks lets the file go.
bool lock_records(int fd)
{
    struct flock whole
    {
    };
    whole.l_type = F_WRLCK;
    whole.l_whence = SEEK_SET;
    return ::fcntl(fd, F_OFD_SETLK, &whole) == 0 || (errno != EAGAIN && errno != EACCES && errno != EINTR);
}

// Takes the file for this saver alone. Savers in place take turns, so that
// two of them leave one whole file; a lock that another program keeps (a
// flock or a record lock) is waited for a bounded time only, together with
// the time the save has waited before (*waited_ms, which grows by this
// wait; EWOULDBLOCK then). *met becomes true when a lock held the file.
bool lock_for_writing(int fd, qint64 *waited_ms, bool *met, int *error)
{
    QElapsedTimer waited;
    waited.start();
    const qint64 before = *waited_ms;
    const auto waited_out = [&] {
        *waited_ms = before + waited.elapsed();
        return *waited_ms >= k_lock_wait_ms;
    };
    unsigned long pause_ms = 1;
    bool flocked = false;
    for (;;) {
        if (!flocked) {
            flocked = ::flock(fd, LOCK_EX | LOCK_NB) == 0;
            if (!flocked && errno != EWOULDBLOCK && errno != EINTR) {
                *error = errno;
                return false;
            }
            if (!flocked && errno == EWOULDBLOCK)
                *met = true;
        }
        if (flocked) {
            if (lock_records(fd))
                return true;
            if (errno != EINTR)
                *met = true;
        }
        if (waited_out()) {
            *error = EWOULDBLOCK;
            return false;
        }
        QThread::msleep(pause_ms);
        pause_ms = qMin<unsigned long>(pause_ms * 2, 50);
    }
}

// Opens the regular file at name for writing without waiting for a reader
// (a pipe put there meanwhile is told by its status). A lease that another
// program holds on the file makes the open fail at once while the holder
// is asked to let go: it is tried again for the time a lock is waited for
// (*waited_ms, the time the save has waited before, grows by the wait),
// then refused as a lock (EWOULDBLOCK). *met becomes true when a lease held
// the file.
int open_for_writing(const QByteArray &name, qint64 *waited_ms, bool *met, int *error)
{
    QElapsedTimer waited;
    waited.start();
    const qint64 before = *waited_ms;
    unsigned long pause_ms = 1;
    for (;;) {
        const int fd = open_file(name, O_WRONLY | O_NONBLOCK);
        *waited_ms = before + waited.elapsed();
        if (fd >= 0)
            return fd;
        *error = errno;
        if (*error != EWOULDBLOCK || *waited_ms >= k_lock_wait_ms)
            return -1;
        *met = true;
        QThread::msleep(pause_ms);
        pause_ms = qMin<unsigned long>(pause_ms * 2, 50);
    }
}

// Writes the bytes over the open file, locked for writing, which must still
// be the file that the name stands for: one that lost its name (moved away
// or deleted, a folder or another file in its place) would take the bytes
// where nobody sees them.
SOutcome write_in_place(const QByteArray &name, int fd, const QByteArray &bytes)
{
    int error = 0;
    struct stat now
    {
    };
    if (::fstat(fd, &now) != 0)
        return failed(Result::CannotWrite, errno);
    struct stat named
    {
    };
    if (now.st_nlink == 0 || ::stat(name.constData(), &named) != 0)
        return failed(Result::CannotReplace, ENOENT);
    if (SQvFileIdentity::of(named) != SQvFileIdentity::of(now))
        return failed(Result::CannotReplace, EEXIST);
    if (!make_room(fd, now.st_size, bytes.size(), &error))
        return failed_in_place(error, false);
    qint64 written = 0;
    if (!write_all(fd, bytes, &error, &written))
        return failed_in_place(error, written > 0);
    int cut = -1;
    do {
        cut = ::ftruncate(fd, off_t(bytes.size()));
    } while (cut != 0 && errno == EINTR);
    if (cut != 0)
        return failed(Result::CannotWrite, errno);
    if (!sync_file(fd, &error))
        return failed(Result::CannotWrite, error);
    SOutcome saved;
    saved.file = SQvFileIdentity::of_descriptor(fd);
    return saved;
}

// A descriptor that only reads the file a save writes: kept open for the
// whole save (closing a descriptor of the file lets go every record lock
// this process holds on it, as the save's own close does at its end).
struct SReadOpen
{
    int fd = -1;
    SReadOpen() = default;
    SReadOpen(const SReadOpen &) = delete;
    SReadOpen &operator=(const SReadOpen &) = delete;
    ~SReadOpen()
    {
        if (fd >= 0)
            close_file(fd);
    }
};

// Whether a program (another one, or this one elsewhere) has the file at
// name open for writing, told by a read lease on a descriptor of the save's
// own that only reads (*reading): a lease on one that writes would be
// refused by any other open, a reader's too. Asked before the save opens
// the file for writing itself (that open would refuse the lease as well);
// *file tells which file was asked about. A lease another program holds on
// the file (the open is refused while its holder is asked to let go) is
// met (*met).
EQvFileOpens writers_of(const QByteArray &name, SReadOpen *reading, SQvFileIdentity *file, bool *met)
{
    reading->fd = open_file(name, O_RDONLY | O_NONBLOCK | O_NOCTTY);
    if (reading->fd < 0) {
        if (errno == EWOULDBLOCK)
            *met = true;
        return EQvFileOpens::Unknown;
    }
    *file = SQvFileIdentity::of_descriptor(reading->fd);
    return qv_other_file_opens(reading->fd);
}

SOutcome save(const QString &path, const QByteArray &bytes)
{
    QByteArray name = QFile::encodeName(path);
    if (name.isEmpty())
        return failed(Result::CannotReplace, ENOENT);
    int error = 0;
    if (!follow_links(name, &error))
        return failed(Result::CannotReplace, error);

    struct stat old
    {
    };
    if (::stat(name.constData(), &old) != 0) {
        if (errno != ENOENT)
            return failed(Result::CannotReplace, errno);
        bool replaceable = true;
        return write_and_replace(name, nullptr, -1, bytes, &replaceable);
    }
    if (!S_ISREG(old.st_mode))
        return failed(Result::CannotReplace, S_ISDIR(old.st_mode) ? EISDIR : EINVAL);

    // Only a file this user may write is saved; the file stays open for a
    // save in place. What was opened is what the name stood for when it was
    // looked at (a regular file): its owner, mode and names count.
    // A lease and a lock share one bounded wait. Every save takes the file
    // for itself first, whichever way it writes: a replacing copy would
    // leave another program's lock, and that program's later writes, on a
    // file without a name. A file that another program held so (a lock or
    // a lease met, however briefly) is one that program keeps open to
    // write it again: it is written in place, so that the program's later
    // writes land in the file the name shows.
    qint64 waited_ms = 0;
    for (int tries = 0;; ++tries) {
        bool met = false;
        SReadOpen reading;
        SQvFileIdentity asked;
        const EQvFileOpens writers = writers_of(name, &reading, &asked, &met);
        const int fd = open_for_writing(name, &waited_ms, &met, &error);
        if (fd < 0)
            return failed(error == EWOULDBLOCK ? Result::CannotWrite : Result::CannotReplace, error);
        const bool known = ::fstat(fd, &old) == 0;
        if (!known || !S_ISREG(old.st_mode)) {
            const int failure = known ? EINVAL : errno;
            close_file(fd);
            return failed(Result::CannotReplace, failure);
        }
        if (!lock_for_writing(fd, &waited_ms, &met, &error)) {
            close_file(fd);
            return failed(error == EWOULDBLOCK ? Result::CannotWrite : Result::CannotReplace, error);
        }
        // Another saver may have put a new file in the name's place while
        // this one waited: that file is the one to take in turn (within the
        // same wait). A save in place tells a lost name itself.
        struct stat named
        {
        };
        const bool replaced = ::stat(name.constData(), &named) == 0 && S_ISREG(named.st_mode)
                              && SQvFileIdentity::of(named) != SQvFileIdentity::of(old);
        if (replaced && old.st_nlink <= 1 && tries < 100 && waited_ms < k_lock_wait_ms) {
            close_file(fd);
            continue;
        }
        // A lock is held only while its program writes: one that keeps the
        // file open between its writes is told by its open for writing
        // (writers_of; where that cannot be told, or was asked of another
        // file, the file is written in place too: a save that loses another
        // program's later writes cannot be undone, one in place only lacks
        // the old bytes after a crash in its middle). A program that only
        // reads the file keeps reading the file it opened, whole.
        SOutcome outcome;
        bool replaceable = old.st_nlink == 1 && !replaced && !met && writers == EQvFileOpens::None
                           && asked == SQvFileIdentity::of(old);
        if (replaceable)
            outcome = write_and_replace(name, &old, fd, bytes, &replaceable);
        if (!replaceable)
            outcome = write_in_place(name, fd, bytes);
        close_file(fd);
        return outcome;
    }
}

}  // namespace

EQvWholeFileResult qv_write_whole_file(const QString &path, const QByteArray &bytes, int *error,
                                       SQvFileIdentity *saved)
{
    // A save past the file-size limit fails; it does not end the program.
    qv_set_up_process();
    const SOutcome outcome = save(path, bytes);
    if (error != nullptr)
        *error = outcome.result == Result::Saved ? 0 : outcome.error;
    if (saved != nullptr)
        *saved = outcome.file;
    return outcome.result;
}

bool qv_save_whole_file(const QString &path, const QByteArray &bytes, bool *opened)
{
    const EQvWholeFileResult result = qv_write_whole_file(path, bytes);
    if (opened != nullptr)
        *opened = result != EQvWholeFileResult::CannotReplace;
    return result == EQvWholeFileResult::Saved;
}

QString qv_whole_file_write_text(const QString &path, int error)
{
    const QString reason = error == EWOULDBLOCK ? QStringLiteral("another program keeps the file locked")
                                                : qt_error_string(error);
    return QStringLiteral("Cannot write %1: %2.").arg(path, reason);
}
