#include <QtTest>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <memory>
#include <vector>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/global_function.h"
#include "core/log_operate.h"
#include "support/file_size_limit.h"
#include "support/child_process.h"
#include "support/held_disk.h"
#include "support/stdout_capture.h"
#include "support/wait_until.h"
#include "support/test_paths.h"

namespace {

// Runs fn in the logger thread and waits, bounded, for it to have run,
// without blocking on that thread. fn may refer to the caller's locals, so
// a wait that runs out ends the test program rather than return.
template <typename Fn>
void in_logger_thread(CQvLogOperate *writer, Fn fn, int timeout_ms = 15000)
{
    const auto done = std::make_shared<std::atomic<bool>>(false);
    const bool posted = QMetaObject::invokeMethod(
        writer,
        [fn, done]() mutable {
            fn();
            done->store(true);
        },
        Qt::QueuedConnection);
    if (!posted || !qv_wait_until([&done] { return done->load(); }, timeout_ms))
        qFatal("The logger thread did not run the call in time");
}

QStringList sub_folders(const QString &base)
{
    return QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot, QDir::Name);
}

// The run folder under base (there must be exactly one) and its files.
QString run_folder(const QString &base)
{
    const QStringList dirs = sub_folders(base);
    return dirs.size() == 1 ? QDir(base).filePath(dirs.first()) : QString();
}

QStringList log_files(const QString &folder)
{
    QStringList files;
    for (const QString &name : QDir(folder).entryList({QStringLiteral("*.txt")}, QDir::Files, QDir::Name))
        files.append(QDir(folder).filePath(name));
    return files;
}

QByteArray read_file(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QList<QByteArray> read_lines(const QString &path)
{
    QList<QByteArray> lines = read_file(path).split('\n');
    if (!lines.isEmpty() && lines.last().isEmpty())
        lines.removeLast();
    return lines;
}

bool put_file(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

int count_lines(const QString &path)
{
    return read_file(path).count('\n');
}

// Restores the working folder when a test changes it.
struct CurrentDirScope
{
    explicit CurrentDirScope(const QString &path) : old(QDir::currentPath()) { QDir::setCurrent(path); }
    ~CurrentDirScope() { QDir::setCurrent(old); }
    QString old;
};

const QString stamp_pattern = QStringLiteral("\\d{2}:\\d{2}:\\d{2}:\\d{3}");

// Waits until the logger thread has handled everything posted before (its
// queue is first in, first out).
void settle(CQvLogOperate *writer)
{
    in_logger_thread(writer, [] {});
}

// Whether this process holds the file open.
bool held_open(const QString &path)
{
    const QString target = QFileInfo(path).canonicalFilePath();
    const QFileInfoList fds = QDir(QStringLiteral("/proc/self/fd")).entryInfoList(QDir::Files | QDir::System);
    for (const QFileInfo &fd : fds) {
        if (fd.symLinkTarget() == target)
            return true;
    }
    return false;
}

// The one log file of a new writer, on a disk that holds its writes until
// the test lets it go.
QString hold_the_disk(const QString &base)
{
    const QString file = log_files(run_folder(base)).value(0);
    return !file.isEmpty() && CQvHeldDisk::instance().hold(file) ? file : QString();
}

// The messages of the records of a file's text (stamp and type taken off).
QStringList messages_of(const QByteArray &text)
{
    QStringList messages;
    for (const QByteArray &line : text.split('\n')) {
        if (!line.isEmpty())
            messages << QString::fromUtf8(line).section(QLatin1Char('\t'), 2);
    }
    return messages;
}

}  // namespace

class TestLogOperate : public QObject
{
    Q_OBJECT

private slots:
    void record_layout_data();
    void record_layout();
    void stamp_is_local_time_data();
    void stamp_is_local_time();
    void zero_bytes_end_the_record_not_the_line();
    void scramble_keeps_printable_text_on_one_line();
    void scramble_never_makes_a_zero_or_line_break();
    void scramble_round_trips_data();
    void scramble_round_trips();
    void scramble_round_trips_every_character();
    void earlier_records_stay_readable();
    void line_breaks_written_as_blanks_data();
    void line_breaks_written_as_blanks();
    void folder_and_file_names_data();
    void folder_and_file_names();
    void base_folder_forms_data();
    void base_folder_forms();
    void same_second_roll_over_keeps_old_file();
    void a_new_file_never_takes_a_held_name();
    void unopenable_file_still_displays();
    void failing_writes_said_once();
    void cut_record_taken_off();
    void file_closed_when_idle();
    void a_file_swapped_while_idle_is_let_go_at_once_data();
    void a_file_swapped_while_idle_is_let_go_at_once();
    void a_file_that_loses_its_name_while_open_data();
    void a_file_that_loses_its_name_while_open();
    void a_file_size_limit_loses_records_not_the_program();
    void roll_over_boundary();
    void records_from_several_threads();
    void queued_records_written_on_destruction();
    void records_after_the_end_still_written();
    void slow_disk_waited_for();
    void hanging_disk_said_and_memory_bounded();
    void queued_records_written_on_quit();  // last: the application quits once

private:
    QTemporaryDir tmp;
    int next_base = 0;
    QString new_base() { return tmp.filePath(QStringLiteral("base%1").arg(next_base++)); }
};

void TestLogOperate::record_layout_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("debug");
    QTest::addColumn<bool>("display");
    QTest::addColumn<QString>("name");
    QTest::addColumn<bool>("plain");
    QTest::addColumn<QString>("colour");  // empty: not displayed

    QTest::newRow("info shown") << 0 << false << true << "Info" << true << "darkblue";
    QTest::newRow("warning not displayed") << 1 << false << false << "Warning" << true << "";
    QTest::newRow("error shown") << 2 << false << true << "Error" << true << "red";
    QTest::newRow("process hidden") << 3 << false << true << "Process" << false << "";
    QTest::newRow("process in debug mode") << 3 << true << true << "Process" << true << "gray";
    QTest::newRow("process in debug mode, not displayed") << 3 << true << false << "Process" << true << "";
    QTest::newRow("info in debug mode") << 0 << true << true << "Info" << true << "darkblue";
    QTest::newRow("type outside the table") << 7 << false << true << "7" << true << "";
}

