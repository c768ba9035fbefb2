#include "pages/record_appender.h"

#include "core/process_setup.h"

#include <QFile>

#include <cerrno>
#include <fcntl.h>
#include <sys/stat.h>
#include <time.h>
#include <unistd.h>

namespace {

// Names tried by one create before it gives up.
constexpr int k_max_names = 10000;

// A new file only, made with exclusive create (no file, folder or link may
// have the name); opened for reading as well, for a look at the file's last
// byte.
int create_for_append(const QByteArray &name)
{
    int fd = -1;
    do {
        fd = ::open(name.constData(), O_RDWR | O_APPEND | O_CLOEXEC | O_CREAT | O_EXCL, 0644);
    } while (fd < 0 && errno == EINTR);
    return fd;
}

// The last byte of the file (of the size given) is a line feed; a file that
// cannot be read there counts as ended.
bool ends_with_line_end(int fd, off_t size)
{
    char last = '\n';
    ssize_t got = -1;
    do {
        got = ::pread(fd, &last, 1, size - 1);
    } while (got < 0 && errno == EINTR);
    return got != 1 || last == '\n';
}

void close_file(int fd)
{
    // A close interrupted by a signal has closed the descriptor on Linux:
    // it is not called again.
    ::close(fd);
}

}  // namespace

CQvRecordAppender::CQvRecordAppender(qint64 sync_interval_ms) : m_interval_ms(sync_interval_ms)
{
    // A line past the file-size limit fails; it does not end the program.
    qv_set_up_process();
}

CQvRecordAppender::~CQvRecordAppender()
{
    sync();
}

qint64 CQvRecordAppender::now_ms()
{
    timespec now{};
    clock_gettime(CLOCK_MONOTONIC, &now);
    return static_cast<qint64>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

QString CQvRecordAppender::create(const std::function<QString(int)> &name)
{
    QMutexLocker locker(&m_mutex);
    QString last;
    for (int n = 1; n <= k_max_names; ++n) {
        const QString path = name(n);
        const QByteArray local = QFile::encodeName(path);
        // A name that no number changes would be tried for ever.
        if (local.isEmpty() || path == last)
            return QString();
        last = path;
        const int fd = create_for_append(local);
        if (fd < 0) {
            if (errno == EEXIST)
                continue;
            return QString();
        }
        struct stat status
        {
        };
        const bool known = ::fstat(fd, &status) == 0;
        close_file(fd);
        if (!known)
            return QString();
        m_made.insert(path, SQvFileIdentity::of(status));
        return path;
    }
    return QString();
}

bool CQvRecordAppender::owns(const QString &path) const
{
    QMutexLocker locker(&m_mutex);
    return m_made.contains(path);
}

CQvRecordAppender::EResult CQvRecordAppender::append(const QString &path, const QByteArray &header,
                                                     const QByteArray &line, bool *header_written)
{
    if (header_written != nullptr) {
        *header_written = false;
    }
    QMutexLocker locker(&m_mutex);
    const QByteArray name = QFile::encodeName(path);
    const auto made = m_made.find(path);
    if (name.isEmpty() || made == m_made.end()) {
        return EResult::OpenFailed;
    }
    // Only the file made here is written: a name that something else took
    // (another file, a folder, a link, a pipe) fails at once, without an
    // opening that could wait, and is let go.
    int fd = -1;
    int error = 0;
    const EQvMadeFileOpen opened = qv_open_made_file(name, *made, true, &fd, &error);
    bool remade = false;
    if (opened == EQvMadeFileOpen::Gone) {
        // The file vanished (its folder was removed): it is made again under
        // its name, unless another has taken the name meanwhile.
        fd = create_for_append(name);
        remade = fd >= 0;
        if (fd < 0 && (errno == EEXIST || errno == EISDIR)) {
            m_made.erase(made);
        }
    } else if (opened == EQvMadeFileOpen::Taken) {
        m_made.erase(made);
    }
    if (fd < 0) {
        return EResult::OpenFailed;
    }
    struct stat status
    {
    };
    if (::fstat(fd, &status) != 0) {
        close_file(fd);
        return EResult::OpenFailed;
    }
    if (remade) {
        *made = SQvFileIdentity::of(status);
    }
    const off_t size_before = status.st_size;
    const bool with_header = size_before == 0 && !header.isEmpty();
    // A file that ends inside a line (a crash or a power cut took the rest
    // of it) gets that line ended first: the new line starts on a line of
    // its own, and the broken one stays as it is.
    const bool broken = size_before > 0 && !ends_with_line_end(fd, size_before);
    const QByteArray text = with_header ? header + line : broken ? '\n' + line : line;

    ssize_t written = -1;
    do {
        written = ::write(fd, text.constData(), static_cast<size_t>(text.size()));
    } while (written < 0 && errno == EINTR);
    if (written != static_cast<ssize_t>(text.size())) {
        // Whatever part went in is taken out again.
        if (written > 0) {
            int result = -1;
            do {
                result = ::ftruncate(fd, size_before);
            } while (result != 0 && errno == EINTR);
        }
        close_file(fd);
        return EResult::WriteFailed;
    }

    SFileState &state = m_files[path];
    const qint64 now = now_ms();
    if (state.last_sync_ms < 0 || now - state.last_sync_ms >= m_interval_ms) {
        ::fdatasync(fd);
        state.last_sync_ms = now;
        state.dirty = false;
    } else {
        state.dirty = true;
    }
    close_file(fd);
    if (header_written != nullptr) {
        *header_written = with_header;
    }
    return EResult::Appended;
}

void CQvRecordAppender::sync()
{
    QMutexLocker locker(&m_mutex);
    sync_locked(false);
}

void CQvRecordAppender::sync_due()
{
    QMutexLocker locker(&m_mutex);
    sync_locked(true);
}

bool CQvRecordAppender::has_unsynced() const
{
    QMutexLocker locker(&m_mutex);
    for (auto it = m_files.constBegin(); it != m_files.constEnd(); ++it) {
        if (it.value().dirty) {
            return true;
        }
    }
    return false;
}

void CQvRecordAppender::sync_locked(bool only_due)
{
    const qint64 now = now_ms();
    for (auto it = m_files.begin(); it != m_files.end();) {
        SFileState &state = it.value();
        if (state.dirty && (!only_due || now - state.last_sync_ms >= m_interval_ms)) {
            const auto made = m_made.constFind(it.key());
            int fd = -1;
            int error = 0;
            if (made != m_made.constEnd()
                && qv_open_made_file(QFile::encodeName(it.key()), *made, false, &fd, &error)
                       == EQvMadeFileOpen::Opened) {
                ::fdatasync(fd);
                close_file(fd);
            }
            state.dirty = false;
            state.last_sync_ms = now;
        }
        // Files that wait for nothing are forgotten after a full sync; the
        // next append of such a file reaches the disk at once.
        if (!only_due && !state.dirty) {
            it = m_files.erase(it);
        } else {
            ++it;
        }
    }
}
