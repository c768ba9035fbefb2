/*
 * Drives CQvGlobalFunction and the free helpers for screen sizes, time and thread texts. Log tests
 * send records through print_log and count what m_print_log emits, which shows whether the switch,
 * a forced record or a thread's quiet scope let each one pass. One writer, made before the first
 * test and deleted after the last, serves most of these tests; the test that reads a log file
 * makes its own. Tests of debug files change the working folder to a temporary one, because those
 * files go to a relative path.
 */
#include <QtTest>

#include <QDir>
#include <QGuiApplication>
#include <QRegularExpression>
#include <QScreen>
#include <QTemporaryDir>
#include <QThread>

#include <atomic>
#include <cmath>
#include <limits>

#include "core/global_function.h"
#include "core/log_operate.h"

namespace {

// Changes the working folder of the whole process for one scope and puts the old one back, also
// when a failed check returns early from the test.
struct CurrentDirScope
{
    explicit CurrentDirScope(const QString &path) : old(QDir::currentPath()) { QDir::setCurrent(path); }
    ~CurrentDirScope() { QDir::setCurrent(old); }
    QString old;
};

// Returns an empty array both for an empty file and for one that cannot be opened, so callers
// compare with text that is not empty.
QByteArray read_file(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

}  // namespace

class TestGlobalFunction : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    // Runs after the last test, while tmp still exists, so the writer finishes before its folder
    // is removed.
    void cleanupTestCase() { delete writer; }
    void switch_off_drops_every_record_data();
    void switch_off_drops_every_record();
    void forced_record_passes_and_leaves_switch();
    void forced_records_never_undo_a_switch_on();
    void thread_quiet_scope_drops_only_that_thread();
    void quiet_scopes_of_several_threads_at_once();
    void null_writer_is_a_no_op();
    void records_reach_the_file();
    void debug_files_outside_debug_mode();
    void debug_file_for_empty_key();
    void debug_file_switches_after_500000_messages();
    void debug_file_that_cannot_open();
    void screen_percent_data();
    void screen_percent();
    void time_and_thread_texts();

private:
    QTemporaryDir tmp;
    CQvLogOperate *writer = nullptr;
};

void TestGlobalFunction::initTestCase()
{
    writer = new CQvLogOperate(nullptr, false, QStringLiteral("x"), QStringLiteral("1"),
                               tmp.filePath(QStringLiteral("log")));
}

// Four types times two display flags give eight rows; the table name of the type becomes part of
// the row name.
void TestGlobalFunction::switch_off_drops_every_record_data()
{
    QTest::addColumn<EQvLogType>("type");
    QTest::addColumn<bool>("display");
    for (EQvLogType type : {EQvLogType::Info, EQvLogType::Warning, EQvLogType::Error, EQvLogType::Process}) {
        for (bool display : {false, true})
            QTest::addRow("%s %s", qPrintable(g_log_types.value(type).name), display ? "shown" : "file only")
                << type << display;
    }
}

void TestGlobalFunction::switch_off_drops_every_record()
{
    QFETCH(EQvLogType, type);
    QFETCH(bool, display);
    CQvGlobalFunction global(nullptr, writer, false);
    QSignalSpy spy(&global, &CQvGlobalFunction::m_print_log);
    global.print_log(QStringLiteral("on"), type, display);
    // The switch is written directly here and set back through enable_log() below, so both ways of
    // changing it are covered.
    global.log_enabled = false;
    global.print_log(QStringLiteral("off"), type, display);
    global.enable_log();
    global.print_log(QStringLiteral("on again"), type, display);

    // Of the three records only "off" is missing. Its absence is checked by the count and by "on
    // again" being the second signal.
    QCOMPARE(spy.size(), 2);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("on"));
    QCOMPARE(spy.at(0).at(1).value<EQvLogType>(), type);
    QCOMPARE(spy.at(0).at(2).toBool(), display);
    QCOMPARE(spy.at(1).at(0).toString(), QStringLiteral("on again"));
}

