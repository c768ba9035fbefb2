/*
 * Generates a C source that fills a configuration structure with touch widget settings taken from
 * chip register fields. The constructor resolves the fields by name through the layout into
 * field_map, and save later reads their values from there. A widget's index in the list selects
 * both the SLDn fields it reads and the widget_cfg entry it fills. The text is built in memory,
 * and a writer that returns false makes save set error_text and leave before the target file is
 * touched.
 */
#include "sensor/c_file.h"

#include "core/whole_file.h"
#include "registers/auto_layout.h"
#include "registers/chip_reg_field.h"

#include <QBuffer>
#include <QDate>

namespace {

const QString k_scan_period_field = QStringLiteral("SCANPERIOD");
const QString k_slider0 = QStringLiteral("SLD0");
const QString k_empty_path = QStringLiteral("The input name of the saved c file is empty!");
// The %0 marker here and in k_bad_name is filled by replace in save, not by arg.
const QString k_open_failed = QStringLiteral("Open c file %0 error!");
const QString k_write_failed = QStringLiteral("Write function info error");
const QString k_bad_name = QStringLiteral("The name of the c file %0 cannot stand in its include line!");
// The year the generated configuration sources were first released.
const QString k_first_notice_year = QStringLiteral("2023");

// These slider 0 names double as templates: slider_field puts the widget's position in place of
// the 0. A name without SLD0 would give every widget the same field.
const QString k_touch_th_x = QStringLiteral("TOUCH_TH_X_SLD0_R");
const QString k_touch_th_y = QStringLiteral("TOUCH_TH_Y_SLD0_R");
const QString k_pos_th_x = QStringLiteral("POS_CALCULATE_TH_X_SLD0_R");
const QString k_pos_th_y = QStringLiteral("POS_CALCULATE_TH_Y_SLD0_R");
const QString k_click_interval = QStringLiteral("CLICK_INTERVAL_TIME_TH_SLD0");
const QString k_move_x = QStringLiteral("MOVE_DISTANCE_X_SLD0");
const QString k_move_y = QStringLiteral("MOVE_DISTANCE_Y_SLD0");
const QString k_long_press = QStringLiteral("LONG_PRESS_TH_SLD0");
const QString k_long_long_press = QStringLiteral("LONG_LONG_PRESS_TH_SLD0");
const QString k_super_long_press = QStringLiteral("SUPER_LONG_PRESS_TH_SLD0");

using Pair = QPair<QString, QString>;

// Pairs of structure member and template field, in the order the assignments are written. Globals
// of one source file are initialised from top to bottom, so this list must stay below the strings
// it copies and above the table that uses it.
const QList<Pair> k_one_d_members = {
    {QStringLiteral("x_touch_TH"), k_touch_th_x},          {QStringLiteral("x_pos_calu_TH"), k_pos_th_x},
    {QStringLiteral("x_Mini_distance_TH"), k_move_x},      {QStringLiteral("click_interval"), k_click_interval},
    {QStringLiteral("long_press_TH1"), k_long_press},      {QStringLiteral("long_press_TH2"), k_long_long_press},
    {QStringLiteral("long_press_TH3"), k_super_long_press}};

// Writes UTF-8 and a bare line feed. The buffer in save is opened without the Text flag, so line
// ends are the same on every platform.
void put(QIODevice *device, const QString &line)
{
    device->write(line.toUtf8());
    device->write("\n", 1);
}

// The file name of a path: the part after its last "/".
QString file_name_of(const QString &path)
{
    // Without a slash lastIndexOf gives -1, so mid starts at 0 and the whole path is the name.
    return path.mid(path.lastIndexOf(QLatin1Char('/')) + 1);
}

// Whether a header name can stand between the double quotes of an include
// line: no quote ends it early, no line end or other control character
// breaks the line, and no backslash or apostrophe leaves its meaning to
// the compiler.
bool is_include_name(const QString &name)
{
    for (const QChar c : name) {
        if (c == QLatin1Char('"') || c == QLatin1Char('\\') || c == QLatin1Char('\'')
            || c.category() == QChar::Other_Control || c == QChar::LineSeparator || c == QChar::ParagraphSeparator)
            return false;
    }
    return true;
}

// Works on a copy, since replace edits in place: TOUCH_TH_X_SLD0_R at position 2 becomes
// TOUCH_TH_X_SLD2_R.
QString slider_field(const QString &field, int position)
{
    return QString(field).replace(k_slider0, QStringLiteral("SLD") + QString::number(position));
}

}  // namespace

