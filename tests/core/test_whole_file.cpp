// Files written whole: the file becomes exactly the bytes, or stays as it
// was, also when the disk fills up in the middle of the write.

#include <QtTest>

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

#include "core/whole_file.h"
#include "support/file_size_limit.h"

class CTestWholeFile : public QObject
{
    Q_OBJECT

private slots:
    void saved_data();
    void saved();
    void full_disk_keeps_the_old_file_data();
    void full_disk_keeps_the_old_file();
    void no_place_for_the_file();
};

namespace {

QByteArray read(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

bool put(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

QByteArray bytes_of(int size)
{
    QByteArray bytes(size, '\0');
    for (int i = 0; i < size; ++i)
        bytes[i] = char(i * 7 + i / 251);
    return bytes;
}

}  // namespace

void CTestWholeFile::saved_data()
{
    QTest::addColumn<int>("size");
    QTest::newRow("empty") << 0;
    QTest::newRow("small") << 100;
    QTest::newRow("past the save file's buffer") << 70000;
}

void CTestWholeFile::saved()
{
    QFETCH(int, size);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    QVERIFY(put(path, "an earlier file"));
    QVERIFY(qv_save_whole_file(path, bytes_of(size)));
    QCOMPARE(read(path), bytes_of(size));
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.bin")});
}

void CTestWholeFile::full_disk_keeps_the_old_file_data()
{
    QTest::addColumn<int>("size");
    // Under the save file's buffer: held back and flushed at the end, where
    // a short flush used to go unnoticed.
    QTest::newRow("held back") << 100;
    QTest::newRow("written at once") << 70000;
}

void CTestWholeFile::full_disk_keeps_the_old_file()
{
    QFETCH(int, size);
    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("out.bin"));
    const QByteArray earlier("an earlier file");
    QVERIFY(put(path, earlier));
    bool saved = true;
    bool opened = false;
    {
        CQvFileSizeLimit full(48);
        QVERIFY(full.ok());
        saved = qv_save_whole_file(path, bytes_of(size), &opened);
    }
    QVERIFY(!saved);
    QVERIFY(opened);  // a failure of the write, not of the opening
    QCOMPARE(read(path), earlier);
    QCOMPARE(QDir(dir.path()).entryList(QDir::Files), QStringList{QStringLiteral("out.bin")});
}

void CTestWholeFile::no_place_for_the_file()
{
    QTemporaryDir dir;
    QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("folder")));
    bool opened = true;
    QVERIFY(!qv_save_whole_file(dir.filePath(QStringLiteral("folder")), "x", &opened));
    QVERIFY(!opened);
    QVERIFY(!qv_save_whole_file(dir.filePath(QStringLiteral("missing/out.bin")), "x", &opened));
    QVERIFY(!opened);
    QVERIFY(!qv_save_whole_file(QString(), "x"));
    QCOMPARE(QDir(dir.path()).entryList(QDir::AllEntries | QDir::NoDotAndDotDot), QStringList{QStringLiteral("folder")});
}

QTEST_APPLESS_MAIN(CTestWholeFile)
#include "test_whole_file.moc"