void TestGlobalFunction::forced_record_passes_and_leaves_switch()
{
    CQvGlobalFunction global(nullptr, writer, false);
    QSignalSpy spy(&global, &CQvGlobalFunction::m_print_log);
    global.log_enabled = false;
    // The fourth argument forces the record through although logging is off. The next call leaves
    // it out and is dropped, which shows that forcing lasts for one record.
    global.print_log(QStringLiteral("Communication failed: timeout."), EQvLogType::Error, true, true);
    global.print_log(QStringLiteral("dropped"), EQvLogType::Info, true);
    QCOMPARE(spy.size(), 1);
    QCOMPARE(spy.at(0).at(0).toString(), QStringLiteral("Communication failed: timeout."));
    QVERIFY(!global.log_enabled);
}

// Scopes nest per thread. Two begins need two ends, so "still inside" is dropped after the first
// end. The third end has no begin to match, and "after" must still pass.
void TestGlobalFunction::thread_quiet_scope_drops_only_that_thread()
{
    CQvGlobalFunction global(nullptr, writer, false);
    QSignalSpy spy(&global, &CQvGlobalFunction::m_print_log);
    global.begin_thread_quiet();
    global.begin_thread_quiet();
    global.print_log(QStringLiteral("page shown"), EQvLogType::Info, true);
    global.print_log(QStringLiteral("forced"), EQvLogType::Error, true, true);
    QThread *other =
        QThread::create([&global] { global.print_log(QStringLiteral("Read: 0x10=0x5A"), EQvLogType::Info, true); });
    // QSignalSpy records in the thread that emits, so the wait must finish before the spy is read.
    // It also puts the record of the other thread between "forced" and "after".
    other->start();
    QVERIFY(other->wait(60000));
    delete other;
    global.end_thread_quiet();
    global.print_log(QStringLiteral("still inside"), EQvLogType::Info, true);
    global.end_thread_quiet();
    global.end_thread_quiet();
    global.print_log(QStringLiteral("after"), EQvLogType::Info, true);

    QStringList texts;
    for (const QList<QVariant> &record : qAsConst(spy))
        texts << record.at(0).toString();
    QCOMPARE(texts,
             (QStringList{QStringLiteral("forced"), QStringLiteral("Read: 0x10=0x5A"), QStringLiteral("after")}));
    // The scope leaves the shared switch alone.
    QVERIFY(global.log_enabled);
}

void TestGlobalFunction::quiet_scopes_of_several_threads_at_once()
{
    // The communication thread runs a quiet job while the GUI thread writes
    // that job's registers quietly; a third thread logs as usual. Each
    // scope drops its own thread's records only, and a scope of another
    // services object drops none of this one's.
    CQvGlobalFunction global(nullptr, writer, false);
    CQvGlobalFunction other_global(nullptr, writer, false);
    QSignalSpy spy(&global, &CQvGlobalFunction::m_print_log);
    std::atomic<int> opened{0};
    std::atomic<int> quiet_seen{0};
    std::atomic<bool> close{false};
    // The text is captured by value because the parameter is gone by the time the thread runs. The
    // rest is captured by reference, so global and the atomics must outlive both threads.
    auto quiet_thread = [&](const QString &text) {
        return QThread::create([&, text] {
            global.begin_thread_quiet();
            ++opened;
            // Holds each thread until both scopes are open, so that they overlap for certain
            // rather than run one after the other.
            while (opened.load() < 2)
                QThread::yieldCurrentThread();
            // Checks are counted here and compared in the main thread, since a failed QVERIFY
            // inside the lambda would only return from the lambda.
            if (global.thread_is_quiet() && !global.logs_here())
                ++quiet_seen;
            global.print_log(text, EQvLogType::Info, true);
            // Keeps the scope open until the main thread has logged "third", so that this record
            // is sent while two other threads are quiet.
            while (!close.load())
                QThread::yieldCurrentThread();
            global.end_thread_quiet();
            global.print_log(text + QStringLiteral(" after"), EQvLogType::Info, true);
        });
    };
    QThread *first = quiet_thread(QStringLiteral("first"));
    QThread *second = quiet_thread(QStringLiteral("second"));
    first->start();
    second->start();
    QDeadlineTimer deadline(60000);
    while (opened.load() < 2 && !deadline.hasExpired())
        QThread::yieldCurrentThread();
    QCOMPARE(opened.load(), 2);
    // This thread is now quiet for other_global only. The state must be kept per object as well as
    // per thread, or logs_here() on global would be false.
    other_global.begin_thread_quiet();
    QVERIFY(global.logs_here());
    global.print_log(QStringLiteral("third"), EQvLogType::Info, true);
    other_global.end_thread_quiet();
    close = true;
    QVERIFY(first->wait(60000));
    QVERIFY(second->wait(60000));
    delete first;
    delete second;
    QCOMPARE(quiet_seen.load(), 2);

    QStringList texts;
    for (const QList<QVariant> &record : qAsConst(spy))
        texts << record.at(0).toString();
    // The two threads finish in no fixed order, so the texts are sorted before they are compared.
    texts.sort();
    QCOMPARE(texts,
             (QStringList{QStringLiteral("first after"), QStringLiteral("second after"), QStringLiteral("third")}));
}

