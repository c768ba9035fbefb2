#include <QtTest>

#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QRegularExpression>
#include <QTemporaryDir>
#include <QThread>

#include <memory>
#include <vector>

#include "core/global_function.h"
#include "core/log_operate.h"

namespace {

// Runs fn in the logger thread and waits for it.
template <typename Fn>
void in_logger_thread(CQvLogOperate *writer, Fn fn)
{
    QVERIFY(QMetaObject::invokeMethod(writer, fn, Qt::BlockingQueuedConnection));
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
    void scrambled_zero_byte_cuts_message();
    void folder_and_file_names_data();
    void folder_and_file_names();
    void base_folder_forms_data();
    void base_folder_forms();
    void same_second_roll_over_keeps_old_file();
    void unopenable_file_still_displays();
    void roll_over_boundary();
    void records_from_several_threads();
    void queued_records_written_on_destruction();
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
    auto *writer = new CQvLogOperate(nullptr, debug, QStringLiteral("VERBOLAN"),
                                     QStringLiteral("0.1.0"), base);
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
    QMetaObject::invokeMethod(writer, "append_log", Qt::QueuedConnection,
                              Q_ARG(QString, QStringLiteral("now")));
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
    QMetaObject::invokeMethod(writer, "append_log", Qt::QueuedConnection,
                              Q_ARG(QString, QStringLiteral("next")));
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
            const bool ok = message.at(i) == QLatin1Char('\t') ? (u != 0 && u != '\n' && u != '\r')
                                                              : (u >= 0x20 && u <= 0x7f);
            QVERIFY2(ok, qPrintable(QStringLiteral("position %1 gives 0x%2").arg(i).arg(u, 0, 16)));
        }
        QCOMPARE(CQvLogOperate::scramble_text(stored), message);
    }
}

void TestLogOperate::scrambled_zero_byte_cuts_message()
{
    // The character at position 2 that mixes to zero is the key byte there,
    // found by mixing a blank (0x20) at that position.
    const ushort key2 = CQvLogOperate::scramble_text(QStringLiteral("   ")).at(2).unicode() ^ 0x20;
    QVERIFY(key2 != 0 && key2 < 0x20);
    const QString message = QStringLiteral("ab") + QChar(key2) + QStringLiteral("cd");
    QCOMPARE(CQvLogOperate::scramble_text(message), CQvLogOperate::scramble_text(QStringLiteral("ab")));
}

void TestLogOperate::folder_and_file_names_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("version");
    QTest::addColumn<QString>("words");
    QTest::newRow("launcher") << "VERBOLAN" << "0.1.0" << "verbolan_0.1.0";
    QTest::newRow("empty name and version") << "" << "" << "qelvan_app";
    QTest::newRow("empty version") << "Sensor" << "" << "sensor_app";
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
                 .match(file_name).hasMatch(),
             qPrintable(file_name));
}

void TestLogOperate::base_folder_forms_data()
{
    QTest::addColumn<QString>("base");
    QTest::addColumn<QString>("expected_parent");  // relative to the working folder
    QTest::newRow("windows form") << ".\\Log" << "Log";
    QTest::newRow("nested, made with parents") << ".\\a\\b" << "a/b";
    QTest::newRow("cannot be made") << "blocker\\Log" << ".";
    QTest::newRow("empty") << "" << ".";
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
    QVERIFY2(QFileInfo(folder).fileName().startsWith(QStringLiteral("verbolan_0.1.0_log_")),
             qPrintable(folder));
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

void TestLogOperate::unopenable_file_still_displays()
{
    const QString base = new_base();
    auto *writer = new CQvLogOperate(nullptr, false, QStringLiteral("x"), QStringLiteral("1"), base);
    QSignalSpy spy(writer, &CQvLogOperate::m_append_log);
    QVERIFY(QDir(run_folder(base)).removeRecursively());
    QMetaObject::invokeMethod(writer, "append_log", Qt::QueuedConnection,
                              Q_ARG(QString, QStringLiteral("lost")));
    delete writer;
    QCOMPARE(spy.size(), 1);
    QVERIFY(sub_folders(base).isEmpty());
}

void TestLogOperate::roll_over_boundary()
{
    const QString base = new_base();
    auto *writer = new CQvLogOperate(nullptr, false, QStringLiteral("VERBOLAN"), QStringLiteral("0.1.0"), base);
    const quint32 total = CQvLogOperate::records_per_file + 1;
    QElapsedTimer timer;
    timer.start();
    in_logger_thread(writer, [writer, total] {
        for (quint32 i = 1; i <= total; ++i)
            writer->append_log(QString::number(i), EQvLogType::Info, false);
    });
    qInfo("%u records written in %lld ms", total, static_cast<long long>(timer.elapsed()));
    delete writer;

    const QStringList files = log_files(run_folder(base));
    QCOMPARE(files.size(), 2);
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
                global.print_log(QStringLiteral("t%1 %2").arg(t).arg(i),
                                 i % 2 ? EQvLogType::Warning : EQvLogType::Info, false);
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
