// The one way in for files the engineer names: only a regular file is
// read, at once and whole, or the reader is told why not.
#include "core/regular_file.h"

#include "core/process_setup.h"

#include <QElapsedTimer>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include <atomic>
#include <cerrno>
#include <cstring>
#include <functional>
#include <fcntl.h>
#include <sys/file.h>
#include <sys/mman.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <thread>
#include <unistd.h>

#include "support/idle_pipe.h"
#include "support/open_watch.h"
#include "support/wait_until.h"

namespace {

// A reader that waits for a pipe is let go after this long; one that does
// not wait is done long before.
constexpr int k_bound_ms = 10000;

bool put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Reads the file opened by qv_open_regular_file in pieces of 4096 bytes,
// through the read in pieces or through a reader's own pieces (the check
// around them), with `between` run before each piece. *bytes changes only
// on Read.
EQvFileRead read_in_pieces(QFile &file, bool own_pieces, const std::function<void()> &between, QByteArray *bytes,
                           SQvFileReadFailure *failure)
{
    if (!own_pieces)
        return qv_read_open_file_in_pieces(
            file, 1 << 20, 4096,
            [&] {
                between();
                return false;
            },
            bytes, failure);
    QByteArray read;
    const EQvFileRead result = qv_read_open_file_by(
        file,
        [&] {
            while (!file.atEnd()) {
                between();
                read += file.read(4096);
            }
        },
        failure);
    if (result == EQvFileRead::Read)
        *bytes = read;
    return result;
}

// A file of size bytes that takes no room on the disk.
bool put_sparse(const QString &path, qint64 size)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0600);
    if (fd < 0)
        return false;
    const bool sized = ::ftruncate(fd, off_t(size)) == 0;
    ::close(fd);
    return sized;
}

// A socket bound at path (kept until the test's folder goes); false when
// the path is too long for a socket's name.
bool put_socket(const QString &path)
{
    const QByteArray name = QFile::encodeName(path);
    sockaddr_un address{};
    if (name.size() >= int(sizeof address.sun_path))
        return false;
    address.sun_family = AF_UNIX;
    memcpy(address.sun_path, name.constData(), size_t(name.size()));
    const int fd = ::socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0);
    if (fd < 0)
        return false;
    const bool bound = ::bind(fd, reinterpret_cast<const sockaddr *>(&address), sizeof address) == 0;
    ::close(fd);
    return bound;
}

}  // namespace

