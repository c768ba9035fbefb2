// The sensor launcher: configuration saving and the field values of the
// layout editor.

#include "sensor/sensor_base_launch.h"

#include "registers/auto_layout.h"
#include "registers/chip_reg_field.h"
#include "registers/chip_register.h"
#include "sensor/c_file.h"
#include "sensor/json_file.h"
#include "sensor/sensor_graphic_module.h"
#include "widgets/check_box.h"
#include "widgets/combo_box.h"
#include "widgets/int_spin_box.h"
#include "widgets/line_edit.h"

#include <QDebug>
#include <QFileInfo>

// Writes the chip's register configuration out in several file forms and puts given values into
// the controls of named fields. The path's suffix picks the writer; each writer tells success by
// its return value and passes a reason back through the error text. The JSON and C forms and the
// field update all work on auto_layout. Without it the JSON writer gets no registers, the C export
// fails and the field update does nothing.
bool CQvSensorBaseLaunch::save_file(const QString &path, QString &error)
{
    const QString suffix = QFileInfo(path).suffix();
    if (suffix == QLatin1String("all")) {
        // Every form beside each other: "cfg.all" gives cfg.bin, cfg.txt,
        // cfg.tag.txt, the JSON files and, with module tabs, cfg.c.
        const QString base = path.left(path.size() - 3);
        // The base keeps its dot: "cfg.all" less three characters is "cfg.", so bare suffixes are
        // appended. The first failure ends the run, and nothing here removes the files written
        // before it.
        if (!save_regs_to_bin(base + QLatin1String("bin"), error))
            return false;
        if (!save_regs_to_txt(base + QLatin1String("txt"), error))
            return false;
        if (!save_regs_to_txt(base + QLatin1String("tag.txt"), error))
            return false;
        if (!save_json_file(base + QLatin1String("json"), error))
            return false;
        if (module_tabs)
            return export_c_source(base + QLatin1String("c"), error);
        return true;
    }
    if (suffix == QLatin1String("bin"))
        return save_regs_to_bin(path, error);
    if (suffix == QLatin1String("json"))
        return save_json_file(path, error);
    if (suffix == QLatin1String("c"))
        return export_c_source(path, error);
    // Any other suffix, or none, ends in the text form; "cfg.tag.txt" comes here too, as its
    // suffix is "txt".
    return save_regs_to_txt(path, error);
}

bool CQvSensorBaseLaunch::save_json_handler(const QString &path, QString &error)
{
    // The layout counts widths in bytes and the writer takes bits: 2 bytes give 16. Without a
    // layout both widths are 0.
    const quint16 addr_bits = auto_layout ? quint16(auto_layout->get_addr_bytes() * 8) : 0;
    const quint16 data_bits = auto_layout ? quint16(auto_layout->get_data_bytes() * 8) : 0;
    QList<CQvChipRegister *> registers;
    if (auto_layout) {
        const QList<CQvChipRegister *> all = auto_layout->get_registers();
        for (CQvChipRegister *reg : all) {
            // Filtering comes before the address check, so a register that is left out cannot
            // clash with one that is saved.
            if (reg && reg->is_writable() && is_reg_addr_valid(reg->get_bus_addr(), reg) && is_reg_saved(reg))
                registers << reg;
        }
    }
    // Each register is keyed by its address: two at one address would leave
    // one of them to the reader.
    if (!check_distinct_addresses(registers, error))
        return false;
    CQvJsonFile writer(json_hw_platform, json_soc_id, app_name, json_sensor_name, json_version, addr_bits, data_bits,
                       json_type, json_enable_data);
    writer.set_registers(registers);
    const bool ok = writer.save_file(path, json_regs_per_file);
    // The result text is taken on success as well, so only the returned flag tells whether the
    // save failed.
    error = writer.get_result_text();
    return ok;
}

bool CQvSensorBaseLaunch::export_c_source(const QString &path, QString &error)
{
    if (!layout_editor_page)
        return false;
    QList<SQvSensorWidgetCfg> cfgs;
    if (!layout_editor_page->get_widget_cfgs(&cfgs) || !auto_layout) {
        error = QStringLiteral("Failed to get configuration information, please set parameters in the Graphic module");
        return false;
    }
    CQvCFile writer(nullptr, auto_layout, cfgs);
    if (!writer.save(path)) {
        error = writer.get_error_text();
        return false;
    }
    return true;
}

namespace {

// The control of a field, its group page built first when it has not been
// shown yet.
QWidget *built_control(CQvAutoLayout *layout, CQvChipRegField *field)
{
    // The form is asked for only for its side effect of building the control. The result may still
    // be null, and the casts in update_fld then find no match.
    if (!field->get_control())
        CQvSensorBaseLaunch::field_form(layout, field);
    return field->get_control();
}

}  // namespace

// Sets each named field through its control. A value of 0 stands for the field's default, and
// names the layout does not know are skipped.
void CQvSensorBaseLaunch::update_fld(QMap<QString, quint32> fields)
{
    if (!auto_layout)
        return;
    const QString scan_name = QStringLiteral("SCANPERIOD");
    const QMap<QString, CQvChipRegField *> found = auto_layout->get_flds_by_name(fields.keys() << scan_name);
    CQvChipRegField *scan_period = found.value(scan_name);
    // QMap runs in key order, so a SCANPERIOD in the same call is applied before a key starting
    // with TOUCH_TIME_PERIOD reads it.
    for (auto it = fields.cbegin(); it != fields.cend(); ++it) {
        CQvChipRegField *field = found.value(it.key());
        if (!field)
            continue;
        quint32 value = it.value();
        // A nonzero touch time only asks to follow the scan period: passing 5 while SCANPERIOD
        // shows 100 sets 100. Without a scan period field, 5 is set as given.
        if (it.key().contains(QLatin1String("TOUCH_TIME_PERIOD")) && scan_period) {
            if (value == 0) {
                value = field->get_default();
            } else {
                // The touch time follows the scan period shown on the
                // register page.
                // (the number the control shows for the value it holds, also
                // one outside the spin box's range).
                QWidget *control = built_control(auto_layout, scan_period);
                // The casts to the two known classes also rule out null before the number is read.
                // Going through qint64 lets a negative number wrap: -1 becomes 4294967295.
                if (qobject_cast<CQvIntSpinBox *>(control) || qobject_cast<CQvLineEdit *>(control))
                    value = quint32(qint64(dynamic_cast<CQvValueControl *>(control)->shown_number()));
                else
                    qDebug() << "Unknown control type(SCANPERIOD).";
            }
        } else if (value == 0) {
            value = field->get_default();
        }
        QWidget *control = built_control(auto_layout, field);
        CQvValueControl *target = nullptr;
        if (auto *combo = qobject_cast<CQvComboBox *>(control))
            target = combo;
        else if (auto *edit = qobject_cast<CQvLineEdit *>(control))
            target = edit;
        else if (auto *spin = qobject_cast<CQvIntSpinBox *>(control))
            target = spin;
        else if (auto *check = qobject_cast<CQvCheckBox *>(control))
            target = check;
        if (!target) {
            qDebug() << "Unknown control type.";
            continue;
        }
        // The value goes in before it is reported; the other way round, the report would come
        // ahead of the change.
        target->set_value(value);
        target->emit_value();
    }
}
