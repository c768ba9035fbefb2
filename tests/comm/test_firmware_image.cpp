// Bridge firmware files: the check of a table entry's file, the split into
// image and checksum, and the boot steps that download or verify an image.

#include <QtTest>

#include <QCryptographicHash>
#include <QTemporaryDir>

#include "comm/firmware_image.h"
#include "support/open_watch.h"

#include <cstdio>

namespace {

// The bytes run 3, 10, 17 and so on, modulo 256. Since 7 and 256 share no factor, no value repeats
// within 256 bytes, so a chunk taken from the wrong offset shows up in a comparison.
QByteArray pattern(int size)
{
    QByteArray bytes;
    for (int i = 0; i < size; ++i)
        bytes.append(char(i * 7 + 3));
    return bytes;
}

// An image followed by its 12-byte trailer: 4 bytes, the checksum (LE32), 4 bytes.
QByteArray firmware_file(const QByteArray &image, quint32 checksum)
{
    QByteArray file = image;
    // The filler before the checksum differs from the filler after it, so a checksum read at a
    // shifted offset gives a wrong value.
    file += QByteArray("\xA5\xA5\xA5\xA5", 4);
    // The low byte goes first: 0x12345678 is stored as 78 56 34 12.
    for (int i = 0; i < 4; ++i)
        file.append(char((checksum >> (8 * i)) & 0xFF));
    file += QByteArray("\x5A\x5A\x5A\x5A", 4);
    return file;
}

// Returns false when the file cannot be opened or takes fewer bytes than given. The file is closed
// on return, so the bytes can be read back by path at once.
bool write_file(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Gives the digest as lower-case hex, the form check_file accepts.
QString md5_of(const QByteArray &bytes)
{
    return QString::fromLatin1(QCryptographicHash::hash(bytes, QCryptographicHash::Md5).toHex());
}

}  // namespace

class CQvFirmwareImageTest : public QObject
{
    Q_OBJECT

private slots:
    void split_data()
    {
        QTest::addColumn<QByteArray>("file");
        QTest::addColumn<bool>("has_image");
        QTest::addColumn<QByteArray>("image");
        QTest::addColumn<quint32>("checksum");
        QTest::newRow("100-byte image") << firmware_file(pattern(100), 0x12345678u) << true << pattern(100)
                                        << 0x12345678u;
        QTest::newRow("one byte") << firmware_file("\x42", 0xFFFFFFFEu) << true << QByteArray("\x42") << 0xFFFFFFFEu;
        // Twelve bytes are a complete trailer with no image before it. The split fails, and the 7
        // stored in the trailer must not come out as a checksum.
        QTest::newRow("trailer only") << firmware_file(QByteArray(), 7u) << false << QByteArray() << 0u;
        QTest::newRow("shorter than a trailer") << QByteArray(5, 'x') << false << QByteArray() << 0u;
        QTest::newRow("empty") << QByteArray() << false << QByteArray() << 0u;
    }

    void split()
    {
        QFETCH(QByteArray, file);
        QFETCH(bool, has_image);
        QFETCH(QByteArray, image);
        QFETCH(quint32, checksum);
        SQvFirmwareImage parts;
        // The preset value shows that a failed split resets the checksum to 0 and does not just
        // leave it alone.
        parts.checksum = 99;
        QCOMPARE(CQvFirmwareImage::split(file, &parts), has_image);
        QCOMPARE(parts.image, image);
        QCOMPARE(parts.checksum, checksum);
        // Without a place for the parts the split reports false, even for the rows that hold an
        // image.
        QVERIFY(!CQvFirmwareImage::split(file, nullptr));
    }

    void file_check_data()
    {
        QTest::addColumn<QString>("name");      // file name in the folder; empty: no path
        QTest::addColumn<QByteArray>("bytes");  // written when not null
        QTest::addColumn<QString>("md5");       // "right" for the file's digest
        QTest::addColumn<QString>("reason");    // "%1" is the path

        const QByteArray good = firmware_file(pattern(100), 0xCAFE);
        QTest::newRow("no file named") << QString() << QByteArray() << QString()
                                       << "The firmware upgrade file is not specified.";
        QTest::newRow("missing") << "gone.bin" << QByteArray() << QString()
                                 << "The firmware upgrade file is missing in %1.";
        // A path that exists but is a folder gets the same reason as a missing file.
        QTest::newRow("a folder") << "folder" << QByteArray() << QString()
                                  << "The firmware upgrade file is missing in %1.";
        QTest::newRow("digest differs") << "fw.bin" << good << "0123456789abcdef0123456789abcdef"
                                        << "The firmware upgrade file does not match.";
        // The digest is compared as text with case, so the right digest in capitals is refused.
        QTest::newRow("digest in upper case")
            << "fw.bin" << good << md5_of(good).toUpper() << "The firmware upgrade file does not match.";
        QTest::newRow("digest matches") << "fw.bin" << good << "right" << QString();
        // An empty digest skips the comparison; the file still has to split into image and
        // trailer.
        QTest::newRow("no digest to check") << "fw.bin" << good << QString() << QString();
        // A right digest is not enough: 12 bytes leave no image, and the reason is the same as for
        // a wrong digest.
        QTest::newRow("no image, digest matches") << "short.bin" << QByteArray(12, 'x') << "right"
                                                  << "The firmware upgrade file does not match.";
        // An empty literal gives an array that is empty but not null, so this row writes a file of
        // zero bytes, unlike the rows with a default QByteArray.
        QTest::newRow("empty file") << "empty.bin" << QByteArray("") << QString()
                                    << "The firmware upgrade file does not match.";
    }

