#ifndef QV_PAGES_MONITOR_MODULE_H
#define QV_PAGES_MONITOR_MODULE_H

#include "binfiles/formats/monitor_bin_file.h"
#include "core/log_operate.h"

#include <QDomElement>
#include <QHash>
#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QWidget>

class CQvCheckBox;
class CQvComboBox;
class CQvDspDoubleSpinBox;
class CQvGlobalFunction;
class CQvXmlOperate;
class QDoubleSpinBox;
class QGroupBox;
class QLabel;

// The monitor page: edits the settings of the chip's monitoring function
// and exchanges them with a monitor data file. Every control is generated
// from the monitor layout file, once, in the constructor:
//
//   <AnyRoot>
//     <Monitor>
//       <SideBar>  <group> <item control_type="Check|Combo" name=".."
//                               object_name=".." default=".." start=".."/>
//       <Header>   <group name=".."> <item name=".." object_name=".."
//       <TempData>   start=".." end=".." default=".." step=".."
//       <VolData>    [control_type="Combo"] [formula=".."]
//                    [anti_formula=".."] [bits_width=".."]/>
//
// A spin-box item may carry a formula (shown value -> raw value, "val"
// standing for the shown value), an anti_formula (raw -> shown) and a
// bits_width: a negative raw value is then stored as its two's complement
// in that many bits (1 to 63; any other width is ignored). With both
// formulas the raw number is the record: a box keeps the raw number it was
// set to until it changes otherwise, and a number that is the shown form of
// a raw number's (stepped or typed: 1/2048 shows as 0.000488281) stands for
// that raw number.
//
// The side bar holds "Load" and "Save", the switches ("monitor_flag",
// "temp_flag", "vol_flag", "ipeak_flag", "volume_flag", "vmax_flag") and
// the table sizes ("temp_table_num", "vol_table_num"). The tables have
// groups numbered 1 to 8 (the text after the last "_" of a group's name);
// a table of size N shows groups 1 to N-1 and group 8 renumbered as the
// N-th, the last entry in use.
//
// The page talks to no chip. Its reports go to the services object's log
// and to message boxes, only when it was given a services object. GUI
// thread only.
class CQvMonitorModule : public QWidget
{
    Q_OBJECT

public:
    using ControlMap = QMap<QString, QWidget *>;
    using AttributeMap = QMap<QString, QString>;

    // digest: the layout file's expected MD5 in lower-case hexadecimal, or
    // empty for no check. A layout path in Windows form is read from the
    // matching local path. global_function may be null.
    CQvMonitorModule(const QString &layout_path, const QString &digest, QWidget *parent,
                     CQvGlobalFunction *global_function, const QString &chip_name, const QString &version);
    ~CQvMonitorModule() override;

    // The raw value of the named control (for a spin box: formula, then
    // two's complement). With one name in several sections the last
    // section in name order wins. False when no control has the name.
    bool get_control_value(const QString &name, double &value) const;
    // Shows a raw value in every control of that name (for a spin box:
    // signed reading, then anti_formula). The control reports the change
    // like a user edit, so switches and table sizes run their slots.
    bool set_control_value(const QString &name, double raw);
    bool set_control_enabled(const QString &name, bool on);
    // An empty list stands for every control of the section. The result is
    // that of the last call, false when there was none.
    bool set_controls_enabled(const QStringList &names, const QString &section, bool on);
    // Enables one column of a table while both switches are on.
    void apply_item_flag(const QString &table_flag, const QString &column_flag);
    // Shows, hides and renumbers the table groups for the size shown in the
    // named side-bar combo box.
    void apply_table_size(const QString &name);
    void update_tables();

    // The page's values as a record. When one of the thirteen scalar
    // controls is missing the record has no table entries and *complete
    // (when given) is false; a missing table-entry control packs 0. Each
    // raw value is stored as its low 16 or 32 bits: *unfit (when given)
    // says which value the file would not hold as it is (a negative one,
    // or one beyond its field), empty when all fit.
    SQvMonitorParam pack_config(bool *complete = nullptr, QString *unfit = nullptr) const;
    // Shows a record: false at the first scalar that no control takes
    // (the ones before it keep their new values).
    bool unpack_config(const SQvMonitorParam &config);

