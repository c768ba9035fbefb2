// The sensor launcher: the module pages built while a chip's modules load.

#include "sensor/sensor_base_launch.h"

#include "binfiles/boot_loader_moudle.h"
#include "core/convert.h"
#include "pages/custom_graph_module.h"
#include "pages/data_graph_module.h"
#include "registers/auto_layout.h"
#include "registers/auto_layout_data.h"
#include "registers/chip_reg_field.h"
#include "registers/chip_reg_group.h"
#include "registers/register_bar.h"
#include "scripts/quick_setting.h"
#include "widgets/label.h"

#include <QComboBox>
#include <QFont>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QSpinBox>
#include <QToolButton>

namespace {

// Builds the pages for registers, quick settings, boot loader, data graph and custom graph while a
// chip loads. Each module handler returns true to let the loading go on, also when its check
// declines the page, and false to end it. Finished pages are appended to central_pages and wait
// there until the loading has succeeded. The register page has to come before the boot loader and
// custom graph pages, which use the address and data widths read from its layout.
const QString start_failed = QStringLiteral("Failed to start the application: ");

// Prefix "MODE" and channel 3 give "MODE_CH3". Callers count channels from 0.
QString channel_field(const QString &prefix, int channel)
{
    return QStringLiteral("%1_CH%2").arg(prefix).arg(channel);
}

}  // namespace

// When the check declines, nothing is built and the loading goes on. Otherwise the page is built
// first, because the skip list and the field lookups below need the layout.
bool CQvSensorBaseLaunch::init_register_module_handler(QString &error)
{
    SQvSensorRegisterModule record;
    if (!register_module_check(record))
        return true;
    if (!init_register_page(error))
        return false;

    load_filter = record.load_filter;
    save_filter = record.save_filter;
    // An empty list in the record leaves the bar's own skip list alone.
    if (auto_layout && !record.write_all_skip_list.isEmpty()) {
        if (CQvRegisterBar *bar = auto_layout->get_register_bar())
            bar->set_write_all_skip_list(record.write_all_skip_list);
    }
    // Each check receives the member that the registration after it reads, so the two must stay in
    // this order.
    if (mode_fields_check(mode_fields))
        register_mode_fields();
    if (channel_fields_check(channel_modes))
        register_channel_fields();
    if (channel_status_check(channel_status))
        register_channel_status_fields();
    // Comes last, when the registrations above have put their slots into field_slots.
    connect_field_controls();
    return true;
}

// Puts the register bar, the toggle and the module tabs side by side on one page. A failed layout
// is reported as the common prefix followed by the layout's own message. After a successful one
// auto_layout must be set, as it is used here without a check.
bool CQvSensorBaseLaunch::init_register_page(QString &error)
{
    QString step_error;
    if (!init_register_layout(&step_error)) {
        error = start_failed + step_error;
        return false;
    }
    // The register files say how wide addresses and values are; the pages
    // built after this one use the widths.
    reg_addr_bytes = auto_layout->get_addr_bytes();
    reg_data_bytes = auto_layout->get_data_bytes();

    // Created without a parent; the grid makes the three widgets children of this page.
    auto *page = new QWidget();
    auto *grid = new QGridLayout(page);
    grid->addWidget(auto_layout->get_register_bar(), 0, 0);
    grid->addWidget(reg_toggle, 0, 1);
    grid->addWidget(auto_layout->get_module_tab(), 0, 2);
    central_pages.append(SQvTabPage{page, QStringLiteral("Registers"), QString()});
    return true;
}

// Registers the same slot for every linkage source field and collects the names on the way, so the
// field objects can be fetched in one lookup. Without a layout linkage_source_fields keeps its
// former content.
void CQvSensorBaseLaunch::register_mode_fields()
{
    QStringList names;
    for (const SQvSensorLinkage &record : qAsConst(mode_fields)) {
        field_slots.insert(record.source_field,
                           static_cast<field_slot>(&CQvSensorBaseLaunch::linked_control_on_changed));
        names.append(record.source_field);
    }
    if (auto_layout)
        linkage_source_fields = auto_layout->get_flds_by_name(names);
}

// Relies on channel_count from the chosen chip. With two channels the slot is registered for the
// prefix plus _CH0 and _CH1.
void CQvSensorBaseLaunch::register_channel_fields()
{
    for (int i = 0; i < channel_count; ++i)
        field_slots.insert(channel_field(channel_modes.mode_prefix, i),
                           static_cast<field_slot>(&CQvSensorBaseLaunch::channel_mode_on_changed));
}

