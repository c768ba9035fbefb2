// Appending record lines: files made for one appender alone, header only
// in front of a new file, nothing ever truncated, an unopenable file
// reported as such, a short write taken back so that the file stays as it
// was, a line broken off before ended first, and the disk synchronisation.

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include <linux/capability.h>
#include <sys/stat.h>
#include <sys/syscall.h>
#include <unistd.h>

#include "pages/record_appender.h"
#include "support/child_process.h"
#include "support/file_size_limit.h"

namespace {

// Root gives up the rights that pass over a file's mode bits, so that the
// modes of the files it owns hold for it as for any owner (the folder
// above the test's may be open to root alone, so root stays root).
bool drop_rights_over_modes()
{
    if (::geteuid() != 0)
        return true;
    __user_cap_header_struct header{_LINUX_CAPABILITY_VERSION_3, 0};
    __user_cap_data_struct data[2] = {};
    if (::syscall(SYS_capget, &header, data) != 0)
        return false;
    for (const int cap : {CAP_DAC_OVERRIDE, CAP_DAC_READ_SEARCH, CAP_FOWNER})
        data[cap / 32].effective &= ~(1u << (cap % 32));
    return ::syscall(SYS_capset, &header, data) == 0;
}

QByteArray read_all(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

// A file of the folder made by the appender: "<name>.csv", else
// "<name>_2.csv", ...
QString make(CQvRecordAppender &appender, const QTemporaryDir &dir, const QString &name)
{
    return appender.create([&](int n) {
        return dir.filePath(n == 1 ? name + QStringLiteral(".csv") : QStringLiteral("%1_%2.csv").arg(name).arg(n));
    });
}

// The appender's file, then filled with bytes by someone (as a crash or a
// power cut would have left it).
QString make_holding(CQvRecordAppender &appender, const QTemporaryDir &dir, const QString &name,
                     const QByteArray &bytes)
{
    const QString path = make(appender, dir, name);
    QFile file(path);
    if (path.isEmpty() || !file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        return QString();
    return path;
}

}  // namespace

class CQvRecordAppenderTest : public QObject
{
    Q_OBJECT

private slots:
    void header_goes_only_in_front_of_a_new_file()
    {
        QTemporaryDir dir;
        CQvRecordAppender appender;
        const QString path = make(appender, dir, "a");
        QCOMPARE(path, dir.filePath("a.csv"));
        QCOMPARE(read_all(path), QByteArray());
        bool header = false;
        QCOMPARE(appender.append(path, "H\n", "1\n", &header), CQvRecordAppender::EResult::Appended);
        QVERIFY(header);
        QCOMPARE(appender.append(path, "H\n", "2\n", &header), CQvRecordAppender::EResult::Appended);
        QVERIFY(!header);
        QCOMPARE(read_all(path), QByteArray("H\n1\n2\n"));

        // An empty file (a first line that was taken back) gets the header.
        const QString empty = make_holding(appender, dir, "empty", QByteArray());
        QCOMPARE(appender.append(empty, "H\n", "1\n", &header), CQvRecordAppender::EResult::Appended);
        QVERIFY(header);
        QCOMPARE(read_all(empty), QByteArray("H\n1\n"));
    }

    void existing_lines_are_kept()
    {
        QTemporaryDir dir;
        CQvRecordAppender appender;
        const QString path = make_holding(appender, dir, "b", "Time,0x10\n10:00:00:000,1\n");
        QCOMPARE(appender.append(path, "Time,0x10\n", "10:00:00:001,2\n"), CQvRecordAppender::EResult::Appended);
        QCOMPARE(read_all(path), QByteArray("Time,0x10\n10:00:00:000,1\n10:00:00:001,2\n"));
    }

    void files_that_cannot_be_opened_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing folder") << "nowhere/c.csv";
        QTest::newRow("a folder of that name") << "folder";
        QTest::newRow("no path") << "";
        QTest::newRow("a file the appender did not make") << "other.csv";
    }

    // No file is made where none can be, and none is written that the
    // appender did not make.
    void files_that_cannot_be_opened()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        QFile other(dir.filePath("other.csv"));
        QVERIFY(other.open(QIODevice::WriteOnly) && other.write("Time\n") == 5);
        other.close();
        CQvRecordAppender appender;
        const QString path = name.isEmpty() ? QString() : dir.filePath(name);
        QCOMPARE(appender.create([&](int) { return path; }), QString());
        QVERIFY(!appender.owns(path));
        bool header = true;
        QCOMPARE(appender.append(path, "H\n", "1\n", &header), CQvRecordAppender::EResult::OpenFailed);
        QVERIFY(!header);
        QVERIFY(!QFile::exists(dir.filePath("nowhere")));
        QCOMPARE(read_all(dir.filePath("other.csv")), QByteArray("Time\n"));
        QVERIFY(QFileInfo(dir.filePath("folder")).isDir());
    }