void TestGlobalFunction::forced_records_never_undo_a_switch_on()
{
    // One thread forces records through while logging is off; another
    // switches logging back on meanwhile. The switch must stay on.
    CQvGlobalFunction global(nullptr, writer, false);
    // The outcome depends on thread timing, so the race is run 20 times; one lucky round would
    // prove little.
    for (int round = 0; round < 20; ++round) {
        global.log_enabled = false;
        std::atomic<int> sent{0};
        QThread *sender = QThread::create([&global, &sent] {
            for (int i = 0; i < 2000; ++i) {
                // If forcing worked by turning the switch on and then restoring the old value, a
                // restore late in this loop could write false over the true set by the main
                // thread.
                global.print_log(QStringLiteral("rx:%1").arg(i), EQvLogType::Process, false, true);
                ++sent;
            }
        });
        sender->start();
        // Waits for half of the 2000 records, so that the switch is likely to change while the
        // sender is still busy. isFinished() ends the wait if the sender stops early.
        while (sent.load() < 1000 && !sender->isFinished())
            QThread::yieldCurrentThread();
        global.log_enabled = true;
        // The switch is checked only after the sender has ended, when no forced record can change
        // it any more.
        QVERIFY(sender->wait(60000));
        delete sender;
        QVERIFY2(global.log_enabled, qPrintable(QStringLiteral("round %1").arg(round)));
    }
}

// Without a writer not even the signal is emitted, whether or not the record is forced and
// although the third argument is true.
void TestGlobalFunction::null_writer_is_a_no_op()
{
    CQvGlobalFunction global(nullptr, nullptr, true);
    QSignalSpy spy(&global, &CQvGlobalFunction::m_print_log);
    global.print_log(QStringLiteral("nowhere"), EQvLogType::Error, true);
    global.print_log(QStringLiteral("nowhere"), EQvLogType::Error, true, true);
    QCOMPARE(spy.size(), 0);
}