// Chip select numbers and the identifiers written for them. A number outside 0 to 11 makes
// write_pins fail, and with it the save.
const QMap<quint8, QString> g_cs_pin_names = {
    {0, QStringLiteral("QV_CS0")}, {1, QStringLiteral("QV_CS1")},   {2, QStringLiteral("QV_CS2")},
    {3, QStringLiteral("QV_CS3")}, {4, QStringLiteral("QV_CS4")},   {5, QStringLiteral("QV_CS5")},
    {6, QStringLiteral("QV_CS6")}, {7, QStringLiteral("QV_CS7")},   {8, QStringLiteral("QV_CS8")},
    {9, QStringLiteral("QV_CS9")}, {10, QStringLiteral("QV_CS10")}, {11, QStringLiteral("QV_CS11")}};

// field_names asks for these fields for every widget, whatever its type. A field used in
// g_widget_threshold_members must be listed here too, or it never reaches field_map and the blocks
// that need it fail.
const QStringList g_threshold_fields = {k_touch_th_x,      k_touch_th_y,      k_pos_th_x, k_pos_th_y,
                                        k_click_interval,  k_move_x,          k_move_y,   k_long_press,
                                        k_long_long_press, k_super_long_press};

// Keyed by the widget type that write_widgets switches on; type 5 has no members because no block
// is written for it. A new type needs an entry here as well as a case there.
const QMap<qint32, QList<QPair<QString, QString>>> g_widget_threshold_members = {
    {1,
     {{QStringLiteral("x_touch_TH"), k_touch_th_x},
      {QStringLiteral("click_interval"), k_click_interval},
      {QStringLiteral("long_press_TH1"), k_long_press},
      {QStringLiteral("long_press_TH2"), k_long_long_press},
      {QStringLiteral("long_press_TH3"), k_super_long_press}}},
    {2, k_one_d_members},
    {3,
     {{QStringLiteral("x_touch_TH"), k_touch_th_x},
      {QStringLiteral("y_touch_TH"), k_touch_th_y},
      {QStringLiteral("x_pos_calu_TH"), k_pos_th_x},
      {QStringLiteral("y_pos_calu_TH"), k_pos_th_y},
      {QStringLiteral("x_Mini_distance_TH"), k_move_x},
      {QStringLiteral("y_Mini_distance_TH"), k_move_y},
      {QStringLiteral("click_interval"), k_click_interval},
      {QStringLiteral("long_press_TH1"), k_long_press},
      {QStringLiteral("long_press_TH2"), k_long_long_press},
      {QStringLiteral("long_press_TH3"), k_super_long_press}}},
    {4, k_one_d_members},
    {5, {}}};

CQvCFile::CQvCFile(QObject *parent, CQvAutoLayout *layout_arg, const QList<SQvSensorWidgetCfg> &widgets_arg)
    : QObject(parent), layout(layout_arg), widgets(widgets_arg)
{
    // Must come after the widget list is set, as field_names walks it to build the names.
    read_fields();
}

// Returns the scan period and then ten thresholds per widget, so two widgets give 1 + 2 * 10 = 21
// names.
QStringList CQvCFile::field_names() const
{
    QStringList names{k_scan_period_field};
    for (int i = 0; i < widgets.size(); ++i) {
        for (const QString &field : g_threshold_fields)
            names.append(slider_field(field, i));
    }
    return names;
}

void CQvCFile::read_fields()
{
    // Cleared before the layout is checked, so that no pointer from an earlier lookup survives.
    // With a null layout the map stays empty and write_function then reports failure.
    field_map.clear();
    if (!layout)
        return;
    const QMap<QString, CQvChipRegField *> found = layout->get_flds_by_name(field_names());
    // Null entries are left out; a later lookup with value gives null for them just as for an
    // unknown name.
    for (auto it = found.cbegin(); it != found.cend(); ++it) {
        if (it.value())
            field_map.insert(it.key(), it.value());
    }
}

