#include "core/log_operate.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QDateTime>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QThread>
#include <QTimer>
#include <QVector>

#include <algorithm>
#include <array>
#include <atomic>
#include <cerrno>
#include <cstdio>
#include <cstring>
#include <limits>
#include <mutex>
#include <utility>
#include <vector>

#include "core/file_identity.h"
#include "core/path_util.h"
#include "core/process_setup.h"

#ifdef Q_OS_UNIX
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>
#endif

const QMap<EQvLogType, SQvLogTypeInfo> g_log_types = {
    {EQvLogType::Info, {true, QStringLiteral("Info"), QStringLiteral("darkblue")}},
    {EQvLogType::Warning, {true, QStringLiteral("Warning"), QStringLiteral("orange")}},
    {EQvLogType::Error, {true, QStringLiteral("Error"), QStringLiteral("red")}},
    {EQvLogType::Process, {false, QStringLiteral("Process"), QStringLiteral("gray")}},
};

namespace {

// ---------------------------------------------------------------------------
// Scrambling of hidden records.
//
// The two keys, 20 and 23 characters, must stay the same in every build that
// reads old logs. Every character of both is a lower-case letter, so a key
// byte pair k = k1 ^ k2 lies in 1..0x1F: a printable ASCII character stays
// printable (0x20..0x7F). The letters are also chosen so that neither a
// printable character nor a tab ever turns into a zero, LF or CR byte.
//
// Mixing works on the UTF-8 bytes, byte i with k = k1[i % 20] ^ k2[i % 23]:
// - an ASCII byte b becomes b ^ k, except where b or b ^ k is a zero, LF or
//   CR byte: there b stays (so a record never gains a line break or a zero);
// - a continuation byte (10xxxxxx) becomes b ^ (k & 0x0F): still a
//   continuation byte, and with the lead byte untouched the sequence stays
//   valid UTF-8 (the low four bits never decide whether a sequence is
//   overlong, a surrogate or beyond U+10FFFF);
// - lead bytes stay as they are.
// Each rule undoes itself, so mixing the stored text gives the message back,
// and for printable ASCII and tabs the stored bytes are those of earlier
// versions.
constexpr char scramble_key1[] = "idosccypcipcpdccoocd";
constexpr char scramble_key2[] = "bvraxbhxaxxrahavenrevbx";
constexpr int scramble_len1 = sizeof(scramble_key1) - 1;
constexpr int scramble_len2 = sizeof(scramble_key2) - 1;
static_assert(scramble_len1 == 20 && scramble_len2 == 23, "scramble key lengths");
constexpr int key_period = scramble_len1 * scramble_len2;

const std::array<unsigned char, key_period> &mix_keys()
{
    static const std::array<unsigned char, key_period> keys = [] {
        std::array<unsigned char, key_period> k{};
        for (int i = 0; i < key_period; ++i)
            k[size_t(i)] =
                static_cast<unsigned char>(scramble_key1[i % scramble_len1] ^ scramble_key2[i % scramble_len2]);
        return k;
    }();
    return keys;
}

inline bool kept_byte(unsigned char b)
{
    return b == 0 || b == '\n' || b == '\r';
}

void mix_bytes(char *data, qint64 size)
{
    const auto &keys = mix_keys();
    int j = 0;
    for (qint64 i = 0; i < size; ++i) {
        const auto b = static_cast<unsigned char>(data[i]);
        const unsigned char k = keys[size_t(j)];
        if (++j == key_period)
            j = 0;
        if (b < 0x80) {
            const auto s = static_cast<unsigned char>(b ^ k);
            if (!kept_byte(b) && !kept_byte(s))
                data[i] = static_cast<char>(s);
        } else if (b < 0xC0) {
            data[i] = static_cast<char>(b ^ (k & 0x0F));
        }
    }
}

// QString::fromUtf8 drops a byte order mark at the very start; a stored text
// may begin with one (mixed from another character) and must keep it.
QString decode_utf8_keeping_marks(const char *data, qint64 size)
{
    static const char mark[] = "\xEF\xBB\xBF";
    qint64 lead = 0;
    while (size - lead >= 3 && std::memcmp(data + lead, mark, 3) == 0)
        lead += 3;
    QString text(int(lead / 3), QChar(0xFEFF));
    text += QString::fromUtf8(data + lead, int(size - lead));
    return text;
}

// ---------------------------------------------------------------------------
// Record formatting.

// What the writer needs of a record type, made once.
struct SQvTypeForm
{
    bool shown = true;
    QString name;
    QString colour;
    QByteArray file_middle;  // "\t[name]\t"
    QString display_middle;  // "\t[name] "
};

SQvTypeForm make_form(bool shown, const QString &name, const QString &colour)
{
    SQvTypeForm form;
    form.shown = shown;
    form.name = name;
    form.colour = colour;
    form.file_middle = "\t[" + name.toUtf8() + "]\t";
    form.display_middle = QStringLiteral("\t[") + name + QStringLiteral("] ");
    return form;
}

const SQvTypeForm &type_form(EQvLogType type)
{
    static const std::array<SQvTypeForm, 4> forms = [] {
        std::array<SQvTypeForm, 4> f;
        for (int t = 0; t < 4; ++t) {
            const SQvLogTypeInfo info = g_log_types.value(static_cast<EQvLogType>(t));
            f[size_t(t)] = make_form(info.shown, info.name, info.colour);
        }
        return f;
    }();
    const int t = static_cast<int>(type);
    if (t >= 0 && t < 4)
        return forms[size_t(t)];
    // No sender should produce another type; keep such a record readable.
    thread_local SQvTypeForm other;
    thread_local int other_type = -1;
    if (other_type != t) {
        other = make_form(true, QString::number(t), QString());
        other_type = t;
    }
    return other;
}

QString now_stamp()
{
    return QDateTime::currentDateTime().toString(QStringLiteral("yyyyMMdd_hhmmss"));
}

// The local time of day of a moment as "hh:mm:ss:zzz" (12 characters). A
// full local-time conversion costs more than writing the record, so the
// offset from UTC is taken anew only when the second changes (offsets change
// on whole seconds), and the text only when the millisecond does.
constexpr int stamp_size = 12;

class CQvStampCache
{
public:
    const char *text(qint64 msecs)
    {
        if (msecs == last_ms)
            return stamp;
        last_ms = msecs;
        const qint64 second = msecs >= 0 ? msecs / 1000 : (msecs - 999) / 1000;
        if (second != offset_second) {
            offset_ms = qint64(QDateTime::fromMSecsSinceEpoch(msecs).offsetFromUtc()) * 1000;
            offset_second = second;
        }
        constexpr qint64 day_ms = 24 * 3600 * 1000;
        qint64 ms = (msecs + offset_ms) % day_ms;
        if (ms < 0)
            ms += day_ms;
        const int parts[3] = {int(ms / 3600000), int(ms / 60000 % 60), int(ms / 1000 % 60)};
        for (int i = 0; i < 3; ++i) {
            stamp[i * 3] = char('0' + parts[i] / 10);
            stamp[i * 3 + 1] = char('0' + parts[i] % 10);
            stamp[i * 3 + 2] = ':';
        }
        const int milli = int(ms % 1000);
        stamp[9] = char('0' + milli / 100);
        stamp[10] = char('0' + milli / 10 % 10);
        stamp[11] = char('0' + milli % 10);
        return stamp;
    }

private:
    qint64 last_ms = std::numeric_limits<qint64>::min();
    qint64 offset_second = std::numeric_limits<qint64>::min();
    qint64 offset_ms = 0;
    char stamp[stamp_size] = {};
};

// A growing byte buffer that keeps its memory between batches.
class CQvLineBuffer
{
public:
    // Room for `extra` more bytes at end(); commit() says how many were used.
    char *reserve(size_t extra)
    {
        if (used + extra > capacity) {
            size_t grown = std::max(capacity * 2, used + extra);
            grown = std::max<size_t>(grown, 64 * 1024);
            std::unique_ptr<char[]> next(new char[grown]);
            if (used > 0)
                std::memcpy(next.get(), bytes.get(), used);
            bytes = std::move(next);
            capacity = grown;
        }
        return bytes.get() + used;
    }
    void commit(const char *end) { used = size_t(end - bytes.get()); }
    void append(const char *data, size_t size)
    {
        std::memcpy(reserve(size), data, size);
        used += size;
    }
    const char *data() const { return bytes.get(); }
    char *data() { return bytes.get(); }
    size_t size() const { return used; }
    void clear() { used = 0; }

private:
    std::unique_ptr<char[]> bytes;
    size_t used = 0;
    size_t capacity = 0;
};

// Appends the UTF-8 bytes of a message as the file stores it: a line break
// (LF, CR or CR LF) is written as one blank, and a zero character ends the
// message. Everything else is what QString::toUtf8 gives ("?" for a lone
// surrogate).
void append_message(CQvLineBuffer &buffer, const QString &text)
{
    const int n = text.size();
    const ushort *p = text.utf16();
    char *out = buffer.reserve(size_t(n) * 3);
    for (int i = 0; i < n; ++i) {
        const ushort c = p[i];
        if (c < 0x80) {
            if (c == 0)
                break;
            if (c == '\r') {
                *out++ = ' ';
                if (i + 1 < n && p[i + 1] == '\n')
                    ++i;
            } else {
                *out++ = c == '\n' ? ' ' : char(c);
            }
        } else if (c < 0x800) {
            *out++ = char(0xC0 | (c >> 6));
            *out++ = char(0x80 | (c & 0x3F));
        } else if (QChar::isHighSurrogate(c) && i + 1 < n && QChar::isLowSurrogate(p[i + 1])) {
            const uint u = QChar::surrogateToUcs4(c, p[i + 1]);
            ++i;
            *out++ = char(0xF0 | (u >> 18));
            *out++ = char(0x80 | ((u >> 12) & 0x3F));
            *out++ = char(0x80 | ((u >> 6) & 0x3F));
            *out++ = char(0x80 | (u & 0x3F));
        } else if (QChar::isSurrogate(c)) {
            *out++ = '?';
        } else {
            *out++ = char(0xE0 | (c >> 12));
            *out++ = char(0x80 | ((c >> 6) & 0x3F));
            *out++ = char(0x80 | (c & 0x3F));
        }
    }
    buffer.commit(out);
}

QString error_text(int error)
{
    return QString::fromLocal8Bit(std::strerror(error));
}

void say_on_stderr(const QString &text)
{
    const QByteArray bytes = text.toLocal8Bit() + '\n';
    std::fwrite(bytes.constData(), 1, size_t(bytes.size()), stderr);
    std::fflush(stderr);
}

struct SQvLogRecord
{
    QString text;
    qint64 msecs;
    EQvLogType type;
    bool display;
};

// What a waiting record costs in memory, roughly: its text (when the sender
// lets go of it) and its place in the queue.
qint64 record_cost(const QString &text)
{
    return qint64(text.size()) * 2 + qint64(sizeof(SQvLogRecord)) + 32;
}

// A batch is written once this much is formatted, in pieces of at most
// write_piece bytes (so that a drain sees a slow disk make progress).
constexpr size_t flush_bytes = 256 * 1024;
constexpr qint64 write_piece = 64 * 1024;

// Set while this thread writes records: a record that a receiver of the
// display copies logs then must not start another write.
thread_local bool t_writing = false;

struct CQvWritingScope
{
    CQvWritingScope() : outer(t_writing) { t_writing = true; }
    ~CQvWritingScope() { t_writing = outer; }
    CQvWritingScope(const CQvWritingScope &) = delete;
    CQvWritingScope &operator=(const CQvWritingScope &) = delete;
    const bool outer;
};
constexpr int idle_close_ms = 1000;

}  // namespace

