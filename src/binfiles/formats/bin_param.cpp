/*
 * Converts map values to 32-bit fields and checks maps for required keys.
 */
#include "binfiles/formats/bin_param.h"

qint32 param_to_i32(const QVariant &value)
{
    // Read as 64 bits first, so values above 0x7FFFFFFF keep their low 32 bits.
    return static_cast<qint32>(static_cast<quint32>(value.toLongLong()));
}

QString first_missing_key(const QVariantMap &values, std::initializer_list<SQvRequiredKey> keys)
{
    for (const SQvRequiredKey &entry : keys) {
        if (!values.contains(QString::fromLatin1(entry.key)))
            return QString::fromLatin1(entry.missing);
    }
    return QString();
}