void TestLogOperate::record_layout()
{
    QFETCH(int, type);
    QFETCH(bool, debug);
    QFETCH(bool, display);
    QFETCH(QString, name);
    QFETCH(bool, plain);
    QFETCH(QString, colour);

    const QString base = new_base();
    auto *writer = new CQvLogOperate(nullptr, debug, QStringLiteral("VERBOLAN"), QStringLiteral("0.1.0"), base);
    CQvGlobalFunction global(nullptr, writer, debug);
    QSignalSpy spy(writer, &CQvLogOperate::m_append_log);

    const QString message = QStringLiteral("Read: 0x10=0x5A (Not equal to 0x5B) \u00e4");
    global.print_log(message, static_cast<EQvLogType>(type), display);
    delete writer;

    const QStringList files = log_files(run_folder(base));
    QCOMPARE(files.size(), 1);
    const QList<QByteArray> lines = read_lines(files.first());
    QCOMPARE(lines.size(), 1);
    const QString line = QString::fromUtf8(lines.first());
    const QString stored = plain ? message : CQvLogOperate::scramble_text(message);
    const QRegularExpression layout(QStringLiteral("^(%1)\\t\\[%2\\]\\t(.*)$").arg(stamp_pattern, name),
                                    QRegularExpression::DotMatchesEverythingOption);
    const QRegularExpressionMatch match = layout.match(line);
    QVERIFY2(match.hasMatch(), qPrintable(line));
    QCOMPARE(match.captured(2), stored);
    if (!plain)
        QVERIFY(stored != message);

    const QString expected_colour = colour;
    const bool displayed = !expected_colour.isEmpty() || (type == 7 && display);
    QCOMPARE(spy.size(), displayed ? 1 : 0);
    if (displayed) {
        QCOMPARE(spy.at(0).at(0).toString(), expected_colour);
        QCOMPARE(spy.at(0).at(1).toString(),
                 match.captured(1) + QStringLiteral("\t[") + name + QStringLiteral("] ") + message);
    }
}

void TestLogOperate::stamp_is_local_time_data()
{
    QTest::addColumn<QByteArray>("zone");  // POSIX TZ texts need no zone files
    QTest::newRow("UTC") << QByteArray("UTC0");
    QTest::newRow("half hour east") << QByteArray("XST-5:30");
    QTest::newRow("west") << QByteArray("YST+7");
}

void TestLogOperate::stamp_is_local_time()
{
    QFETCH(QByteArray, zone);
    const QByteArray old_zone = qgetenv("TZ");
    const bool had_zone = qEnvironmentVariableIsSet("TZ");
    qputenv("TZ", zone);

    const QString base = new_base();
    auto *writer = new CQvLogOperate(nullptr, false, QStringLiteral("x"), QStringLiteral("1"), base);
    QSignalSpy spy(writer, &CQvLogOperate::m_append_log);
    const QTime before = QTime::currentTime();
    QMetaObject::invokeMethod(writer, "append_log", Qt::QueuedConnection, Q_ARG(QString, QStringLiteral("now")));
    delete writer;
    const QTime after = QTime::currentTime();
    if (had_zone)
        qputenv("TZ", old_zone);
    else
        qunsetenv("TZ");

    QCOMPARE(spy.size(), 1);
    const QString text = spy.at(0).at(1).toString();
    const QTime stamp = QTime::fromString(text.left(12), QStringLiteral("hh:mm:ss:zzz"));
    QVERIFY2(stamp.isValid(), qPrintable(text));
    if (after < before)
        QSKIP("midnight passed during the test");
    QVERIFY2(stamp >= before.addMSecs(-1) && stamp <= after.addMSecs(1),
             qPrintable(QStringLiteral("%1 not in %2 .. %3").arg(text.left(12), before.toString(), after.toString())));
}

void TestLogOperate::zero_bytes_end_the_record_not_the_line()
{
    const QString base = new_base();
    auto *writer = new CQvLogOperate(nullptr, false, QStringLiteral("x"), QStringLiteral("1"), base);
    QMetaObject::invokeMethod(writer, "append_log", Qt::QueuedConnection,
                              Q_ARG(QString, QStringLiteral("abc") + QChar(0) + QStringLiteral("def")),
                              Q_ARG(EQvLogType, EQvLogType::Info), Q_ARG(bool, false));
    QMetaObject::invokeMethod(writer, "append_log", Qt::QueuedConnection, Q_ARG(QString, QStringLiteral("next")));
    delete writer;
    const QList<QByteArray> lines = read_lines(log_files(run_folder(base)).value(0));
    QCOMPARE(lines.size(), 2);
    QVERIFY2(lines.at(0).endsWith("[Info]\tabc"), lines.at(0).constData());
    QVERIFY2(lines.at(1).endsWith("[Info]\tnext"), lines.at(1).constData());
}

void TestLogOperate::scramble_keeps_printable_text_on_one_line()
{
    // Every printable character, at every offset of the key cycle
    // (20 x 23 = 460), stays printable and comes back; a tab never turns
    // into a zero, LF or CR either.
    QString all;
    for (int c = 0x20; c < 0x7f; ++c)
        all += QChar(c);
    all += QLatin1Char('\t');
    for (int shift = 0; shift < 460; ++shift) {
        const QString message = QString(shift, QLatin1Char('x')) + all;
        const QString stored = CQvLogOperate::scramble_text(message);
        QCOMPARE(stored.size(), message.size());
        for (int i = shift; i < stored.size(); ++i) {
            const ushort u = stored.at(i).unicode();
            const bool ok =
                message.at(i) == QLatin1Char('\t') ? (u != 0 && u != '\n' && u != '\r') : (u >= 0x20 && u <= 0x7f);
            QVERIFY2(ok, qPrintable(QStringLiteral("position %1 gives 0x%2").arg(i).arg(u, 0, 16)));
        }
        QCOMPARE(CQvLogOperate::scramble_text(stored), message);
    }
}

