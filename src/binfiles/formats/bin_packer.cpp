/*
 * Converts between typed records and the bytes of a bin file, in both directions. Packing checks
 * each record, lays out header and body, and puts a check sum in front; several finished bins are
 * then placed behind an index in one outer bin, which gets a header and check sum of its own.
 * Unpacking verifies sum, size and header version before it reads a body, and calls itself for the
 * bins that an outer one indexes. The field width tables set up in the constructor serve both
 * directions, so a changed width moves writer and reader together. The order of the body fields,
 * however, is written out in the code of each side and must be kept equal by hand.
 */
#include "binfiles/formats/bin_packer.h"

#include "binfiles/formats/bin_bytes.h"
#include "binfiles/formats/bin_file.h"
#include "core/regular_file.h"
#include "core/whole_file.h"

#include <QDebug>
#include <QStringList>

#include <algorithm>
#include <limits>

namespace {

// Largest bin this packer builds or reads as one piece.
constexpr qint64 k_max_bytes = std::numeric_limits<int>::max() / 2;

// Widths accepted for register addresses and values. Unpacking casts both to 32 bits, so a width
// above 4 would lose bytes.
bool known_width(qint64 width)
{
    return width == 1 || width == 2 || width == 4;
}

}  // namespace

// References to the caller's four lists, bundled so that nested unpack_bin calls append straight
// to them.
struct CQvBinPacker::SBinLists
{
    QList<SQvPackerRegBin> &reg_bins;
    QList<SQvPackerRegBlock> &reg_blocks;
    QList<SQvPackerAppBin> &app_bins;
    QList<SQvPackerDataBin> &data_bins;
};

CQvBinPacker::CQvBinPacker(qint32 byte_order)
    : m_header_version(g_bin_header_version),
      m_version_pattern(QStringLiteral(
          "^v?((25[0-5]|2[0-4]\\d|((1\\d{2})|([1-9]?\\d)))[.]){2,3}(25[0-5]|2[0-4]\\d|((1\\d{2})|([1-9]?\\d)))$")),
      m_byte_order(byte_order)
{
    // The order of this list is the byte layout, which append_header and unpack_bin follow entry
    // by entry. The check sum is at 0, header_ver at 4, data_type at 8, the chip model at 24,
    // addr_bytes at 32 and the reserved bytes at 44, 60 bytes in all.
    m_header_widths.insert(m_header_version, {{QStringLiteral("check_sum"), 4},
                                              {QStringLiteral("header_ver"), 4},
                                              {QStringLiteral("data_type"), 4},
                                              {QStringLiteral("data_ver"), 4},
                                              {QStringLiteral("data_len"), 4},
                                              {QStringLiteral("ui_ver"), 4},
                                              {QStringLiteral("ui_chip_model"), 8},
                                              {QStringLiteral("addr_bytes"), 4},
                                              {QStringLiteral("data_bytes"), 4},
                                              {QStringLiteral("dev_addr"), 4},
                                              {QStringLiteral("reserved"), 16}});
    // These maps iterate in key order, not in file order: "bin_length" comes before "bin_nums"
    // here. Loops over such maps may therefore only add up widths; the code that writes or reads a
    // body names its fields one by one.
    m_total_widths = {
        {QStringLiteral("bin_nums"), 4}, {QStringLiteral("offset_addr"), 4}, {QStringLiteral("bin_length"), 4}};
    m_reg_bin_widths = {{QStringLiteral("reg_nums"), 4}};
    m_reg_block_widths = {
        {QStringLiteral("start_addr"), 4}, {QStringLiteral("reg_nums"), 4}, {QStringLiteral("reg_bytes"), 4}};
    m_app_widths = {
        {QStringLiteral("app_version"), 4}, {QStringLiteral("download_addr"), 4}, {QStringLiteral("app_size"), 4}};
    // The whole text must match: no trailing line end slips through "$".
    m_version_regex = QRegularExpression(QRegularExpression::anchoredPattern(m_version_pattern));
}