void TestGlobalFunction::records_reach_the_file()
{
    const QString base = tmp.filePath(QStringLiteral("own"));
    // A writer of its own gives a folder that holds only the records of this test, so the line
    // count can be exact.
    auto *own = new CQvLogOperate(nullptr, false, QStringLiteral("x"), QStringLiteral("1"), base);
    {
        CQvGlobalFunction global(nullptr, own, false);
        global.print_log(QStringLiteral("Welcome"), EQvLogType::Info, true);
        global.log_enabled = false;
        global.print_log(QStringLiteral("quiet"), EQvLogType::Info, true);
        global.print_log(QStringLiteral("forced"), EQvLogType::Warning, false, true);
    }
    // Records are queued to the writer, and its destruction writes what still waits. The file is
    // therefore read after this, and global, which uses the writer, is already gone.
    delete own;
    const QString folder = QDir(base).entryList(QDir::Dirs | QDir::NoDotAndDotDot).value(0);
    const QString file = QDir(base + QLatin1Char('/') + folder).entryList({QStringLiteral("*.txt")}).value(0);
    const QByteArray text = read_file(base + QLatin1Char('/') + folder + QLatin1Char('/') + file);
    // Two lines for three calls: "quiet" was sent with the switch off and without force.
    QCOMPARE(text.count('\n'), 2);
    QVERIFY(text.contains("[Info]\tWelcome\n"));
    QVERIFY(text.contains("[Warning]\tforced\n"));
}

// With debug mode off the call leaves no trace: the working folder stays empty, without even the
// Save_debug_msg folder.
void TestGlobalFunction::debug_files_outside_debug_mode()
{
    QTemporaryDir work;
    // Declared after work, so it is destroyed first and the process has left the folder before
    // that is removed.
    CurrentDirScope cwd(work.path());
    CQvGlobalFunction global(nullptr, nullptr, false);
    global.save_debug_msg(QStringLiteral("text"), QStringLiteral("data.txt"), QStringLiteral("sub"));
    QVERIFY(QDir(work.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot).isEmpty());
}

// An empty key gets a generated file name, made once and then kept. The second message must land
// in the same file, although the name holds a time stamp that would differ by then.
void TestGlobalFunction::debug_file_for_empty_key()
{
    QTemporaryDir work;
    CurrentDirScope cwd(work.path());
    CQvGlobalFunction global(nullptr, nullptr, true);
    global.save_debug_msg(QStringLiteral("one\n"), QString(), QString());
    global.save_debug_msg(QStringLiteral("two"), QString(), QString());
    global.save_debug_msg(QStringLiteral("three"), QString(), QStringLiteral("sub"));

    const QDir folder(work.filePath(QStringLiteral("Save_debug_msg")));
    const QStringList files = folder.entryList(QDir::Files);
    QCOMPARE(files.size(), 1);
    QVERIFY2(QRegularExpression(QStringLiteral("^save_file_\\d{8}_\\d{9}\\.txt$")).match(files.first()).hasMatch(),
             qPrintable(files.first()));
    // Messages are appended as they are. The line feed comes from the first message; none is added
    // after "two".
    QCOMPARE(read_file(folder.filePath(files.first())), QByteArray("one\ntwo"));
    // The same key in a subfolder keeps its file name.
    QCOMPARE(read_file(folder.filePath(QStringLiteral("sub/") + files.first())), QByteArray("three"));
}

void TestGlobalFunction::debug_file_switches_after_500000_messages()
{
    QTemporaryDir work;
    CurrentDirScope cwd(work.path());
    CQvGlobalFunction global(nullptr, nullptr, true);
    QVERIFY(!global.count_debug_record(QStringLiteral("data.txt")));  // no such key yet
    // Registers the key, so that the counting below has something to count on.
    QVERIFY(global.select_debug_file(QStringLiteral("data.txt")));

    global.save_debug_msg(QStringLiteral("first;"), QStringLiteral("data.txt"), QString());
    // Counts without writing, which spares half a million file writes. "first;" was message 1 and
    // the loop adds 499999, so the count stands at 500000 before "last;" is saved.
    for (int i = 1; i < 500000; ++i)
        QVERIFY(global.count_debug_record(QStringLiteral("data.txt")));
    // The 500001st message still goes into data.txt, then the key moves on.
    global.save_debug_msg(QStringLiteral("last;"), QStringLiteral("data.txt"), QString());
    global.save_debug_msg(QStringLiteral("next"), QStringLiteral("data.txt"), QString());

    const QDir folder(work.filePath(QStringLiteral("Save_debug_msg")));
    QCOMPARE(read_file(folder.filePath(QStringLiteral("data.txt"))), QByteArray("first;last;"));
    QStringList others = folder.entryList(QDir::Files);
    others.removeOne(QStringLiteral("data.txt"));
    QCOMPARE(others.size(), 1);
    // The new name puts the stamp between the stem and the extension: data.txt becomes "data", 8
    // digits, an underscore, 9 digits and ".txt".
    QVERIFY2(QRegularExpression(QStringLiteral("^data\\d{8}_\\d{9}\\.txt$")).match(others.first()).hasMatch(),
             qPrintable(others.first()));
    QCOMPARE(read_file(folder.filePath(others.first())), QByteArray("next"));
}