void TestLogOperate::scramble_never_makes_a_zero_or_line_break()
{
    // The key byte at each position is found by mixing a blank (0x20) there.
    // The character that would mix to zero, LF or CR stays as it is, so the
    // stored text neither ends early nor breaks the line, and comes back.
    const QString blanks(460, QLatin1Char(' '));
    const QString mixed = CQvLogOperate::scramble_text(blanks);
    QCOMPARE(mixed.size(), blanks.size());
    for (int i = 0; i < 460; ++i) {
        const ushort key = mixed.at(i).unicode() ^ 0x20;
        QVERIFY(key != 0 && key < 0x20);
        for (ushort target : {ushort(0), ushort('\n'), ushort('\r')}) {
            const QString message = QString(i, QLatin1Char('a')) + QChar(ushort(key ^ target)) + QStringLiteral("cd");
            if (message.at(i).unicode() == 0)
                continue;  // the message itself holds the zero
            const QString stored = CQvLogOperate::scramble_text(message);
            QCOMPARE(stored.size(), message.size());
            QCOMPARE(stored.at(i), message.at(i));
            QCOMPARE(CQvLogOperate::scramble_text(stored), message);
        }
    }
    // A zero in the message itself still ends it.
    QCOMPARE(CQvLogOperate::scramble_text(QStringLiteral("ab") + QChar(0) + QStringLiteral("cd")),
             CQvLogOperate::scramble_text(QStringLiteral("ab")));
}

void TestLogOperate::scramble_round_trips_data()
{
    QTest::addColumn<QString>("message");
    QTest::newRow("units and a name") << QStringLiteral("Gr\u00f6\u00dfe \u00b5V \u6e29\u5ea6");
    QTest::newRow("path from the user") << QStringLiteral("Open file successfly: /home/\u0439\u043e/\u6570\u636e.txt");
    QTest::newRow("outside the basic plane") << QStringLiteral("ok \U0001F600 \U00010348 \U0010FFFD end");
    QTest::newRow("byte order mark first") << QStringLiteral("\ufeffmark");
    QTest::newRow("marks only") << QStringLiteral("\ufeff\ufeff");
    QTest::newRow("control characters") << QStringLiteral("a\u0001\u0002\u0008\u000b\u001fz\tq");
    QTest::newRow("highest characters") << QStringLiteral("\uffef\ufffd\uffff\ufffe");
    QTest::newRow("empty") << QString();
}

void TestLogOperate::scramble_round_trips()
{
    QFETCH(QString, message);
    const QString stored = CQvLogOperate::scramble_text(message);
    QCOMPARE(stored.size(), message.size());
    QCOMPARE(CQvLogOperate::scramble_text(stored), message);
    if (message.size() > 3)
        QVERIFY(stored != message);
    QVERIFY(!stored.contains(QChar(0xFFFD)) || message.contains(QChar(0xFFFD)));
    QVERIFY(!stored.contains(QLatin1Char('\n')) && !stored.contains(QLatin1Char('\r')));
}

void TestLogOperate::scramble_round_trips_every_character()
{
    // Every character, at changing positions of the key cycle: the stored
    // text is valid UTF-8 (it survives writing and reading back) and gives
    // the message again.
    QString message;
    for (uint c = 0x20; c <= 0x10FFFF; ++c) {
        if (QChar::isSurrogate(c))
            continue;
        if (QChar::requiresSurrogates(c)) {
            message += QChar(QChar::highSurrogate(c));
            message += QChar(QChar::lowSurrogate(c));
        } else {
            message += QChar(ushort(c));
        }
        if (message.size() >= 4093 || c == 0x10FFFF) {
            const QString stored = CQvLogOperate::scramble_text(message);
            const QByteArray bytes = stored.toUtf8();
            QCOMPARE(QString::fromUtf8(bytes.constData() + (bytes.startsWith("\xEF\xBB\xBF") ? 3 : 0)),
                     stored.mid(bytes.startsWith("\xEF\xBB\xBF") ? 1 : 0));
            QVERIFY2(CQvLogOperate::scramble_text(stored) == message,
                     qPrintable(QStringLiteral("up to U+%1").arg(c, 0, 16)));
            message.clear();
        }
    }
}