// The size includes the four check sum bytes, which is why buffers filled before finish_bin
// reserve 4 less.
int CQvBinPacker::header_size() const
{
    int size = 0;
    for (const auto &field : m_header_widths.value(m_header_version))
        size += field.second;
    return size;
}

QString CQvBinPacker::header_version() const
{
    return m_header_version;
}

QString CQvBinPacker::version_pattern() const
{
    return m_version_pattern;
}

quint32 CQvBinPacker::pack_version(const QString &text)
{
    const QString rest = text.startsWith(QLatin1Char('v')) ? text.mid(1) : text;
    const QStringList parts = rest.split(QLatin1Char('.'));
    quint32 version = 0;
    for (int i = 0; i < parts.size(); ++i) {
        bool ok = false;
        const quint32 value = parts.at(i).toUInt(&ok, 10);
        const int shift = (((24 - 8 * i) % 32) + 32) % 32;
        if (ok)
            version += value << shift;
    }
    return version;
}

QString CQvBinPacker::version_text(quint32 version)
{
    return QStringLiteral("%1.%2.%3.%4")
        .arg(version >> 24)
        .arg((version >> 16) & 0xFF)
        .arg((version >> 8) & 0xFF)
        .arg(version & 0xFF);
}

// Only the bytes just added are reversed, from the old end of out onwards. Value 0x1234 in 4 bytes
// is stored as 34 12 00 00, or as 00 00 12 34 when ordered is set and m_byte_order is not 0.
void CQvBinPacker::append_field(QByteArray &out, quint64 value, int width, bool ordered) const
{
    const int at = out.size();
    append_le(out, value, width);
    if (ordered && m_byte_order != 0)
        std::reverse(out.begin() + at, out.end());
}

// Counterpart of append_field: a field must be read with the same ordered flag it was written
// with. The reversal needs a copy because data points into the caller's bytes.
quint64 CQvBinPacker::read_field(const char *data, int width, bool ordered) const
{
    if (!ordered || m_byte_order == 0)
        return read_le(data, width);
    QByteArray bytes(data, width);
    std::reverse(bytes.begin(), bytes.end());
    return read_le(bytes.constData(), width);
}

bool CQvBinPacker::valid_header(const SQvPackerHeader &header, qint32 data_type, qint64 body_length) const
{
    return pack_version(header.header_ver) == pack_version(m_header_version) && header.data_type == data_type
           && (data_type == g_bin_type_total || header.data_len == body_length)
           && m_version_regex.match(header.ui_ver).hasMatch() && !header.ui_chip_model.isEmpty();
}

// Appends the header without its check sum, so the result is 4 bytes shorter than header_size(). A
// field name without a branch of its own, such as the reserved one, is filled with zeros to keep
// the layout.
void CQvBinPacker::append_header(QByteArray &out, const SQvPackerHeader &header, qint32 data_type,
                                 qint32 data_len) const
{
    for (const auto &field : m_header_widths.value(m_header_version)) {
        const QString &name = field.first;
        const int width = field.second;
        if (name == QLatin1String("check_sum"))
            continue;  // put in front once the bin is complete
        if (name == QLatin1String("header_ver"))
            append_field(out, pack_version(header.header_ver), width, true);
        else if (name == QLatin1String("data_type"))
            append_field(out, static_cast<quint32>(data_type), width, true);
        else if (name == QLatin1String("data_ver"))
            append_field(out, static_cast<quint32>(header.data_ver), width, true);
        else if (name == QLatin1String("data_len"))
            append_field(out, static_cast<quint32>(data_len), width, true);
        else if (name == QLatin1String("ui_ver"))
            append_field(out, pack_version(header.ui_ver), width, true);
        else if (name == QLatin1String("ui_chip_model")) {
            // Names are cut to the field width in UTF-8 bytes and padded with zeros before the
            // reversal. "ABC" is stored as 41 42 43 and five zeros, or in the other byte order as
            // five zeros and 43 42 41.
            QByteArray chip = header.ui_chip_model.toUtf8().left(width);
            chip.append(QByteArray(width - chip.size(), '\0'));
            if (m_byte_order != 0)
                std::reverse(chip.begin(), chip.end());
            out.append(chip);
        } else if (name == QLatin1String("addr_bytes"))
            append_field(out, static_cast<quint32>(header.addr_bytes), width, true);
        else if (name == QLatin1String("data_bytes"))
            append_field(out, static_cast<quint32>(header.data_bytes), width, true);
        else if (name == QLatin1String("dev_addr"))
            append_field(out, static_cast<quint32>(header.dev_addr), width, true);
        else
            out.append(QByteArray(width, '\0'));
    }
}