    void file_check()
    {
        QFETCH(QString, name);
        QFETCH(QByteArray, bytes);
        QFETCH(QString, md5);
        QFETCH(QString, reason);
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // This is the folder that the "a folder" row names as its file; the other rows ignore it.
        QVERIFY(QDir(folder.path()).mkdir("folder"));
        const QString path = name.isEmpty() ? QString() : folder.filePath(name);
        if (!bytes.isNull())
            QVERIFY(write_file(path, bytes));
        if (md5 == "right")
            md5 = md5_of(bytes);

        SQvFirmwareImage image;
        // The preset makes a refused file prove that the checksum is cleared.
        image.checksum = 1;
        // Only reasons with a place marker go through arg(), because Qt prints a warning when the
        // marker is missing.
        QCOMPARE(CQvFirmwareImage::check_file(path, md5, &image), reason.contains("%1") ? reason.arg(path) : reason);
        if (reason.isEmpty()) {
            QCOMPARE(image.image, pattern(100));
            QCOMPARE(image.checksum, 0xCAFEu);
        } else {
            QCOMPARE(image.image, QByteArray());
            QCOMPARE(image.checksum, 0u);
        }
    }

    // Another firmware takes the file's name just as its digest is taken
    // (an update of the program's folder): the image handed on is the one
    // whose digest was checked, or none.
    void a_file_replaced_after_its_digest()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // The watch's condition compares paths as text, so a temporary folder reached through a
        // symbolic link is resolved first.
        const QString canonical = QFileInfo(folder.path()).canonicalFilePath();
        const QString path = canonical + "/fw.bin";
        const QString other = canonical + "/other.bin";
        const QByteArray checked = firmware_file(pattern(100), 0xCAFE);
        QVERIFY(write_file(path, checked));
        // The replacement is a well-formed firmware file of its own, so splitting it would
        // succeed. Only its different image and checksum would reveal that it was handed on.
        QVERIFY(write_file(other, firmware_file(QByteArray(100, 'x'), 0xBAD)));
        SQvFirmwareImage image;
        QString reason = "not checked";
        bool acted = false;
        {
            // The first function picks the opening of the checked file, the second swaps the
            // files. The rename puts the other file under the name in one step, while a handle
            // already open keeps reading the old content.
            CQvOpenWatch watch(
                canonical, [&](const QString &opened) { return opened == path; },
                [&] { std::rename(QFile::encodeName(other).constData(), QFile::encodeName(path).constData()); });
            if (!watch.ok())
                QSKIP("no fanotify permission events here");
            reason = CQvFirmwareImage::check_file(path, md5_of(checked), &image);
            acted = watch.acted();
        }
        // Without this check the test would also pass when no swap took place.
        QVERIFY(acted);
        // Two outcomes are accepted: a refusal with no image, or the image that belongs to the
        // checked digest.
        if (!reason.isEmpty()) {
            QCOMPARE(image.image, QByteArray());
            return;
        }
        QCOMPARE(image.image, pattern(100));
        QCOMPARE(image.checksum, 0xCAFEu);
    }

    void a_table_path_in_windows_form()
    {
        QTemporaryDir folder;
        QVERIFY(QDir(folder.path()).mkdir("Firmware"));
        QVERIFY(write_file(folder.filePath("Firmware/fw.bin"), firmware_file("abc", 5)));
        const QString before = QDir::currentPath();
        // The table path is relative, so the working folder has to be the temporary one while both
        // checks run.
        QVERIFY(QDir::setCurrent(folder.path()));
        SQvFirmwareImage image;
        const QString reason = CQvFirmwareImage::check_file(".\\Firmware\\fw.bin", QString(), &image);
        SQvFirmwareImage none;
        const QString missing = CQvFirmwareImage::check_file(".\\Firmware\\none.bin", QString(), &none);
        // The old folder is restored before any comparison, because a failing QCOMPARE returns
        // from the function and would leave later tests in the wrong folder.
        QDir::setCurrent(before);
        QCOMPARE(reason, QString());
        QCOMPARE(image.image, QByteArray("abc"));
        // The reason names the path as the table writes it.
        QCOMPARE(missing, QString("The firmware upgrade file is missing in .\\Firmware\\none.bin."));
    }