void TestLogOperate::earlier_records_stay_readable()
{
    // Process records as an earlier version of the writer stored them.
    QFile file(qv_test_data_dir() + QStringLiteral("/process_records_earlier.txt"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    const QStringList stored = messages_of(file.readAll());
    const QStringList expected{
        QStringLiteral("Requested to read registers: address(0x0010) count(4) protocol(IIC)."),
        QStringLiteral("tx:adb shell \"echo 0x10 0x5A > /sys/class/qvrw/reg\""),
        QStringLiteral("rx:0x5A 0x00 0xFF\twith a tab"),
        QStringLiteral("Register look-up: [R_CTRL] field {gain} ~ 100% | done; `ok` #1 @2 $3 ^4 &5 *6 (7) _8 "
                       "+9 =10 \\ / ? < > ' ,."),
        QStringLiteral("Adapter parameter check: ui_protocol=3 timeout=500"),
    };
    QCOMPARE(stored.size(), expected.size());
    for (int i = 0; i < stored.size(); ++i) {
        QCOMPARE(CQvLogOperate::scramble_text(stored.at(i)), expected.at(i));
        // Written today, the same record is stored the same way.
        QCOMPARE(CQvLogOperate::scramble_text(expected.at(i)), stored.at(i));
    }
}

void TestLogOperate::line_breaks_written_as_blanks_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("message");
    QTest::addColumn<QString>("stored");
    const QString forged = QStringLiteral("bad path\n00:00:00:000\t[Error]\tFORGED");
    const QString forged_stored = QStringLiteral("bad path 00:00:00:000\t[Error]\tFORGED");
    QTest::newRow("forged record, plain") << 0 << forged << forged_stored;
    QTest::newRow("forged record, scrambled") << 3 << forged << forged_stored;
    QTest::newRow("CR LF is one break") << 0 << QStringLiteral("a\r\nb") << QStringLiteral("a b");
    QTest::newRow("CR alone") << 2 << QStringLiteral("a\rb\r") << QStringLiteral("a b ");
    QTest::newRow("LF CR is two breaks") << 3 << QStringLiteral("\n\ra") << QStringLiteral("  a");
}

void TestLogOperate::line_breaks_written_as_blanks()
{
    QFETCH(int, type);
    QFETCH(QString, message);
    QFETCH(QString, stored);
    const QString base = new_base();
    auto *writer = new CQvLogOperate(nullptr, false, QStringLiteral("x"), QStringLiteral("1"), base);
    QSignalSpy spy(writer, &CQvLogOperate::m_append_log);
    writer->append_log(message, static_cast<EQvLogType>(type), true);
    writer->append_log(QStringLiteral("next"));
    delete writer;
    const QList<QByteArray> lines = read_lines(log_files(run_folder(base)).value(0));
    QCOMPARE(lines.size(), 2);
    QString text = QString::fromUtf8(lines.first()).section(QLatin1Char('\t'), 2);
    if (type == 3)
        text = CQvLogOperate::scramble_text(text);
    QCOMPARE(text, stored);
    // The log view may keep the breaks.
    if (type != 3)
        QVERIFY(spy.first().at(1).toString().endsWith(message));
}

void TestLogOperate::folder_and_file_names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("words");
    QTest::newRow("launcher") << "VERBOLAN"
                              << "0.1.0"
                              << "verbolan_0.1.0";
    QTest::newRow("empty name and version") << ""
                                            << ""
                                            << "qelvan_app";
    QTest::newRow("empty version") << "Sensor"
                                   << ""
                                   << "sensor_app";
}

void TestLogOperate::folder_and_file_names()
{
    QFETCH(QString, name);
    QFETCH(QString, version);
    QFETCH(QString, words);
    const QString base = new_base();
    const QDateTime before = QDateTime::currentDateTime().addSecs(-1);
    auto *writer = new CQvLogOperate(nullptr, false, name, version, base);
    const QDateTime after = QDateTime::currentDateTime().addSecs(1);

    // The first file exists as soon as the constructor returns, empty.
    const QString folder = run_folder(base);
    const QStringList files = log_files(folder);
    delete writer;
    QCOMPARE(files.size(), 1);
    QCOMPARE(QFileInfo(files.first()).size(), qint64(0));

    const QString folder_name = QFileInfo(folder).fileName();
    const QRegularExpression pattern(QStringLiteral("^%1_log_(\\d{8}_\\d{6})$").arg(QRegularExpression::escape(words)));
    const QRegularExpressionMatch match = pattern.match(folder_name);
    QVERIFY2(match.hasMatch(), qPrintable(folder_name));
    const QDateTime stamp = QDateTime::fromString(match.captured(1), QStringLiteral("yyyyMMdd_hhmmss"));
    QVERIFY(stamp >= before.addMSecs(-before.time().msec()) && stamp <= after);
    const QString file_name = QFileInfo(files.first()).fileName();
    QVERIFY2(QRegularExpression(QStringLiteral("^%1_log_\\d{8}_\\d{6}\\.txt$").arg(QRegularExpression::escape(words)))
                 .match(file_name)
                 .hasMatch(),
             qPrintable(file_name));
}

void TestLogOperate::base_folder_forms_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("expected_parent");  // relative to the working folder
    QTest::newRow("windows form") << ".\\Log"
                                  << "Log";
    QTest::newRow("nested, made with parents") << ".\\a\\b"
                                               << "a/b";
    QTest::newRow("cannot be made") << "blocker\\Log"
                                    << ".";
    QTest::newRow("empty") << ""
                           << ".";
}

void TestLogOperate::base_folder_forms()
{
    QFETCH(QString, base);
    QFETCH(QString, expected_parent);
    const QString work = new_base();
    QVERIFY(QDir().mkpath(work));
    CurrentDirScope cwd(work);
    QFile blocker(QStringLiteral("blocker"));  // a file where a folder is wanted
    QVERIFY(blocker.open(QIODevice::WriteOnly));
    blocker.close();

    delete new CQvLogOperate(nullptr, false, QStringLiteral("VERBOLAN"), QStringLiteral("0.1.0"), base);

    const QString folder = run_folder(QDir(work).filePath(expected_parent));
    QVERIFY2(QFileInfo(folder).fileName().startsWith(QStringLiteral("verbolan_0.1.0_log_")), qPrintable(folder));
    QCOMPARE(log_files(folder).size(), 1);
}

void TestLogOperate::same_second_roll_over_keeps_old_file()
{
    const QString base = new_base();
    auto *writer = new CQvLogOperate(nullptr, false, QStringLiteral("VERBOLAN"), QStringLiteral("0.1.0"), base);
    QStringList paths;
    in_logger_thread(writer, [writer, &paths, base] {
        writer->append_log(QStringLiteral("in the first file"));
        for (int i = 0; i < 3; ++i)
            paths.append(writer->make_log_path(QStringLiteral("VERBOLAN"), QStringLiteral("0.1.0"), base));
    });
    delete writer;

    const QStringList files = log_files(run_folder(base));
    QCOMPARE(files.size(), 4);
    QCOMPARE(count_lines(files.first()), 1);  // not truncated by a later file of the same name
    QCOMPARE(QSet<QString>(paths.begin(), paths.end()).size(), 3);
    for (const QString &path : paths) {
        QVERIFY(files.contains(path));
        QCOMPARE(QFileInfo(path).size(), qint64(0));
    }
    // Names of one second differ by a running number.
    const QString stem = files.first().chopped(4);
    for (const QString &path : paths) {
        if (path.startsWith(stem + QLatin1Char('_')))
            QVERIFY2(QRegularExpression(QStringLiteral("_\\d\\.txt$")).match(path).hasMatch(), qPrintable(path));
    }
}

