/*
 * Checks the MD5 digest of a file, its comparison with an expected digest and the search of a
 * folder by regular expression, all on real files. Apart from one fixture, the tests write their
 * files through write_file() into a temporary folder that init() makes anew before each test
 * function and each data row, so no row sees the files of another. One test also uses a second
 * thread and a file lock to change a file while its digest is being asked for.
 */
#include "core/file_check.h"

#include <QCryptographicHash>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QtTest>

#include "support/system_call.h"
#include "support/test_paths.h"
#include "support/wait_until.h"

#include <atomic>
#include <thread>

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

class CTestFileCheck : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void digest_of_fixture();
    void digest_across_chunk_sizes_data();
    void digest_across_chunk_sizes();
    void check_data();
    void check();
    void digest_of_a_file_saved_while_it_waits_data();
    void digest_of_a_file_saved_while_it_waits();
    void find_files_by_pattern_data();
    void find_files_by_pattern();

private:
    QString write_file(const QString &name, const QByteArray &bytes);
    QScopedPointer<QTemporaryDir> m_dir;
};

QString CTestFileCheck::write_file(const QString &name, const QByteArray &bytes)
{
    const QString path = m_dir->filePath(name);
    QFile file(path);
    // QVERIFY returns without a value and so cannot stand in a function that returns a QString; a
    // failed write ends the program instead.
    if (!file.open(QIODevice::WriteOnly) || file.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
    // The QFile is closed, and its buffer written out, before the caller goes on, so a digest
    // taken next sees all the bytes.
    return path;
}

void CTestFileCheck::init()
{
    m_dir.reset(new QTemporaryDir);
    QVERIFY(m_dir->isValid());
}

void CTestFileCheck::digest_of_fixture()
{
    // The digest is that of the three bytes "abc": the fixture must have no line end after them.
    QCOMPARE(get_file_md5(qv_test_data_dir() + QStringLiteral("/abc.txt")),
             QStringLiteral("900150983cd24fb0d6963f7d28e17f72"));
    QCOMPARE(get_file_md5(write_file("empty", QByteArray())), QStringLiteral("d41d8cd98f00b204e9800998ecf8427e"));
    // The empty text tells a missing file from an empty one, which has the digest above.
    QCOMPARE(get_file_md5(m_dir->filePath("missing")), QString());
    QCOMPARE(get_file_md5(m_dir->path()), QString());  // a folder is no file
}

void CTestFileCheck::digest_across_chunk_sizes_data()
{
    QTest::addColumn<int>("size");
    // The sizes lie just below, at and just above 10240, at twice that and one above 65536, where
    // reading in blocks could lose or repeat bytes.
    for (int size : {1, 10239, 10240, 10241, 20480, 65537})
        QTest::newRow(qPrintable(QString::number(size))) << size;
}

void CTestFileCheck::digest_across_chunk_sizes()
{
    QFETCH(int, size);
    QByteArray bytes(size, '\0');
    // Gives 7, 138, 13, ...; as 131 is odd, each byte value comes once in 256 bytes, zero
    // included, so a digest that stopped at a zero byte would fail.
    for (int i = 0; i < size; ++i)
        bytes[i] = static_cast<char>((i * 131 + 7) & 0xFF);
    const QString expected = QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
    QCOMPARE(get_file_md5(write_file("data.bin", bytes)), expected);
}

void CTestFileCheck::check_data()
{
    QTest::addColumn<bool>("exists");
    QTest::addColumn<QString>("expected");
    QTest::addColumn<bool>("result");
    QTest::newRow("right digest") << true << "900150983cd24fb0d6963f7d28e17f72" << true;
    QTest::newRow("upper case digest") << true << "900150983CD24FB0D6963F7D28E17F72" << false;
    QTest::newRow("wrong digest") << true << "d41d8cd98f00b204e9800998ecf8427e" << false;
    QTest::newRow("existing file, empty expected") << true << "" << false;
    // A missing file has the empty digest, which equals the empty one expected: an empty
    // expectation means that the file must not exist.
    QTest::newRow("missing file, empty expected") << false << "" << true;
    QTest::newRow("missing file, a digest") << false << "900150983cd24fb0d6963f7d28e17f72" << false;
}

void CTestFileCheck::check()
{
    QFETCH(bool, exists);
    QFETCH(QString, expected);
    QFETCH(bool, result);
    const QString path = exists ? write_file("abc", "abc") : m_dir->filePath("missing");
    QCOMPARE(check_file_md5(path, expected), result);
}

void CTestFileCheck::digest_of_a_file_saved_while_it_waits_data()
{
    QTest::addColumn<int>("size");  // of the file saved, the earlier one has 30000 bytes
    // A reader that took the length, 30000, before it waited would miss the last 20000 bytes here,
    // and would count on 20000 too many in the next row.
    QTest::newRow("grown") << 50000;
    QTest::newRow("cut") << 10000;
}

// Another program saves the file in place under its lock when the digest
// is asked for: the digest waits for it, then is the one of the saved file.
void CTestFileCheck::digest_of_a_file_saved_while_it_waits()
{
    QFETCH(int, size);
    const QString path = write_file("table.bin", QByteArray(30000, 'a'));
    const QByteArray saved(size, 'b');
    const int writer = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CLOEXEC);
    QVERIFY(writer >= 0);
    // A flock lock belongs to the opened file, not to the process, so it also holds up a thread of
    // this program that opens the file itself and asks for the lock.
    QCOMPARE(::flock(writer, LOCK_EX), 0);
    std::atomic<pid_t> reader_id{0};
    std::atomic<bool> done{false};
    QString digest;
    std::thread reader([&] {
        reader_id.store(pid_t(::syscall(SYS_gettid)));
        digest = get_file_md5(path);
        done.store(true);
    });
    // The file may change only once the reader is seen asleep. The outcome is kept and verified
    // after join(): a QVERIFY failing here would leave the function with the thread unjoined,
    // which ends the program.
    const bool waits = qv_wait_without_events([&] { return reader_id.load() != 0 && qv_sleeps(reader_id.load()); },
                                              20000);
    // Written over the old bytes, so in the "cut" row ftruncate() has to remove the 20000 left
    // behind. Closing the descriptor then releases the lock.
    const bool written = ::pwrite(writer, saved.constData(), size_t(saved.size()), 0) == ssize_t(saved.size())
                         && ::ftruncate(writer, saved.size()) == 0;
    ::close(writer);
    const bool ended = qv_wait_without_events([&done] { return done.load(); }, 20000);
    reader.join();
    QVERIFY(waits);
    QVERIFY(written);
    QVERIFY(ended);
    QCOMPARE(digest, QString::fromLatin1(QCryptographicHash::hash(saved, QCryptographicHash::Md5).toHex()));
}

