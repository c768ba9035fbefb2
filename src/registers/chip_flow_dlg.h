#ifndef QV_REGISTERS_CHIP_FLOW_DLG_H
#define QV_REGISTERS_CHIP_FLOW_DLG_H

#include <QString>
#include <QWidget>

class CQvChipFldBlock;
class CQvDialog;
class CQvTitleBar;
class QCloseEvent;
class QPaintEvent;

// A frameless window with a title bar of its own and a coloured border that
// shows the fields of one field block in a field dialog, and says its name
// with m_dlg_close when it is closed. Closing it never ends the program.
class CQvChipFlowDlg : public QWidget
{
    Q_OBJECT

public:
    CQvChipFlowDlg(QWidget *parent, const QString &name, CQvChipFldBlock *block, const QString &icon);

    QString get_name() const { return name; }
    CQvTitleBar *get_title_bar() const { return title_bar; }
    CQvDialog *get_dialog() const { return dialog; }

signals:
    void m_dlg_close(const QString &name);

protected:
    void paintEvent(QPaintEvent *event) override;
    void closeEvent(QCloseEvent *event) override;

private:
    CQvTitleBar *title_bar = nullptr;
    CQvDialog *dialog = nullptr;
    QString name;
};

#endif
