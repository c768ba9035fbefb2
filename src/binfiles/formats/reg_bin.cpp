/*
 * Builds and decodes the body of a register bin. For saving, the values come from
 * make_reg_bin_param or, out of a map, from reg_param_from_map, and pack_reg_body turns them into
 * bytes. For loading, read_reg_body takes the widths from the caller's map and puts the decoded
 * pairs back into the same map. A method of the class that returns false has set message first.
 */
#include "binfiles/formats/reg_bin.h"

#include "binfiles/formats/bin_bytes.h"
#include "binfiles/formats/bin_param.h"

#include <algorithm>
#include <limits>

namespace {

// A width of the load map as a 16-bit unsigned number; 0 when it is missing,
// no number, or does not fit.
int to_u16(const QVariant &value)
{
    bool ok = false;
    const qlonglong number = value.toLongLong(&ok);
    // A width of 4 stays 4, while 65536 and -1 both give 0, which read_reg_body reports as a width
    // error.
    return ok && number >= 0 && number <= 0xFFFF ? static_cast<int>(number) : 0;
}

}  // namespace

SQvRegBinParam make_reg_bin_param(const SQvRegBinRequest &request)
{
    SQvRegBinParam param;
    if (!request.versions.isEmpty()) {
        const QString header_ver = request.versions.firstKey();
        const QMap<int, int> data_versions = request.versions.first();
        // Both versions are set together or not at all, so the result has no header version
        // without a data version for its type.
        if (data_versions.contains(request.data_type)) {
            param.header_ver = header_ver;
            param.data_ver = data_versions.value(request.data_type);
        }
    }
    param.data_type = request.data_type;
    param.addr_bytes = request.addr_bytes;
    param.data_bytes = request.data_bytes;
    param.dev_addr = request.dev_addr;
    param.regs = request.regs;
    param.reg_nums = request.regs.size();
    return param;
}

CQvRegBin::CQvRegBin() = default;

int CQvRegBin::count_width() const
{
    return m_count_width;
}

int CQvRegBin::data_version() const
{
    return m_data_version;
}

bool CQvRegBin::pack_reg_body(const SQvRegBinParam &param, QByteArray &body)
{
    // A negative width counts as 0, so it cannot make the computed size smaller than what is
    // appended.
    const qint64 addr_bytes = std::max(0, param.addr_bytes);
    const qint64 data_bytes = std::max(0, param.data_bytes);
    // Three registers with 4 address and 4 data bytes give 4 + 3 * 8 = 28 bytes. The sum is done
    // in 64 bits because it can exceed an int.
    const qint64 size = m_count_width + qint64(param.regs.size()) * (addr_bytes + data_bytes);
    // Tested before body is cleared, so a refused call leaves the caller's body as it was.
    if (size > std::numeric_limits<int>::max() / 2) {
        message = QStringLiteral("Input register bin parameter error!");
        return false;
    }
    body.clear();
    body.reserve(static_cast<int>(size));
    // The count written is reg_nums, not the length of regs, so the caller has to keep the two
    // equal: read_reg_body rejects a positive count that does not match the body length.
    append_le(body, static_cast<quint32>(param.reg_nums), m_count_width);
    for (const pair_addr_data &pair : param.regs) {
        append_le(body, pair.first, static_cast<int>(addr_bytes));
        append_le(body, pair.second, static_cast<int>(data_bytes));
    }
    return true;
}

bool CQvRegBin::reg_param_from_map(const QVariantMap &values, SQvRegBinParam &param)
{
    if (values.isEmpty()) {
        message = QStringLiteral("Input register bin parameter error!");
        return false;
    }
    const QString missing =
        first_missing_key(values, {{"addr_bytes", "Can not get register address bytes from parameter!"},
                                   {"data_bytes", "Can not get register data bytes from parameter!"},
                                   {"dev_addr", "Can not get device address from parameter!"},
                                   {"reg_nums", "Can not get registers numbers from parameter!"},
                                   {"regs_info", "Can not get registers information from parameter!"}});
    // All keys are checked before the first field is assigned, so a missing one leaves param
    // unchanged.
    if (!missing.isEmpty()) {
        message = missing;
        return false;
    }
    param.addr_bytes = param_to_i32(values.value(QStringLiteral("addr_bytes")));
    param.data_bytes = param_to_i32(values.value(QStringLiteral("data_bytes")));
    param.dev_addr = param_to_i32(values.value(QStringLiteral("dev_addr")));
    param.reg_nums = param_to_i32(values.value(QStringLiteral("reg_nums")));
    param.regs = pair_list_from_variant(values.value(QStringLiteral("regs_info")));
    message = QStringLiteral("Get input register bin parameter OK!");
    return true;
}

bool CQvRegBin::read_reg_body(const QByteArray &body, QVariantMap &param)
{
    const QString key = QStringLiteral("reg_lst");
    const int addr_bytes = to_u16(param.value(QStringLiteral("reg_addr_bytes")));
    const int data_bytes = to_u16(param.value(QStringLiteral("reg_bytes")));
    message = QStringLiteral("Get register bin parameter OK!");
    // Each failure goes through this lambda, which overwrites "reg_lst" with an empty list; pairs
    // of an earlier decode in the same map do not survive.
    auto fail = [&](const QString &text) {
        message = text;
        param.insert(key, pair_list_to_variant(QList<pair_addr_data>()));
        return false;
    };
    if (body.isEmpty())
        return fail(QStringLiteral("Input bin data is empty"));
    if (addr_bytes == 0)
        return fail(QStringLiteral("Input register address bytes error"));
    if (data_bytes == 0)
        return fail(QStringLiteral("Input register data bytes error"));
    // The count field must be complete before read_le touches it.
    if (body.size() < m_count_width)
        return fail(QStringLiteral("Validate register bin data length error!"));

    // Both widths lie between 1 and 65535 here, so the sum fits an int and the division further
    // down never divides by zero.
    const qint64 pair_bytes = addr_bytes + data_bytes;
    // The count is taken as signed: 0xFFFFFFFF becomes -1 and so skips the length check.
    const auto count = static_cast<qint32>(static_cast<quint32>(read_le(body.constData(), m_count_width)));
    // In 64 bits: a huge count must not wrap around to a plausible length.
    if (count > 0 && m_count_width + qint64(count) * pair_bytes != body.size())
        return fail(QStringLiteral("Validate register bin data length error!"));

    message = QStringLiteral("Get register address and data from bin data OK");
    // Only whole pairs are read; a count of 0 or less is not checked.
    QList<pair_addr_data> pairs;
    // With widths 2 and 4, a count of 0 and a 23-byte body, (23 - 4) / 6 gives 3 pairs, and the
    // last byte is ignored.
    const qint64 whole = (body.size() - m_count_width) / pair_bytes;
    pairs.reserve(static_cast<int>(whole));
    const char *p = body.constData() + m_count_width;
    for (qint64 i = 0; i < whole; ++i, p += pair_bytes) {
        pairs.append(pair_addr_data(static_cast<quint32>(read_le(p, addr_bytes)),
                                    static_cast<quint32>(read_le(p + addr_bytes, data_bytes))));
    }
    param.insert(key, pair_list_to_variant(pairs));
    return true;
}
