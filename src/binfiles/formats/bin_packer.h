#ifndef QV_BINFILES_FORMATS_BIN_PACKER_H
#define QV_BINFILES_FORMATS_BIN_PACKER_H

#include "binfiles/formats/pair_addr_data.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QRegularExpression>
#include <QString>

// Result codes of the packer.
enum EQvPackerResult : qint32 {
    QV_PACKER_OK = 0,
    QV_PACKER_CHECK_SUM = 1,       // check sum wrong, or a bin cut short (load)
    QV_PACKER_HEADER_VERSION = 2,  // header version is not that of "v1.0.0" (load)
    QV_PACKER_FILE = 3,            // file name empty, file cannot be opened, or file empty
    QV_PACKER_INVALID = 4          // a record or the total header is not valid, or nothing to write (save)
};

// Header of one bin; the check sum and the reserved bytes are not kept.
// Versions are texts ("v1.0.0" on save; read back as "1.0.0.0").
struct SQvPackerHeader
{
    QString header_ver;
    qint32 data_type = 0;
    qint32 data_ver = 0;
    qint32 data_len = 0;
    QString ui_ver;
    QString ui_chip_model;
    qint32 addr_bytes = 0;
    qint32 data_bytes = 0;
    qint32 dev_addr = 0;
};

// Register bin (data type 0): (address, value) pairs.
struct SQvPackerRegBin : SQvPackerHeader
{
    QList<pair_addr_data> regs;
};

// Register block (data type 0x10): values of reg_bytes bytes from start_addr on.
struct SQvPackerRegBlock : SQvPackerHeader
{
    quint32 start_addr = 0;
    qint32 reg_bytes = 0;
    QList<quint32> values;
};

// Application bin (data type 0x21).
struct SQvPackerAppBin : SQvPackerHeader
{
    QString app_version;
    quint32 download_addr = 0;
    quint32 app_size = 0;
    QByteArray data;
};

// Data bin (data type 0x12).
struct SQvPackerDataBin : SQvPackerHeader
{
    QByteArray data;
};

// Writes and reads bin files of typed bins, each a check sum, the 60-byte
// "v1.0.0" header and a body. One bin is a file of its own; two or more
// are wrapped in a total bin (data type 0x2000) whose body indexes them.
// byte_order 0 keeps every field little-endian; any other value reverses
// the bytes of the header fields, the register bin's count, addresses and
// values, and the register block's values.
class CQvBinPacker
{
public:
    explicit CQvBinPacker(qint32 byte_order = 0);

    // Validates and packs the records (register bins, register blocks,
    // application bins, data bins, in this order) and writes the file in
    // one go through a save file. total's data_len becomes the total body
    // length when a total bin is built.
    qint32 save_file(const QString &file_name, SQvPackerHeader &total, const QList<SQvPackerRegBin> &reg_bins,
                     const QList<SQvPackerRegBlock> &reg_blocks, const QList<SQvPackerAppBin> &app_bins,
                     const QList<SQvPackerDataBin> &data_bins);
    // The bytes save_file writes.
    qint32 pack(SQvPackerHeader &total, const QList<SQvPackerRegBin> &reg_bins,
                const QList<SQvPackerRegBlock> &reg_blocks, const QList<SQvPackerAppBin> &app_bins,
                const QList<SQvPackerDataBin> &data_bins, QByteArray &bytes);

    // Reads the whole file and unpacks it. Records are appended to the lists.
    qint32 load_file(const QString &file_name, QList<SQvPackerRegBin> &reg_bins, QList<SQvPackerRegBlock> &reg_blocks,
                     QList<SQvPackerAppBin> &app_bins, QList<SQvPackerDataBin> &data_bins);
    // Unpacks one bin (a total bin: every bin it indexes, in index order;
    // the records of the bins before a failing one stay appended).
    qint32 unpack(const QByteArray &bytes, QList<SQvPackerRegBin> &reg_bins, QList<SQvPackerRegBlock> &reg_blocks,
                  QList<SQvPackerAppBin> &app_bins, QList<SQvPackerDataBin> &data_bins);

    int header_size() const;
    QString header_version() const;
    QString version_pattern() const;

    // 32-bit number of a version text: one leading "v" dropped, each
    // dotted part shifted left by 24 - 8i bits (modulo 32) and added.
    static quint32 pack_version(const QString &text);
    // "%1.%2.%3.%4" of the four bytes from the highest.
    static QString version_text(quint32 version);

private:
    struct SBinLists;
    qint32 unpack_bin(const QByteArray &bytes, SBinLists &lists, int depth);
    bool valid_header(const SQvPackerHeader &header, qint32 data_type, qint64 body_length) const;
    void append_header(QByteArray &out, const SQvPackerHeader &header, qint32 data_type, qint32 data_len) const;
    void append_field(QByteArray &out, quint64 value, int width, bool ordered) const;
    quint64 read_field(const char *data, int width, bool ordered) const;
    QByteArray finish_bin(const QByteArray &header_and_body) const;

    QString m_header_version;
    QMap<QString, QList<QPair<QString, int>>> m_header_widths;  // per header version, in layout order
    QMap<QString, int> m_total_widths;
    QMap<QString, int> m_reg_bin_widths;
    QMap<QString, int> m_reg_block_widths;
    QMap<QString, int> m_app_widths;
    QString m_version_pattern;
    QRegularExpression m_version_regex;
    qint32 m_byte_order = 0;
};

#endif
