#ifndef QV_REGISTERS_CHIP_REG_GROUP_H
#define QV_REGISTERS_CHIP_REG_GROUP_H

#include <QList>
#include <QMap>
#include <QPointer>
#include <QScrollArea>
#include <QString>
#include <QtGlobal>

class CQvChipFldBlock;
class CQvChipRegister;
class CQvGlobalFunction;
class QFormLayout;
class QGridLayout;
class QGroupBox;
class QShowEvent;

// One register group: a page of a module's page tab. A scroll area holding
// one group box in which the group's field blocks, or, for a group without
// blocks, its register boxes stand in rows of a fixed number of columns.
//
// create_layout decides from the data alone whether the page counts as
// built (and logs what building would log); the widgets are made when the
// page is first shown or a caller asks for its content box or form, with
// the registers' and fields' current values and colours. Registers belong
// to the register layout; blocks to the group (and, once placed, to the
// page). GUI thread only.
class CQvChipRegGroup : public QScrollArea
{
    Q_OBJECT

public:
    // columns: blocks or register boxes per row; 0 counts as 1.
    CQvChipRegGroup(QWidget *parent, CQvGlobalFunction *global_function, quint8 columns);
    ~CQvChipRegGroup() override;

    // "name", "ico", "title", "description", "checkable", "checked" when
    // present (flags: "TRUE" in any case). False without a map.
    bool set_attributes(const QMap<QString, QString> *attributes);
    bool add_register(CQvChipRegister *reg);
    // Appends a block of the group (document order; at most 255).
    bool add_block(CQvChipFldBlock *block);

    // Puts the fields of the group's registers into the blocks named by
    // their "block" attribute. False for a group without blocks.
    bool assign_fields_to_blocks();
    // Lays the page out (see the class comment): true when the group has
    // blocks or registers, false with a warning otherwise.
    bool create_layout(const QString &read_icon, const QString &write_icon, bool block_write, bool show_base_addr);
    // The two ways of create_layout; both true.
    bool create_block_layout(const QString &read_icon, const QString &write_icon, bool block_write);
    bool create_register_layout(const QString &read_icon, const QString &write_icon, bool show_base_addr);
    // Fills a page laid out by create_layout; whether its widgets exist.
    bool ensure_built();
    bool is_filled() const { return filled; }
    // true collapses, false expands every register box of the group.
    void collapse_registers(bool collapse);

    QString get_name() const { return name; }
    bool set_name(const QString &text);
    QString get_icon() const { return icon; }
    bool set_icon(const QString &path);
    QString get_title() const { return title; }
    bool set_title(const QString &text);
    QString get_description() const { return description; }
    bool set_description(const QString &text);
    bool is_checkable() const { return checkable; }
    bool set_checkable(bool flag);
    bool is_checked() const { return checked; }
    bool set_checked(bool flag);
    bool is_page_built() const { return page_built; }
    quint8 get_columns() const { return columns; }
    // The page's widgets; asking fills a page that is not filled yet.
    QGroupBox *get_content_box();
    QFormLayout *get_content_form();
    QList<CQvChipRegister *> get_registers() const { return registers; }
    QList<CQvChipFldBlock *> get_blocks() const;
    // Clears checkable, checked and page built and forgets the content box.
    bool reset();

signals:
    void m_value_changed(bool checked);

protected:
    void showEvent(QShowEvent *event) override;

private:
    enum class Way { none, blocks, registers };

    void init_view();
    void log(const QString &message, int level) const;
    void make_content_box();
    void place(QWidget *item, bool wrap, int &counter, QGridLayout *&row);
    void fill();

    bool checkable = false;
    bool checked = false;
    bool page_built = false;
    quint8 columns = 1;
    QString name;
    QString icon;
    QString title;
    QString description;
    QList<CQvChipRegister *> registers;
    QList<QPointer<CQvChipFldBlock>> blocks;
    QPointer<QGroupBox> content_box;
    QFormLayout *content_form = nullptr;
    CQvGlobalFunction *global_function = nullptr;

    // Laid out, waiting to be filled.
    Way due = Way::none;
    bool filled = false;
    QString due_read_icon;
    QString due_write_icon;
    bool due_block_write = false;
    bool due_show_base_addr = false;
};

#endif