// The sum covers everything behind its own four bytes. It stays little-endian for every
// m_byte_order, since unpack_bin reads it that way before looking at any other field.
QByteArray CQvBinPacker::finish_bin(const QByteArray &header_and_body) const
{
    QByteArray bin;
    bin.reserve(4 + header_and_body.size());
    append_le(bin, byte_sum(header_and_body.constData(), header_and_body.size()), 4);
    bin.append(header_and_body);
    return bin;
}

// bytes is assigned only on success. The first record that fails ends the whole run; no bin is
// skipped.
qint32 CQvBinPacker::pack(SQvPackerHeader &total, const QList<SQvPackerRegBin> &reg_bins,
                          const QList<SQvPackerRegBlock> &reg_blocks, const QList<SQvPackerAppBin> &app_bins,
                          const QList<SQvPackerDataBin> &data_bins, QByteArray &bytes)
{
    const int count_width = m_reg_bin_widths.value(QStringLiteral("reg_nums"));
    QList<QByteArray> bins;
    qint64 all = 0;
    // Finishes one bin and adds its size to the running total. False means the bins together
    // exceed k_max_bytes, which keeps later sizes within the int that QByteArray uses.
    auto add_bin = [&](const SQvPackerHeader &header, qint32 data_type, const QByteArray &body) {
        QByteArray bin;
        bin.reserve(header_size() - 4 + body.size());
        append_header(bin, header, data_type, header.data_len);
        bin.append(body);
        bins.append(finish_bin(bin));
        all += bins.last().size();
        return all <= k_max_bytes;
    };

    for (const SQvPackerRegBin &reg : reg_bins) {
        // Computed in 64 bits so that a long list cannot overflow before the limit is tested. Two
        // registers with 2 address bytes and 1 value byte need 4 + 2 * 3 = 10 bytes, the data_len
        // the record must carry.
        const qint64 length = count_width + qint64(reg.regs.size()) * (qint64(reg.addr_bytes) + reg.data_bytes);
        if (!valid_header(reg, g_bin_type_regs, length) || !known_width(reg.addr_bytes) || !known_width(reg.data_bytes)
            || length > k_max_bytes)
            return QV_PACKER_INVALID;
        QByteArray body;
        // The cast fits because length was limited to k_max_bytes just above.
        body.reserve(static_cast<int>(length));
        append_field(body, static_cast<quint32>(reg.regs.size()), count_width, true);
        for (const pair_addr_data &pair : reg.regs) {
            append_field(body, pair.first, reg.addr_bytes, true);
            append_field(body, pair.second, reg.data_bytes, true);
        }
        if (!add_bin(reg, g_bin_type_regs, body))
            return QV_PACKER_INVALID;
    }
    for (const SQvPackerRegBlock &block : reg_blocks) {
        int fields = 0;
        for (int width : m_reg_block_widths)
            fields += width;
        // Three values of 2 bytes give 12 + 3 * 2 = 18.
        const qint64 length = fields + qint64(block.values.size()) * block.reg_bytes;
        if (!valid_header(block, g_bin_type_reg_block, length) || !known_width(block.reg_bytes) || length > k_max_bytes)
            return QV_PACKER_INVALID;
        QByteArray body;
        body.reserve(static_cast<int>(length));
        // The three leading fields stay little-endian whatever m_byte_order says; only the values
        // follow it. unpack_bin relies on this and reads the fields with read_le.
        append_field(body, block.start_addr, m_reg_block_widths.value(QStringLiteral("start_addr")), false);
        append_field(body, static_cast<quint32>(block.values.size()),
                     m_reg_block_widths.value(QStringLiteral("reg_nums")), false);
        append_field(body, static_cast<quint32>(block.reg_bytes), m_reg_block_widths.value(QStringLiteral("reg_bytes")),
                     false);
        for (quint32 value : block.values)
            append_field(body, value, block.reg_bytes, true);
        if (!add_bin(block, g_bin_type_reg_block, body))
            return QV_PACKER_INVALID;
    }
    for (const SQvPackerAppBin &app : app_bins) {
        int fields = 0;
        for (int width : m_app_widths)
            fields += width;
        const qint64 length = fields + qint64(app.data.size());
        // An application carries two version texts, the one in its header and its own, and both
        // must match the pattern.
        if (!valid_header(app, g_bin_type_soc_app, length) || !m_version_regex.match(app.app_version).hasMatch()
            || length > k_max_bytes)
            return QV_PACKER_INVALID;
        QByteArray body;
        body.reserve(static_cast<int>(length));
        append_field(body, pack_version(app.app_version), m_app_widths.value(QStringLiteral("app_version")), false);
        append_field(body, app.download_addr, m_app_widths.value(QStringLiteral("download_addr")), false);
        append_field(body, app.app_size, m_app_widths.value(QStringLiteral("app_size")), false);
        // The image is copied byte for byte; m_byte_order does not apply to it.
        body.append(app.data);
        if (!add_bin(app, g_bin_type_soc_app, body))
            return QV_PACKER_INVALID;
    }
    // The body is the raw data without a count or length in front, so unpacking takes everything
    // behind the header as data.
    for (const SQvPackerDataBin &data : data_bins) {
        if (!valid_header(data, g_bin_type_data, data.data.size()) || !add_bin(data, g_bin_type_data, data.data))
            return QV_PACKER_INVALID;
    }

    if (bins.isEmpty())
        return QV_PACKER_INVALID;
    // A single bin is stored without a wrapper. total is then neither checked nor changed.
    if (bins.size() == 1) {
        bytes = bins.first();
        return QV_PACKER_OK;
    }

    // Total bin: count, (offset, length) per bin, then the bins; offsets
    // count from the first byte of the total body.
    const int count_bytes = m_total_widths.value(QStringLiteral("bin_nums"));
    const int offset_bytes = m_total_widths.value(QStringLiteral("offset_addr"));
    const int length_bytes = m_total_widths.value(QStringLiteral("bin_length"));
    // Two bins give an index of 4 + 2 * (4 + 4) = 20 bytes. If they are 70 and 80 bytes long,
    // their offsets are 20 and 90 and the body has 170 bytes.
    const qint64 index = count_bytes + qint64(bins.size()) * (offset_bytes + length_bytes);
    const qint64 body_length = index + all;
    // Set before the check, so the caller's total keeps the new length even if QV_PACKER_INVALID
    // follows.
    total.data_len = static_cast<qint32>(body_length);
    if (body_length > k_max_bytes || !valid_header(total, g_bin_type_total, body_length))
        return QV_PACKER_INVALID;
    QByteArray whole;
    whole.reserve(header_size() - 4 + static_cast<int>(body_length));
    append_header(whole, total, total.data_type, total.data_len);
    append_field(whole, static_cast<quint32>(bins.size()), count_bytes, false);
    // The first bin starts right behind the index, and each later one where the previous ends. The
    // loop that appends the bins must run in the same order as this one, or the offsets point at
    // the wrong bins.
    qint64 offset = index;
    for (const QByteArray &bin : bins) {
        append_field(whole, static_cast<quint64>(offset), offset_bytes, false);
        append_field(whole, static_cast<quint64>(bin.size()), length_bytes, false);
        offset += bin.size();
    }
    for (const QByteArray &bin : bins)
        whole.append(bin);
    // The outer sum also covers the finished inner bins with their own sums, so it can only be
    // formed last.
    bytes = finish_bin(whole);
    return QV_PACKER_OK;
}

