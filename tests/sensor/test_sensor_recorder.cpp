// Record files of the sensor launcher: folder and file names from the
// record stamp, a file of its own for each recording, the header of a new
// file, the line count and the next file after 600000 lines, a file that
// cannot be written, and a file that starts with its header whatever
// happened to the recording's first line.

#include <QtTest>

#include "sensor/sensor_recorder.h"
#include "support/file_size_limit.h"

namespace {

QByteArray read_all(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

// A recorder in the folder, recording under the stamp 20260101_101010.
void start_recording(CQvSensorRecorder &recorder, const QTemporaryDir &folder)
{
    recorder.set_names(folder.path(), QStringLiteral("ref"), QStringLiteral("_r_"), QStringLiteral(".csv"));
    recorder.update_record_path(QStringLiteral("20260101_101010"), QString());
}

// One record task as the launcher's default hooks run it.
bool record(CQvSensorRecorder &recorder, const QByteArray &header, const QByteArray &line)
{
    QByteArray buffer;
    if (recorder.header_needed())
        buffer = header;
    buffer += line;
    return recorder.write_record_file(buffer);
}

}  // namespace

class CQvSensorRecorderTest : public QObject
{
    Q_OBJECT

private slots:
    void names_follow_the_record_stamp()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        CQvSensorRecorder recorder;
        // The root as a Windows-form text, made when missing.
        recorder.set_names(folder.path() + QStringLiteral("\\Record"), QStringLiteral("ref"),
                           QStringLiteral("_data_record_"), QStringLiteral(".csv"));
        QVERIFY(recorder.update_record_path(QStringLiteral("20260101_101010"), QStringLiteral("unused")));
        const QString expected_folder = folder.path() + QStringLiteral("/Record/ref_data_record_20260101_101010");
        QCOMPARE(recorder.get_folder_path(), expected_folder);
        QCOMPARE(recorder.get_file_path(), expected_folder + QStringLiteral("/ref_data_record_20260101_101010.csv"));
        QVERIFY(QDir(folder.path() + QStringLiteral("/Record")).exists());
        // The same stamp keeps the folder; a new one starts another.
        QVERIFY(!recorder.update_record_path(QStringLiteral("20260101_101010"), QStringLiteral("unused")));
        QVERIFY(recorder.update_record_path(QStringLiteral("20260101_111111"), QStringLiteral("unused")));
        QVERIFY(recorder.get_folder_path().endsWith(QStringLiteral("ref_data_record_20260101_111111")));
    }

    void new_file_gets_the_header_and_counts_both_lines()
    {
        QTemporaryDir folder;
        CQvSensorRecorder recorder;
        recorder.set_names(folder.path(), QStringLiteral("ref"), QStringLiteral("_data_record_"),
                           QStringLiteral(".csv"));
        recorder.update_record_path(QStringLiteral("20260101_101010"), QString());
        QVERIFY(record(recorder, "Time,A\n", "t1,1\n"));
        QCOMPARE(recorder.get_line_count(), 2u);
        QVERIFY(record(recorder, "Time,A\n", "t2,2\n"));
        QCOMPARE(recorder.get_line_count(), 3u);
        QCOMPARE(read_all(recorder.get_file_path()), QByteArray("Time,A\nt1,1\nt2,2\n"));
        QVERIFY(!recorder.is_busy());
        recorder.sync();
        QVERIFY(!recorder.has_unsynced());
    }

    // A recording's file starts with its header: after a first line that a
    // full disk took (the file is left empty), in a file of no byte left
    // behind by a crash, and in a folder made again after it vanished.
    void every_file_starts_with_its_header_data()
    {
        QTest::addColumn<QString>("fault");
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<quint32>("lines");

        QTest::newRow("first line lost to a full disk") << "full" << QByteArray("Time,A\nt2,2\n") << 2u;
        QTest::newRow("header cut short by a full disk") << "short" << QByteArray("Time,A\nt2,2\n") << 2u;
        QTest::newRow("empty file left by a crash") << "empty" << QByteArray("Time,A\nt1,1\nt2,2\n") << 3u;
        QTest::newRow("folder gone during the recording") << "gone" << QByteArray("Time,A\nt2,2\n") << 2u;
    }

