#ifndef QV_REGISTERS_ATTRIBUTE_READER_H
#define QV_REGISTERS_ATTRIBUTE_READER_H

#include "core/convert.h"

#include <QMap>
#include <QString>
#include <QtGlobal>

// Reads the attributes of a register-map element into members. A key that
// the element does not have leaves its member as it is.
class CQvAttributeReader
{
public:
    explicit CQvAttributeReader(const QMap<QString, QString> &attributes) : m_attributes(attributes) {}

    // The text as it stands.
    void text(const char *key, QString &member) const
    {
        if (const QString *found = find(key)) {
            member = *found;
        }
    }

    // True only for "TRUE" in any letter case.
    void flag(const char *key, bool &member) const
    {
        if (const QString *found = find(key)) {
            member = is_true_text(*found);
        }
    }

    // "0x" hexadecimal, "0b" binary, else decimal.
    void number(const char *key, quint32 &member) const
    {
        if (const QString *found = find(key)) {
            member = text_to_value(*found);
        }
    }

    // A number cut to its low 8 bits.
    void width(const char *key, quint8 &member) const
    {
        if (const QString *found = find(key)) {
            member = quint8(text_to_value(*found) & 0xFFu);
        }
    }

private:
    // The value of an ASCII key, found without making a QString of the key
    // (elements are read by the thousand): the map is walked in its order
    // up to the key's place.
    const QString *find(const char *key) const
    {
        const QLatin1String wanted(key);
        for (auto it = m_attributes.constBegin(); it != m_attributes.constEnd(); ++it) {
            const int order = it.key().compare(wanted);
            if (order == 0) {
                return &it.value();
            }
            if (order > 0) {
                break;
            }
        }
        return nullptr;
    }

    const QMap<QString, QString> &m_attributes;
};

#endif
