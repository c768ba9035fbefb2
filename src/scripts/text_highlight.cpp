/*
 * Colours regular expression matches one text block at a time: QSyntaxHighlighter calls
 * highlightBlock for each block that needs it, and no block state is set, so a match cannot run on
 * into the next line.
 */
#include "scripts/text_highlight.h"

#include <QBrush>
#include <QColor>
#include <QRegularExpressionMatchIterator>
#include <QTextCharFormat>

CQvTextHighlight::CQvTextHighlight(QTextDocument *document, const QString &pattern, const QString &colour_name)
    : QSyntaxHighlighter(document), m_pattern(pattern), m_colour_name(colour_name), m_expression(pattern)
{
}

void CQvTextHighlight::highlightBlock(const QString &text)
{
    QColor colour;
    colour.setNamedColor(m_colour_name);
    // Only the foreground is set, so a match keeps its font and background.
    QTextCharFormat format;
    format.setForeground(QBrush(colour, Qt::SolidPattern));
    QRegularExpressionMatchIterator matches = m_expression.globalMatch(text, 0);
    while (matches.hasNext()) {
        const QRegularExpressionMatch match = matches.next();
        // An empty match colours nothing; the iterator moves on by itself.
        if (match.capturedLength(0) > 0)
            setFormat(match.capturedStart(0), match.capturedLength(0), format);
    }
}
