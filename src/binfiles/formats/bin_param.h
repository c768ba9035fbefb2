#ifndef QV_BINFILES_FORMATS_BIN_PARAM_H
#define QV_BINFILES_FORMATS_BIN_PARAM_H

#include <QString>
#include <QVariant>
#include <QVariantMap>

#include <initializer_list>

// Helpers for the parameter maps through which callers hand values to the
// bin formats.

// A number of a map as the stored unsigned 32-bit value, kept in a signed
// 32-bit field as is (0xFFFFFFFF becomes -1).
qint32 param_to_i32(const QVariant &value);

// A key that a map must hold and the text that names its absence.
struct SQvRequiredKey
{
    const char *key;
    const char *missing;
};

// The text of the first key, in the order given, that values lacks; empty
// when all are there.
QString first_missing_key(const QVariantMap &values, std::initializer_list<SQvRequiredKey> keys);

#endif