    void every_file_starts_with_its_header()
    {
        QFETCH(QString, fault);
        QFETCH(QByteArray, file);
        QFETCH(quint32, lines);
        QTemporaryDir folder;
        CQvSensorRecorder recorder;
        start_recording(recorder, folder);
        const QString path = recorder.get_file_path();

        if (fault == QLatin1String("full") || fault == QLatin1String("short")) {
            CQvFileSizeLimit disk(fault == QLatin1String("full") ? 0 : 4);
            QVERIFY(disk.ok());
            QVERIFY(!record(recorder, "Time,A\n", "t1,1\n"));
            QVERIFY(recorder.take_busy());
            QCOMPARE(recorder.get_line_count(), 0u);
        } else if (fault == QLatin1String("empty")) {
            QVERIFY(QDir().mkpath(recorder.get_folder_path()));
            QFile crashed(path);
            QVERIFY(crashed.open(QIODevice::WriteOnly));
            crashed.close();
            QVERIFY(record(recorder, "Time,A\n", "t1,1\n"));
        } else {
            QVERIFY(record(recorder, "Time,A\n", "t1,1\n"));
            QVERIFY(QDir(recorder.get_folder_path()).removeRecursively());
        }
        // Room again, the folder back: the next line opens the file.
        QVERIFY(record(recorder, "Time,A\n", "t2,2\n"));
        QVERIFY(!recorder.is_busy());
        QCOMPARE(read_all(path), file);
        QCOMPARE(recorder.get_line_count(), lines);
    }

    void next_file_after_600000_lines_data()
    {
        QTest::addColumn<quint32>("count");
        QTest::addColumn<bool>("next_file");
        QTest::newRow("599999 lines") << 599999u << false;
        QTest::newRow("600000 lines") << 600000u << true;
    }

    void next_file_after_600000_lines()
    {
        QFETCH(quint32, count);
        QFETCH(bool, next_file);
        QTemporaryDir folder;
        CQvSensorRecorder recorder;
        start_recording(recorder, folder);
        const QString first = recorder.get_file_path();
        recorder.set_line_count(count);
        QVERIFY(!recorder.update_record_path(QStringLiteral("20260101_101010"), QStringLiteral("20260101_121212")));
        if (next_file) {
            QCOMPARE(recorder.get_file_path(),
                     recorder.get_folder_path() + QStringLiteral("/ref_r_20260101_121212.csv"));
            QCOMPARE(recorder.get_line_count(), 0u);
            // The new file starts with its header again.
            QVERIFY(record(recorder, "Time,A\n", "t,1\n"));
            QCOMPARE(read_all(recorder.get_file_path()), QByteArray("Time,A\nt,1\n"));
        } else {
            QCOMPARE(recorder.get_file_path(), first);
            QCOMPARE(recorder.get_line_count(), count);
        }
    }

    void nothing_is_written_without_a_root_folder()
    {
        CQvSensorRecorder recorder;
        recorder.set_names(QString(), QStringLiteral("ref"), QStringLiteral("_r_"), QStringLiteral(".csv"));
        QVERIFY(!recorder.update_record_path(QStringLiteral("20260101_101010"), QString()));
        QVERIFY(recorder.get_file_path().isEmpty());
        QVERIFY(record(recorder, "Time\n", "t\n"));
        QVERIFY(!recorder.is_busy());
        QCOMPARE(recorder.get_line_count(), 0u);
    }

    void a_root_that_cannot_be_made_writes_nothing()
    {
        QTemporaryDir folder;
        QFile blocker(folder.filePath(QStringLiteral("file")));
        QVERIFY(blocker.open(QIODevice::WriteOnly));
        blocker.close();
        CQvSensorRecorder recorder;
        recorder.set_names(blocker.fileName() + QStringLiteral("/Record"), QStringLiteral("ref"), QStringLiteral("_r_"),
                           QStringLiteral(".csv"));
        QVERIFY(!recorder.update_record_path(QStringLiteral("20260101_101010"), QString()));
        QVERIFY(recorder.get_folder_path().isEmpty());
        // The line is lost and said to be: nothing counts as written.
        QVERIFY(!record(recorder, "Time\n", "t\n"));
        QCOMPARE(recorder.get_line_count(), 0u);
        QVERIFY(recorder.take_busy());
        QVERIFY(QFileInfo(blocker.fileName()).isFile());
    }