// A name held by a link that leads nowhere (or to another file, as another
// user of a shared log folder could plant): the next file is made under the
// next number, the link is neither followed nor its target made. So is a
// name that another copy of the program, started in the same second, made.
void TestLogOperate::a_new_file_never_takes_a_held_name()
{
    const QString base = new_base();
    auto *writer = new CQvLogOperate(nullptr, false, QStringLiteral("VERBOLAN"), QStringLiteral("0.1.0"), base);
    const QString folder = run_folder(base);
    const QString target = QDir(base).filePath(QStringLiteral("planted.txt"));
    // Every name of this second and of the next few, with and without the
    // first running numbers.
    QStringList links;
    const QDateTime now = QDateTime::currentDateTime();
    for (int s = 0; s < 4; ++s) {
        const QString stem = folder + QStringLiteral("/verbolan_0.1.0_log_")
                             + now.addSecs(s).toString(QStringLiteral("yyyyMMdd_hhmmss"));
        for (const QString &end : {QStringLiteral(".txt"), QStringLiteral("_1.txt"), QStringLiteral("_2.txt")}) {
            if (!QFileInfo::exists(stem + end) && QFile::link(target, stem + end))
                links << stem + end;
        }
    }
    QString made;
    in_logger_thread(writer, [writer, &made, base] {
        made = writer->make_log_path(QStringLiteral("VERBOLAN"), QStringLiteral("0.1.0"), base);
    });
    delete writer;
    QVERIFY2(!links.contains(made), qPrintable(made));
    QVERIFY(QFileInfo(made).isFile() && !QFileInfo(made).isSymLink());
    QVERIFY(!QFileInfo::exists(target));
    for (const QString &link : qAsConst(links))
        QVERIFY(QFileInfo(link).isSymLink());
}

void TestLogOperate::unopenable_file_still_displays()
{
    const QString base = new_base();
    auto *writer = new CQvLogOperate(nullptr, false, QStringLiteral("x"), QStringLiteral("1"), base);
    QSignalSpy spy(writer, &CQvLogOperate::m_append_log);
    QVERIFY(QDir(run_folder(base)).removeRecursively());
    CQvStdoutCapture err(STDERR_FILENO);
    QMetaObject::invokeMethod(writer, "append_log", Qt::QueuedConnection, Q_ARG(QString, QStringLiteral("lost")));
    delete writer;
    const QString said = err.stop();
    // The record still reaches the log view, next to the word that records
    // are being lost.
    QCOMPARE(spy.size(), 2);
    QVERIFY(spy.at(0).at(1).toString().contains(QStringLiteral("Log records are being lost")));
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("red"));
    QVERIFY(spy.at(1).at(1).toString().endsWith(QStringLiteral("[Info] lost")));
    QVERIFY2(said.contains(QStringLiteral("No such file or directory")), qPrintable(said));
    QVERIFY(sub_folders(base).isEmpty());
}

void TestLogOperate::failing_writes_said_once()
{
    const QString base = new_base();
    auto *writer = new CQvLogOperate(nullptr, false, QStringLiteral("x"), QStringLiteral("1"), base);
    CQvGlobalFunction global(nullptr, writer, false);
    QSignalSpy spy(writer, &CQvLogOperate::m_append_log);
    const QString file = log_files(run_folder(base)).value(0);
    // A file that takes no further byte: it is as long as the process may
    // write files.
    const QByteArray earlier(4096, 'e');
    {
        QFile full(file);
        QVERIFY(full.open(QIODevice::Append) && full.write(earlier) == earlier.size());
    }
    QString said;
    {
        CQvFileSizeLimit limit(rlim_t(earlier.size()));
        QVERIFY(limit.ok());
        CQvStdoutCapture err(STDERR_FILENO);
        for (int batch = 0; batch < 3; ++batch) {
            for (int i = 0; i < 100; ++i)
                global.print_log(QStringLiteral("record %1 %2").arg(batch).arg(i), EQvLogType::Info, false);
            settle(writer);
        }
        said = err.stop();
    }
    QCOMPARE(said.count(QStringLiteral("Log records are being lost")), 1);
    QVERIFY2(said.contains(QStringLiteral("File too large")), qPrintable(said));
    QCOMPARE(spy.size(), 1);
    QVERIFY(spy.first().at(1).toString().contains(QStringLiteral("Log records are being lost")));
    QCOMPARE(writer->lost_records(), quint64(300));
    QCOMPARE(read_file(file), earlier);

    // The disk has room again: the writer goes on in the same file.
    QVERIFY(QFile::remove(file));
    global.print_log(QStringLiteral("room again"), EQvLogType::Info, false);
    delete writer;
    const QList<QByteArray> lines = read_lines(file);
    QCOMPARE(lines.size(), 1);
    QVERIFY(lines.first().endsWith("\troom again"));
}

void TestLogOperate::cut_record_taken_off()
{
    // A disk that fills up in the middle of a batch: the records that fit
    // stay, the one cut in two is taken off, and the next record that fits
    // starts a line of its own.
    const QString base = new_base();
    auto *writer = new CQvLogOperate(nullptr, false, QStringLiteral("x"), QStringLiteral("1"), base);
    CQvGlobalFunction global(nullptr, writer, false);
    const QString file = log_files(run_folder(base)).value(0);
    const int count = 200;
    {
        CQvFileSizeLimit limit(5000);
        QVERIFY(limit.ok());
        CQvStdoutCapture err(STDERR_FILENO);
        for (int i = 0; i < count; ++i)
            global.print_log(QStringLiteral("a record that does not all fit: %1").arg(i, 4, 10, QLatin1Char('0')),
                             EQvLogType::Warning, false);
        settle(writer);
        QVERIFY(err.stop().contains(QStringLiteral("Log records are being lost")));
    }
    QByteArray text = read_file(file);
    QVERIFY(text.size() <= 5000 && text.size() > 4000);
    QVERIFY(text.endsWith('\n'));
    const int kept = text.count('\n');
    QCOMPARE(writer->lost_records(), quint64(count - kept));

    global.print_log(QStringLiteral("after"), EQvLogType::Info, false);
    delete writer;
    const QStringList messages = messages_of(read_file(file));
    QCOMPARE(messages.size(), kept + 1);
    for (int i = 0; i < kept; ++i)
        QCOMPARE(messages.at(i), QStringLiteral("a record that does not all fit: %1").arg(i, 4, 10, QLatin1Char('0')));
    QCOMPARE(messages.last(), QStringLiteral("after"));
}