// Returns false with the reason in error_text. A successful save does not clear that text, so it
// means something only after a failure.
bool CQvCFile::save(const QString &path)
{
    if (path.isEmpty()) {
        error_text = k_empty_path;
        return false;
    }
    // The header of the include line is named after the file.
    if (!is_include_name(header_name(path))) {
        error_text = QString(k_bad_name).replace(QLatin1String("%0"), path);
        return false;
    }
    // The function can fail halfway through a widget, so the text is gathered here first and a
    // partial result is simply dropped.
    QBuffer text;
    text.open(QIODevice::WriteOnly);
    write_note(&text, path);
    // A function that lacks part of the configuration is not saved: the
    // file the path names stays as it was.
    if (!write_function(&text)) {
        error_text = k_write_failed;
        return false;
    }
    int error = 0;
    const EQvWholeFileResult saved = qv_write_whole_file(path, text.data(), &error);
    if (saved != EQvWholeFileResult::Saved) {
        // Only CannotWrite is worded from the error code; every other failure is reported as a
        // file that could not be opened.
        error_text = saved == EQvWholeFileResult::CannotWrite ? qv_whole_file_write_text(path, error)
                                                              : QString(k_open_failed).replace(QLatin1String("%0"), path);
        return false;
    }
    return true;
}

QString CQvCFile::header_name(const QString &path)
{
    const QString name = file_name_of(path);
    // Takes the last two characters as the suffix: out/touch.c gives touch.h. The qMax matters for
    // a one-character name, because left with a negative count would return the whole name instead
    // of nothing.
    return name.left(qMax(0, name.size() - 2)) + QStringLiteral(".h");
}

bool CQvCFile::write_note(QIODevice *device, const QString &path)
{
    const QString name = file_name_of(path);
    const QString header = header_name(path);
    put(device, QStringLiteral("/") + QString(72, QLatin1Char('*')));
    put(device, QStringLiteral(" *  Touch IC init parameters, copyright (C) %1-%2")
                    .arg(k_first_notice_year, QString::number(QDate::currentDate().year())));
    put(device, QStringLiteral(" *  All rights reserved. Redistribution only with the firmware it configures."));
    put(device, QStringLiteral(" *"));
    // The name holds no slash, as file_name_of cuts after the last one, so it cannot close the
    // comment early.
    put(device, QStringLiteral(" *     \\file   ") + name);
    put(device, QStringLiteral(" *"));
    put(device, QStringLiteral(" *     \\brief  This file is init param of touch ic."));
    put(device, QStringLiteral(" *             This file is generated automatically, please do not modify it."));
    put(device, QStringLiteral(" *"));
    put(device, QString(73, QLatin1Char('*')) + QStringLiteral("/"));
    put(device, QStringLiteral("#include \"") + header + QStringLiteral("\""));
    put(device, QString());
    return true;
}

// The opening, the init call and the closing brace are written in every case; the return value
// alone tells whether the assignments between them are complete.
bool CQvCFile::write_function(QIODevice *device)
{
    put(device, QStringLiteral("void qv_widget_cfg(void)"));
    put(device, QStringLiteral("{"));
    put(device, QStringLiteral("\tQV_PARRAM_INIT_CFG slider_init_structure = {0};"));
    put(device, QString());
    // Without the scan period the structure would be incomplete: leave the
    // assignments out and report the failure, but close the function.
    bool written = false;
    if (const CQvChipRegField *scan_period = field_map.value(k_scan_period_field)) {
        put(device, QStringLiteral("\tslider_init_structure.scan_period = %1;").arg(scan_period->get_value()));
        put(device, QString());
        written = write_widgets(device);
    }
    put(device, QStringLiteral("\tqv_param_init(&slider_init_structure);"));
    put(device, QStringLiteral("}"));
    return written;
}

