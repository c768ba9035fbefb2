/*
 * Holds a statement's parameters from text to checked numbers. take stores the address, the count
 * and the raw value list, check turns that list into values, and width_refusal then tests the
 * numbers against the request's widths. It reads values, so check must have succeeded first.
 */
#include "scripts/register_params.h"

#include "core/convert.h"
#include "scripts/script_language.h"

#include <algorithm>

namespace {

// The largest number that bytes bytes hold (all 32 bits from 4 bytes on).
quint32 largest(int bytes)
{
    // 2 bytes give (1 << 16) - 1 = 0xFFFF. Four bytes are handled apart because shifting a 32-bit
    // number by 32 is undefined.
    return bytes >= 4 ? 0xFFFFFFFFu : (bytes <= 0 ? 0u : (1u << (8 * bytes)) - 1);
}

QString does_not_fit(const QString &what, quint32 value, int bytes)
{
    return QStringLiteral("the %1 %2 does not fit in %3 %4")
        .arg(what, value_to_hex_text(8, value, true))
        .arg(bytes)
        .arg(bytes == 1 ? QStringLiteral("byte") : QStringLiteral("bytes"));
}

}  // namespace

// A key that is absent leaves its field as it was. Numbers that are too large do not make this
// fail; check reports them through numbers_fit.
bool SQvRegisterParams::take(const QMap<QString, QString> *params, const QString &values_key)
{
    if (params == nullptr)
        return false;
    auto it = params->constFind(QStringLiteral("reg_addr"));
    if (it != params->constEnd())
        address = qv_script_number_or_flag(it.value(), &numbers_fit);
    it = params->constFind(QStringLiteral("reg_num"));
    if (it != params->constEnd())
        count = qv_clamp_reg_count(qv_script_number_or_flag(it.value(), &numbers_fit));
    it = params->constFind(values_key);
    if (it != params->constEnd())
        value_text = it.value();
    return true;
}

bool SQvRegisterParams::check()
{
    return numbers_fit && qv_parse_value_list(value_text, &values);
}

// Since values keeps its old content, it is valid again only after the next check.
void SQvRegisterParams::reset()
{
    count = 1;
    address = 0;
    value_text.clear();
    numbers_fit = true;
}

QString SQvRegisterParams::width_refusal(int address_bytes, int value_bytes, qint32 step) const
{
    if (address > largest(address_bytes))
        return does_not_fit(QStringLiteral("address"), address, address_bytes);
    // A write covers no more registers than it has values, so surplus registers in count do not
    // extend the address range.
    const int registers = value_bytes > 0 ? std::min<int>(count, values.size()) : count;
    // The sum is formed in 64 bits so that it cannot wrap: address 0xFE, three registers and step
    // 1 give 0x100, which one byte refuses. A negative step can take it below 0.
    const qint64 last = qint64(address) + qint64(registers - 1) * step;
    if (registers > 1 && (last < 0 || last > qint64(largest(address_bytes))))
        return does_not_fit(QStringLiteral("last register's address"), quint32(last), address_bytes);
    for (int i = 0; i < values.size() && i < count && value_bytes > 0; ++i) {
        if (values.at(i) > largest(value_bytes))
            return does_not_fit(QStringLiteral("value"), values.at(i), value_bytes);
    }
    return QString();
}