// The writer's state, shared by the writer object, the senders and the jobs
// of the logger thread. The queue is guarded by queue_mutex; the file, its
// name and count by write_mutex (held by the logger thread while it writes,
// and by a sender only once the logger thread has stopped).
class CQvLogSink
{
public:
    CQvLogSink(bool debug_mode_arg, const QString &name, const QString &version, const QString &base_folder_arg)
        : debug_mode(debug_mode_arg), app_name(name), app_version(version), base_folder(base_folder_arg)
    {
    }

    ~CQvLogSink() { close_file(); }

    void post(const QString &text, EQvLogType type, bool display);
    void write_late(const SQvLogRecord &record);
    void drain();
    void stop();
    void close_when_idle();
    // made: the file made, when given.
    QString make_log_path(const QString &name, const QString &version, const QString &base,
                          SQvFileIdentity *made = nullptr);
    void emit_display(const QString &colour, const QString &text);
    void post_job(void (CQvLogSink::*job)());

    const bool debug_mode;
    const QString app_name;
    const QString app_version;
    const QString base_folder;

    std::weak_ptr<CQvLogSink> self;
    QThread *thread = nullptr;  // the logger thread
    QObject *pump = nullptr;    // lives in the logger thread; receives its jobs
    QTimer *idle_timer = nullptr;

