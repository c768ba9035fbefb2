// Every reader of the binary formats takes only a regular file it can read
// whole: a name that stands for a pipe, a folder or a device, or a file too
// large to read, is refused at once with the reader's failure, never
// waited for and never read as an empty file.
#include "binfiles/formats/bin_file.h"
#include "binfiles/formats/bin_packer.h"
#include "binfiles/formats/hex_file.h"
#include "binfiles/formats/monitor_bin_file.h"

#include <QDir>
#include <QElapsedTimer>
#include <QTemporaryDir>
#include <QtTest>

#include <fcntl.h>
#include <unistd.h>

#include "support/idle_pipe.h"

namespace {

// A reader that waits for the pipe is let go after this long.
constexpr int k_bound_ms = 10000;

// Reads path with the reader; true when it accepted the file. *message
// gets its failure text (the packer has none).
bool read_with(const QString &reader, const QString &path, QString *message)
{
    if (reader == QLatin1String("hex")) {
        CQvHexFile hex;
        const bool read = hex.load_file(path);
        *message = hex.message();
        return read;
    }
    if (reader == QLatin1String("bin container")) {
        CQvBinFile bin;
        QByteArray bytes;
        const bool read = bin.read_file(path, bytes);
        *message = bin.message;
        return read;
    }
    if (reader == QLatin1String("monitor")) {
        CQvMonitorBinFile monitor;
        SQvMonitorParam param;
        param.chip_name = QStringLiteral("K58340");
        const bool read = monitor.load_file(path, param);
        *message = monitor.message;
        return read;
    }
    CQvBinPacker packer(0);
    QList<SQvPackerRegBin> regs;
    QList<SQvPackerRegBlock> blocks;
    QList<SQvPackerAppBin> apps;
    QList<SQvPackerDataBin> datas;
    message->clear();
    return packer.load_file(path, regs, blocks, apps, datas) == QV_PACKER_OK;
}

}  // namespace

class CTestFormatFileKinds : public QObject
{
    Q_OBJECT

private slots:
    void refused_at_once_data()
    {
        QTest::addColumn<QString>("reader");
        QTest::addColumn<QString>("kind");
        QTest::addColumn<QString>("message");  // <path> stands for the name
        const QString too_large = QStringLiteral("File <path> is too large: 3221225472 bytes, at most %1 bytes are read.");
        const struct
        {
            const char *reader;
            QString cannot_open;
            QString too_large;
        } readers[] = {
            {"hex", QStringLiteral("Load hex file <path> failed"), too_large.arg(g_hex_max_file_bytes)},
            {"bin container", QStringLiteral("Read bin file <path> error!"),
             QStringLiteral("Bin file <path> is too large: 3221225472 bytes, a bin file may hold at most %1 bytes.")
                 .arg(g_bin_max_file_bytes)},
            {"monitor", QStringLiteral("open file <path> error!"), too_large.arg(g_monitor_max_file_bytes)},
            {"packer", QString(), QString()},
        };
        for (const auto &reader : readers) {
            for (const char *kind : {"named pipe", "link to a named pipe", "folder", "device", "over 2 GB"}) {
                const bool large = QLatin1String(kind) == QLatin1String("over 2 GB");
                QTest::addRow("%s, %s", reader.reader, kind)
                    << reader.reader << kind << (large ? reader.too_large : reader.cannot_open);
            }
        }
    }

    // A pipe that nobody writes is refused at once (a reader that waits is
    // let go only once the bound is out, and then reads an empty file); a
    // file over 2 GB, which Qt reads as no byte and no error, is refused
    // as too large.
    void refused_at_once()
    {
        QFETCH(QString, reader);
        QFETCH(QString, kind);
        QFETCH(QString, message);
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        const QString pipe = dir.filePath(QStringLiteral("pipe.bin"));
        CQvIdlePipe idle(pipe, k_bound_ms);
        QVERIFY(idle.made());
        QString path = dir.filePath(QStringLiteral("named.bin"));
        if (kind == QLatin1String("named pipe")) {
            path = pipe;
        } else if (kind == QLatin1String("link to a named pipe")) {
            QVERIFY(QFile::link(pipe, path));
        } else if (kind == QLatin1String("folder")) {
            QVERIFY(QDir(dir.path()).mkdir(QStringLiteral("named.bin")));
        } else if (kind == QLatin1String("device")) {
            path = QStringLiteral("/dev/null");
        } else {
            const int fd = ::open(QFile::encodeName(path).constData(), O_WRONLY | O_CREAT | O_CLOEXEC, 0600);
            QVERIFY(fd >= 0);
            const bool sized = ::ftruncate(fd, off_t(3) << 30) == 0;
            ::close(fd);
            QVERIFY(sized);
        }
        QElapsedTimer timer;
        timer.start();
        QString said;
        const bool read = read_with(reader, path, &said);
        const qint64 took = timer.elapsed();
        idle.done();
        QVERIFY2(took < k_bound_ms / 2, qPrintable(QStringLiteral("waited %1 ms").arg(took)));
        QVERIFY(!read);
        QCOMPARE(said, message.replace(QStringLiteral("<path>"), path));
    }
};

QTEST_GUILESS_MAIN(CTestFormatFileKinds)
#include "test_format_file_kinds.moc"
