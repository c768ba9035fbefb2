/*
 * Shows a text whose background tells whether it agrees with a stored reference:
 * set_reference_text, show_text and set_text_unmarked end in set_marked, which does the painting,
 * while set_text and reset_reference_text leave both the colour and the mark as they were.
 */
#include "widgets/dsp_line_edit.h"

#include "widgets/box_background.h"

#include <QPalette>

namespace {

const QString kNoReference = QStringLiteral("-1");

}  // namespace

CQvDspLineEdit::CQvDspLineEdit(QWidget *parent, const QString &text) : QLineEdit(parent)
{
    reset_reference_text();
    setText(text);
}

void CQvDspLineEdit::set_reference_text(const QString &text)
{
    m_reference_text = text;
    set_marked(this->text() != m_reference_text);
}

void CQvDspLineEdit::show_text(const QString &text)
{
    setText(text);
    set_marked(m_reference_text == kNoReference || text != m_reference_text);
}

void CQvDspLineEdit::set_text_unmarked(const QString &text)
{
    setText(text);
    set_marked(false);
}

void CQvDspLineEdit::set_text(const QString &text)
{
    setText(text);
}

QString CQvDspLineEdit::reference_text() const
{
    return m_reference_text;
}

void CQvDspLineEdit::reset_reference_text()
{
    // Nothing is repainted here. From now on show_text marks whatever it is given, even the text
    // "-1", until set_reference_text stores another reference.
    m_reference_text = kNoReference;
}

void CQvDspLineEdit::set_marked(bool marked)
{
    m_marked = marked;
    // A fresh palette, so that only the background role carries the mark.
    QPalette palette;
    palette.setBrush(backgroundRole(), QBrush(marked ? Qt::yellow : Qt::green, Qt::SolidPattern));
    setAutoFillBackground(true);
    setPalette(palette);
    qv_show_box_background(this, marked ? QColor(Qt::yellow) : QColor(Qt::green));
}

bool CQvDspLineEdit::is_marked() const
{
    return m_marked;
}