    // Evaluates formula with every "val" replaced by value (fixed, 8
    // decimals; a negative value in parentheses). 0 for an empty formula.
    static double eval_formula(const QString &formula, double value);

    // What the building made, for the owner and for checks.
    bool is_built() const { return m_built; }
    const QMap<QString, ControlMap> &controls() const { return m_controls; }
    const QMap<QString, AttributeMap> &attributes() const { return m_attributes; }
    const QList<CQvCheckBox *> &check_boxes() const { return m_check_boxes; }
    const QList<CQvComboBox *> &combo_boxes() const { return m_combo_boxes; }
    const QMap<qint32, QGroupBox *> &temp_groups() const { return m_temp_groups; }
    const QMap<qint32, QGroupBox *> &vol_groups() const { return m_vol_groups; }
    const QList<QLabel *> &temp_last_labels() const { return m_temp_last_labels; }
    const QList<QLabel *> &vol_last_labels() const { return m_vol_last_labels; }

public slots:
    void on_load_btn_clicked();
    void on_save_btn_clicked();
    void on_monitor_flag_m_value_changed();
    void on_ipeak_flag_m_value_changed();
    void on_volume_flag_m_value_changed();
    void on_vmax_flag_m_value_changed();
    void on_temp_flag_m_value_changed();
    void on_vol_flag_m_value_changed();
    void on_temp_table_num_m_value_changed();
    void on_vol_table_num_m_value_changed();

protected:
    void create_xml(const QString &layout_path);
    // Leaves the page empty when the file cannot be read or loaded, or
    // when a digest is given and the file's differs.
    void build_page(const QString &layout_path, const QString &digest);
    void create_side_bar(QWidget *side_bar);
    void create_tables(QWidget *tables);
    void create_section(QWidget *section, const QString &section_name);
    // The last child of the first "Monitor" element with this tag.
    bool find_section(const QString &section_name, QDomElement &element) const;
    CQvComboBox *create_combo(const AttributeMap &attributes);
    CQvDspDoubleSpinBox *create_spin_box(const AttributeMap &attributes);

private:
    // The controls of that object name, one per section that has it, in
    // ascending order of section name.
    QList<QWidget *> controls_named(const QString &name) const;
    QDomElement monitor_element() const;
    QList<QDomElement> child_elements(const QDomElement &element) const;
    void apply_table_flag(const QString &table_flag, const QString &section_name);
    // A spin box's value through its formula, before any two's complement.
    double scaled_value(const QDoubleSpinBox *spin, const AttributeMap &attributes) const;
    // Names in *unfit (when it is still empty) the control whose raw value
    // the file would give back as another: one whose whole part lies beyond
    // 0 to field_maximum, or whose value lies beyond its two's complement
    // width.
    void check_fits(const QString &name, double raw, quint64 field_maximum, QString *unfit) const;
    // The log line, then the box (information or critical); nothing
    // without a services object.
    void report(bool ok, const QString &title, const QString &log_text, const QString &box_text);
    void log(const QString &text, EQvLogType type);

    CQvGlobalFunction *m_global_function = nullptr;
    QString m_chip_name;
    QString m_version;
    CQvMonitorBinFile m_bin_file;
    CQvXmlOperate *m_xml = nullptr;
    QList<CQvCheckBox *> m_check_boxes;
    QList<CQvComboBox *> m_combo_boxes;
    QMap<QString, ControlMap> m_controls;
    QMap<QString, AttributeMap> m_attributes;
    QMap<qint32, QGroupBox *> m_temp_groups;
    QMap<qint32, QGroupBox *> m_vol_groups;
    QList<QLabel *> m_temp_last_labels;
    QList<QLabel *> m_vol_last_labels;
    bool m_built = false;
    // The raw numbers (before any two's complement) that spin boxes with
    // both formulas show, as set_control_value showed them; a box's number
    // goes at any other change of its value.
    QHash<const QDoubleSpinBox *, double> m_raw_numbers;
    bool m_setting_value = false;
};

#endif
