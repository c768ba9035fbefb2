#ifndef QV_REGISTERS_ATTRIBUTE_READER_H
#define QV_REGISTERS_ATTRIBUTE_READER_H

#include "core/convert.h"
#include "core/xml_tree.h"

#include <QLatin1String>
#include <QMap>
#include <QString>
#include <QtGlobal>

// Reads the attributes of a register-map element into members, from an
// attribute map or straight from the element of a loaded XML tree. A key
// that the element does not have leaves its member as it is. Each method
// says whether the key was there.
class CQvAttributeReader
{
public:
    explicit CQvAttributeReader(const QMap<QString, QString> &attributes) : m_map(&attributes) { }
    // count attributes from list (the element's, in document order).
    CQvAttributeReader(const CQvXmlTree::SAttribute *list, int count) : m_list(list), m_count(count) { }

    // The text as it stands.
    bool text(const char *key, QString &member) const
    {
        const QString *found = find(key);
        if (found != nullptr) {
            member = *found;
        }
        return found != nullptr;
    }

    // True only for "TRUE" in any letter case.
    bool flag(const char *key, bool &member) const
    {
        const QString *found = find(key);
        if (found != nullptr) {
            member = is_true_text(*found);
        }
        return found != nullptr;
    }

    // "0x" hexadecimal, "0b" binary, else decimal.
    bool number(const char *key, quint32 &member) const
    {
        const QString *found = find(key);
        if (found != nullptr) {
            member = text_to_value(*found);
        }
        return found != nullptr;
    }

    // A number cut to its low 8 bits.
    bool width(const char *key, quint8 &member) const
    {
        const QString *found = find(key);
        if (found != nullptr) {
            member = quint8(text_to_value(*found) & 0xFFu);
        }
        return found != nullptr;
    }

    // The value of an ASCII key; null when the element does not have it.
    // Found without making a QString of the key (elements are read by the
    // thousand).
    const QString *find(const char *key) const
    {
        const QLatin1String wanted(key);
        if (m_map == nullptr) {
            for (int i = 0; i < m_count; ++i) {
                if (m_list[i].name == wanted) {
                    return &m_list[i].value;
                }
            }
            return nullptr;
        }
        // The map is walked in its order up to the key's place.
        for (auto it = m_map->constBegin(); it != m_map->constEnd(); ++it) {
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

private:
    const QMap<QString, QString> *m_map = nullptr;
    const CQvXmlTree::SAttribute *m_list = nullptr;
    int m_count = 0;
};

#endif
