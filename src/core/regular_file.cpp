#include "core/regular_file.h"

#include "core/file_opens.h"

#include <QElapsedTimer>
#include <QFile>
#include <QThread>

#include <cerrno>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

namespace {

// Largest piece handed to one read (the system takes less than 2 GiB at a
// time anyway).
constexpr qint64 k_read_piece = qint64(1) << 30;
// How a file that tells no size (a file of the system's own) grows in
// memory while it is read.
constexpr qint64 k_unsized_piece = qint64(1) << 16;
// How long a reader waits in all for another program that writes the file
// (as long as a save waits for a lock).
constexpr qint64 k_hold_wait_ms = 5000;

EQvFileRead failed(SQvFileReadFailure &failure, EQvFileRead result, int error = 0)
{
    failure.result = result;
    failure.error = error;
    return result;
}

EQvFileRead not_opened(SQvFileReadFailure &failure, int error)
{
    return failed(failure, error == ENOENT || error == ENOTDIR ? EQvFileRead::Missing : EQvFileRead::CannotOpen,
                  error);
}

// A reader's one bounded wait for other programs (a lease, a writer's lock
// or open), counted from its start: every wait of one read draws on it. A
// reader that gives the read up (stopped, when given) ends it at once.
struct SWait
{
    QElapsedTimer waited;
    const std::function<bool()> *stopped = nullptr;

    explicit SWait(const std::function<bool()> *stop = nullptr) : stopped(stop) { waited.start(); }

    bool stop() const { return stopped != nullptr && *stopped && (*stopped)(); }

    bool over() const { return waited.elapsed() >= k_hold_wait_ms; }

    // A pause, each longer than the one before; false, at once, when the
    // wait is over or the read was given up.
    bool pause(unsigned long *pause_ms) const
    {
        if (over() || stop())
            return false;
        QThread::msleep(*pause_ms);
        *pause_ms = qMin<unsigned long>(*pause_ms * 2, 50);
        return true;
    }

    // Why a wait that did not end in the file ended: the read was given up
    // (Stopped), or the file stayed held (CannotOpen, EWOULDBLOCK).
    EQvFileRead ended(SQvFileReadFailure &failure) const
    {
        return stop() ? failed(failure, EQvFileRead::Stopped) : failed(failure, EQvFileRead::CannotOpen, EWOULDBLOCK);
    }
};

// Opens name for reading when it is a regular file: *fd and *status (what
// the open file is) on Read. A look at the name comes first, so that a
// device is not opened at all (opening a serial line may reset the board
// behind it); the status of the open file then tells what was opened, had
// the name changed meanwhile. Without waiting in the open: a pipe would
// hold it until a writer comes. A file under another program's lease
// refuses the open while its holder is asked to let go: it is tried again
// within the reader's one bounded wait.
EQvFileRead open_regular(const QByteArray &name, const SWait &wait, int *fd, struct stat *status,
                         SQvFileReadFailure &failure)
{
    *fd = -1;
    if (name.isEmpty())
        return failed(failure, EQvFileRead::Missing, ENOENT);
    if (::stat(name.constData(), status) != 0)
        return not_opened(failure, errno);
    if (!S_ISREG(status->st_mode))
        return failed(failure, EQvFileRead::NotRegular);
    int opened = -1;
    unsigned long pause_ms = 1;
    do {
        opened = ::open(name.constData(), O_RDONLY | O_NONBLOCK | O_NOCTTY | O_CLOEXEC);
    } while (opened < 0 && (errno == EINTR || (errno == EWOULDBLOCK && wait.pause(&pause_ms))));
    if (opened < 0 && errno == EWOULDBLOCK)
        return wait.ended(failure);
    if (opened < 0)
        return not_opened(failure, errno);
    if (::fstat(opened, status) != 0) {
        const int error = errno;
        ::close(opened);
        return failed(failure, EQvFileRead::CannotOpen, error);
    }
    if (!S_ISREG(status->st_mode)) {
        ::close(opened);
        return failed(failure, EQvFileRead::NotRegular);
    }
    *fd = opened;
    return EQvFileRead::Read;
}

// How a whole read takes its pieces: at most `piece` bytes each, and with a
// look at `stopped` (when set) before each.
struct SPieces
{
    qint64 piece = k_read_piece;
    const std::function<bool()> *stopped = nullptr;

