#ifndef QV_CORE_LAZY_FONT_H
#define QV_CORE_LAZY_FONT_H

#include <QFont>
#include <QString>
#include <mutex>

// A program-wide font constant that is built on first use, so that it is
// made after the application object exists. It converts to const QFont &
// wherever a font is expected (setFont(g_font_caption), QFont f =
// g_font_caption); font() gives the same object explicitly. The font is
// built once (thread-safe) and kept until the process ends.
class CQvLazyFont
{
public:
    constexpr CQvLazyFont(const char *family, int point_size, int weight, bool italic = false)
        : m_family(family), m_point_size(point_size), m_weight(weight), m_italic(italic)
    {
    }
    CQvLazyFont(const CQvLazyFont &) = delete;
    CQvLazyFont &operator=(const CQvLazyFont &) = delete;

    const QFont &font() const;
    operator const QFont &() const { return font(); }

    const char *family() const { return m_family; }
    int point_size() const { return m_point_size; }
    int weight() const { return m_weight; }
    bool italic() const { return m_italic; }

private:
    const char *m_family;
    int m_point_size;
    int m_weight;
    bool m_italic;
    mutable std::once_flag m_once;
    mutable const QFont *m_font = nullptr;
};

#endif
