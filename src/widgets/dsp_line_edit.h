#ifndef QV_WIDGETS_DSP_LINE_EDIT_H
#define QV_WIDGETS_DSP_LINE_EDIT_H

#include <QLineEdit>
#include <QString>

// Line edit for a DSP value that compares its text with a reference text
// (the value last read from the chip): yellow while they differ, green
// while they agree. The reference "-1" stands for no reference.
class CQvDspLineEdit : public QLineEdit
{
    Q_OBJECT

public:
    // Shows the text without marking it; the background stays as Qt paints
    // it until the first marking.
    explicit CQvDspLineEdit(QWidget *parent = nullptr, const QString &text = QString());

    // New reference; marked when the shown text differs from it.
    void set_reference_text(const QString &text);
    // Shows the text; marked when there is no reference or the text differs
    // from it.
    void show_text(const QString &text);
    // Shows the text unmarked (green).
    void set_text_unmarked(const QString &text);
    // Shows the text; the colour stays.
    void set_text(const QString &text);

    QString reference_text() const;
    void reset_reference_text();

    void set_marked(bool marked);
    bool is_marked() const;

private:
    QString m_reference_text;
    bool m_marked = false;
};

#endif