    void download_of_a_100_byte_image()
    {
        SQvFirmwareImage image{pattern(100), 0x01020304u};
        const QList<SQvCommStep> steps = CQvFirmwareImage::download_steps(image);
        // One opening step, four writes and two closing steps: 100 bytes split into three chunks
        // of 32 and one of 4.
        QCOMPARE(steps.size(), 7);
        QList<quint16> commands;
        for (const SQvCommStep &step : steps) {
            commands << step.boot_command;
            QCOMPARE(step.kind, QV_STEP_CONTROL_BOOT);
            QCOMPARE(step.delay, quint16(0));
        }
        QCOMPARE(commands, (QList<quint16>{0xE1, 0xE2, 0xE2, 0xE2, 0xE2, 0xE4, 0xE5}));
        // The opening step announces the size of the whole image, not of the first chunk.
        QCOMPARE(steps[0].count, 100u);
        const quint32 sizes[] = {32, 32, 32, 4};
        for (int k = 0; k < 4; ++k) {
            const SQvCommStep &write = steps[1 + k];
            // The address is the byte offset of the chunk in the image: 0, 32, 64 and 96.
            QCOMPARE(write.address, quint32(32 * k));
            QCOMPARE(write.count, sizes[k]);
            QCOMPARE(write.boot_word, 0u);
            // Each data word carries one image byte, unsigned, so a byte above 0x7F must not turn
            // into a negative value widened to 32 bits.
            QList<quint32> expected;
            for (int i = 0; i < int(sizes[k]); ++i)
                expected << quint8(image.image.at(32 * k + i));
            QCOMPARE(write.data, expected);
        }
        QCOMPARE(steps[5].count, 100u);
        QCOMPARE(steps[5].address, 0u);
        // The checksum from the file's trailer travels in the boot word of the 0xE4 step, next to
        // the full image size.
        QCOMPARE(steps[5].boot_word, 0x01020304u);
        QCOMPARE(steps[6].count, 0u);
        QCOMPARE(steps[6].address, 0u);
        QCOMPARE(steps[6].boot_word, 0u);
    }

    void chunks_of_image_sizes_data()
    {
        QTest::addColumn<int>("size");
        QTest::addColumn<int>("writes");
        QTest::addColumn<int>("last");
        // An empty image still produces a write step, with count 0 and no data, so the list is
        // never shorter than four steps.
        QTest::newRow("empty: one empty chunk") << 0 << 1 << 0;
        QTest::newRow("one byte") << 1 << 1 << 1;
        QTest::newRow("one chunk") << 32 << 1 << 32;
        QTest::newRow("two chunks exactly") << 64 << 2 << 32;
        // 65 bytes give two full chunks and a third of one byte, at address 64.
        QTest::newRow("a byte more") << 65 << 3 << 1;
    }

    void chunks_of_image_sizes()
    {
        QFETCH(int, size);
        QFETCH(int, writes);
        QFETCH(int, last);
        const QList<SQvCommStep> steps = CQvFirmwareImage::download_steps(SQvFirmwareImage{pattern(size), 0});
        // The three extra steps are the opening 0xE1 and the closing 0xE4 and 0xE5.
        QCOMPARE(steps.size(), writes + 3);
        // With the opening step at index 0, the index equal to the number of writes is the last
        // write.
        QCOMPARE(steps.at(writes).boot_command, quint16(0xE2));
        QCOMPARE(steps.at(writes).count, quint32(last));
        QCOMPARE(steps.at(writes).data.size(), last);
        QCOMPARE(steps.at(writes).address, quint32(32 * (writes - 1)));
    }

    void verify_and_start()
    {
        // Verifying uses the same closing pair as a download but sends no opening step and no
        // data, so the count and checksum come from the image passed in.
        const QList<SQvCommStep> steps = CQvFirmwareImage::verify_steps(SQvFirmwareImage{pattern(70), 0xAB});
        QCOMPARE(steps.size(), 2);
        QCOMPARE(steps[0].boot_command, quint16(0xE4));
        QCOMPARE(steps[0].count, 70u);
        QCOMPARE(steps[0].boot_word, 0xABu);
        QCOMPARE(steps[1].boot_command, quint16(0xE5));
        QCOMPARE(steps[1].kind, QV_STEP_CONTROL_BOOT);
    }
};

QTEST_GUILESS_MAIN(CQvFirmwareImageTest)
#include "test_firmware_image.moc"