    bool stop() const { return stopped != nullptr && *stopped && (*stopped)(); }
};

// Reads into bytes from offset `done` until the file ends or bytes is
// full; false with *error on a failed read, or with *stop when the reader
// gave the read up.
bool read_into(int fd, QByteArray &bytes, qint64 &done, int *error, const SPieces &pieces, bool *stop)
{
    while (done < bytes.size()) {
        if (pieces.stop()) {
            *stop = true;
            return false;
        }
        const ssize_t n = ::read(fd, bytes.data() + done, size_t(qMin(bytes.size() - done, pieces.piece)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n < 0) {
            *error = errno;
            return false;
        }
        if (n == 0)
            return true;
        done += n;
    }
    return true;
}

bool same_time(const struct timespec &a, const struct timespec &b)
{
    return a.tv_sec == b.tv_sec && a.tv_nsec == b.tv_nsec;
}

// Whether the open file is still the one whose status was `start`, of the
// same size and not written since (also in place, at the same size):
// what was read of it then belongs to one file. Its change time counts as
// well as its modification time: a writer may put the latter back, the
// former only the system sets. Writes through a shared mapping move no
// time once its pages are dirty: a program that has the file open for
// writing now may have written it so (one that came and went since the
// read began moved the times with its first write): the file is held by
// that program, as by one that had it open before the read (CannotOpen,
// EWOULDBLOCK); *writer, when given, tells that this alone failed.
EQvFileRead unchanged_since(int fd, const struct stat &start, SQvFileReadFailure &failure, bool *writer = nullptr)
{
    struct stat end
    {
    };
    if (::fstat(fd, &end) != 0)
        return failed(failure, EQvFileRead::NotWhole, errno);
    if (end.st_dev != start.st_dev || end.st_ino != start.st_ino || end.st_size != start.st_size
        || !same_time(end.st_mtim, start.st_mtim) || !same_time(end.st_ctim, start.st_ctim))
        return failed(failure, EQvFileRead::NotWhole);
    if (qv_other_file_opens(fd) == EQvFileOpens::Some) {
        if (writer != nullptr)
            *writer = true;
        return failed(failure, EQvFileRead::CannotOpen, EWOULDBLOCK);
    }
    return EQvFileRead::Read;
}

// Takes or lets go the shared locks that a reader keeps while it reads:
// a flock, and a read lock of the whole open file (the kind that meets the
// record locks of other programs as well as other locks of open files).
// False while a writer's lock holds a part of the file; a system or file
// system without one of them lets the file go.
bool lock_shared(int fd)
{
    if (::flock(fd, LOCK_SH | LOCK_NB) != 0 && (errno == EWOULDBLOCK || errno == EINTR))
        return false;
    struct flock whole
    {
    };
    whole.l_type = F_RDLCK;
    whole.l_whence = SEEK_SET;
    if (::fcntl(fd, F_OFD_SETLK, &whole) == 0 || (errno != EAGAIN && errno != EACCES && errno != EINTR))
        return true;
    ::flock(fd, LOCK_UN);
    return false;
}

void unlock_shared(int fd)
{
    struct flock whole
    {
    };
    whole.l_type = F_UNLCK;
    whole.l_whence = SEEK_SET;
    ::fcntl(fd, F_OFD_SETLK, &whole);
    ::flock(fd, LOCK_UN);
}

// Waits until the reader may take the open file: no lock of a writer on a
// part of it (another program's save in place holds one while the file is
// half written, and nothing changes while the reader reads it then), and
// no descriptor open for writing it (see unchanged_since). The reader then
// keeps its shared locks, which a writer that locks waits for, until
// unlock_shared. Within the reader's one bounded wait (see SWait::ended).
EQvFileRead hold_for_reading(int fd, const SWait &wait, SQvFileReadFailure &failure)
{
    unsigned long pause_ms = 1;
    for (;;) {
        if (lock_shared(fd)) {
            if (qv_other_file_opens(fd) != EQvFileOpens::Some)
                return EQvFileRead::Read;
            unlock_shared(fd);
        }
        if (!wait.pause(&pause_ms))
            return wait.ended(failure);
    }
}

// Reads the open file from where it stands; *writer tells a read that
// failed only for a program that has the file open for writing now.
EQvFileRead read_open_file(int fd, const struct stat &start, qint64 limit, QByteArray *bytes,
                           SQvFileReadFailure &failure, const SPieces &pieces, bool *writer)
{
    bool stop = false;
    const auto not_read = [&](int error) {
        return stop ? failed(failure, EQvFileRead::Stopped) : failed(failure, EQvFileRead::NotWhole, error);
    };
    const auto too_large = [&](qint64 size) {
        failure.size = size;
        failure.limit = limit;
        return failed(failure, EQvFileRead::TooLarge);
    };
    if (start.st_size > limit)
        return too_large(start.st_size);
    QByteArray read;
    qint64 done = 0;
    int error = 0;
    if (start.st_size > 0) {
        // As large as the file says; one more byte read tells the end.
        read = QByteArray(int(start.st_size), Qt::Uninitialized);
        if (!read_into(fd, read, done, &error, pieces, &stop))
            return not_read(error);
        if (done < read.size())
            return failed(failure, EQvFileRead::NotWhole);  // cut meanwhile
        char more = 0;
        ssize_t n = -1;
        do {
            n = ::read(fd, &more, 1);
        } while (n < 0 && errno == EINTR);
        if (n != 0)
            return failed(failure, EQvFileRead::NotWhole, n < 0 ? errno : 0);  // grew meanwhile
    } else {
        // No size told (or an empty file): to the end, in pieces.
        for (;;) {
            const qint64 room = qMin(limit + 1, done + k_unsized_piece);
            if (room <= done)
                return too_large(done);
            read.resize(int(room));
            const qint64 before = done;
            if (!read_into(fd, read, done, &error, pieces, &stop))
                return not_read(error);
            if (done > limit)
                return too_large(done);
            if (done < read.size() || done == before)
                break;
        }
        read.resize(int(done));
    }
    if (start.st_size > 0 && start.st_size != done)
        return failed(failure, EQvFileRead::NotWhole);
    // A file written meanwhile (also in place, at the same size) was not
    // read as one file.
    const EQvFileRead whole = unchanged_since(fd, start, failure, writer);
    if (whole != EQvFileRead::Read)
        return whole;
    *bytes = std::move(read);
    return EQvFileRead::Read;
}

// Reads the open regular file whole from its start, held for reading
// (hold_for_reading). A program that opened it for writing while it was
// read (a save of this program among them: it waits for the reader's
// locks) leaves the file as it was or makes it anew: it is read again
// once that program is done, within the same wait; one that keeps it open
// past the wait holds the file (CannotOpen, EWOULDBLOCK).
EQvFileRead read_held_file(int fd, const SWait &wait, qint64 limit, QByteArray *bytes,
                           SQvFileReadFailure &failure, const SPieces &pieces = SPieces())
{
    limit = qBound<qint64>(0, limit, g_file_read_max_bytes);
    for (;;) {
        if (hold_for_reading(fd, wait, failure) != EQvFileRead::Read)
            return failure.result;
        struct stat start
        {
        };
        EQvFileRead result = EQvFileRead::Read;
        bool writer = false;
        if (::fstat(fd, &start) != 0 || !S_ISREG(start.st_mode))
            result = failed(failure, EQvFileRead::NotRegular);
        else if (::lseek(fd, 0, SEEK_SET) != 0)
            result = failed(failure, EQvFileRead::NotWhole, errno);
        else
            result = read_open_file(fd, start, limit, bytes, failure, pieces, &writer);
        unlock_shared(fd);
        if (!writer || wait.over())
            return result;
        failure = SQvFileReadFailure();
    }
}

}  // namespace

EQvFileRead qv_read_regular_file(const QString &path, qint64 limit, QByteArray *bytes, SQvFileReadFailure *failure)
{
    SQvFileReadFailure ignored;
    SQvFileReadFailure &told = failure != nullptr ? *failure : ignored;
    told = SQvFileReadFailure();
    int fd = -1;
    struct stat status
    {
    };
    const SWait wait;
    const EQvFileRead opened = open_regular(QFile::encodeName(path), wait, &fd, &status, told);
    if (opened != EQvFileRead::Read)
        return opened;
    const EQvFileRead result = read_held_file(fd, wait, limit, bytes, told);
    ::close(fd);
    return result;
}

QString qv_file_read_text(const QString &path, const SQvFileReadFailure &failure, const QString &cannot_open_text)
{
    switch (failure.result) {
    case EQvFileRead::TooLarge:
        return QStringLiteral("File %1 is too large: %2 bytes, at most %3 bytes are read.")
            .arg(path)
            .arg(failure.size)
            .arg(failure.limit);
    case EQvFileRead::CannotOpen:
        if (failure.error == EWOULDBLOCK)
            return QStringLiteral("File %1 is held by another program that may be writing it: it was not read.")
                .arg(path);
        return cannot_open_text;
    case EQvFileRead::NotWhole:
        return failure.error != 0
                   ? QStringLiteral("File %1 could not be read whole: %2.").arg(path, qt_error_string(failure.error))
                   : QStringLiteral("File %1 changed while it was read: it was not read whole.").arg(path);
    default: return cannot_open_text;
    }
}

namespace {

// The read of a file qv_open_regular_file opened, from its start.
EQvFileRead read_opened(QFile &file, qint64 limit, QByteArray *bytes, SQvFileReadFailure *failure,
                        const SPieces &pieces)
{
    SQvFileReadFailure ignored;
    SQvFileReadFailure &told = failure != nullptr ? *failure : ignored;
    told = SQvFileReadFailure();
    const int fd = file.handle();
    if (fd < 0)
        return failed(told, EQvFileRead::NotRegular);
    return read_held_file(fd, SWait(pieces.stopped), limit, bytes, told, pieces);
}

}  // namespace

EQvFileRead qv_read_open_file(QFile &file, qint64 limit, QByteArray *bytes, SQvFileReadFailure *failure)
{
    return read_opened(file, limit, bytes, failure, SPieces());
}

EQvFileRead qv_read_open_file_in_pieces(QFile &file, qint64 limit, qint64 piece, const std::function<bool()> &stopped,
                                        QByteArray *bytes, SQvFileReadFailure *failure)
{
    SPieces pieces;
    pieces.piece = qBound<qint64>(1, piece, k_read_piece);
    pieces.stopped = &stopped;
    return read_opened(file, limit, bytes, failure, pieces);
}

EQvFileRead qv_read_open_file_by(QFile &file, const std::function<void()> &read, SQvFileReadFailure *failure,
                                 const std::function<bool()> &stopped)
{
    SQvFileReadFailure ignored;
    SQvFileReadFailure &told = failure != nullptr ? *failure : ignored;
    told = SQvFileReadFailure();
    // A descriptor of its own: the reader may close the file (a library
    // closes the device it was given).
    const int fd = file.handle() < 0 ? -1 : ::fcntl(file.handle(), F_DUPFD_CLOEXEC, 0);
    struct stat start
    {
    };
    if (fd < 0 || ::fstat(fd, &start) != 0 || !S_ISREG(start.st_mode)) {
        if (fd >= 0)
            ::close(fd);
        return failed(told, EQvFileRead::NotRegular);
    }
    if (hold_for_reading(fd, SWait(&stopped), told) != EQvFileRead::Read) {
        ::close(fd);
        return told.result;
    }
    // The status the read is compared with is the one of the held file.
    EQvFileRead result = ::fstat(fd, &start) == 0 ? EQvFileRead::Read : failed(told, EQvFileRead::NotWhole, errno);
    if (result == EQvFileRead::Read) {
        read();
        result = unchanged_since(fd, start, told);
    }
    unlock_shared(fd);
    ::close(fd);
    return result;
}

bool qv_open_regular_file(QFile &file, SQvFileReadFailure *failure, const std::function<bool()> &stopped)
{
    SQvFileReadFailure ignored;
    SQvFileReadFailure &told = failure != nullptr ? *failure : ignored;
    told = SQvFileReadFailure();
    int fd = -1;
    struct stat status
    {
    };
    if (open_regular(QFile::encodeName(file.fileName()), SWait(&stopped), &fd, &status, told) != EQvFileRead::Read)
        return false;
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        failed(told, EQvFileRead::CannotOpen, EIO);
        return false;
    }
    return true;
}
