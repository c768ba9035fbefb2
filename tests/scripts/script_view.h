#ifndef QV_TESTS_SCRIPTS_SCRIPT_VIEW_H
#define QV_TESTS_SCRIPTS_SCRIPT_VIEW_H

#include <QColor>
#include <QStringList>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextEdit>

// The lines of a script log view without their "hh:mm:ss:zzz " stamps;
// banners read "Started" and "Finished".
inline QStringList script_view_lines(const QTextEdit &view)
{
    QStringList lines;
    const QString text = view.document()->toPlainText();
    if (text.isEmpty())
        return lines;
    for (const QString &line : text.split(QLatin1Char('\n'))) {
        if (line.startsWith(QLatin1String("************************* Started at ")))
            lines << QStringLiteral("Started");
        else if (line.startsWith(QLatin1String("************************* Finished at ")))
            lines << QStringLiteral("Finished");
        else
            lines << line.mid(13);
    }
    return lines;
}

// The text colour of a line of the view (invalid for an empty line).
inline QColor script_view_colour(const QTextEdit &view, int line)
{
    const QTextBlock block = view.document()->findBlockByNumber(line);
    if (!block.isValid() || block.begin().atEnd())
        return QColor();
    return block.begin().fragment().charFormat().foreground().color();
}

#endif