// The first and second prefix share one slot, while the option fields have their own.
void CQvSensorBaseLaunch::register_channel_status_fields()
{
    add_channel_labels();
    for (int i = 0; i < channel_count; ++i) {
        field_slots.insert(channel_field(channel_status.first_prefix, i),
                           static_cast<field_slot>(&CQvSensorBaseLaunch::capacitance_on_changed));
        field_slots.insert(channel_field(channel_status.second_prefix, i),
                           static_cast<field_slot>(&CQvSensorBaseLaunch::capacitance_on_changed));
        field_slots.insert(channel_field(channel_status.option_prefix, i),
                           static_cast<field_slot>(&CQvSensorBaseLaunch::channel_option_on_changed));
    }
}

// Finds the form that holds a field, building its group if that has not happened yet. The group is
// found through a register it shares with the field, inside a module that lists the field. Returns
// null when nothing matches, so callers must check.
QFormLayout *CQvSensorBaseLaunch::field_form(CQvAutoLayout *layout, CQvChipRegField *field)
{
    if (QFormLayout *form = field->get_parent_form())
        return form;
    const QList<CQvChipRegister *> field_regs = field->get_registers();
    const QMap<QString, SQvAutoLayoutData *> modules = layout->get_fld_map();
    for (const SQvAutoLayoutData *module : modules) {
        if (!module || !module->fields.contains(field))
            continue;
        for (CQvChipRegGroup *group : module->groups) {
            if (!group)
                continue;
            const QList<CQvChipRegister *> group_regs = group->get_registers();
            for (CQvChipRegister *reg : field_regs) {
                if (group_regs.contains(reg)) {
                    // The field had no form until now, so it is asked again after the build. The
                    // search ends at this first matching group, even if the answer is still null.
                    group->ensure_built();
                    return field->get_parent_form();
                }
            }
        }
    }
    return nullptr;
}

bool CQvSensorBaseLaunch::add_channel_labels()
{
    if (!auto_layout)
        return false;
    for (int i = 0; i < channel_count; ++i) {
        auto *label = new CQvLabel(nullptr, QString(), QStringLiteral("Normal"));
        label->setText(channel_status.label_text);
        label->setStyleSheet(QStringLiteral("background-color:lightgray"));
        label->setFixedHeight(25);
        label->setFont(QFont(QStringLiteral("times"), 8, QFont::Bold));
        // The label is stored before its field is looked up, so a channel without a field still
        // has an entry and the labels stay in channel order.
        channel_status_labels.append(label);

        const QString name = channel_field(channel_status.first_prefix, i);
        CQvChipRegField *field = auto_layout->get_flds_by_name({name}).value(name);
        if (!field)
            continue;
        // The label becomes a row of its own in the form that holds the channel's first field.
        if (QFormLayout *form = field_form(auto_layout, field))
            form->addRow(label);
    }
    return true;
}

// The page is offered in debug mode only. It must exist before the three calls after it, which set
// it up.
bool CQvSensorBaseLaunch::init_quick_setting_module_handler(QString &error)
{
    if (!debug_mode)
        return true;
    if (!quick_setting_module_check())
        return true;
    if (!init_quick_setting_page(error))
        return false;
    quick_setting->set_comm_setting_visible(false);
    update_quick_setting_params();
    update_quick_setting_interval();
    return true;
}

bool CQvSensorBaseLaunch::init_quick_setting_page(QString &error)
{
    QString step_error;
    // Success needs both a true result and an existing page, since the page is used right below.
    if (!init_quick_setting(&step_error) || !quick_setting) {
        error = start_failed + step_error;
        return false;
    }
    // The address is cut to eight bits, so a value of 300 would arrive as 44.
    if (cmb_device_addr)
        quick_setting->set_device_addr(quint8(text_to_value(cmb_device_addr->currentText())));
    central_pages.append(SQvTabPage{quick_setting.data(), QStringLiteral("QuickSetting"), QString()});
    return true;
}

bool CQvSensorBaseLaunch::update_quick_setting_interval()
{
    if (!quick_setting)
        return false;
    // The distance between consecutive registers as the register layout
    // and the queue count it (the register address step), not the data
    // width in bytes: the two agree only on a byte-addressed chip, and a
    // 16-bit register at every address would otherwise be named, and a
    // block read split over frames continued, a register too far.
    quick_setting->set_addr_interval(reg_addr_step);
    return true;
}