// Packing comes first, so invalid records are reported as such even when the file name is empty,
// and nothing is written for them.
qint32 CQvBinPacker::save_file(const QString &file_name, SQvPackerHeader &total, const QList<SQvPackerRegBin> &reg_bins,
                               const QList<SQvPackerRegBlock> &reg_blocks, const QList<SQvPackerAppBin> &app_bins,
                               const QList<SQvPackerDataBin> &data_bins)
{
    QByteArray bytes;
    const qint32 result = pack(total, reg_bins, reg_blocks, app_bins, data_bins, bytes);
    if (result != QV_PACKER_OK)
        return result;
    if (file_name.isEmpty())
        return QV_PACKER_FILE;
    if (!qv_save_whole_file(file_name, bytes))
        return QV_PACKER_FILE;
    return QV_PACKER_OK;
}

qint32 CQvBinPacker::load_file(const QString &file_name, QList<SQvPackerRegBin> &reg_bins,
                               QList<SQvPackerRegBlock> &reg_blocks, QList<SQvPackerAppBin> &app_bins,
                               QList<SQvPackerDataBin> &data_bins)
{
    // At most a total bin of the largest body that is packed.
    QByteArray bytes;
    SQvFileReadFailure failure;
    // The limit matches pack: a body of at most k_max_bytes plus one header. The reason for a
    // failed read goes to the debug log, and the caller gets just the code.
    if (qv_read_regular_file(file_name, k_max_bytes + header_size(), &bytes, &failure) != EQvFileRead::Read) {
        qDebug().noquote() << qv_file_read_text(file_name, failure, QStringLiteral("File %1 open failed!").arg(file_name));
        return QV_PACKER_FILE;
    }
    // An empty file counts as a file error here; unpack would report the same bytes as a check sum
    // error.
    if (bytes.isEmpty())
        return QV_PACKER_FILE;
    return unpack(bytes, reg_bins, reg_blocks, app_bins, data_bins);
}

