#ifndef QV_TESTS_BINFILES_BIN_TEST_UTIL_H
#define QV_TESTS_BINFILES_BIN_TEST_UTIL_H

#include "binfiles/formats/bin_bytes.h"
#include "binfiles/formats/bin_file.h"
#include "binfiles/formats/pair_addr_data.h"
#include "binfiles/formats/reg_bin.h"

#include <QByteArray>
#include <QFile>
#include <QString>
#include <QVariantMap>

// Bytes from hexadecimal text; blanks between the digits are ignored.
inline QByteArray hex_bytes(const char *text)
{
    return QByteArray::fromHex(QByteArray(text));
}

inline QByteArray read_all(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

inline bool write_all(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    return file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size();
}

// Recomputes the container check sum (first 4 bytes) after a patch.
inline void fix_check_sum(QByteArray &item)
{
    put_check_sum32(item);
}

// The register item of the container's reference: (0x10, 0xAB), (0x11, 0xCD),
// widths 1/1, device address 0x2C, program version "0.1.0", chip "VERBOLAN".
inline QByteArray reference_reg_item()
{
    return hex_bytes("2D 04 00 00 00 00 00 01 00 00 00 00 01 00 00 00 08 00 00 00 00 00 01 00"
                     "56 45 52 42 4F 4C 41 4E 01 00 00 00 01 00 00 00 2C 00 00 00"
                     "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                     "02 00 00 00 10 AB 11 CD");
}

// The SoC application item of the reference: image 11 22 33 at 0x8000,
// application "v1.2.3", program version "0.1.0", chip "K58340", widths 1/1,
// device address 0.
inline QByteArray reference_app_item()
{
    return hex_bytes("73 02 00 00 00 00 00 01 21 00 00 00 01 00 00 00 0F 00 00 00 00 00 01 00"
                     "4B 35 38 33 34 30 00 00 01 00 00 00 01 00 00 00 00 00 00 00"
                     "00 00 00 00 00 00 00 00 00 00 00 00 00 00 00 00"
                     "00 03 02 01 00 80 00 00 03 00 00 00 11 22 33");
}

// Save map of a register bin, as a launcher builds it.
inline QVariantMap reg_save_values(const QList<pair_addr_data> &regs, int addr_bytes, int data_bytes, int dev_addr,
                                   const QString &header_ver = QStringLiteral("v1.0.0"), int data_ver = 1)
{
    QVariantMap values;
    values.insert(QStringLiteral("header_ver"), header_ver);
    values.insert(QStringLiteral("data_type"), 0u);
    values.insert(QStringLiteral("data_ver"), static_cast<uint>(data_ver));
    values.insert(QStringLiteral("addr_bytes"), static_cast<uint>(addr_bytes));
    values.insert(QStringLiteral("data_bytes"), static_cast<uint>(data_bytes));
    values.insert(QStringLiteral("dev_addr"), static_cast<uint>(dev_addr));
    values.insert(QStringLiteral("reg_nums"), static_cast<uint>(regs.size()));
    values.insert(QStringLiteral("regs_info"), pair_list_to_variant(regs));
    return values;
}

inline QList<pair_addr_data> reference_pairs()
{
    return {pair_addr_data(0x10, 0xAB), pair_addr_data(0x11, 0xCD)};
}

#endif