    std::mutex owner_mutex;
    CQvLogOperate *owner = nullptr;  // null once the writer is gone

    std::mutex queue_mutex;
    std::vector<SQvLogRecord> pending;
    qint64 pending_bytes = 0;
    bool wake_posted = false;
    bool thread_ended = false;   // senders write their records themselves
    bool abandoned = false;      // a drain gave up on the disk: records are dropped
    bool overflowing = false;    // records are being dropped for want of room
    quint64 dropped_unsaid = 0;  // dropped records the log view has not heard of
    std::atomic<quint64> posted{0};
    std::atomic<quint64> settled{0};    // written or lost
    std::atomic<quint64> bytes_out{0};  // bytes the file has taken
    std::atomic<quint64> lost{0};
    std::atomic<bool> stop_requested{false};

    std::mutex write_mutex;
    QString log_file_path;
    SQvFileIdentity log_file;  // the file made for log_file_path
    QString log_folder;
    quint32 record_count = 0;

private:
    void write_records(std::vector<SQvLogRecord> &records);
    void append_line(const SQvLogRecord &record);
    void flush(int records);
    void roll_over();
    void close_file();
    void report_failure(const QString &reason);
    void say_taken(const QString &taken);
    bool open_log_file(int *error);
    void report_dropped();
    qint64 write_buffer(int *error);