class CTestRegularFile : public QObject
{
    Q_OBJECT

private slots:
    void file_kinds_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<int>("expected");
        QTest::newRow("a regular file") << "file" << int(EQvFileRead::Read);
        QTest::newRow("an empty file") << "empty" << int(EQvFileRead::Read);
        QTest::newRow("a link to a regular file") << "link to file" << int(EQvFileRead::Read);
        QTest::newRow("no file") << "missing" << int(EQvFileRead::Missing);
        QTest::newRow("a link that leads nowhere") << "link to nothing" << int(EQvFileRead::Missing);
        QTest::newRow("a folder") << "folder" << int(EQvFileRead::NotRegular);
        QTest::newRow("a named pipe nobody writes") << "pipe" << int(EQvFileRead::NotRegular);
        QTest::newRow("a link to a named pipe nobody writes") << "link to pipe" << int(EQvFileRead::NotRegular);
        QTest::newRow("a socket") << "socket" << int(EQvFileRead::NotRegular);
        QTest::newRow("a device") << "device" << int(EQvFileRead::NotRegular);
    }

    // Every kind of name is answered at once: a pipe that nobody writes is
    // never waited for (a reader that waits is let go only once the bound
    // is out). A regular file, also at the end of a link, is read whole;
    // anything else leaves the bytes alone.
    void file_kinds()
    {
        QFETCH(QString, kind);
        QFETCH(int, expected);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QByteArray content("a regular file\n");
        const QString file = dir.filePath(QStringLiteral("file.bin"));
        const QString pipe = dir.filePath(QStringLiteral("pipe.bin"));
        QString path = dir.filePath(QStringLiteral("named.bin"));
        CQvIdlePipe idle(pipe, k_bound_ms);
        QVERIFY(idle.made());
        if (kind == QLatin1String("file") || kind == QLatin1String("link to file"))
            QVERIFY(put(file, content));
        if (kind == QLatin1String("file") || kind == QLatin1String("empty")) {
            path = file;
            if (kind == QLatin1String("empty"))
                QVERIFY(put(file, QByteArray()));
        } else if (kind == QLatin1String("link to file")) {
            QVERIFY(QFile::link(file, path));
        } else if (kind == QLatin1String("link to nothing")) {
            QVERIFY(QFile::link(dir.filePath(QStringLiteral("gone.bin")), path));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("named.bin")));
        } else if (kind == QLatin1String("pipe")) {
            path = pipe;
        } else if (kind == QLatin1String("link to pipe")) {
            QVERIFY(QFile::link(pipe, path));
        } else if (kind == QLatin1String("socket")) {
            if (!put_socket(path))
                QSKIP("the temporary folder's name is too long for a socket");
        } else if (kind == QLatin1String("device")) {
            path = QStringLiteral("/dev/null");
        }

        QByteArray bytes("untouched");
        SQvFileReadFailure failure;
        QElapsedTimer timer;
        timer.start();
        const EQvFileRead result = qv_read_regular_file(path, 1 << 20, &bytes, &failure);
        const qint64 took = timer.elapsed();
        QFile opened(path);
        const bool open = qv_open_regular_file(opened);
        idle.done();
        QVERIFY2(took < k_bound_ms / 2, qPrintable(QStringLiteral("waited %1 ms").arg(took)));
        QCOMPARE(int(result), expected);
        QCOMPARE(int(failure.result), expected);
        QCOMPARE(open, expected == int(EQvFileRead::Read));
        if (expected == int(EQvFileRead::Read))
            QCOMPARE(bytes, kind == QLatin1String("empty") ? QByteArray() : content);
        else
            QCOMPARE(bytes, QByteArray("untouched"));
    }

    void bounded_data()
    {
        QTest::addColumn<qint64>("size");
        QTest::addColumn<qint64>("limit");
        QTest::addColumn<bool>("read");
        QTest::newRow("at the bound") << qint64(4096) << qint64(4096) << true;
        QTest::newRow("one byte over the bound") << qint64(4097) << qint64(4096) << false;
        // Qt's readAll gives no byte and no error for such a file.
        QTest::newRow("over 2 GB") << (qint64(3) << 30) << g_file_read_max_bytes << false;
        QTest::newRow("over 4 GB, with no bound asked") << (qint64(4) << 30) + 1 << (qint64(1) << 62) << false;
    }

    // A file larger than the reader takes is refused before a byte is read,
    // with its size in the message; the bound never passes what one piece of
    // memory holds.
    void bounded()
    {
        QFETCH(qint64, size);
        QFETCH(qint64, limit);
        QFETCH(bool, read);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("large.hex"));
        QVERIFY(put_sparse(path, size));
        QByteArray bytes("untouched");
        SQvFileReadFailure failure;
        const EQvFileRead result = qv_read_regular_file(path, limit, &bytes, &failure);
        if (read) {
            QCOMPARE(result, EQvFileRead::Read);
            QCOMPARE(bytes, QByteArray(int(size), '\0'));
            return;
        }
        QCOMPARE(result, EQvFileRead::TooLarge);
        QCOMPARE(bytes, QByteArray("untouched"));
        const qint64 bound = qMin(limit, g_file_read_max_bytes);
        QCOMPARE(qv_file_read_text(path, failure, QStringLiteral("cannot open")),
                 QStringLiteral("File %1 is too large: %2 bytes, at most %3 bytes are read.").arg(path).arg(size).arg(bound));
    }

    void changed_while_read_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("change");
        // Whole at once, in pieces with a stop to look at, and in the
        // reader's own pieces through the open file.
        for (const char *reader : {"whole", "in pieces", "own pieces"}) {
            QTest::addRow("%s, cut", reader) << reader << "cut";
            QTest::addRow("%s, grown", reader) << reader << "grown";
            QTest::addRow("%s, written over at its size", reader) << reader << "written over";
        }
    }

    // Another program changes the file just as the reader takes its bytes:
    // what the reader gets is no whole file, and it says so instead of
    // handing on a part of one.
    void changed_while_read()
    {
        QFETCH(QString, reader);
        QFETCH(QString, change);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("image.hex"));
        const QByteArray content(100000, 'a');
        QVERIFY(put(path, content));
        QByteArray bytes("untouched");
        SQvFileReadFailure failure;
        EQvFileRead result = EQvFileRead::Read;
        bool acted = false;
        {
            CQvOpenWatch watch(
                dir.path(), [&](const QString &read) { return read == path; },
                [&] {
                    const QByteArray name = QFile::encodeName(path);
                    if (change == QLatin1String("cut")) {
                        (void)!::truncate(name.constData(), 5000);
                        return;
                    }
                    const int fd = ::open(name.constData(), O_WRONLY | O_CLOEXEC
                                                                | (change == QLatin1String("grown") ? O_APPEND : 0));
                    (void)!::write(fd, "bbbbbbbb", 8);
                    ::close(fd);
                },
                FAN_ACCESS_PERM);
            if (!watch.ok())
                QSKIP("no fanotify access permission events here");
            QFile file(path);
            if (reader == QLatin1String("whole")) {
                result = qv_read_regular_file(path, 1 << 20, &bytes, &failure);
            } else if (!qv_open_regular_file(file)) {
                QFAIL("not opened");
            } else if (reader == QLatin1String("in pieces")) {
                result = qv_read_open_file_in_pieces(
                    file, 1 << 20, 4096, [] { return false; }, &bytes, &failure);
            } else {
                QByteArray read;
                result = qv_read_open_file_by(file, [&] { read = file.readAll(); }, &failure);
                if (result == EQvFileRead::Read)
                    bytes = read;
            }
            acted = watch.acted();
        }
        QVERIFY(acted);
        QCOMPARE(result, EQvFileRead::NotWhole);
        QCOMPARE(bytes, QByteArray("untouched"));
        QCOMPARE(qv_file_read_text(path, failure, QString()),
                 QStringLiteral("File %1 changed while it was read: it was not read whole.").arg(path));
    }

    void written_over_with_its_time_put_back_data()
    {
        QTest::addColumn<bool>("own_pieces");
        QTest::addColumn<bool>("mapped");  // written through a shared mapping, else by write and its times put back
        QTest::newRow("in pieces") << false << false;
        QTest::newRow("own pieces") << true << false;
        QTest::newRow("in pieces, through a mapping") << false << true;
        QTest::newRow("own pieces, through a mapping") << true << true;
    }

    // Another program opens the file between two pieces of a read, writes
    // it over at its size and puts the file's times back as they were (as a
    // copy that keeps times does), or writes it through a shared mapping it
    // has been writing before (which moves no time of the file): what was
    // read is the start of one file and the rest of another, and it is no
    // whole file. The mapping's program has the file open for writing as
    // the read begins: the reader waits for it, then refuses the file
    // unread.
    void written_over_with_its_time_put_back()
    {
        QFETCH(bool, own_pieces);
        QFETCH(bool, mapped);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("table.txt"));
        QVERIFY(put(path, QByteArray(100000, 'a')));
        int writer = mapped ? ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC) : -1;
        QVERIFY(!mapped || writer >= 0);
        struct stat before
        {
        };
        QCOMPARE(::stat(QFile::encodeName(path).constData(), &before), 0);
        char *const map = mapped ? static_cast<char *>(
                              ::mmap(nullptr, 100000, PROT_READ | PROT_WRITE, MAP_SHARED, writer, 0))
                                 : nullptr;
        QVERIFY(!mapped || map != MAP_FAILED);
        if (mapped) {
            // Its earlier writes through the mapping.
            for (int at = 0; at < 100000; at += 4096)
                map[at] = 'a';
        }
        int pieces = 0;
        const auto write_over = [&] {
            if (++pieces != 2)
                return;
            if (mapped) {
                memset(map, 'b', 100000);
                return;
            }
            writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
            const QByteArray later(100000, 'b');
            (void)!::pwrite(writer, later.constData(), size_t(later.size()), 0);
            const struct timespec times[2] = {before.st_atim, before.st_mtim};
            (void)!::futimens(writer, times);
        };
        QFile file(path);
        QVERIFY(qv_open_regular_file(file));
        QByteArray bytes("untouched");
        SQvFileReadFailure failure;
        const EQvFileRead result = read_in_pieces(file, own_pieces, write_over, &bytes, &failure);
        if (mapped)
            ::munmap(map, 100000);
        ::close(writer);
        if (mapped) {
            // Refused unread. A reader in pieces looks at its stop while it
            // waits too: there `pieces` counts those looks, not pieces read.
            if (own_pieces)
                QCOMPARE(pieces, 0);
            QCOMPARE(result, EQvFileRead::CannotOpen);
            QCOMPARE(failure.error, EWOULDBLOCK);
        } else {
            QVERIFY(pieces >= 2);
            QCOMPARE(result, EQvFileRead::NotWhole);
        }
        QCOMPARE(bytes, QByteArray("untouched"));
    }

    void a_file_written_under_another_program_s_lock_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("lock");  // the writer's: flock, a record lock, a lock of an open file
        QTest::newRow("whole, flock") << "whole" << "flock";
        QTest::newRow("whole, a record lock") << "whole" << "record";
        QTest::newRow("whole, a lock of an open file") << "whole" << "open file";
        QTest::newRow("in pieces, flock") << "in pieces" << "flock";
        QTest::newRow("own pieces, a lock of an open file") << "own pieces" << "open file";
    }

    // Another program rewrites the file in place under its exclusive lock
    // (as a save in place of this program does) and is half way through
    // when the reader comes. What the reader may take is the file before or
    // after that write, never the half written one: that is no whole file,
    // though nothing changes while the reader reads it. The writer ends its
    // write and lets go once the reader is done, or after a bound.
    void a_file_written_under_another_program_s_lock()
    {
        QFETCH(QString, reader);
        QFETCH(QString, lock);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("table.txt"));
        QByteArray earlier;
        QByteArray later;
        for (int row = 0; row < 1000; ++row) {
            earlier += QByteArray::number(row) + ":1234.5678\n";
            later += QByteArray::number(row) + ":8765.4321\n";
        }
        QVERIFY(put(path, earlier));
        const int writer = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
        QVERIFY(writer >= 0);
        struct flock whole
        {
        };
        whole.l_type = F_WRLCK;
        whole.l_whence = SEEK_SET;
        if (lock == QLatin1String("flock"))
            QCOMPARE(::flock(writer, LOCK_EX), 0);
        else
            QCOMPARE(::fcntl(writer, lock == QLatin1String("record") ? F_SETLK : F_OFD_SETLK, &whole), 0);
        const int half = later.size() / 2;
        QCOMPARE(::pwrite(writer, later.constData(), size_t(half), 0), ssize_t(half));

        std::atomic<bool> done{false};
        QByteArray bytes("untouched");
        EQvFileRead result = EQvFileRead::Read;
        std::thread read([&] {
            QFile file(path);
            if (reader == QLatin1String("whole")) {
                result = qv_read_regular_file(path, 1 << 20, &bytes);
            } else if (!qv_open_regular_file(file)) {
                result = EQvFileRead::CannotOpen;
            } else if (reader == QLatin1String("in pieces")) {
                result = qv_read_open_file_in_pieces(
                    file, 1 << 20, 4096, [] { return false; }, &bytes);
            } else {
                QByteArray got;
                result = qv_read_open_file_by(file, [&] { got = file.readAll(); });
                if (result == EQvFileRead::Read)
                    bytes = got;
            }
            done.store(true);
        });
        qv_wait_without_events([&] { return done.load(); }, 20000);
        // The rest of the write, then the lock goes.
        QCOMPARE(::pwrite(writer, later.constData() + half, size_t(later.size() - half), off_t(half)),
                 ssize_t(later.size() - half));
        ::close(writer);
        read.join();
        if (result == EQvFileRead::Read)
            QVERIFY2(bytes == earlier || bytes == later,
                     qPrintable(QStringLiteral("read as whole: rows \"%1\" ... \"%2\"")
                                    .arg(QString::fromLatin1(bytes.left(11)),
                                         QString::fromLatin1(bytes.right(14).trimmed()))));
        else
            QCOMPARE(bytes, QByteArray("untouched"));
    }

    void a_writer_that_comes_during_the_read_data()
    {
        QTest::addColumn<bool>("own_pieces");
        QTest::addColumn<bool>("stays");  // open for writing after the read, else closed before its end
        QTest::newRow("in pieces, stays") << false << true;
        QTest::newRow("own pieces, stays") << true << true;
        QTest::newRow("in pieces, gone") << false << false;
        QTest::newRow("own pieces, gone") << true << false;
    }

    // Another program opens the file for writing between two pieces of a
    // read. One that still has it open as the read ends may have written it
    // through a mapping without a trace: the file is held by it, as by a
    // writer that was there before the read (a read in pieces waits for it
    // first, to read the file again). One that went again without writing
    // left the file as it was.
    void a_writer_that_comes_during_the_read()
    {
        QFETCH(bool, own_pieces);
        QFETCH(bool, stays);
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("table.txt"));
        const QByteArray earlier(100000, 'a');
        QVERIFY(put(path, earlier));
        int writer = -1;
        int pieces = 0;
        const auto come = [&] {
            ++pieces;
            if (pieces == 2)
                writer = ::open(QFile::encodeName(path).constData(), O_RDWR | O_CLOEXEC);
            if (pieces == 3 && !stays) {
                ::close(writer);
                writer = -1;
            }
        };
        QFile file(path);
        QVERIFY(qv_open_regular_file(file));
        QByteArray bytes("untouched");
        SQvFileReadFailure failure;
        const EQvFileRead result = read_in_pieces(file, own_pieces, come, &bytes, &failure);
        const bool opened = writer >= 0 || !stays;
        if (writer >= 0)
            ::close(writer);
        QVERIFY(opened);
        QVERIFY(pieces >= 3);
        if (stays) {
            QCOMPARE(result, EQvFileRead::CannotOpen);
            QCOMPARE(failure.error, EWOULDBLOCK);
            QCOMPARE(bytes, QByteArray("untouched"));
        } else {
            QCOMPARE(result, EQvFileRead::Read);
            QCOMPARE(bytes, earlier);
        }
    }

    void a_lease_another_program_holds_data()
    {
        QTest::addColumn<bool>("let_go");  // when the holder is asked to, else held on
        QTest::newRow("let go when asked") << true;
        QTest::newRow("held on") << false;
    }

    // Another program holds a write lease on the file: the reader's open is
    // refused while the holder is asked to let go. The reader waits for it,
    // a bounded time, as for a writer: it reads the file once the holder
    // let go, and refuses it as held when the holder holds on.
    void a_lease_another_program_holds()
    {
        QFETCH(bool, let_go);
        qv_set_up_process();  // as the program does first: the asking is a signal
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("table.txt"));
        const QByteArray earlier("0:1234.5678\n");
        QVERIFY(put(path, earlier));
        const int holder = ::open(QFile::encodeName(path).constData(), O_RDONLY | O_CLOEXEC);
        QVERIFY(holder >= 0);
        if (::fcntl(holder, F_SETLEASE, F_WRLCK) != 0) {
            ::close(holder);
            QSKIP("no leases here");
        }
        std::atomic<bool> done{false};
        QByteArray bytes("untouched");
        SQvFileReadFailure failure;
        EQvFileRead result = EQvFileRead::Read;
        std::thread read([&] {
            result = qv_read_regular_file(path, 1 << 20, &bytes, &failure);
            done.store(true);
        });
        if (let_go) {
            qv_wait_without_events([&] { return done.load() || ::fcntl(holder, F_GETLEASE) != F_WRLCK; }, 20000);
            ::fcntl(holder, F_SETLEASE, F_UNLCK);
        }
        const bool ended = qv_wait_without_events([&] { return done.load(); }, 20000);
        ::close(holder);
        read.join();
        QVERIFY(ended);
        if (let_go) {
            QCOMPARE(result, EQvFileRead::Read);
            QCOMPARE(bytes, earlier);
        } else {
            QCOMPARE(result, EQvFileRead::CannotOpen);
            QCOMPARE(failure.error, EWOULDBLOCK);
            QCOMPARE(bytes, QByteArray("untouched"));
        }
    }

    // A read in pieces ends before the next piece once its reader gives it
    // up, and keeps nothing.
    void a_read_in_pieces_given_up()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath(QStringLiteral("table.txt"));
        QVERIFY(put(path, QByteArray(100000, 'a')));
        QFile file(path);
        QVERIFY(qv_open_regular_file(file));
        int looks = 0;
        QByteArray bytes("untouched");
        SQvFileReadFailure failure;
        QCOMPARE(qv_read_open_file_in_pieces(
                     file, 1 << 20, 4096, [&] { return ++looks > 3; }, &bytes, &failure),
                 EQvFileRead::Stopped);
        QCOMPARE(looks, 4);
        QCOMPARE(bytes, QByteArray("untouched"));
        QCOMPARE(qv_read_open_file_in_pieces(
                     file, 1 << 20, 4096, [] { return false; }, &bytes, &failure),
                 EQvFileRead::Read);
        QCOMPARE(bytes, QByteArray(100000, 'a'));
    }

    // A file of the system's own tells no size: it is read to its end.
    void a_file_that_tells_no_size()
    {
        const QString path = QStringLiteral("/proc/self/status");
        QFileInfo info(path);
        if (!info.exists() || info.size() != 0)
            QSKIP("no file that tells no size here");
        QByteArray bytes;
        QCOMPARE(qv_read_regular_file(path, 1 << 20, &bytes), EQvFileRead::Read);
        QVERIFY(bytes.startsWith("Name:"));
        QCOMPARE(qv_read_regular_file(path, 8, &bytes), EQvFileRead::TooLarge);
    }

    // A reader's own text stands for a file that cannot be opened; a file
    // too large or not read whole is said as such.
    void messages_data()
    {
        QTest::addColumn<int>("result");
        QTest::addColumn<int>("error");
        QTest::addColumn<QString>("text");
        QTest::newRow("missing") << int(EQvFileRead::Missing) << ENOENT << "Open the file f error";
        QTest::newRow("no regular file") << int(EQvFileRead::NotRegular) << 0 << "Open the file f error";
        QTest::newRow("no access") << int(EQvFileRead::CannotOpen) << EACCES << "Open the file f error";
        QTest::newRow("changed while read") << int(EQvFileRead::NotWhole) << 0
                                            << "File f changed while it was read: it was not read whole.";
        QTest::newRow("held by another program")
            << int(EQvFileRead::CannotOpen) << EWOULDBLOCK
            << "File f is held by another program that may be writing it: it was not read.";
        QTest::newRow("a read that failed") << int(EQvFileRead::NotWhole) << EIO
                                            << "File f could not be read whole: Input/output error.";
    }

    void messages()
    {
        QFETCH(int, result);
        QFETCH(int, error);
        QFETCH(QString, text);
        SQvFileReadFailure failure;
        failure.result = EQvFileRead(result);
        failure.error = error;
        QCOMPARE(qv_file_read_text(QStringLiteral("f"), failure, QStringLiteral("Open the file f error")), text);
    }
};

QTEST_GUILESS_MAIN(CTestRegularFile)
#include "test_regular_file.moc"
