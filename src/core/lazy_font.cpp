#include "core/lazy_font.h"

const QFont &CQvLazyFont::font() const
{
    std::call_once(m_once, [this] {
        // Kept for the life of the process: a font destroyed after the
        // application object would outlive the font database.
        m_font = new QFont(QString::fromLatin1(m_family), m_point_size, m_weight, m_italic);
    });
    return *m_font;
}