    // Two appenders (two pages, two copies of the program) make their files
    // from one name in the same second: each gets a file of its own, under
    // the next free number, with its own header and lines.
    void each_file_is_made_for_one_appender()
    {
        QTemporaryDir dir;
        CQvRecordAppender first;
        CQvRecordAppender second;
        // A folder and a link that leads nowhere hold names too.
        QVERIFY(QDir(dir.path()).mkdir("r_3.csv"));
        QVERIFY(QFile::link(dir.filePath("nowhere.csv"), dir.filePath("r_4.csv")));
        const QString one = make(first, dir, "r");
        const QString two = make(second, dir, "r");
        const QString three = make(first, dir, "r");
        QCOMPARE(one, dir.filePath("r.csv"));
        QCOMPARE(two, dir.filePath("r_2.csv"));
        QCOMPARE(three, dir.filePath("r_5.csv"));
        QVERIFY(first.owns(one) && !first.owns(two) && second.owns(two));
        QCOMPARE(first.append(one, "Time,A\n", "1\n"), CQvRecordAppender::EResult::Appended);
        QCOMPARE(second.append(two, "Time,B,C\n", "2,3\n"), CQvRecordAppender::EResult::Appended);
        QCOMPARE(second.append(one, "Time,B,C\n", "4,5\n"), CQvRecordAppender::EResult::OpenFailed);
        QCOMPARE(first.append(one, "Time,A\n", "6\n"), CQvRecordAppender::EResult::Appended);
        QCOMPARE(read_all(one), QByteArray("Time,A\n1\n6\n"));
        QCOMPARE(read_all(two), QByteArray("Time,B,C\n2,3\n"));
        QVERIFY(!QFile::exists(dir.filePath("nowhere.csv")));
    }

    // The file vanished with its folder: it is made again under its name,
    // with its header. Another file that took its name is not written, and
    // the appender lets the name go.
    void a_file_whose_place_was_taken_is_let_go()
    {
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("rec"));
        CQvRecordAppender appender;
        const QString path = appender.create([&](int n) { return dir.filePath(QStringLiteral("rec/f%1.csv").arg(n)); });
        QCOMPARE(appender.append(path, "H\n", "1\n"), CQvRecordAppender::EResult::Appended);
        QVERIFY(QDir(dir.filePath("rec")).removeRecursively());
        QVERIFY(QDir(dir.path()).mkdir("rec"));
        bool header = false;
        QCOMPARE(appender.append(path, "H\n", "2\n", &header), CQvRecordAppender::EResult::Appended);
        QVERIFY(header);
        QCOMPARE(read_all(path), QByteArray("H\n2\n"));

