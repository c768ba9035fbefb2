// A file written again by its name (a log, a recording) is opened only
// while the name still stands for the file made: a file made under the
// name after that one was deleted is another file, also where the file
// system gives it the number of the deleted one.

#include <QtTest>

#include <QElapsedTimer>
#include <QTemporaryDir>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "core/file_identity.h"

class CTestFileIdentity : public QObject
{
    Q_OBJECT

private slots:
    void only_the_file_made_is_opened_data();
    void only_the_file_made_is_opened();
};

namespace {

int create_file(const QByteArray &name)
{
    return ::open(name.constData(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0600);
}

ino_t inode_of(int fd)
{
    struct stat status
    {
    };
    return ::fstat(fd, &status) == 0 ? status.st_ino : 0;
}

}  // namespace

void CTestFileIdentity::only_the_file_made_is_opened_data()
{
    QTest::addColumn<bool>("remade");
    QTest::addColumn<int>("opened");
    QTest::newRow("the file made") << false << int(EQvMadeFileOpen::Opened);
    QTest::newRow("a new file with the number of the deleted one") << true << int(EQvMadeFileOpen::Taken);
}

void CTestFileIdentity::only_the_file_made_is_opened()
{
    QFETCH(bool, remade);
    QFETCH(int, opened);
    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    const QByteArray name = QFile::encodeName(dir.filePath(QStringLiteral("made.txt")));
    int fd = create_file(name);
    QVERIFY(fd >= 0);
    const SQvFileIdentity made = SQvFileIdentity::of_descriptor(fd);
    const ino_t number = inode_of(fd);
    ::close(fd);
    QVERIFY(made.known);

    if (remade) {
        if (!made.born_known)
            QSKIP("this file system does not tell when a file was made");
        // The file system's clock moves on in steps of some milliseconds:
        // a file made within the same step as the first tells them apart by
        // nothing.
        const QByteArray probe = QFile::encodeName(dir.filePath(QStringLiteral("probe.txt")));
        QElapsedTimer waited;
        waited.start();
        for (bool later = false; !later;) {
            QVERIFY2(waited.elapsed() < 10000, "the file system's clock did not move on");
            const int probe_fd = create_file(probe);
            QVERIFY(probe_fd >= 0);
            const SQvFileIdentity probed = SQvFileIdentity::of_descriptor(probe_fd);
            ::close(probe_fd);
            QCOMPARE(::unlink(probe.constData()), 0);
            later = probed.born_s != made.born_s || probed.born_ns != made.born_ns;
        }
        // Most file systems give the number of a deleted file to the next
        // one made; a few tries find it where it is not given at once.
        bool reused = false;
        for (int tries = 0; tries < 50 && !reused; ++tries) {
            QCOMPARE(::unlink(name.constData()), 0);
            fd = create_file(name);
            QVERIFY(fd >= 0);
            reused = inode_of(fd) == number;
            ::close(fd);
        }
        if (!reused)
            QSKIP("this file system gave the deleted file's number to no new file");
    }

    int error = 0;
    QCOMPARE(int(qv_open_made_file(name, made, false, &fd, &error)), opened);
    if (fd >= 0)
        ::close(fd);
}

QTEST_APPLESS_MAIN(CTestFileIdentity)
#include "test_file_identity.moc"