    std::vector<SQvLogRecord> taking;
    CQvLineBuffer buffer;
    QVector<QPair<QString, QString>> displayed;  // display copies of the buffered records
    CQvStampCache stamps;
#ifdef Q_OS_UNIX
    int fd = -1;
#else
    QFile file;
#endif
    bool failing = false;
    bool defer_display = false;  // keep display copies for the caller to emit
    bool mid_line = false;       // the file ends inside a record that could not be cut off
};

void CQvLogSink::post(const QString &text, EQvLogType type, bool display)
{
    const qint64 now = QDateTime::currentMSecsSinceEpoch();
    const qint64 cost = record_cost(text);
    std::unique_lock<std::mutex> lock(queue_mutex);
    if (thread_ended) {
        if (abandoned) {
            ++lost;
            return;
        }
        lock.unlock();
        write_late(SQvLogRecord{text, now, type, display});
        return;
    }
    if (pending_bytes + cost > CQvLogOperate::max_pending_bytes && !pending.empty()) {
        const bool logger = QThread::currentThread() == thread;
        if (logger && !t_writing) {
            // The logger thread itself logs: write what waits before going on.
            lock.unlock();
            drain();
            lock.lock();
        } else if (!logger) {
            ++lost;
            ++dropped_unsaid;
            if (!overflowing) {
                overflowing = true;
                say_on_stderr(QStringLiteral("Log records are being lost: more records wait for "
                                             "the log file than memory is kept for."));
            }
            return;
        }
        // A record logged by a receiver of the display copies while the
        // logger thread writes is kept whatever the queue holds.
    }
    pending.push_back(SQvLogRecord{text, now, type, display});
    pending_bytes += cost;
    ++posted;
    if (!wake_posted) {
        wake_posted = true;
        post_job(&CQvLogSink::drain);
    }
}

