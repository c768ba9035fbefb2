#ifndef QV_SCRIPTS_PLAIN_TEXT_APPEND_H
#define QV_SCRIPTS_PLAIN_TEXT_APPEND_H

#include <QString>

class QTextEdit;

// Appends the text to the view as new paragraphs (one per line of it) in
// the named colour, or black when no name is given, and moves the view's
// cursor to the end so that the newest line is in view. The text is shown
// as written: unlike QTextEdit::append it is never read as markup, so a
// device's answer or a register line holding "<b>" or "&amp;" shows those
// characters.
void qv_append_plain_text(QTextEdit *view, const QString &text, const QString &colour_name = QString());

#endif