void TestLogOperate::file_closed_when_idle()
{
    const QString base = new_base();
    auto *writer = new CQvLogOperate(nullptr, false, QStringLiteral("x"), QStringLiteral("1"), base);
    const QString file = log_files(run_folder(base)).value(0);
    writer->append_log(QStringLiteral("one"));
    settle(writer);
    QCOMPARE(count_lines(file), 1);
    QTRY_VERIFY_WITH_TIMEOUT(!held_open(file), 10000);
    // A later record opens it again.
    writer->append_log(QStringLiteral("two"));
    settle(writer);
    QCOMPARE(count_lines(file), 2);
    delete writer;
    QVERIFY(!held_open(file));
}

void TestLogOperate::a_file_swapped_while_idle_is_let_go_at_once_data()
{
    QTest::addColumn<QString>("kind");
    QTest::newRow("a pipe nobody reads") << "pipe";
    QTest::newRow("a folder") << "folder";
    QTest::newRow("a link to another file") << "link";
    QTest::newRow("another file") << "file";
}

// The log file is swapped for something else while the writer has it
// closed: the next record neither waits for it nor goes into it. The
// writer says so and goes on in a new file of the run's folder.
void TestLogOperate::a_file_swapped_while_idle_is_let_go_at_once()
{
    QFETCH(QString, kind);
    const QString base = new_base();
    auto *writer = new CQvLogOperate(nullptr, false, QStringLiteral("x"), QStringLiteral("1"), base);
    QSignalSpy spy(writer, &CQvLogOperate::m_append_log);
    const QString file = log_files(run_folder(base)).value(0);
    writer->append_log(QStringLiteral("before"));
    QTRY_VERIFY_WITH_TIMEOUT(spy.size() == 1 && !held_open(file), 10000);
    QVERIFY(QFile::rename(file, file + QStringLiteral(".kept")));
    const QString other = QDir(base).filePath(QStringLiteral("other.txt"));
    QVERIFY(put_file(other, "other\n"));
    const QByteArray local = QFile::encodeName(file);
    if (kind == QLatin1String("pipe"))
        QCOMPARE(::mkfifo(local.constData(), 0600), 0);
    else if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(file));
    else if (kind == QLatin1String("link"))
        QVERIFY(QFile::link(other, file));
    else
        QVERIFY(put_file(file, "theirs\n"));

    CQvStdoutCapture err(STDERR_FILENO);
    writer->append_log(QStringLiteral("after"));
    const bool shown = QTest::qWaitFor([&spy] { return spy.size() >= 3; }, 10000);
    const QString said = err.stop();
    if (!shown && kind == QLatin1String("pipe")) {
        // A writer held up in the pipe is let go before the test ends.
        const int reader = ::open(local.constData(), O_RDONLY | O_NONBLOCK);
        QTRY_VERIFY_WITH_TIMEOUT(spy.size() >= 2, 10000);
        ::close(reader);
    }
    QVERIFY(shown);
    QVERIFY2(said.contains(QStringLiteral("is no longer the file this log made")), qPrintable(said));
    QVERIFY(spy.at(1).at(1).toString().contains(QStringLiteral("is no longer the file this log made")));
    QVERIFY(spy.at(2).at(1).toString().endsWith(QStringLiteral("[Info] after")));
    QElapsedTimer timer;
    timer.start();
    delete writer;
    QVERIFY(timer.elapsed() < qint64(CQvLogOperate::drain_wait_ms));

    // The new file holds the record; what took the name is as it was.
    QStringList files = log_files(run_folder(base));
    files.removeAll(file);
    QCOMPARE(files.size(), 1);
    QCOMPARE(messages_of(read_file(files.first())), QStringList{QStringLiteral("after")});
    QCOMPARE(messages_of(read_file(file + QStringLiteral(".kept"))), QStringList{QStringLiteral("before")});
    QCOMPARE(read_file(other), QByteArray("other\n"));
    if (kind == QLatin1String("file"))
        QCOMPARE(read_file(file), QByteArray("theirs\n"));
}

void TestLogOperate::a_file_that_loses_its_name_while_open_data()
{
    QTest::addColumn<QString>("kind");  // of what has the name then: nothing, a folder, a pipe
    QTest::newRow("deleted") << "nothing";
    QTest::newRow("deleted, a folder in its place") << "folder";
    QTest::newRow("deleted, a pipe in its place") << "pipe";
}