// Writes one block per widget and stops at the first failure. An empty list counts as failure too,
// so a configuration without widgets is never saved.
bool CQvCFile::write_widgets(QIODevice *device)
{
    if (widgets.isEmpty())
        return false;
    for (int i = 0; i < widgets.size(); ++i) {
        // Positions are written as bytes; a longer list cannot be numbered.
        if (i > 0xFF)
            return false;
        const SQvSensorWidgetCfg &cfg = widgets.at(i);
        // A copy of the table's list, so renaming the fields for this position leaves the table
        // alone. An unknown type yields an empty list here and is refused by the switch.
        MemberList members = g_widget_threshold_members.value(cfg.type);
        for (Pair &pair : members)
            pair.second = slider_field(pair.second, i);
        // The check above keeps i at 255 or less, so the cast loses nothing.
        const quint8 position = quint8(i);
        bool ok = true;
        switch (cfg.type) {
        case 1: ok = write_button(device, position, cfg, members); break;
        case 2: ok = write_one_d_slider(device, position, cfg, members); break;
        case 3: ok = write_two_d_slider(device, position, cfg, members); break;
        case 4: ok = write_circle_slider(device, position, cfg, members); break;
        // For types 1, 5, 2 the output fills widget_cfg[0] and widget_cfg[2], and the last widget
        // reads the SLD2 fields.
        case 5:
            // The in-ear detector has no block; it keeps its position.
            break;
        default: ok = false; break;
        }
        if (!ok)
            return false;
    }
    return true;
}

// Passes false for two_d, as the one-dimensional and circle sliders do, so pins in cfg.y_cs are
// ignored for these types.
bool CQvCFile::write_button(QIODevice *device, quint8 position, const SQvSensorWidgetCfg &cfg,
                            const MemberList &members)
{
    return write_block(device, position, QStringLiteral("BUTTON"), cfg, members, false);
}

bool CQvCFile::write_one_d_slider(QIODevice *device, quint8 position, const SQvSensorWidgetCfg &cfg,
                                  const MemberList &members)
{
    return write_block(device, position, QStringLiteral("ONE_D_SLIDER"), cfg, members, false);
}

bool CQvCFile::write_two_d_slider(QIODevice *device, quint8 position, const SQvSensorWidgetCfg &cfg,
                                  const MemberList &members)
{
    return write_block(device, position, QStringLiteral("TWO_D_SLIDER"), cfg, members, true);
}

bool CQvCFile::write_circle_slider(QIODevice *device, quint8 position, const SQvSensorWidgetCfg &cfg,
                                   const MemberList &members)
{
    return write_block(device, position, QStringLiteral("CIRCLE_SLIDER"), cfg, members, false);
}

// Pins 3 and 7 at position 1 give x_pad_cs_sel[0] = QV_CS3 and x_pad_cs_sel[1] = QV_CS7 under
// widget_cfg[1]. An empty list writes nothing and succeeds. Lines written before an unknown pin
// stay in the device, so the caller must discard the text on false.
bool CQvCFile::write_pins(QIODevice *device, quint8 position, const char *member, const QList<quint8> &pins)
{
    for (int k = 0; k < pins.size(); ++k) {
        const auto name = g_cs_pin_names.constFind(pins.at(k));
        if (name == g_cs_pin_names.cend())
            return false;
        put(device, QStringLiteral("\tslider_init_structure.widget_cfg[%1].%2[%3] = %4;")
                        .arg(QString::number(position), QLatin1String(member), QString::number(k), *name));
    }
    return true;
}

// Writes the type, the x pins, the y pins if two_d is set, and then the thresholds. The members
// must already carry this position's field names, which write_widgets sees to.
bool CQvCFile::write_block(QIODevice *device, quint8 position, const QString &type_name, const SQvSensorWidgetCfg &cfg,
                           const MemberList &members, bool two_d)
{
    put(device, QStringLiteral("\tslider_init_structure.widget_cfg[%1].widget_type = %2;")
                    .arg(QString::number(position), type_name));
    const bool x_named = write_pins(device, position, "x_pad_cs_sel", cfg.x_cs);
    // A two-dimensional widget goes on to its y pins even after a bad x pin; the next check then
    // fails on either list.
    if (!x_named && !two_d)
        return false;
    if (two_d && (!write_pins(device, position, "y_pad_cs_sel", cfg.y_cs) || !x_named))
        return false;
    bool complete = true;
    for (const Pair &pair : members) {
        const CQvChipRegField *field = field_map.value(pair.second);
        if (!field) {
            // The first missing field ends the assignments. The blank line still follows, but the
            // false result keeps save from writing the file.
            complete = false;
            break;
        }
        put(device, QStringLiteral("\tslider_init_structure.widget_cfg[%1].%2 = %3;")
                        .arg(QString::number(position), pair.first, QString::number(field->get_value())));
    }
    put(device, QString());
    return complete;
}