// A record that arrives after the logger thread has stopped: its sender
// writes it, and shows it once the file is let go.
void CQvLogSink::write_late(const SQvLogRecord &record)
{
    QVector<QPair<QString, QString>> shown;
    {
        std::lock_guard<std::mutex> writing(write_mutex);
        std::vector<SQvLogRecord> one{record};
        ++posted;
        defer_display = true;
        write_records(one);
        defer_display = false;
        close_file();
        shown.swap(displayed);
    }
    for (const auto &copy : qAsConst(shown))
        emit_display(copy.first, copy.second);
}

// Called with queue_mutex held. A job may end the logger thread (stop), and
// the thread deletes its event dispatcher as it ends, while the posting call
// still wakes that dispatcher after the job is queued: stop() takes
// queue_mutex before it lets the thread end, so the post has returned by
// then.
void CQvLogSink::post_job(void (CQvLogSink::*job)())
{
    std::shared_ptr<CQvLogSink> keep = self.lock();
    QMetaObject::invokeMethod(
        pump, [keep, job] { ((*keep).*job)(); }, Qt::QueuedConnection);
}

// Logger thread: writes what waits, batch by batch, until nothing does.
void CQvLogSink::drain()
{
    std::lock_guard<std::mutex> writing(write_mutex);
    const CQvWritingScope scope;
    for (;;) {
        {
            std::lock_guard<std::mutex> lock(queue_mutex);
            if (stop_requested.load())
                break;  // the stop job takes the rest; no further job is posted before it
            if (pending.empty()) {
                wake_posted = false;
                break;
            }
            taking.swap(pending);
            pending_bytes = 0;
            overflowing = false;
        }
        report_dropped();
        write_records(taking);
        taking.clear();
    }
    report_dropped();
    if (idle_timer != nullptr && !stop_requested.load())
        idle_timer->start(idle_close_ms);
}

// Logger thread: the last batches, then the end of the thread. Later records
// are written by their senders.
void CQvLogSink::stop()
{
    {
        std::lock_guard<std::mutex> writing(write_mutex);
        const CQvWritingScope scope;
        for (;;) {
            {
                std::lock_guard<std::mutex> lock(queue_mutex);
                if (pending.empty() && dropped_unsaid == 0) {
                    thread_ended = true;
                    break;
                }
                taking.swap(pending);
                pending_bytes = 0;
            }
            report_dropped();
            write_records(taking);
            taking.clear();
        }
        close_file();
    }
    if (idle_timer != nullptr)
        idle_timer->stop();
    QThread::currentThread()->quit();
}

void CQvLogSink::close_when_idle()
{
    std::lock_guard<std::mutex> writing(write_mutex);
    close_file();
}

void CQvLogSink::emit_display(const QString &colour, const QString &text)
{
    std::lock_guard<std::mutex> lock(owner_mutex);
    if (owner != nullptr)
        emit owner->m_append_log(colour, text);
}

// Tells the log view (and the file, when it takes records) how many records
// were dropped while the queue was full.
void CQvLogSink::report_dropped()
{
    quint64 dropped = 0;
    {
        std::lock_guard<std::mutex> lock(queue_mutex);
        std::swap(dropped, dropped_unsaid);
    }
    if (dropped == 0)
        return;
    std::vector<SQvLogRecord> notice{
        SQvLogRecord{QStringLiteral("Log records are being lost: %1 records were dropped because the log file "
                                    "did not keep up.")
                         .arg(dropped),
                     QDateTime::currentMSecsSinceEpoch(), EQvLogType::Error, true}};
    ++posted;
    write_records(notice);
}

void CQvLogSink::write_records(std::vector<SQvLogRecord> &records)
{
    int in_buffer = 0;
    for (const SQvLogRecord &record : records) {
        append_line(record);
        ++in_buffer;
        if (record_count + quint32(in_buffer) >= CQvLogOperate::records_per_file || buffer.size() >= flush_bytes) {
            flush(in_buffer);
            in_buffer = 0;
            if (record_count >= CQvLogOperate::records_per_file)
                roll_over();
        }
    }
    if (in_buffer > 0)
        flush(in_buffer);
}

