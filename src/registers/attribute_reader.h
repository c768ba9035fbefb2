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
        const auto found = m_attributes.constFind(QLatin1String(key));
        if (found != m_attributes.constEnd()) {
            member = found.value();
        }
    }

    // True only for "TRUE" in any letter case.
    void flag(const char *key, bool &member) const
    {
        const auto found = m_attributes.constFind(QLatin1String(key));
        if (found != m_attributes.constEnd()) {
            member = is_true_text(found.value());
        }
    }

    // "0x" hexadecimal, "0b" binary, else decimal.
    void number(const char *key, quint32 &member) const
    {
        const auto found = m_attributes.constFind(QLatin1String(key));
        if (found != m_attributes.constEnd()) {
            member = text_to_value(found.value());
        }
    }

    // A number cut to its low 8 bits.
    void width(const char *key, quint8 &member) const
    {
        const auto found = m_attributes.constFind(QLatin1String(key));
        if (found != m_attributes.constEnd()) {
            member = quint8(text_to_value(found.value()) & 0xFFu);
        }
    }

private:
    const QMap<QString, QString> &m_attributes;
};

#endif
