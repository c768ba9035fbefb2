#ifndef QV_SCRIPTS_TEXT_HIGHLIGHT_H
#define QV_SCRIPTS_TEXT_HIGHLIGHT_H

#include <QRegularExpression>
#include <QString>
#include <QSyntaxHighlighter>

class QTextDocument;

// Colours every match of a regular expression in a document's lines with
// one named colour; the rest of a line keeps its own format. The script
// editor colours comments with it: "//" to the end of the line, green.
class CQvTextHighlight : public QSyntaxHighlighter
{
    Q_OBJECT

public:
    CQvTextHighlight(QTextDocument *document, const QString &pattern, const QString &colour_name);

    QString pattern() const { return m_pattern; }
    QString colour_name() const { return m_colour_name; }

protected:
    void highlightBlock(const QString &text) override;

private:
    QString m_pattern;
    QString m_colour_name;
    QRegularExpression m_expression;
};

#endif