void CQvLogSink::append_line(const SQvLogRecord &record)
{
    const SQvTypeForm &form = type_form(record.type);
    const char *stamp = stamps.text(record.msecs);
    buffer.append(stamp, stamp_size);
    buffer.append(form.file_middle.constData(), size_t(form.file_middle.size()));
    const size_t start = buffer.size();
    append_message(buffer, record.text);
    const bool plain = form.shown || debug_mode;
    if (!plain)
        mix_bytes(buffer.data() + start, qint64(buffer.size() - start));
    buffer.append("\n", 1);
    if (record.display && plain) {
        QString text;
        text.reserve(stamp_size + form.display_middle.size() + record.text.size());
        text.append(QLatin1String(stamp, stamp_size)).append(form.display_middle).append(record.text);
        displayed.append(qMakePair(form.colour, text));
    }
}

// Writes the buffer (which holds `records` whole lines) to the file. Lines
// that reach the file are counted; the rest are lost, and a line cut by a
// failing write is taken off again so that the next record starts a line.
void CQvLogSink::flush(int records)
{
    int error = 0;
    const qint64 written = write_buffer(&error);
    int complete = records;
    if (written < qint64(buffer.size())) {
        complete = 0;
        for (qint64 i = 0; i < written; ++i)
            complete += buffer.data()[i] == '\n';
        if (failing == false) {
            report_failure(error != 0 ? error_text(error) : QStringLiteral("nothing was written"));
        }
    } else if (failing) {
        failing = false;
    }
    record_count += quint32(complete);
    lost += quint64(records - complete);
    settled += quint64(records);
    buffer.clear();
    if (!defer_display) {
        for (const auto &copy : qAsConst(displayed))
            emit_display(copy.first, copy.second);
        displayed.clear();
    }
}

#ifdef Q_OS_UNIX
qint64 CQvLogSink::write_buffer(int *error)
{
    // A file still open that lost its last name (deleted meanwhile) would
    // take the records where nobody sees them: its name is opened again.
    struct stat open_file
    {
    };
    if (fd >= 0 && ::fstat(fd, &open_file) == 0 && open_file.st_nlink == 0)
        close_file();
    if (fd < 0 && !open_log_file(error))
        return 0;
    if (mid_line) {
        if (::write(fd, "\n", 1) != 1) {
            *error = errno;
            ::close(fd);
            fd = -1;
            return 0;
        }
        mid_line = false;
    }
    const char *data = buffer.data();
    const qint64 size = qint64(buffer.size());
    qint64 done = 0;
    while (done < size) {
        const ssize_t n = ::write(fd, data + done, size_t(std::min(size - done, write_piece)));
        if (n < 0 && errno == EINTR)
            continue;
        if (n <= 0) {
            *error = n < 0 ? errno : ENOSPC;
            break;
        }
        done += n;
        bytes_out += quint64(n);
    }
    if (done == size)
        return done;

    // Take the cut record off the end of the file again.
    qint64 keep = done;
    while (keep > 0 && data[keep - 1] != '\n')
        --keep;
    if (keep < done) {
        struct stat info;
        if (::fstat(fd, &info) != 0 || ::ftruncate(fd, info.st_size - (done - keep)) != 0)
            mid_line = true;
    }
    // Open again for the next batch: the folder may be back, the disk freed.
    ::close(fd);
    fd = -1;
    return keep;
}

// Opens the log file again by its name, without waiting: only the regular
// file made for it is written. A file that vanished (its folder removed) is
// made again under its name. A name that something else took (a pipe, a
// folder, a link, another file) is said, and the log goes on in a new file
// of the run's folder.
bool CQvLogSink::open_log_file(int *error)
{
    for (int tries = 0; tries < 2; ++tries) {
        const QByteArray name = QFile::encodeName(log_file_path);
        switch (qv_open_made_file(name, log_file, false, &fd, error)) {
        case EQvMadeFileOpen::Opened:
            return true;
        case EQvMadeFileOpen::Gone:
            do {
                fd = ::open(name.constData(), O_WRONLY | O_APPEND | O_CREAT | O_EXCL | O_NONBLOCK | O_CLOEXEC, 0666);
            } while (fd < 0 && errno == EINTR);
            if (fd < 0) {
                *error = errno;
                return false;
            }
            log_file = SQvFileIdentity::of_descriptor(fd);
            return true;
        case EQvMadeFileOpen::Failed:
            return false;
        case EQvMadeFileOpen::Taken:
            break;
        }
        const QString taken = log_file_path;
        close_file();
        log_file_path = make_log_path(app_name, app_version, base_folder, &log_file);
        record_count = 0;
        say_taken(taken);
    }
    *error = EEXIST;
    return false;
}

