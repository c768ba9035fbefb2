#ifndef QV_WIDGETS_TEXT_EDIT_H
#define QV_WIDGETS_TEXT_EDIT_H

#include <QByteArray>
#include <QString>
#include <QTextEdit>

class QAction;
class QKeyEvent;
class QMenu;
class QPoint;
class QTextDocument;

// Text pane of the workbench: log views, script editors, terminal and
// message panes. Adds a coloured append that keeps the newest line in view,
// a small context menu ("Select All", "Clear All", "Save") when a file
// filter is given, saving of the whole plain text, and sig_save() on Ctrl+S.
class CQvTextEdit : public QTextEdit
{
    Q_OBJECT

public:
    explicit CQvTextEdit(QWidget *parent = nullptr, const QString &name = QString(),
                         const QString &file_filter = QString(), const QString &clear_icon = QString(),
                         const QString &save_icon = QString());
    ~CQvTextEdit() override;

    // Appends text as a new paragraph, in the named colour when one is
    // given, and scrolls to the end.
    void append_text(const QString &text, const QString &colour_name = QString());

    // The text of document as it shows: each line break, a paragraph's or
    // one within a paragraph (Shift+Return), a line feed; every other
    // character as it stands. Unlike toPlainText, a no-break space stays
    // one.
    static QString shown_text(const QTextDocument *document);
    // The pane's shown text as a saved file holds it: UTF-8, lines ended by
    // single line feeds, none after the last line. A text with a character
    // beyond ASCII starts with the UTF-8 byte-order mark, so that readers of
    // local 8-bit files (the terminal's GBK) take it as UTF-8; plain ASCII
    // reads the same either way and goes without one.
    static QByteArray file_bytes(const QString &text);
    // Replaces the file at path with file_bytes of the pane's shown text, whole;
    // false (the file left as it was) when it cannot, with the text to show
    // in *failure: "An error was encountered while writing to %1" for a file
    // that cannot be replaced, the writer's text for one that cannot be
    // written (no room).
    bool write_file(const QString &path, QString *failure = nullptr) const;

    QString name() const;
    QString file_filter() const;
    void set_file_filter(const QString &filter);
    void set_style_sheet(const QString &style_sheet);
    void set_enabled(bool enabled);

signals:
    void sig_save();

public slots:
    void show_context_menu(const QPoint &pos);
    void on_select();
    void on_clear();
    void on_save();

protected:
    void keyPressEvent(QKeyEvent *event) override;

private:
    void init_menu(const QString &name, const QString &file_filter, const QString &clear_icon,
                   const QString &save_icon);
    void init_view();
    void init_connections();

    QString m_name;
    QString m_file_filter;
    QMenu *m_context_menu = nullptr;
    QAction *m_select_action = nullptr;
    QAction *m_clear_action = nullptr;
    QAction *m_save_action = nullptr;
};

#endif