    void a_file_that_cannot_be_written_sets_busy_once()
    {
        QTemporaryDir folder;
        CQvSensorRecorder recorder;
        start_recording(recorder, folder);
        // A folder stands where the file should be.
        QVERIFY(QFile::remove(recorder.get_file_path()));
        QVERIFY(QDir().mkpath(recorder.get_file_path()));
        QVERIFY(!record(recorder, "Time\n", "t\n"));
        QCOMPARE(recorder.get_line_count(), 0u);
        QVERIFY(recorder.take_busy());
        QVERIFY(!recorder.take_busy());
    }

    // Recording stops and starts again within the stamp's second: the same
    // folder and file, whose line count is the file's, so that no file
    // grows past 600000 lines. A later recording starts a file counted
    // from 0.
    void stopping_and_starting_within_a_second_goes_on_in_the_file()
    {
        QTemporaryDir folder;
        CQvSensorRecorder recorder;
        start_recording(recorder, folder);
        const QString file = recorder.get_file_path();
        QVERIFY(record(recorder, "Time\n", "t1\n"));
        QVERIFY(record(recorder, "Time\n", "t2\n"));
        recorder.clear_record_path();
        QVERIFY(recorder.get_folder_path().isEmpty());
        QVERIFY(recorder.update_record_path(QStringLiteral("20260101_101010"), QStringLiteral("20260101_101011")));
        QCOMPARE(recorder.get_file_path(), file);
        QCOMPARE(recorder.get_line_count(), 3u);
        QVERIFY(record(recorder, "Time\n", "t3\n"));
        QCOMPARE(read_all(file), QByteArray("Time\nt1\nt2\nt3\n"));
        QCOMPARE(recorder.get_line_count(), 4u);

        // Full after the restart: the next line opens the next file.
        recorder.set_line_count(CQvSensorRecorder::k_lines_per_file);
        recorder.clear_record_path();
        recorder.update_record_path(QStringLiteral("20260101_101010"), QStringLiteral("20260101_101011"));
        QCOMPARE(recorder.get_file_path(), recorder.get_folder_path() + QStringLiteral("/ref_r_20260101_101011.csv"));
        QCOMPARE(recorder.get_line_count(), 0u);

        recorder.clear_record_path();
        QVERIFY(recorder.update_record_path(QStringLiteral("20260101_111111"), QString()));
        QVERIFY(recorder.get_file_path().endsWith(QStringLiteral("/ref_r_20260101_111111.csv")));
        QCOMPARE(recorder.get_line_count(), 0u);
    }

    // Two launchers (or two copies of the program in one folder) switch
    // Record on in the same second: each records into a file of its own,
    // with its own header, and counts its own file's lines. So do the next
    // files that both open in one second.
    void recordings_of_one_second_have_a_file_each()
    {
        QTemporaryDir folder;
        CQvSensorRecorder first;
        CQvSensorRecorder second;
        start_recording(first, folder);
        start_recording(second, folder);
        QCOMPARE(first.get_folder_path(), second.get_folder_path());
        QCOMPARE(second.get_file_path(), first.get_folder_path() + QStringLiteral("/ref_r_20260101_101010_2.csv"));
        for (int i = 0; i < 3; ++i) {
            QVERIFY(record(first, "Time,A\n", "a\n"));
            QVERIFY(record(second, "Time,B,C\n", "b,c\n"));
        }
        QCOMPARE(read_all(first.get_file_path()), QByteArray("Time,A\na\na\na\n"));
        QCOMPARE(read_all(second.get_file_path()), QByteArray("Time,B,C\nb,c\nb,c\nb,c\n"));
        QCOMPARE(first.get_line_count(), 4u);
        QCOMPARE(second.get_line_count(), 4u);

        for (CQvSensorRecorder *recorder : {&first, &second}) {
            recorder->set_line_count(CQvSensorRecorder::k_lines_per_file);
            recorder->update_record_path(QStringLiteral("20260101_101010"), QStringLiteral("20260101_121212"));
        }
        QVERIFY(first.get_file_path() != second.get_file_path());
        QVERIFY(record(first, "Time,A\n", "a\n"));
        QVERIFY(record(second, "Time,B,C\n", "b,c\n"));
        QCOMPARE(read_all(first.get_file_path()), QByteArray("Time,A\na\n"));
        QCOMPARE(read_all(second.get_file_path()), QByteArray("Time,B,C\nb,c\n"));
    }
};

QTEST_GUILESS_MAIN(CQvSensorRecorderTest)
#include "test_sensor_recorder.moc"
