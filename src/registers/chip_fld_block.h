#ifndef QV_REGISTERS_CHIP_FLD_BLOCK_H
#define QV_REGISTERS_CHIP_FLD_BLOCK_H

#include <QGroupBox>
#include <QList>
#include <QMap>
#include <QPointer>
#include <QString>

class CQvChipRegField;
class CQvGlobalFunction;
class CQvLabel;
class QFormLayout;
class QFrame;
class QGridLayout;
class QToolButton;
class QWidget;

// One field block of a register group page: a framed box with a header row
// (Collapse/Expand button, block name, Block Write button), a separator and
// one row per bit field, which can be folded away. The box keeps an empty
// title; the name stands in the header.
//
// A group page that is filled when it is first shown hands its blocks the
// build settings at load (defer_layout); ensure_layout builds the block
// then, also when a field dialog asks for the block's rows before the page
// is shown. GUI thread only; the fields belong to the register layout.
class CQvChipFldBlock : public QGroupBox
{
    Q_OBJECT

public:
    CQvChipFldBlock(QWidget *parent, CQvGlobalFunction *global_function, const QString &fold_icon,
                    const QString &unfold_icon);

    // "name" and "description" when present; false without a map.
    bool set_attributes(const QMap<QString, QString> *attributes);
    // Appends the field unless the block holds it already.
    void add_field(CQvChipRegField *field);

    // Header, separator and the rows of the fields that can build one.
    // False for a block without fields. Built once; a later call returns
    // the first result.
    bool create_layout(const QString &read_icon, const QString &write_icon, bool block_write);
    // Keeps the settings for ensure_layout.
    void defer_layout(const QString &read_icon, const QString &write_icon, bool block_write);
    // Builds with the kept settings when the block is due and not built
    // yet; whether the block is built.
    bool ensure_layout();
    bool is_layout_built() const { return layout_built; }

    // Shows or hides the field rows and logs the new state.
    void set_expanded(bool expanded);

    QList<CQvChipRegField *> get_fields() const { return fields; }
    QString get_name() const { return name; }
    QString get_description() const { return description; }
    bool is_collapsed() const { return collapsed; }
    QToolButton *get_fold_button() const { return fold_button; }
    QToolButton *get_write_button() const { return write_button; }
    CQvLabel *get_title_label() const { return title_label; }
    QWidget *get_field_area() const { return field_area; }
    QFormLayout *get_field_form() const { return field_form; }
    QGridLayout *get_header_grid() const { return header_grid; }

public slots:
    void fold_on_clicked(bool checked);
    void read_on_clicked(bool checked);
    void write_on_clicked(bool checked);

signals:
    void m_read_clicked(bool checked);
    void m_write_clicked(bool checked);

private:
    void create_header(const QString &write_icon, bool block_write);
    void add_field_rows();
    void show_fold_state();
    void log(const QString &message) const;

    QList<CQvChipRegField *> fields;
    QString name;
    QString description;
    QString fold_icon;
    QString unfold_icon;
    bool collapsed = false;
    bool rows_shown = true;
    bool layout_built = false;
    bool layout_result = false;
    bool layout_due = false;
    QString due_read_icon;
    QString due_write_icon;
    bool due_block_write = false;
    QGridLayout *outer_grid = nullptr;
    QGridLayout *header_grid = nullptr;
    QFormLayout *field_form = nullptr;
    QWidget *field_area = nullptr;
    QToolButton *fold_button = nullptr;
    QToolButton *write_button = nullptr;
    CQvLabel *title_label = nullptr;
    CQvGlobalFunction *global_function = nullptr;
};

#endif
