/*
 * Writes time-stamped lines and run banners into a text view. Both public writers build their text
 * with the current time and hand it to one helper, which adds it at the document's end and scrolls
 * only if the reader was already there. No state is kept but the fixed colours and banner texts.
 */
#include "scripts/script_log.h"

#include <QColor>
#include <QScrollBar>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTime>

const QString g_script_start_banner = QStringLiteral("************************* Started at ");
const QString g_script_end_banner = QStringLiteral("************************* Finished at ");

namespace {

// Appends one paragraph of plain text in the colour, keeping the view at
// its end when it was there (as QTextEdit::append does).
void append_paragraph(QTextEdit *view, const QString &text, const QColor &colour)
{
    QScrollBar *bar = view->verticalScrollBar();
    // Asked before the insertion, because new text raises the maximum and the old position would
    // no longer count as the end.
    const bool at_bottom = bar == nullptr || bar->value() >= bar->maximum();
    QTextDocument *document = view->document();
    // A cursor of its own on the document leaves the view's visible cursor and selection alone.
    QTextCursor cursor(document);
    cursor.movePosition(QTextCursor::End);
    QTextCharFormat format;
    format.setForeground(colour);
    // An empty document already has one block; inserting another would leave a blank line at the
    // top.
    if (!document->isEmpty())
        cursor.insertBlock(cursor.blockFormat(), format);
    cursor.insertText(text, format);
    if (at_bottom && bar != nullptr)
        bar->setValue(bar->maximum());
}

}  // namespace

QString qv_script_time_text()
{
    // As QDateTime::currentDateTime().toString("hh:mm:ss:zzz"), without the
    // date and time-zone work of a QDateTime and the format parsing on every
    // line.
    const QTime now = QTime::currentTime();
    const int parts[4] = {now.hour(), now.minute(), now.second(), now.msec()};
    // Three fields of two digits, one of three and three colons make exactly 12 characters,
    // without a terminating zero: 9:05:07 and 42 ms give "09:05:07:042".
    QChar text[12];
    int at = 0;
    for (int i = 0; i < 4; ++i) {
        if (i > 0)
            text[at++] = QLatin1Char(':');
        if (i == 3)
            text[at++] = QLatin1Char(char('0' + parts[i] / 100));
        // The remainder by 10 matters for milliseconds, whose hundreds are already written: 357 /
        // 10 is 35, which leaves 5.
        text[at++] = QLatin1Char(char('0' + parts[i] / 10 % 10));
        text[at++] = QLatin1Char(char('0' + parts[i] % 10));
    }
    return QString(text, 12);
}

void qv_script_log_line(QTextEdit *view, const QString &text, EQvLogType level)
{
    if (view == nullptr)
        return;
    static const QColor red(QStringLiteral("Red"));
    static const QColor black(QStringLiteral("Black"));
    append_paragraph(view, qv_script_time_text() + QLatin1Char(' ') + text, level == EQvLogType::Error ? red : black);
}

void qv_script_banner(QTextEdit *view, const QString &banner)
{
    if (view == nullptr)
        return;
    static const QColor black(QStringLiteral("Black"));
    append_paragraph(view, banner + qv_script_time_text(), black);
}