void TestGlobalFunction::debug_file_that_cannot_open()
{
    QTemporaryDir work;
    CurrentDirScope cwd(work.path());
    QVERIFY(QDir().mkpath(QStringLiteral("Save_debug_msg/taken")));  // a folder of that name
    CQvGlobalFunction global(nullptr, nullptr, true);
    // Must come before the call that prints the message. The test also fails if the message never
    // appears, so this line is the real check here.
    QTest::ignoreMessage(QtDebugMsg, "The file taken can not open, please check whether file name is "
                                     "wrong or file has been opened!");
    global.save_debug_msg(QStringLiteral("lost"), QStringLiteral("taken"), QString());
}

void TestGlobalFunction::screen_percent_data()
{
    QTest::addColumn<double>("percent");
    QTest::addColumn<double>("factor");  // of the screen size; -1: result 0
    QTest::newRow("full") << 100.0 << 1.0;
    QTest::newRow("none") << 0.0 << 0.0;
    // Tells truncation from rounding on many screens: a height of 1080 gives 359.64, which must
    // become 359 and not 360.
    QTest::newRow("a third, truncated") << 33.3 << 0.333;
    QTest::newRow("above 100") << 100.5 << -1.0;
    QTest::newRow("negative") << -1.0 << -1.0;
    // Every ordered comparison with NaN is false, so a range check written as "below 0 or above
    // 100" would let it pass.
    QTest::newRow("not a number") << std::numeric_limits<double>::quiet_NaN() << -1.0;
}

void TestGlobalFunction::screen_percent()
{
    QFETCH(double, percent);
    QFETCH(double, factor);
    // Expected sizes are worked out from the actual screen, so the test does not depend on one
    // resolution.
    const QRect geometry = QGuiApplication::primaryScreen()->geometry();
    const int width = factor < 0 ? 0 : int(std::trunc(geometry.width() * factor));
    const int height = factor < 0 ? 0 : int(std::trunc(geometry.height() * factor));
    QCOMPARE(screen_width_percent(percent), width);
    QCOMPARE(screen_height_percent(percent), height);
}

void TestGlobalFunction::time_and_thread_texts()
{
    QCOMPARE(current_time_text(QStringLiteral("yyyy")), QString::number(QDate::currentDate().year()));

    // The id is padded with zeros to 16 lower-case hex digits, so the text has the same length for
    // every thread.
    const QRegularExpression pattern(QStringLiteral("^@0x[0-9a-f]{16}$"));
    const QString here = current_thread_id_text();
    QVERIFY2(pattern.match(here).hasMatch(), qPrintable(here));
    QString there;
    QThread *thread = QThread::create([&there] { there = current_thread_id_text(); });
    thread->start();
    // The other thread writes "there", so it is read only after the wait has succeeded.
    QVERIFY(thread->wait(10000));
    delete thread;
    QVERIFY2(pattern.match(there).hasMatch(), qPrintable(there));
    // This thread is still running, so its id cannot have been given to the other one.
    QVERIFY(there != here);
}

// The screen tests need a primary screen, which exists only with a GUI application; the main
// without GUI would not do.
QTEST_MAIN(TestGlobalFunction)
#include "test_global_function.moc"
