#ifndef QV_BINFILES_FORMATS_REG_BIN_H
#define QV_BINFILES_FORMATS_REG_BIN_H

#include "binfiles/formats/pair_addr_data.h"

#include <QByteArray>
#include <QList>
#include <QMap>
#include <QString>
#include <QVariantMap>

// Current data version of register bins (data type 0x00).
constexpr qint32 g_reg_bin_data_version = 1;

// Values of one register bin to save.
struct SQvRegBinParam
{
    QString header_ver;
    qint32 data_type = 0;
    qint32 data_ver = 0;
    qint32 addr_bytes = 0;
    qint32 data_bytes = 0;
    qint32 dev_addr = 0;
    qint32 reg_nums = 0;
    QList<pair_addr_data> regs;
};

// What a launcher hands to make_reg_bin_param; versions as returned by
// CQvBinFile::compare_data_version.
struct SQvRegBinRequest
{
    qint32 data_type = 0;
    QList<pair_addr_data> regs;
    qint32 addr_bytes = 0;
    qint32 data_bytes = 0;
    qint32 dev_addr = 0;
    QMap<QString, QMap<int, int>> versions;
};

// Header version and data version from the version table, the rest copied.
// When the table has no header version or no data version for the data
// type, header_ver stays empty and data_ver 0: the save that follows then
// refuses to write anything.
SQvRegBinParam make_reg_bin_param(const SQvRegBinRequest &request);

// Body of a register bin: the register count (4 bytes, little-endian), then
// per register its address in addr_bytes and its value in data_bytes bytes,
// both little-endian. One object per operation; message holds the outcome.
class CQvRegBin
{
public:
    CQvRegBin();

    QString message;

    int count_width() const;
    int data_version() const;

    // The body: reg_nums as the count, then every pair of regs. False
    // (with a message) when the body would not fit in memory.
    bool pack_reg_body(const SQvRegBinParam &param, QByteArray &body);
    // Widths, device address, count and pairs of a save parameter map.
    bool reg_param_from_map(const QVariantMap &values, SQvRegBinParam &param);
    // Decodes a body with the widths "reg_addr_bytes" and "reg_bytes" of
    // param and writes the pairs as "reg_lst" (an empty list on failure).
    bool read_reg_body(const QByteArray &body, QVariantMap &param);

private:
    int m_count_width = 4;
    int m_data_version = g_reg_bin_data_version;
};

#endif
