#ifndef QV_REGISTERS_MOUDLE_BLOCK_H
#define QV_REGISTERS_MOUDLE_BLOCK_H

#include "registers/block_control_info.h"

#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>
#include <QWidget>

class CQvCheckBox;
class CQvIntSpinBox;
class CQvLabel;
class CQvLineEdit;
class CQvPushButton;
class QComboBox;
class QFormLayout;
class QFrame;
class QGridLayout;
class QToolButton;

// Control type name of a layout file (exact case) -> kind of control.
inline const QMap<QString, int> g_block_control_types = {
    {QStringLiteral("check"), 0},  {QStringLiteral("intspinbox"), 1}, {QStringLiteral("doublespinbox"), 2},
    {QStringLiteral("label"), 3},  {QStringLiteral("edit"), 4},       {QStringLiteral("combo"), 5},
    {QStringLiteral("button"), 6},
};

// One titled, foldable block of parameter controls built from a list of
// control descriptions: a header (fold button, title, line) and the
// controls on a grid by their positions. The controls are bound to no
// register; the owner finds them by name in the block's maps, one per kind
// (double spin boxes and labels are placed but kept in no map).
//
// The block widget itself is never shown: the owner places form_layout()
// (row 1 the header, row 2 the content widget). Everything is created
// without parent; once placed, the widgets belong to the owner's page.
// Destroying the block destroys only what was never placed.
class CQvMoudleBlock : public QWidget
{
    Q_OBJECT

public:
    CQvMoudleBlock(QWidget *parent, const QString &title, const QList<SQvBlockControlInfo> &controls);
    ~CQvMoudleBlock() override;

    // Enables or disables all controls at once; false without content.
    bool set_enabled(bool enabled);

    bool is_folded() const { return m_folded; }
    QString get_error() const { return m_error; }
    QMap<QString, CQvCheckBox *> get_check_boxes() const { return m_check_boxes; }
    QMap<QString, CQvLineEdit *> get_line_edits() const { return m_line_edits; }
    QMap<QString, CQvIntSpinBox *> get_int_spin_boxes() const { return m_int_spin_boxes; }
    QMap<QString, CQvPushButton *> get_push_buttons() const { return m_push_buttons; }
    QMap<QString, QComboBox *> get_combo_boxes() const { return m_combo_boxes; }
    QFormLayout *get_form_layout() const;
    QGridLayout *get_header_layout() const;
    QGridLayout *get_grid_layout() const;
    QWidget *get_content() const;
    QToolButton *get_fold_button() const;
    CQvLabel *get_title_label() const;

public slots:
    // Hides or shows the controls; the header stays. The argument is not
    // used.
    void fold_on_clicked(bool checked);

private:
    void create_block(const QString &title, const QList<SQvBlockControlInfo> &controls);
    void create_header(const QString &title);
    void create_controls(const QList<SQvBlockControlInfo> &controls);
    // The caption "title:" left of a control; none in column 0.
    void add_caption(const SQvBlockControlInfo &info);
    void add_full(QWidget *control, const SQvBlockControlInfo &info);
    void stretch();

    bool m_folded = false;
    QString m_error;
    QMap<QString, CQvCheckBox *> m_check_boxes;
    QMap<QString, CQvLineEdit *> m_line_edits;
    QMap<QString, CQvIntSpinBox *> m_int_spin_boxes;
    QMap<QString, CQvPushButton *> m_push_buttons;
    QMap<QString, QComboBox *> m_combo_boxes;
    QPointer<QFormLayout> m_form_layout;
    QPointer<QGridLayout> m_header_layout;
    QPointer<QGridLayout> m_grid_layout;
    QPointer<QWidget> m_content;
    QPointer<QToolButton> m_fold_button;
    QPointer<CQvLabel> m_title_label;
    QPointer<QFrame> m_line;
};

#endif