// The log file is deleted while the writer has it open (records come in
// more often than the writer closes an idle file): the next records do not
// go into the file that no name shows any more. A file is made again under
// the name; a name that something else took is said, and the log goes on
// in a new file.
void TestLogOperate::a_file_that_loses_its_name_while_open()
{
    QFETCH(QString, kind);
    const QString base = new_base();
    auto *writer = new CQvLogOperate(nullptr, false, QStringLiteral("x"), QStringLiteral("1"), base);
    const QString file = log_files(run_folder(base)).value(0);
    writer->append_log(QStringLiteral("before"), EQvLogType::Info, false);
    settle(writer);
    QVERIFY(held_open(file));
    const QByteArray before = read_file(file);
    const QByteArray local = QFile::encodeName(file);
    QCOMPARE(::unlink(local.constData()), 0);
    if (kind == QLatin1String("folder"))
        QVERIFY(QDir().mkdir(file));
    else if (kind == QLatin1String("pipe"))
        QCOMPARE(::mkfifo(local.constData(), 0600), 0);

    CQvStdoutCapture err(STDERR_FILENO);
    writer->append_log(QStringLiteral("after"), EQvLogType::Info, false);
    settle(writer);
    const QString said = err.stop();
    QCOMPARE(writer->lost_records(), quint64(0));
    delete writer;
    QStringList files = log_files(run_folder(base));
    if (kind == QLatin1String("nothing")) {
        QCOMPARE(files, QStringList{file});
        QCOMPARE(messages_of(read_file(file)), QStringList{QStringLiteral("after")});
        return;
    }
    QVERIFY2(said.contains(QStringLiteral("is no longer the file this log made")), qPrintable(said));
    files.removeAll(file);
    QCOMPARE(files.size(), 1);
    QCOMPARE(messages_of(read_file(files.first())), QStringList{QStringLiteral("after")});
    QVERIFY(messages_of(before) == QStringList{QStringLiteral("before")});
}

// A process whose file-size limit the log file reaches goes on: with the
// signal's default disposition (the test helper for the limit ignores it)
// the system would end it at the first record past the limit. The records
// the file could not take are counted and said.
void TestLogOperate::a_file_size_limit_loses_records_not_the_program()
{
    const QString base = new_base();
    const int outcome = qv_in_child_process([&] {
        auto *writer = new CQvLogOperate(nullptr, false, QStringLiteral("x"), QStringLiteral("1"), base);
        const QString file = log_files(run_folder(base)).value(0);
        if (!qv_lower_file_size_limit(1000))
            return 1;
        CQvStdoutCapture err(STDERR_FILENO);
        for (int i = 0; i < 100; ++i)
            writer->append_log(QStringLiteral("record %1 past the limit").arg(i, 3, 10, QLatin1Char('0')));
        writer->drain_and_stop();
        const QString said = err.stop();
        const int kept = count_lines(file);
        if (kept == 0 || kept == 100 || QFileInfo(file).size() > 1000)
            return 2;
        if (writer->lost_records() != quint64(100 - kept))
            return 3;
        if (!said.contains(QStringLiteral("Log records are being lost")) || !said.contains(QStringLiteral("File too large")))
            return 4;
        delete writer;
        return 0;
    });
    QCOMPARE(outcome, 0);
}

void TestLogOperate::roll_over_boundary()
{
    const QString base = new_base();
    auto *writer = new CQvLogOperate(nullptr, false, QStringLiteral("VERBOLAN"), QStringLiteral("0.1.0"), base);
    const quint32 total = CQvLogOperate::records_per_file + 1;
    QElapsedTimer timer;
    timer.start();
    // A file's worth of records: seconds in a normal build, far more under
    // the sanitizers on a loaded machine.
    in_logger_thread(
        writer,
        [writer, total] {
            for (quint32 i = 1; i <= total; ++i)
                writer->append_log(QString::number(i), EQvLogType::Info, false);
        },
        240000);
    settle(writer);
    qInfo("%u records written in %lld ms", total, static_cast<long long>(timer.elapsed()));
    const QStringList files = log_files(run_folder(base));
    QCOMPARE(files.size(), 2);
    QVERIFY(!held_open(files.at(0)));  // closed at the roll-over
    delete writer;

    const QList<QByteArray> first = read_lines(files.at(0));
    const QList<QByteArray> second = read_lines(files.at(1));
    QCOMPARE(quint32(first.size()), CQvLogOperate::records_per_file);
    QCOMPARE(second.size(), 1);
    QVERIFY(first.first().endsWith("\t1"));
    QVERIFY(first.last().endsWith("\t800000"));
    QVERIFY(second.first().endsWith("\t800001"));
}

void TestLogOperate::records_from_several_threads()
{
    const QString base = new_base();
    auto *writer = new CQvLogOperate(nullptr, false, QStringLiteral("x"), QStringLiteral("1"), base);
    CQvGlobalFunction global(nullptr, writer, false);

    const int thread_count = 4;
    const int per_thread = 5000;
    std::vector<std::unique_ptr<QThread>> threads;
    for (int t = 0; t < thread_count; ++t) {
        threads.emplace_back(QThread::create([&global, t] {
            for (int i = 0; i < per_thread; ++i)
                global.print_log(QStringLiteral("t%1 %2").arg(t).arg(i), i % 2 ? EQvLogType::Warning : EQvLogType::Info,
                                 false);
        }));
        threads.back()->start();
    }
    for (auto &thread : threads)
        QVERIFY(thread->wait(60000));
    delete writer;

    std::vector<int> next(thread_count, 0);
    const QRegularExpression pattern(QStringLiteral("\\t\\[(Info|Warning)\\]\\tt(\\d) (\\d+)$"));
    const QList<QByteArray> lines = read_lines(log_files(run_folder(base)).value(0));
    QCOMPARE(lines.size(), thread_count * per_thread);
    for (const QByteArray &line : lines) {
        const QRegularExpressionMatch m = pattern.match(QString::fromUtf8(line));
        QVERIFY2(m.hasMatch(), line.constData());
        const int t = m.captured(2).toInt();
        QCOMPARE(m.captured(3).toInt(), next[t]);
        ++next[t];
    }
}

void TestLogOperate::queued_records_written_on_destruction()
{
    const QString base = new_base();
    auto *writer = new CQvLogOperate(nullptr, false, QStringLiteral("x"), QStringLiteral("1"), base);
    CQvGlobalFunction global(nullptr, writer, false);
    const int count = 20000;
    for (int i = 0; i < count; ++i)
        global.print_log(QString::number(i), EQvLogType::Process, false);
    delete writer;
    const QList<QByteArray> lines = read_lines(log_files(run_folder(base)).value(0));
    QCOMPARE(lines.size(), count);
    QCOMPARE(CQvLogOperate::scramble_text(QString::fromUtf8(lines.last().split('\t').last())),
             QString::number(count - 1));
}