qint32 CQvBinPacker::unpack(const QByteArray &bytes, QList<SQvPackerRegBin> &reg_bins,
                            QList<SQvPackerRegBlock> &reg_blocks, QList<SQvPackerAppBin> &app_bins,
                            QList<SQvPackerDataBin> &data_bins)
{
    SBinLists lists{reg_bins, reg_blocks, app_bins, data_bins};
    return unpack_bin(bytes, lists, 0);
}

// depth is 0 for the bin the caller passed and 1 for a bin found in its index. Each bin, nested or
// not, goes through the same sum, size and version checks before its body is read.
qint32 CQvBinPacker::unpack_bin(const QByteArray &bytes, SBinLists &lists, int depth)
{
    const int size = bytes.size();
    const char *p = bytes.constData();
    // The size test has to come first, since read_le needs four bytes to read.
    if (size < 4 || read_le(p, 4) != byte_sum(p + 4, size - 4))
        return QV_PACKER_CHECK_SUM;
    // A matching sum does not prove that a full header is present, and the loop below reads all of
    // its bytes without further tests.
    const int head = header_size();
    if (size < head)
        return QV_PACKER_CHECK_SUM;

    SQvPackerHeader header;
    int at = 0;
    for (const auto &field : m_header_widths.value(m_header_version)) {
        const QString &name = field.first;
        const int width = field.second;
        const char *f = p + at;
        // Advances for every field, including the check sum and reserved bytes that no branch
        // picks up; otherwise the fields behind them would be read from the wrong place.
        at += width;
        if (name == QLatin1String("header_ver"))
            header.header_ver = version_text(static_cast<quint32>(read_field(f, width, true)));
        else if (name == QLatin1String("data_type"))
            header.data_type = static_cast<qint32>(read_field(f, width, true));
        else if (name == QLatin1String("data_ver"))
            header.data_ver = static_cast<qint32>(read_field(f, width, true));
        else if (name == QLatin1String("data_len"))
            header.data_len = static_cast<qint32>(read_field(f, width, true));
        else if (name == QLatin1String("ui_ver"))
            header.ui_ver = version_text(static_cast<quint32>(read_field(f, width, true)));
        else if (name == QLatin1String("ui_chip_model")) {
            QByteArray chip(f, width);
            // Reversing first brings the padding back to the end, so the name can be cut at the
            // first zero. A name that fills the whole field has no zero and is taken in full.
            if (m_byte_order != 0)
                std::reverse(chip.begin(), chip.end());
            const int zero = chip.indexOf('\0');
            header.ui_chip_model = QString::fromUtf8(zero < 0 ? chip : chip.left(zero));
        } else if (name == QLatin1String("addr_bytes"))
            header.addr_bytes = static_cast<qint32>(read_field(f, width, true));
        else if (name == QLatin1String("data_bytes"))
            header.data_bytes = static_cast<qint32>(read_field(f, width, true));
        else if (name == QLatin1String("dev_addr"))
            header.dev_addr = static_cast<qint32>(read_field(f, width, true));
    }
    // The byte order is not recorded in the file. A "v1.0.0" bin read with the opposite setting
    // usually shows up here, because 0x01000000 then reads as 0x00000001.
    if (pack_version(header.header_ver) != pack_version(m_header_version))
        return QV_PACKER_HEADER_VERSION;

    const char *body = p + head;
    const qint64 body_size = size - head;
    switch (header.data_type) {
    case g_bin_type_regs: {
        const int count_width = m_reg_bin_widths.value(QStringLiteral("reg_nums"));
        // The widths come from the file and determine the size of a pair, so they are checked
        // before they are used.
        if (!known_width(header.addr_bytes) || !known_width(header.data_bytes) || body_size < count_width)
            return QV_PACKER_CHECK_SUM;
        SQvPackerRegBin reg;
        static_cast<SQvPackerHeader &>(reg) = header;
        // The count is read in the byte order it was written in.
        const quint64 count = read_field(body, count_width, true);
        const qint64 pair = header.addr_bytes + header.data_bytes;
        // A count of zero, or one that does not fit in the body, leaves regs empty, but the record
        // is still appended with its header. The product is formed in 64 bits, so a huge count
        // cannot wrap and pass.
        if (count != 0 && count_width + qint64(count) * pair <= body_size) {
            reg.regs.reserve(static_cast<int>(count));
            const char *q = body + count_width;
            for (quint64 i = 0; i < count; ++i, q += pair) {
                reg.regs.append(
                    pair_addr_data(static_cast<quint32>(read_field(q, header.addr_bytes, true)),
                                   static_cast<quint32>(read_field(q + header.addr_bytes, header.data_bytes, true))));
            }
        }
        lists.reg_bins.append(reg);
        break;
    }
    case g_bin_type_reg_block: {
        const int start_width = m_reg_block_widths.value(QStringLiteral("start_addr"));
        const int count_width = m_reg_block_widths.value(QStringLiteral("reg_nums"));
        const int width_width = m_reg_block_widths.value(QStringLiteral("reg_bytes"));
        const int fields = start_width + count_width + width_width;
        if (body_size < fields)
            return QV_PACKER_CHECK_SUM;
        SQvPackerRegBlock block;
        static_cast<SQvPackerHeader &>(block) = header;
        block.start_addr = static_cast<quint32>(read_le(body, start_width));
        const quint64 count = read_le(body + start_width, count_width);
        block.reg_bytes = static_cast<qint32>(read_le(body + start_width + count_width, width_width));
        // The width is tested first, which leaves only 1, 2 or 4 for the product. Unlike in a
        // register bin, a count that does not fit rejects the block. Once it passes, count is
        // bounded by the body size and fits the int cast below.
        if (!known_width(block.reg_bytes) || fields + qint64(count) * block.reg_bytes > body_size)
            return QV_PACKER_CHECK_SUM;
        block.values.reserve(static_cast<int>(count));
        for (quint64 i = 0; i < count; ++i)
            block.values.append(
                static_cast<quint32>(read_field(body + fields + i * block.reg_bytes, block.reg_bytes, true)));
        lists.reg_blocks.append(block);
        break;
    }
    case g_bin_type_soc_app: {
        const int version_width = m_app_widths.value(QStringLiteral("app_version"));
        const int addr_width = m_app_widths.value(QStringLiteral("download_addr"));
        const int size_width = m_app_widths.value(QStringLiteral("app_size"));
        const int fields = version_width + addr_width + size_width;
        if (body_size < fields)
            return QV_PACKER_CHECK_SUM;
        SQvPackerAppBin app;
        static_cast<SQvPackerHeader &>(app) = header;
        app.app_version = version_text(static_cast<quint32>(read_le(body, version_width)));
        app.download_addr = static_cast<quint32>(read_le(body + version_width, addr_width));
        app.app_size = static_cast<quint32>(read_le(body + version_width + addr_width, size_width));
        // Bytes behind app_size are allowed and left out of the data; a body that is too short is
        // an error.
        if (fields + qint64(app.app_size) > body_size)
            return QV_PACKER_CHECK_SUM;
        app.data = QByteArray(body + fields, static_cast<int>(app.app_size));
        lists.app_bins.append(app);
        break;
    }
    case g_bin_type_data: {
        SQvPackerDataBin data;
        static_cast<SQvPackerHeader &>(data) = header;
        // This constructor copies the bytes. The copy is needed because a nested bin is only a
        // view into the outer buffer, which the record may outlive.
        data.data = QByteArray(body, static_cast<int>(body_size));
        lists.data_bins.append(data);
        break;
    }
    case g_bin_type_total: {
        // This limits the recursion to one level below the bin the caller passed.
        if (depth > 0)
            return QV_PACKER_CHECK_SUM;  // a total bin inside a total bin
        const int count_bytes = m_total_widths.value(QStringLiteral("bin_nums"));
        const int offset_bytes = m_total_widths.value(QStringLiteral("offset_addr"));
        const int length_bytes = m_total_widths.value(QStringLiteral("bin_length"));
        if (body_size < count_bytes)
            return QV_PACKER_CHECK_SUM;
        const quint64 count = read_le(body, count_bytes);
        // count is not tested up front. Each entry must lie within the body, so an excessive count
        // fails at the first entry past the end. With two bins the entries are at 4 and 12.
        for (quint64 i = 0; i < count; ++i) {
            const qint64 entry = count_bytes + qint64(i) * (offset_bytes + length_bytes);
            if (entry + offset_bytes + length_bytes > body_size)
                return QV_PACKER_CHECK_SUM;
            const quint64 offset = read_le(body + entry, offset_bytes);
            const quint64 length = read_le(body + entry + offset_bytes, length_bytes);
            // The first test keeps the unsigned subtraction from wrapping. In a body of 100 bytes,
            // offset 90 leaves 10, so a length of 20 is refused.
            if (offset > quint64(body_size) || length > quint64(body_size) - offset)
                return QV_PACKER_CHECK_SUM;
            // fromRawData makes a view without copying. It stays valid because bytes outlives the
            // nested call, and the records copy what they keep.
            const qint32 result =
                unpack_bin(QByteArray::fromRawData(body + offset, static_cast<int>(length)), lists, depth + 1);
            if (result != QV_PACKER_OK)
                return result;
        }
        break;
    }
    default: break;  // other types carry nothing this packer reads
    }
    return QV_PACKER_OK;
}
