#ifndef QV_REGISTERS_DIALOG_H
#define QV_REGISTERS_DIALOG_H

#include <QDialog>
#include <QPoint>
#include <QString>

class CQvChipFldBlock;
class QMouseEvent;

// A frameless dialog that shows the fields of one field block as a form
// (each row the field's name label and its control) and that the user can
// drag across the screen once it is made movable. Placing a field's label
// and control here takes them off the page they were on. Without a block it
// is an empty movable window for content of the caller's.
class CQvDialog : public QDialog
{
    Q_OBJECT

public:
    CQvDialog(QWidget *parent, const QString &name, const QString &title, CQvChipFldBlock *block);

    void set_movable(bool flag) { movable = flag; }
    bool is_movable() const { return movable; }
    QString get_name() const { return name; }
    void set_name(const QString &text) { name = text; }
    QString get_title() const { return title; }
    // Stores the title and makes it the window title.
    void set_title(const QString &text);
    CQvChipFldBlock *get_block() const { return block; }
    // Stores the three and forbids dragging; the rows stay as they are.
    void reset(const QString &name, const QString &title, CQvChipFldBlock *block);

protected:
    void mousePressEvent(QMouseEvent *event) override;
    void mouseMoveEvent(QMouseEvent *event) override;

private:
    void init_window();
    static QPoint rounded(const QPointF &point);

    bool movable = false;
    QString name;
    QString title;
    CQvChipFldBlock *block = nullptr;
    QPoint press_window_pos;
    QPoint press_screen_pos;
    QPoint drag_offset;
};

#endif
