/*
 * Inserts text through a separate cursor at the document's end, then gives that cursor to the
 * view.
 */
#include "scripts/plain_text_append.h"

#include <QColor>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>

void qv_append_plain_text(QTextEdit *view, const QString &text, const QString &colour_name)
{
    if (view == nullptr)
        return;
    QColor colour(Qt::black);
    if (!colour_name.isEmpty())
        colour.setNamedColor(colour_name);
    QTextCharFormat format;
    format.setForeground(colour);
    QTextDocument *document = view->document();
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    cursor.beginEditBlock();
    // An empty document already has one block, so starting another would leave a blank first line.
    if (!document->isEmpty())
        cursor.insertBlock(cursor.blockFormat(), format);
    cursor.insertText(text, format);
    cursor.endEditBlock();
    view->setTextCursor(cursor);
}
