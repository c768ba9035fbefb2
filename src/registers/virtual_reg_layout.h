#ifndef QV_REGISTERS_VIRTUAL_REG_LAYOUT_H
#define QV_REGISTERS_VIRTUAL_REG_LAYOUT_H

#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class CQvGlobalFunction;
class CQvTab;
class CQvVirtualReg;
class CQvVirtualRegField;
class CQvVirtualRegSubField;
class CQvXmlOperate;
class QGroupBox;

// Loads virtual register files and builds one tab page per virtual
// register. A file (plain or enciphered XML, any root name) holds
//
//   <BasicCfg><Addr_bits>8</Addr_bits><Data_bits>16</Data_bits></BasicCfg>
//   <VirtualRegisters><Reg name="MODE"/></VirtualRegisters>
//   <VirtualFields>
//     <Field name="GAIN" len="16" order="0" default="0x1234">
//       <VirtualRegister name="MODE"/>
//     </Field>
//   </VirtualFields>
//   <VirtualSubFields>
//     <Sub name="LOW" len="4" type="Spin" writable="TRUE">
//       <Fld name="GAIN" bitr="4" bitf="0" len="4"/>
//       <Det min="0" max="15"/>
//     </Sub>
//   </VirtualSubFields>
//
// Registers, fields and sub-fields are linked by name. The objects keep
// their values in memory and never talk to the chip. Of several files, the
// last one that yields registers and fields gives the lists.
//
// GUI thread only. The layout owns the objects of its lists and its page
// group boxes; the tab widget is the owner's once placed (one that was
// never placed goes with the layout).
class CQvVirtualRegLayout : public QObject
{
    Q_OBJECT

public:
    CQvVirtualRegLayout(QObject *parent, bool detail, bool header, quint8 columns, CQvGlobalFunction *global_function);
    ~CQvVirtualRegLayout() override;

    // parse_virtual_reg_cfg, then create_virtual_page; true when both do.
    bool load_virtual_reg_cfg(const QStringList &paths, const QMap<QString, QString> &digests, QString *failing_path);
    // Reads the files in order. digests maps a path to its expected MD5
    // text; a path without an entry is not checked. False, with the path in
    // failing_path, at the first file that fails its digest or format (the
    // lists of earlier files stay); false too when no file yielded
    // registers and fields.
    bool parse_virtual_reg_cfg(const QStringList &paths, const QMap<QString, QString> &digests, QString *failing_path);
    // A new tab widget with one page per register; false without registers.
    bool create_virtual_page();
    // Fields of the current list whose names are listed, by name.
    QMap<QString, CQvVirtualRegField *> get_flds_by_name(const QStringList &names) const;

    bool is_detail() const { return detail; }
    bool is_header() const { return header; }
    quint8 get_columns() const { return columns; }
    quint8 get_addr_bytes() const { return addr_bytes; }
    quint8 get_data_bytes() const { return data_bytes; }
    CQvTab *get_tab_widget() const;
    QList<QGroupBox *> get_page_boxes() const;
    QList<CQvVirtualReg *> get_registers() const { return registers; }
    QList<CQvVirtualRegField *> get_fields() const { return fields; }
    QList<CQvVirtualRegSubField *> get_sub_fields() const { return sub_fields; }

private:
    struct Parsed
    {
        QList<CQvVirtualReg *> registers;
        QList<CQvVirtualRegField *> fields;
        QList<CQvVirtualRegSubField *> sub_fields;
        void release();
    };

    void log(const QString &message) const;
    bool check_virtual_reg_file(CQvXmlOperate &xml, const QString &path, const QMap<QString, QString> &digests);
    void read_basic_cfg(const CQvXmlOperate &xml, QMap<QString, QString> &keys);
    void parse_virtual_registers(const CQvXmlOperate &xml, Parsed &parsed) const;
    void parse_virtual_fields(const CQvXmlOperate &xml, Parsed &parsed) const;
    void parse_virtual_sub_fields(const CQvXmlOperate &xml, Parsed &parsed) const;
    void link_fields_to_registers(const Parsed &parsed) const;
    void link_registers_to_fields(const Parsed &parsed) const;
    void link_fields_to_sub_fields(const Parsed &parsed) const;
    void link_sub_fields_to_fields(const Parsed &parsed) const;
    void release_unplaced_tab();

    bool detail = false;
    bool header = false;
    quint8 addr_bytes = 1;
    quint8 data_bytes = 1;
    quint8 columns = 1;
    QPointer<CQvTab> tab_widget;
    QList<QPointer<QGroupBox>> page_boxes;
    QList<CQvVirtualReg *> registers;
    QList<CQvVirtualRegField *> fields;
    QList<CQvVirtualRegSubField *> sub_fields;
    CQvGlobalFunction *global_function = nullptr;
};

#endif
