// Appending record lines: header only in front of a new file, nothing ever
// truncated, an unopenable file reported as such, a short write taken back
// so that the file stays as it was, a line broken off before ended first,
// and the disk synchronisation.

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "pages/record_appender.h"
#include "support/file_size_limit.h"

namespace {

QByteArray read_all(const QString &path)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return QByteArray("<missing>");
    return file.readAll();
}

}  // namespace

class CQvRecordAppenderTest : public QObject
{
    Q_OBJECT

private slots:
    void header_goes_only_in_front_of_a_new_file()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("a.csv");
        CQvRecordAppender appender;
        bool header = false;
        QCOMPARE(appender.append(path, "H\n", "1\n", &header), CQvRecordAppender::EResult::Appended);
        QVERIFY(header);
        QCOMPARE(appender.append(path, "H\n", "2\n", &header), CQvRecordAppender::EResult::Appended);
        QVERIFY(!header);
        QCOMPARE(read_all(path), QByteArray("H\n1\n2\n"));

        // An empty file (a first line that was taken back) gets the header.
        const QString empty = dir.filePath("empty.csv");
        QFile(empty).open(QIODevice::WriteOnly);
        QCOMPARE(appender.append(empty, "H\n", "1\n", &header), CQvRecordAppender::EResult::Appended);
        QVERIFY(header);
        QCOMPARE(read_all(empty), QByteArray("H\n1\n"));
    }

    void existing_lines_are_kept()
    {
        QTemporaryDir dir;
        const QString path = dir.filePath("b.csv");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            file.write("Time,0x10\n10:00:00:000,1\n");
        }
        CQvRecordAppender appender;
        QCOMPARE(appender.append(path, "Time,0x10\n", "10:00:00:001,2\n"), CQvRecordAppender::EResult::Appended);
        QCOMPARE(read_all(path), QByteArray("Time,0x10\n10:00:00:000,1\n10:00:00:001,2\n"));
    }

    void files_that_cannot_be_opened_data()
    {
        QTest::addColumn<QString>("name");
        QTest::newRow("missing folder") << "nowhere/c.csv";
        QTest::newRow("a folder of that name") << "folder";
        QTest::newRow("no path") << "";
    }

    void files_that_cannot_be_opened()
    {
        QFETCH(QString, name);
        QTemporaryDir dir;
        QVERIFY(QDir(dir.path()).mkdir("folder"));
        CQvRecordAppender appender;
        bool header = true;
        const QString path = name.isEmpty() ? QString() : dir.filePath(name);
        QCOMPARE(appender.append(path, "H\n", "1\n", &header), CQvRecordAppender::EResult::OpenFailed);
        QVERIFY(!header);
        QVERIFY(!QFile::exists(dir.filePath("nowhere")));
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
        const QString path = dir.filePath("d.csv");
        CQvRecordAppender appender;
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
        const QString path = dir.filePath("e.csv");
        CQvRecordAppender appender;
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
        const QString path = dir.filePath("cut.csv");
        {
            QFile file(path);
            QVERIFY(file.open(QIODevice::WriteOnly));
            QCOMPARE(file.write(before), qint64(before.size()));
        }
        CQvRecordAppender appender;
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
        QCOMPARE(quick.append(dir.filePath("g.csv"), "H\n", "1\n"), CQvRecordAppender::EResult::Appended);
        QCOMPARE(quick.append(dir.filePath("g.csv"), "H\n", "2\n"), CQvRecordAppender::EResult::Appended);
        QVERIFY(!quick.has_unsynced());
    }
};

QTEST_MAIN(CQvRecordAppenderTest)
#include "test_record_appender.moc"