void CQvLogSink::close_file()
{
    if (fd >= 0) {
        ::close(fd);
        fd = -1;
    }
}
#else
qint64 CQvLogSink::write_buffer(int *error)
{
    if (!file.isOpen()) {
        file.setFileName(log_file_path);
        if (!file.open(QIODevice::WriteOnly | QIODevice::Append | QIODevice::Unbuffered)) {
            *error = EIO;
            return 0;
        }
    }
    const qint64 done = file.write(buffer.data(), qint64(buffer.size()));
    if (done == qint64(buffer.size()))
        return done;
    *error = EIO;
    file.close();
    return 0;
}

void CQvLogSink::close_file()
{
    file.close();
}
#endif

void CQvLogSink::report_failure(const QString &reason)
{
    failing = true;
    const QString message = QStringLiteral("Log records are being lost: the log file \"%1\" cannot be written (%2).")
                                .arg(QDir::toNativeSeparators(log_file_path), reason);
    say_on_stderr(message);
    const char *stamp = stamps.text(QDateTime::currentMSecsSinceEpoch());
    const SQvTypeForm &form = type_form(EQvLogType::Error);
    emit_display(form.colour, QLatin1String(stamp, stamp_size) + form.display_middle + message);
}

// A name that something else took is said once per file, on standard error
// and in the log view.
void CQvLogSink::say_taken(const QString &taken)
{
    const QString message =
        QStringLiteral("The log file \"%1\" is no longer the file this log made: the log goes on in \"%2\".")
            .arg(QDir::toNativeSeparators(taken), QDir::toNativeSeparators(log_file_path));
    say_on_stderr(message);
    const char *stamp = stamps.text(QDateTime::currentMSecsSinceEpoch());
    const SQvTypeForm &form = type_form(EQvLogType::Error);
    emit_display(form.colour, QLatin1String(stamp, stamp_size) + form.display_middle + message);
}

void CQvLogSink::roll_over()
{
    close_file();
    log_file_path = make_log_path(app_name, app_version, base_folder, &log_file);
    record_count = 0;
}

QString CQvLogSink::make_log_path(const QString &name, const QString &version, const QString &base,
                                  SQvFileIdentity *made)
{
    QString root = QStringLiteral(".");
    if (!base.isEmpty()) {
        const QString local = qv_local_path(base);
        if (QDir(local).exists() || QDir().mkpath(local))
            root = local;
    }

    const QString first = name.isEmpty() ? QStringLiteral("qelvan") : name.toLower();
    const QString second = version.isEmpty() ? QStringLiteral("app") : version;
    const QString prefix = first + QLatin1Char('_') + second + QStringLiteral("_log_");

    if (log_folder.isEmpty()) {
        log_folder = root + QLatin1Char('/') + prefix + now_stamp();
        QDir().mkpath(log_folder);
    }

    // The file is made here, new: a name that something holds already (the
    // last file, after a roll-over within its second; the file of another
    // copy of the program started in the same second; a folder or a link)
    // gets a running number. No other file is ever truncated or shared.
    const QString stem = log_folder + QLatin1Char('/') + prefix + now_stamp();
    QString path = stem + QStringLiteral(".txt");
    if (made != nullptr)
        *made = SQvFileIdentity();
    for (int n = 1; n <= 10000; ++n) {
        int created = -1;
        do {
            created = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        } while (created < 0 && errno == EINTR);
        if (created >= 0) {
            if (made != nullptr)
                *made = SQvFileIdentity::of_descriptor(created);
            ::close(created);
            return path;
        }
        if (errno != EEXIST)
            break;  // no folder, no access: the writes will say so
        path = stem + QLatin1Char('_') + QString::number(n) + QStringLiteral(".txt");
    }
    return path;
}

