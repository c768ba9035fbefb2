#ifndef QV_REGISTERS_MODULE_GENERATOR_H
#define QV_REGISTERS_MODULE_GENERATOR_H

#include "registers/block_control_info.h"

#include <QDomElement>
#include <QList>
#include <QMap>
#include <QString>
#include <QWidget>

#include <memory>

class CQvCheckBox;
class CQvGlobalFunction;
class CQvIntSpinBox;
class CQvLineEdit;
class CQvMoudleBlock;
class CQvPushButton;
class CQvXmlOperate;
class QComboBox;
class QFormLayout;

// Attribute name -> index of the field it fills, for the "Ctl" element and
// its "Cfg" and "Position" children of a layout configuration file.
inline const QMap<QString, int> g_ctl_keys = {
    {QStringLiteral("name"), 0},    {QStringLiteral("title"), 1},   {QStringLiteral("type"), 2},
    {QStringLiteral("tooltip"), 3}, {QStringLiteral("default"), 4}, {QStringLiteral("enabled"), 5},
    {QStringLiteral("limit"), 6},
};
inline const QMap<QString, int> g_cfg_keys = {
    {QStringLiteral("bits"), 0},     {QStringLiteral("min"), 1},        {QStringLiteral("max"), 2},
    {QStringLiteral("start"), 3},    {QStringLiteral("single"), 4},     {QStringLiteral("type"), 5},
    {QStringLiteral("signed"), 6},   {QStringLiteral("select_all"), 7}, {QStringLiteral("prefix"), 8},
    {QStringLiteral("editable"), 9},
};
inline const QMap<QString, int> g_position_keys = {
    {QStringLiteral("row"), 0},
    {QStringLiteral("col"), 1},
    {QStringLiteral("rows"), 2},
    {QStringLiteral("cols"), 3},
};

// Builds a page of parameter controls from a layout configuration file:
//
//   <AnyRoot>
//     <Block>
//       <Title>Erase</Title>
//       <Ctl name="erase_start" title="Start" type="edit" enabled="TRUE">
//         <Cfg bits="32" type="HEXADECIMAL" prefix="TRUE"/>
//         <Position row="0" col="1" rows="1" cols="1"/>
//       </Ctl>
//     </Block>
//   </AnyRoot>
//
// The file is read once, at construction (checked against the expected MD5
// digest when one is given), into one CQvMoudleBlock per "Block". The owner
// places the blocks' form layouts in its page and finds the controls by the
// names written in the file. The generator is a widget only by its base
// class; it shows nothing. It owns its document and the blocks it made; the
// blocks' widgets belong to the owner's page once placed.
class CQvModuleGenerator : public QWidget
{
    Q_OBJECT

public:
    // A grid position or span above this leaves the control out: a file may
    // not make a grid of unbounded size.
    static constexpr quint32 k_position_limit = 255;

    CQvModuleGenerator(QWidget *parent, const QString &path, const QString &digest, CQvGlobalFunction *global);
    ~CQvModuleGenerator() override;

    // Reads the file and builds the blocks. digest is the expected MD5 text;
    // an empty digest skips the check. The outcome is the state left behind.
    void load_layout(const QString &path, const QString &digest);

    // Whether the file was read and verified (else there are no blocks).
    bool is_loaded() const { return m_xml != nullptr; }
    CQvXmlOperate *get_xml() const { return m_xml.get(); }
    // The last reason a control was left out.
    QString get_error() const { return m_error; }
    // Why the last load refused the file (empty when it was loaded).
    QString get_load_error() const { return m_load_error; }
    QList<QFormLayout *> get_block_layouts() const { return m_block_layouts; }
    QMap<QString, CQvCheckBox *> get_check_boxes() const { return m_check_boxes; }
    QMap<QString, CQvLineEdit *> get_line_edits() const { return m_line_edits; }
    QMap<QString, CQvIntSpinBox *> get_int_spin_boxes() const { return m_int_spin_boxes; }
    QMap<QString, CQvPushButton *> get_push_buttons() const { return m_push_buttons; }
    QMap<QString, QComboBox *> get_combo_boxes() const { return m_combo_boxes; }
    // Blocks by title; a later block of the same title replaces the entry.
    QMap<QString, CQvMoudleBlock *> get_blocks() const { return m_blocks; }

protected:
    // One "Ctl": its attributes, then its "Cfg" and "Position" children.
    virtual bool parse_control(const QMap<QString, QString> &attributes, const QList<QDomElement> &children,
                               SQvBlockControlInfo &info);
    virtual bool parse_control_attributes(const QMap<QString, QString> &attributes, SQvBlockControlInfo &info);
    virtual bool parse_control_settings(const QList<QDomElement> &children, SQvBlockControlInfo &info);

private:
    void log(const QString &message) const;
    void merge_block_controls(const CQvMoudleBlock *block);
    // Empties the maps and the list of layouts.
    void forget_controls();
    void release_blocks();

    QString m_error;
    QString m_load_error;
    CQvGlobalFunction *m_global = nullptr;
    QMap<QString, CQvCheckBox *> m_check_boxes;
    QMap<QString, CQvLineEdit *> m_line_edits;
    QMap<QString, CQvIntSpinBox *> m_int_spin_boxes;
    QMap<QString, CQvPushButton *> m_push_buttons;
    QMap<QString, QComboBox *> m_combo_boxes;
    QMap<QString, CQvMoudleBlock *> m_blocks;
    QList<QFormLayout *> m_block_layouts;
    std::unique_ptr<CQvXmlOperate> m_xml;
    // Every block made, also those that a later block of the same title
    // pushed out of m_blocks.
    QList<CQvMoudleBlock *> m_made_blocks;
};

#endif
