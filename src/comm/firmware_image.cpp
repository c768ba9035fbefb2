/*
 * Turns a bridge firmware file into the boot steps for the board. check_file reads the file,
 * compares its digest and has split separate the image from the trailer; download_steps or
 * verify_steps then builds a step list from that SQvFirmwareImage. No state is kept between calls
 * and nothing is sent here, so the caller holds the image and runs the steps in list order.
 */
#include "comm/firmware_image.h"

#include <QFileInfo>

#include "core/file_check.h"
#include "core/path_util.h"
#include "core/regular_file.h"

namespace {

constexpr quint16 k_boot_erase = 0xE1;
constexpr quint16 k_boot_write = 0xE2;
constexpr quint16 k_boot_check = 0xE4;
constexpr quint16 k_boot_start = 0xE5;

SQvCommStep boot_step(quint16 command, quint32 count, quint32 address, quint32 word)
{
    SQvCommStep step;
    step.kind = QV_STEP_CONTROL_BOOT;
    step.delay = 0;
    step.boot_command = command;
    step.count = count;
    step.address = address;
    step.boot_word = word;
    return step;
}

const QString k_does_not_match = QStringLiteral("The firmware upgrade file does not match.");

}  // namespace

bool CQvFirmwareImage::split(const QByteArray &file, SQvFirmwareImage *image)
{
    if (image == nullptr)
        return false;
    *image = SQvFirmwareImage();
    if (file.size() <= k_trailer_bytes)
        return false;
    const int length = file.size() - k_trailer_bytes;
    // The checksum begins 4 bytes into the trailer: in a 112-byte file the image is bytes 0 to 99
    // and the checksum bytes 104 to 107. Unsigned bytes keep values above 0x7F from being
    // sign-extended.
    const auto *bytes = reinterpret_cast<const uchar *>(file.constData()) + file.size() - 8;
    image->image = file.left(length);
    image->checksum = quint32(bytes[0]) | quint32(bytes[1]) << 8 | quint32(bytes[2]) << 16 | quint32(bytes[3]) << 24;
    return true;
}

QString CQvFirmwareImage::check_file(const QString &path, const QString &md5, SQvFirmwareImage *image)
{
    if (image != nullptr)
        *image = SQvFirmwareImage();
    if (path.isEmpty())
        return QStringLiteral("The firmware upgrade file is not specified.");
    const QString local = qv_local_path(path);
    if (!QFileInfo(local).isFile())
        return QStringLiteral("The firmware upgrade file is missing in ") + path + QLatin1Char('.');
    // Read once: the digest is that of the very bytes that are sent.
    QByteArray bytes;
    if (qv_read_regular_file(local, g_file_read_max_bytes, &bytes) != EQvFileRead::Read)
        return k_does_not_match;
    if (!md5.isEmpty() && get_bytes_md5(bytes) != md5)
        return k_does_not_match;
    // split refuses a null target, so a local one lets a caller pass null just to check the file.
    SQvFirmwareImage split_image;
    if (!split(bytes, &split_image))
        return k_does_not_match;
    if (image != nullptr)
        *image = split_image;
    return QString();
}

QList<SQvCommStep> CQvFirmwareImage::download_steps(const SQvFirmwareImage &image)
{
    const auto length = static_cast<quint32>(image.image.size());
    QList<SQvCommStep> steps;
    // The 4 covers a partial last chunk plus erase, check and start: 100 bytes give 3 + 4 = 7
    // steps, with writes of 32, 32, 32 and 4 bytes.
    steps.reserve(int(length / k_chunk_bytes) + 4);
    steps.append(boot_step(k_boot_erase, length, 0, 0));
    quint32 offset = 0;
    do {
        const int size = qMin<int>(k_chunk_bytes, int(length - offset));
        SQvCommStep write = boot_step(k_boot_write, quint32(size), offset, 0);
        for (int i = 0; i < size; ++i)
            write.data.append(quint8(image.image.at(int(offset) + i)));
        steps.append(write);
        offset += quint32(size);
    } while (offset < length);
    // The checksum comes from the file's trailer; it is not recomputed from the image here.
    steps.append(boot_step(k_boot_check, length, 0, image.checksum));
    steps.append(boot_step(k_boot_start, 0, 0, 0));
    return steps;
}

QList<SQvCommStep> CQvFirmwareImage::verify_steps(const SQvFirmwareImage &image)
{
    const auto length = static_cast<quint32>(image.image.size());
    return {boot_step(k_boot_check, length, 0, image.checksum), boot_step(k_boot_start, 0, 0, 0)};
}