CQvLogOperate::CQvLogOperate(QObject *parent, bool debug_mode, const QString &name, const QString &version,
                             const QString &base_folder)
    : QObject(parent), sink(std::make_shared<CQvLogSink>(debug_mode, name, version, base_folder))
{
    sink->self = sink;
    sink->owner = this;
    // A record past the file-size limit is lost and said; it does not end
    // the program.
    qv_set_up_process();
    sink->log_file_path = sink->make_log_path(name, version, base_folder, &sink->log_file);
    qRegisterMetaType<EQvLogType>("EQvLogType");

    auto *thread = new QThread();
    connect(thread, &QThread::finished, thread, &QObject::deleteLater);
    log_thread = thread;
    sink->thread = thread;
    sink->pump = new QObject();
    sink->idle_timer = new QTimer(sink->pump);
    sink->idle_timer->setSingleShot(true);
    {
        std::shared_ptr<CQvLogSink> keep = sink;
        connect(sink->idle_timer, &QTimer::timeout, sink->pump, [keep] { keep->close_when_idle(); });
    }
    sink->pump->moveToThread(thread);
    connect(thread, &QThread::finished, sink->pump, &QObject::deleteLater);
    moveToThread(thread);
    // Runs in the quitting (GUI) thread, before the event loop is gone.
    if (QCoreApplication *app = QCoreApplication::instance())
        connect(
            app, &QCoreApplication::aboutToQuit, this, [this] { drain_and_stop(); }, Qt::DirectConnection);
    thread->start(QThread::InheritPriority);
}

CQvLogOperate::~CQvLogOperate()
{
    drain_and_stop();
    std::lock_guard<std::mutex> lock(sink->owner_mutex);
    sink->owner = nullptr;
}

void CQvLogOperate::drain_and_stop(unsigned long stall_ms)
{
    QThread *thread = log_thread.data();
    if (thread == nullptr || thread->isFinished())
        return;
    if (QThread::currentThread() == thread) {
        // Destroyed by its own thread (deleteLater): stop after this event.
        sink->stop_requested = true;
        sink->stop();
        log_thread = nullptr;
        return;
    }
    if (!sink->stop_requested.exchange(true)) {
        std::lock_guard<std::mutex> lock(sink->queue_mutex);
        sink->post_job(&CQvLogSink::stop);
    }

    // Wait as long as records keep reaching the file (or failing); a file
    // that takes nothing for stall_ms is a disk that hangs.
    const auto progress = [this] { return sink->settled.load() + sink->bytes_out.load(); };
    quint64 last = progress();
    QElapsedTimer since_progress;
    since_progress.start();
    while (!thread->wait(20)) {
        const quint64 now = progress();
        if (now != last) {
            last = now;
            since_progress.restart();
        } else if (quint64(since_progress.elapsed()) >= stall_ms) {
            quint64 dropped = 0;
            {
                std::lock_guard<std::mutex> lock(sink->queue_mutex);
                sink->abandoned = true;
                sink->thread_ended = true;
                dropped = sink->posted.load() - sink->settled.load();
            }
            sink->lost += dropped;
            say_on_stderr(QStringLiteral("Log records are being lost: %1 records were dropped, the "
                                         "log file took nothing for %2 s.")
                              .arg(dropped)
                              .arg(double(stall_ms) / 1000.0));
            log_thread = nullptr;  // left to itself
            return;
        }
    }
}

quint64 CQvLogOperate::lost_records() const
{
    return sink->lost.load();
}

QString CQvLogOperate::make_log_path(const QString &name, const QString &version, const QString &base_folder)
{
    return sink->make_log_path(name, version, base_folder);
}

QString CQvLogOperate::scramble_text(const QString &message)
{
    QByteArray bytes = message.toUtf8();
    const int zero = bytes.indexOf('\0');
    if (zero >= 0)
        bytes.truncate(zero);
    mix_bytes(bytes.data(), bytes.size());
    return decode_utf8_keeping_marks(bytes.constData(), bytes.size());
}

void CQvLogOperate::append_log(const QString &log_info, EQvLogType log_type, bool display)
{
    sink->post(log_info, log_type, display);
}