void CTestFileCheck::find_files_by_pattern_data()
{
    QTest::addColumn<QString>("pattern");
    QTest::addColumn<QStringList>("names");  // entries expected, in order
    QTest::newRow("suffix") << "txt$" << QStringList{"a.txt", "c.txt"};
    QTest::newRow("case-sensitive") << "TXT$" << QStringList{};
    // The pattern is found in the folder's own name, so each entry matches, "." and ".." too.
    QTest::newRow("search in whole path") << "data_a" << QStringList{".", "..", "a.txt", "B.csv", "c.txt"};
    // By character code "B" would come before "a".
    QTest::newRow("listing order ignores case") << "[.](txt|csv)$" << QStringList{"a.txt", "B.csv", "c.txt"};
    QTest::newRow("invalid pattern") << "(" << QStringList{};
}

void CTestFileCheck::find_files_by_pattern()
{
    QFETCH(QString, pattern);
    QFETCH(QStringList, names);
    const QString folder = m_dir->filePath("data_a");
    QVERIFY(QDir().mkpath(folder));
    for (const char *name : {"a.txt", "B.csv", "c.txt"})
        write_file(QStringLiteral("data_a/") + name, "x");
    QStringList expected;
    for (const QString &name : names)
        expected.append(folder + "/" + name);
    QCOMPARE(find_files(folder, pattern), expected);
    QCOMPARE(find_files(m_dir->filePath("missing"), pattern), QStringList());
}

QTEST_GUILESS_MAIN(CTestFileCheck)
#include "test_file_check.moc"