// Without a boot loader for this chip the step counts as done.
bool CQvSensorBaseLaunch::init_bootloader_module_handler(QString &error)
{
    SQvSensorModuleRecord record;
    if (bootloader_module_check(record))
        return create_bootloader_page(record, error);
    return true;
}

// Debug mode passes an empty digest; otherwise it is the one listed for the file name, or empty if
// none is listed. The adapter parameters go in by address, so they have to outlive the page's use
// of them.
bool CQvSensorBaseLaunch::create_bootloader_page(const SQvSensorModuleRecord &record, QString &error)
{
    Q_UNUSED(error)
    const QString digest = debug_mode ? QString() : file_digests.value(record.file_name);
    auto *page = new CQvBootLoaderMoudle(this, false, record.value != 0, reg_addr_bytes, reg_data_bytes, comm_limit,
                                         user_mode, app_version, chip_name, record.file_name, digest, global_function,
                                         comm, &adapter_params, record.image_areas);
    central_pages.append(SQvTabPage{page, QStringLiteral("BootLoader"), QString()});
    return true;
}

// The check fills the settings and the configuration that the page is built from. The refresh box
// is added afterwards because it sits on that page.
bool CQvSensorBaseLaunch::init_graph_module_handler(QString &error)
{
    Q_UNUSED(error)
    if (!graph_module_check(graph_settings, graph_config))
        return true;
    create_data_graph_page(graph_settings, graph_config);
    status_reading = status_refresh_check(refresh_box);
    if (status_reading)
        init_refresh_interval_box();
    return true;
}

void CQvSensorBaseLaunch::create_data_graph_page(const SQvSensorGraphSettings &settings,
                                                 const SQvSensorGraphConfig &config)
{
    QList<SQvGraphChartInfo> charts;
    QList<SQvGraphStatusInfo> statuses;
    build_graph_lists(config, charts, statuses);
    auto *page = new CQvDataGraphModule(
        settings.parent, settings.global, settings.panel_name, charts, statuses, settings.x_axis, settings.data_bits,
        settings.mode_control, settings.expand_buttons, settings.statistics_limit, settings.flag,
        settings.save_bit_control, settings.save_bit, settings.signed_display, settings.channel_column,
        settings.precisions, settings.more_precisions, settings.shown_icon, settings.hidden_icon, settings.shown_style,
        settings.hidden_style, false, false, false);
    // The member is set before the signals are connected and the created hook runs, so code they
    // reach can already use it.
    data_graph_page = page;
    connect(page, &CQvDataGraphModule::m_emit_update_graph_regs, this, &CQvSensorBaseLaunch::update_graph_regs);
    connect(page, &CQvDataGraphModule::m_emit_clear_cache, this, &CQvSensorBaseLaunch::clear_cache);
    connect(page, &CQvDataGraphModule::m_emit_close_graph_module, this, &CQvSensorBaseLaunch::close_graph_module);
    central_pages.append(SQvTabPage{page, QStringLiteral("DataGraph"), QString()});
    graph_page_created_handler();
}

// Does nothing if there is no graph page or the page has no extra box.
void CQvSensorBaseLaunch::init_refresh_interval_box()
{
    if (!data_graph_page)
        return;
    QGroupBox *box = data_graph_page->get_extra_box();
    if (!box)
        return;
    auto *row = new QHBoxLayout(box);
    row->addWidget(new QLabel(refresh_box.label, box));
    // Starts as a child of the launcher, but adding it to the row moves it into the box.
    auto *spin = new QSpinBox(this);
    // The range goes first because a spin box clamps its value: under the default range of 0 to
    // 99, a value of 500 would become 99.
    spin->setRange(refresh_box.minimum, refresh_box.maximum);
    spin->setValue(refresh_box.value);
    spin->setSingleStep(refresh_box.step);
    spin->setFixedWidth(100);
    row->addWidget(spin);
    row->addStretch(1);
    refresh_interval_box = spin;
    box->show();
}

// Has no check that could decline the page. Without the register layout it ends the loading, so
// its step must come after the register step.
bool CQvSensorBaseLaunch::init_custom_graph_module_handler(QString &error)
{
    Q_UNUSED(error)
    if (!auto_layout)
        return false;
    // The tab widget takes the page when the pages are placed.
    auto *page =
        new CQvCustomGraphModule(reg_addr_bytes, reg_data_bytes, &adapter_params, comm, auto_layout, global_function,
                                 auto_layout->get_register_bar(), btn_wifi.data(), btn_reset.data(), nullptr);
    custom_graph_page = page;
    central_pages.append(SQvTabPage{page, QStringLiteral("CustomGraph"), QString()});
    return true;
}
