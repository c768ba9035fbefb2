#ifndef QV_COMM_FIRMWARE_IMAGE_H
#define QV_COMM_FIRMWARE_IMAGE_H

#include <QByteArray>
#include <QList>
#include <QString>

#include "comm/comm_types.h"

// A bridge firmware file: the image, then a 12-byte trailer whose four
// bytes from 8 bytes before the end hold the image's checksum (unsigned
// 32-bit, little endian).
struct SQvFirmwareImage
{
    QByteArray image;
    quint32 checksum = 0;
};

// Firmware files of the bridge board's boot loader: the check of a file
// named in a launcher's firmware table, its split into image and checksum,
// and the boot steps that download or verify it. The split and the steps
// are pure.
class CQvFirmwareImage
{
public:
    static constexpr int k_trailer_bytes = 12;
    static constexpr int k_chunk_bytes = 32;

    // The image and its checksum. False, and an empty image, for a file of
    // 12 bytes or fewer: it has no image.
    static bool split(const QByteArray &file, SQvFirmwareImage *image);

    // Checks a firmware table entry's file (path as the table writes it,
    // Windows form allowed) and its expected MD5 text (empty: no check),
    // and reads it. The reason of a failure, empty when the file passes:
    //   "The firmware upgrade file is not specified."
    //   "The firmware upgrade file is missing in <path>."
    //   "The firmware upgrade file does not match." (digest differs, the
    //   file cannot be read, or it holds no image)
    static QString check_file(const QString &path, const QString &md5, SQvFirmwareImage *image);

    // The download: 0xE1 with the image length, one 0xE2 per 32-byte chunk
    // (offset as address, the chunk's bytes as data and their number as
    // count; an empty image still gives one empty chunk), 0xE4 with the
    // length and the checksum as boot word, then 0xE5. Boot steps (kind 3),
    // no delay.
    static QList<SQvCommStep> download_steps(const SQvFirmwareImage &image);
    // Verify and start: 0xE4 with the length and checksum, then 0xE5.
    static QList<SQvCommStep> verify_steps(const SQvFirmwareImage &image);
};

#endif