void TestLogOperate::records_after_the_end_still_written()
{
    const QString base = new_base();
    auto *writer = new CQvLogOperate(nullptr, false, QStringLiteral("x"), QStringLiteral("1"), base);
    QSignalSpy spy(writer, &CQvLogOperate::m_append_log);
    writer->append_log(QStringLiteral("before"));
    writer->drain_and_stop();
    writer->append_log(QStringLiteral("after\nthe end"), EQvLogType::Error, true);
    const QStringList messages = messages_of(read_file(log_files(run_folder(base)).value(0)));
    QCOMPARE(messages, QStringList({QStringLiteral("before"), QStringLiteral("after the end")}));
    QCOMPARE(spy.size(), 2);
    QVERIFY(spy.last().at(1).toString().endsWith(QStringLiteral("[Error] after\nthe end")));
    delete writer;
}

void TestLogOperate::slow_disk_waited_for()
{
    // A disk far slower than the stall limit allows for the whole drain, but
    // never idle that long: everything is written before the drain returns.
    const QString base = new_base();
    auto *writer = new CQvLogOperate(nullptr, false, QStringLiteral("x"), QStringLiteral("1"), base);
    CQvGlobalFunction global(nullptr, writer, false);
    // The disk takes nothing until the drain begins, so that the whole
    // backlog (far more than 300 ms of it) is left for the drain however
    // slowly this machine ran the records in.
    const QString file = hold_the_disk(base);
    QVERIFY(!file.isEmpty());
    const int count = 20000;
    for (int i = 0; i < count; ++i)
        global.print_log(QStringLiteral("slow %1").arg(i), EQvLogType::Info, false);
    CQvStdoutCapture err(STDERR_FILENO);
    QElapsedTimer timer;
    timer.start();
    CQvHeldDisk::instance().slow(8192, 10);
    writer->drain_and_stop(300);
    const qint64 took = timer.elapsed();
    CQvHeldDisk::instance().release();
    QCOMPARE(err.stop(), QString());
    QVERIFY2(took > 300, qPrintable(QString::number(took)));
    const QStringList messages = messages_of(read_file(file));
    QCOMPARE(messages.size(), count);
    QCOMPARE(messages.last(), QStringLiteral("slow %1").arg(count - 1));
    QCOMPARE(writer->lost_records(), quint64(0));
    delete writer;
}

void TestLogOperate::hanging_disk_said_and_memory_bounded()
{
    const QString base = new_base();
    auto *writer = new CQvLogOperate(nullptr, false, QStringLiteral("x"), QStringLiteral("1"), base);
    CQvGlobalFunction global(nullptr, writer, false);
    const QString file = hold_the_disk(base);
    QVERIFY(!file.isEmpty());
    QThread *logger = writer->thread();

    CQvStdoutCapture err(STDERR_FILENO);
    const int small = 1000;
    for (int i = 0; i < small; ++i)
        global.print_log(QStringLiteral("waiting %1").arg(i), EQvLogType::Info, false);
    // Records far beyond the room kept for them: the rest are dropped.
    const QString big(100000, QLatin1Char('x'));
    const int bigs = 2 * int(CQvLogOperate::max_pending_bytes / (2 * big.size()));
    for (int i = 0; i < bigs; ++i)
        global.print_log(big, EQvLogType::Info, false);
    QElapsedTimer timer;
    timer.start();
    writer->drain_and_stop(300);
    QVERIFY(timer.elapsed() < 10000);
    const QString said = err.stop();
    QCOMPARE(said.count(QStringLiteral("more records wait for the log file than memory is kept for")), 1);
    const QRegularExpression dropped(
        QStringLiteral("(\\d+) records were dropped, the log file took nothing for 0.3 s"));
    const QRegularExpressionMatch match = dropped.match(said);
    QVERIFY2(match.hasMatch(), qPrintable(said));
    const quint64 lost = writer->lost_records();
    // Nothing reached the file (the writer's own word on the dropped records
    // may be among the lost).
    QVERIFY2(lost == quint64(small + bigs) || lost == quint64(small + bigs + 1), qPrintable(QString::number(lost)));
    QVERIFY(match.captured(1).toULongLong() < lost);  // some were dropped earlier
    delete writer;

    // The disk wakes up: the logger thread writes what it holds, with a word
    // on the records it dropped, and ends.
    CQvHeldDisk::instance().release();
    QVERIFY(logger->wait(30000));
    const QStringList messages = messages_of(read_file(file));
    QVERIFY(messages.size() > 0);
    QVERIFY(messages
                .filter(QRegularExpression(QStringLiteral("^Log records are being lost: \\d+ records were "
                                                          "dropped because the log file did not keep up\\.$")))
                .size()
            == 1);
}

void TestLogOperate::queued_records_written_on_quit()
{
    const QString base = new_base();
    auto *writer = new CQvLogOperate(nullptr, false, QStringLiteral("x"), QStringLiteral("1"), base);
    CQvGlobalFunction global(nullptr, writer, false);
    const int count = 20000;
    QThread *other = QThread::create([&global] {
        for (int i = 0; i < count; ++i)
            global.print_log(QStringLiteral("other %1").arg(i), EQvLogType::Info, false);
    });
    other->start();
    for (int i = 0; i < count; ++i)
        global.print_log(QStringLiteral("main %1").arg(i), EQvLogType::Info, false);
    QVERIFY(other->wait(60000));
    delete other;

    QTimer::singleShot(0, QCoreApplication::instance(), &QCoreApplication::quit);
    QCoreApplication::exec();  // emits aboutToQuit on the way out

    // Everything posted before the quit is in the file, without the writer
    // having been destroyed.
    const QList<QByteArray> lines = read_lines(log_files(run_folder(base)).value(0));
    QCOMPARE(lines.size(), 2 * count);
    QVERIFY(lines.last().endsWith(" 19999"));
    delete writer;
}

QTEST_GUILESS_MAIN(TestLogOperate)
#include "test_log_operate.moc"