        // Moved away (so that its inode stays taken) and replaced.
        QVERIFY(QFile::rename(path, path + ".moved"));
        QFile other(path);
        QVERIFY(other.open(QIODevice::WriteOnly) && other.write("theirs\n") == 7);
        other.close();
        QCOMPARE(appender.append(path, "H\n", "3\n"), CQvRecordAppender::EResult::OpenFailed);
        QVERIFY(!appender.owns(path));
        QCOMPARE(appender.append(path, "H\n", "4\n"), CQvRecordAppender::EResult::OpenFailed);
        QCOMPARE(read_all(path), QByteArray("theirs\n"));
    }

    void a_file_swapped_for_something_else_fails_at_once_data()
    {
        QTest::addColumn<QString>("kind");
        QTest::addColumn<bool>("syncing");
        QTest::newRow("a pipe its user may only write") << "pipe" << false;
        QTest::newRow("a pipe, at the sync") << "pipe" << true;
        QTest::newRow("a link to a pipe") << "link to pipe" << false;
        QTest::newRow("a folder") << "folder" << false;
        QTest::newRow("a link to the file moved away") << "link to file" << false;
    }

    // The file is swapped for something else between two lines: the next
    // line fails at once (nothing waits for a reader of a pipe), the
    // appender lets the name go, and what took it is left as it is. Run as
    // an owner without root's rights over modes, to whom a pipe of mode
    // 0200 can be opened for writing only.
    void a_file_swapped_for_something_else_fails_at_once()
    {
        QFETCH(QString, kind);
        QFETCH(bool, syncing);
        QTemporaryDir dir;
        const QString path = dir.filePath("rec.csv");
        const QString moved = dir.filePath("moved.csv");
        const QByteArray local = QFile::encodeName(path);
        const int outcome = qv_in_child_process(
            [&] {
                if (!drop_rights_over_modes())
                    return 90;
                CQvRecordAppender appender(syncing ? 60000 : 0);
                if (appender.create([&](int) { return path; }) != path)
                    return 91;
                if (appender.append(path, "H\n", "1\n") != CQvRecordAppender::EResult::Appended
                    || appender.append(path, "H\n", "2\n") != CQvRecordAppender::EResult::Appended)
                    return 92;
                if (!QFile::rename(path, moved))
                    return 93;
                const QByteArray pipe = QFile::encodeName(dir.filePath("pipe"));
                bool made = true;
                if (kind == QLatin1String("pipe"))
                    made = ::mkfifo(local.constData(), 0200) == 0;
                else if (kind == QLatin1String("link to pipe"))
                    made = ::mkfifo(pipe.constData(), 0200) == 0 && ::symlink(pipe.constData(), local.constData()) == 0;
                else if (kind == QLatin1String("folder"))
                    made = QDir().mkdir(path);
                else
                    made = QFile::link(moved, path);
                if (!made)
                    return 94;
                if (syncing) {
                    appender.sync();
                    return 0;
                }
                if (appender.append(path, "H\n", "3\n") != CQvRecordAppender::EResult::OpenFailed)
                    return 95;
                if (appender.owns(path))
                    return 96;
                if (appender.append(path, "H\n", "4\n") != CQvRecordAppender::EResult::OpenFailed)
                    return 97;
                return 0;
            },
            20000);
        QCOMPARE(outcome, 0);
        QCOMPARE(read_all(moved), QByteArray("H\n1\n2\n"));
        if (kind == QLatin1String("folder"))
            QVERIFY(QFileInfo(path).isDir());
        else
            QVERIFY(QFileInfo(path).isSymLink() || !QFileInfo(path).isFile());
    }

    void a_short_write_leaves_the_file_as_it_was_data()
    {
        QTest::addColumn<int>("room");
        QTest::newRow("part of the line fits") << 5;
        QTest::newRow("nothing fits") << 0;
    }

    void a_short_write_leaves_the_file_as_it_was()
    {
        QFETCH(int, room);
        QTemporaryDir dir;
        CQvRecordAppender appender;
        const QString path = make(appender, dir, "d");
        QCOMPARE(appender.append(path, "Time,0x10\n", "10:00:00:000,1\n"), CQvRecordAppender::EResult::Appended);
        const QByteArray before = read_all(path);
        CQvRecordAppender::EResult result;
        {
            CQvFileSizeLimit limit(rlim_t(before.size() + room));
            QVERIFY(limit.ok());
            result = appender.append(path, "Time,0x10\n", "10:00:00:001,123456789\n");
        }
        QCOMPARE(result, CQvRecordAppender::EResult::WriteFailed);
        QCOMPARE(read_all(path), before);
        // The next line goes in whole.
        QCOMPARE(appender.append(path, "Time,0x10\n", "10:00:00:002,3\n"), CQvRecordAppender::EResult::Appended);
        QCOMPARE(read_all(path), before + "10:00:00:002,3\n");
    }

    void a_failed_first_line_leaves_an_empty_file_that_gets_the_header()
    {
        QTemporaryDir dir;
        CQvRecordAppender appender;
        const QString path = make(appender, dir, "e");
        {
            CQvFileSizeLimit limit(4);
            QVERIFY(limit.ok());
            QCOMPARE(appender.append(path, "Time,0x10\n", "1\n"), CQvRecordAppender::EResult::WriteFailed);
        }
        QCOMPARE(read_all(path), QByteArray());
        bool header = false;
        QCOMPARE(appender.append(path, "Time,0x10\n", "2\n", &header), CQvRecordAppender::EResult::Appended);
        QVERIFY(header);
        QCOMPARE(read_all(path), QByteArray("Time,0x10\n2\n"));
    }

    void a_file_that_ends_inside_a_line_data()
    {
        QTest::addColumn<QByteArray>("before");
        QTest::newRow("inside a record line") << QByteArray("Time,0x10\n10:00:00:000,1\n10:00:00:001,");
        QTest::newRow("inside the header") << QByteArray("Time,0x");
        QTest::newRow("between CR and LF") << QByteArray("Time,0x10\r\n10:00:00:000,1\r");
        QTest::newRow("one byte") << QByteArray("T");
    }

    // A file whose last line a power cut broke off: the next line starts a
    // line of its own and the broken one stays as it is; a disk that fills
    // meanwhile leaves the file as it was, and the line after goes in as
    // well.
    void a_file_that_ends_inside_a_line()
    {
        QFETCH(QByteArray, before);
        QTemporaryDir dir;
        CQvRecordAppender appender;
        const QString path = make_holding(appender, dir, "cut", before);
        QVERIFY(!path.isEmpty());
        {
            CQvFileSizeLimit limit(rlim_t(before.size() + 4));
            QVERIFY(limit.ok());
            QCOMPARE(appender.append(path, "Time,0x10\n", "10:00:00:002,2\n"), CQvRecordAppender::EResult::WriteFailed);
        }
        QCOMPARE(read_all(path), before);
        bool header = true;
        QCOMPARE(appender.append(path, "Time,0x10\n", "10:00:00:003,3\n", &header), CQvRecordAppender::EResult::Appended);
        QVERIFY(!header);
        QCOMPARE(appender.append(path, "Time,0x10\n", "10:00:00:004,4\n"), CQvRecordAppender::EResult::Appended);
        QCOMPARE(read_all(path), before + "\n10:00:00:003,3\n10:00:00:004,4\n");
    }

    void data_reach_the_disk_once_a_second_and_on_sync()
    {
        QTemporaryDir dir;
        CQvRecordAppender appender(60000);
        QCOMPARE(make(appender, dir, "f"), dir.filePath("f.csv"));
        // A file's first line is synced at once.
        QCOMPARE(appender.append(dir.filePath("f.csv"), "H\n", "1\n"), CQvRecordAppender::EResult::Appended);
        QVERIFY(!appender.has_unsynced());
        QCOMPARE(appender.append(dir.filePath("f.csv"), "H\n", "2\n"), CQvRecordAppender::EResult::Appended);
        QVERIFY(appender.has_unsynced());
        appender.sync_due();
        QVERIFY(appender.has_unsynced());
        appender.sync();
        QVERIFY(!appender.has_unsynced());

        CQvRecordAppender quick(0);
        QCOMPARE(make(quick, dir, "g"), dir.filePath("g.csv"));
        QCOMPARE(quick.append(dir.filePath("g.csv"), "H\n", "1\n"), CQvRecordAppender::EResult::Appended);
        QCOMPARE(quick.append(dir.filePath("g.csv"), "H\n", "2\n"), CQvRecordAppender::EResult::Appended);
        QVERIFY(!quick.has_unsynced());
    }
};

QTEST_MAIN(CQvRecordAppenderTest)
#include "test_record_appender.moc"
