#include "comm/firmware_check.h"

namespace {

// The first word of the identity text in a login answer.
constexpr int k_identity_first_word = 4;

}  // namespace

QString CQvFirmwareCheck::identity_text(const SQvCommRxParam &answer)
{
    const int end = qMin(int(answer.len), QV_RX_DATA_WORDS);
    QString text;
    if (end > k_identity_first_word)
        text.reserve(end - k_identity_first_word);
    for (int i = k_identity_first_word; i < end; ++i)
        text.append(QChar(ushort(answer.data[i] & 0xFFFFu)));
    return text;
}

QString CQvFirmwareCheck::mcu_type_of(const QString &version_text, quint16 extra)
{
    const QStringList fields = version_text.split(QLatin1Char(' '), Qt::SkipEmptyParts);
    return fields.value(extra == 4 ? 1 : 0);
}

SQvFirmwareCheckResult CQvFirmwareCheck::check(const QvFirmwareTable &table, const SQvCommRxParam &answer)
{
    SQvFirmwareCheckResult result;
    QString text = identity_text(answer);
    const QStringList parts = text.split(QChar(0), Qt::KeepEmptyParts);
    text.replace(QChar(0), QLatin1Char(' '));
    result.version_text = text;
    const QString wanted = text.trimmed();

    for (const auto &pair : table) {
        if (!result.mcu_types.contains(pair.first))
            result.mcu_types.append(pair.first);
    }

    bool matched = table.isEmpty();
    for (const auto &pair : table) {
        for (const SQvFirmwareEntry &entry : pair.second) {
            if (entry.version.trimmed() == wanted) {
                result.chosen = entry;
                result.has_chosen = true;
                matched = true;
                break;
            }
        }
    }

    if (matched) {
        result.matched = true;
        // Without a NUL there is no part before the last one: the whole
        // text is the version.
        result.reported_version = parts.size() >= 2 ? parts.at(parts.size() - 2) : wanted;
        return result;
    }

    result.mcu_type = mcu_type_of(text, answer.extra);
    // A type listed without any image cannot offer one to upgrade to.
    for (const auto &pair : table) {
        if (pair.first == result.mcu_type && !pair.second.isEmpty()) {
            result.chosen = pair.second.first();
            result.has_chosen = true;
            result.known_mcu = true;
            break;
        }
    }
    return result;
}
