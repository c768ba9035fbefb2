/*
 * Turns the text settings of a field into a typed configuration and that configuration into a
 * widget. read_config picks a reader by control kind; the reader fills in defaults for absent keys
 * and keeps numeric ranges within what the field's bit width can hold. create then picks the
 * widget class by the same kind and passes the configuration to its constructor. Nothing is kept
 * between calls, but both steps take the owner's rules and must be given the same ones: colours
 * and edit range are settled while reading, font and label unit while creating.
 */
#include "registers/field_control_factory.h"

#include "core/convert.h"
#include "core/global_consts.h"
#include "core/global_names.h"
#include "widgets/check_box.h"
#include "widgets/combo_box.h"
#include "widgets/double_spin_box.h"
#include "widgets/double_spin_slider_box.h"
#include "widgets/int_spin_box.h"
#include "widgets/label.h"
#include "widgets/line_edit.h"
#include "widgets/radio_group_box.h"
#include "widgets/spin_box_rules.h"
#include "widgets/status_button.h"

#include <QWidget>

#include <cmath>
#include <limits>

namespace {

using Settings = QMap<QString, QString>;

const QString k_checked_value = QStringLiteral("checked_value");
const QString k_unchecked_value = QStringLiteral("unchecked_value");
const QString k_start = QStringLiteral("start");
const QString k_end = QStringLiteral("end");
const QString k_interval = QStringLiteral("interval");
const QString k_min = QStringLiteral("min");
const QString k_max = QStringLiteral("max");
const QString k_complement = QStringLiteral("complement");
const QString k_unit = QStringLiteral("unit");
const QString k_value_type = QStringLiteral("value_type");
const QString k_value_prefix = QStringLiteral("value_prefix");
const QString k_formula = QStringLiteral("formula");
const QString k_round = QStringLiteral("round");
const QString k_name = QStringLiteral("name");
const QString k_value = QStringLiteral("value");
const QString k_signed = QStringLiteral("signed");
const QString k_size = QStringLiteral("size");
const QString k_on_color = QStringLiteral("on_color");
const QString k_off_color = QStringLiteral("off_color");

// Decimal readings: a text that is no decimal number gives 0, an absent
// key the default.
quint32 read_unsigned(const Settings &map, const QString &key, quint32 fallback)
{
    // The fallback stands for an absent key alone. A key with a text such as "0x1F" or "-1" gives
    // 0, whatever the fallback is.
    if (!map.contains(key)) {
        return fallback;
    }
    bool ok = false;
    const uint number = map.value(key).toUInt(&ok, 10);
    return ok ? quint32(number) : 0u;
}

qint32 read_signed(const Settings &map, const QString &key, qint32 fallback)
{
    if (!map.contains(key)) {
        return fallback;
    }
    // A number outside the signed 32-bit range fails the conversion as well, so "3000000000" gives
    // 0.
    bool ok = false;
    const int number = map.value(key).toInt(&ok, 10);
    return ok ? qint32(number) : 0;
}

double read_floating(const Settings &map, const QString &key, double fallback)
{
    if (!map.contains(key)) {
        return fallback;
    }
    bool ok = false;
    const double number = map.value(key).toDouble(&ok);
    // An infinity or a not-a-number text can convert without an error; it is turned into 0 here so
    // that it does not reach the range arithmetic.
    return ok && std::isfinite(number) ? number : 0.0;
}

bool read_flag(const Settings &map, const QString &key, bool fallback)
{
    return map.contains(key) ? is_true_text(map.value(key)) : fallback;
}

QString read_text(const Settings &map, const QString &key, const QString &fallback)
{
    // A key that is present with an empty text still replaces the fallback, which lets a setting
    // clear the field's own unit.
    return map.contains(key) ? map.value(key) : fallback;
}

// A floating full scale as a 32-bit raw value: 2^len - 1 up to 32 bits,
// all ones beyond.
quint32 full_scale_raw(quint8 len)
{
    // The test keeps the shift below 32, so the result fits 32 bits: 8 bits give 256 - 1 = 255.
    return len >= 32 ? std::numeric_limits<quint32>::max() : quint32((quint64(1) << len) - 1u);
}

// The far end of a box from minimum in steps of interval, whose raw value
// counts from start, for a raw value the field holds (2^len - 1 at most):
// the maximum given, or nearer the minimum where the box would reach past
// the field's width, counting up or down. A box that holds no raw value of
// the field keeps its maximum.
double within_field(double minimum, double maximum, double interval, quint32 start, quint8 len)
{
    // With 8 bits, start 5, interval 2 and minimum 10 the reach is (255 - 5) * 2 = 500. A maximum
    // of 1000 becomes 510, and a maximum of -1000, which counts down, becomes -490.
    const double full = CQvFieldControlFactory::full_scale(len);
    if (double(start) > full || std::isnan(maximum) || std::isnan(minimum)) {
        return maximum;
    }
    const double reach = (full - double(start)) * std::fabs(interval);
    // A maximum below the minimum means counting down, so the limit is then the larger of the two
    // candidates. Either way the result lies between minimum and maximum.
    return maximum >= minimum ? std::min(maximum, minimum + reach) : std::max(maximum, minimum - reach);
}

void read_spin(SQvFieldControlConfig &config, const Settings &first, const QString &interval_text)
{
    const double full = CQvFieldControlFactory::full_scale(config.len);
    // The way the interval is written picks the box: "1" gives an integer box and "1.0" a floating
    // one, although the two numbers are equal.
    config.integer_spin = !interval_text.contains(QLatin1Char('.'));
    config.start = read_unsigned(first, k_start, 0);
    if (config.integer_spin) {
        config.int_interval = read_signed(first, k_interval, 1);
        config.int_minimum = read_signed(first, k_min, 0);
        // 2^len - 1 of a 32-bit field does not fit the box's signed range:
        // it takes the largest number the box can show instead.
        const double top = std::min(full, double(std::numeric_limits<qint32>::max()));
        config.int_maximum = read_signed(first, k_max, qint32(top));
        // The limit is applied to a maximum from the settings and to the default alike. It never
        // passes the minimum or the maximum read, so the cast back to 32 bits cannot overflow. A
        // 4-bit field with minimum 0, step 2 and maximum 100 ends at 15 * 2 = 30.
        config.int_maximum = qint32(within_field(config.int_minimum, config.int_maximum,
                                                 spin_interval(config.int_interval), config.start, config.len));
        config.complement = read_flag(first, k_complement, false);
    } else {
        config.interval = read_floating(first, k_interval, 1);
        config.minimum = read_floating(first, k_min, 0);
        // The default maximum is the raw full scale, which the step then narrows: 8 bits from
        // minimum 0 in steps of 0.5 give 127.5 rather than 255.
        config.maximum = within_field(config.minimum, read_floating(first, k_max, full),
                                      spin_interval(config.interval), config.start, config.len);
    }
    config.unit = read_text(first, k_unit, config.unit);
}

void read_label(SQvFieldControlConfig &config, const CQvFieldControlFactory::SettingList &settings)
{
    // Set before the maps are looked at, so a label without settings also ends at its field's full
    // scale.
    config.end = full_scale_raw(config.len);
    // The number of maps decides what they mean: a single one holds the label's format settings,
    // several form a table of values and names. A table with one row is therefore read as format
    // settings.
    if (settings.size() == 1) {
        const Settings &map = settings.first();
        config.value_type = read_text(map, k_value_type, config.value_type);
        config.prefix = read_flag(map, k_value_prefix, true);
        config.formula = read_text(map, k_formula, QString());
        config.complement = read_flag(map, k_complement, false);
        config.start = read_unsigned(map, k_start, 0);
        config.end = read_unsigned(map, k_end, config.end);
        config.round = read_text(map, k_round, QString());
        config.unit = read_text(map, k_unit, config.unit);
    } else if (settings.size() > 1) {
        config.value_type = g_format_significant;
        for (const Settings &map : settings) {
            config.entries.append(qMakePair(text_to_value(map.value(k_value)), map.value(k_name)));
        }
    }
}

void read_combo(SQvFieldControlConfig &config, const CQvFieldControlFactory::SettingList &settings)
{
    // Entries and formula settings may come in any order. A map with both a name and a value is
    // taken as an entry, even if it also has a formula.
    quint32 start = 0;
    quint32 end = full_scale_raw(config.len);
    for (const Settings &map : settings) {
        if (map.contains(k_name) && map.contains(k_value)) {
            config.entries.append(qMakePair(text_to_value(map.value(k_value)), map.value(k_name)));
        } else if (map.contains(k_formula)) {
            config.formula = map.value(k_formula);
            // The values so far serve as fallbacks, so a later formula map replaces just the
            // settings it names.
            start = read_unsigned(map, k_start, start);
            end = read_unsigned(map, k_end, end);
            config.is_signed = read_flag(map, k_signed, config.is_signed);
            config.unit = read_text(map, k_unit, config.unit);
        }
    }
    // A 20-bit field without an "end" has a full scale of 0xFFFFF, which reaches the box as
    // 0xFFFF.
    config.combo_start = quint16(start & 0xFFFFu);
    config.combo_end = quint16(end & 0xFFFFu);
}

void read_status(SQvFieldControlConfig &config, const Settings &first, const SQvFieldControlRules &rules)
{
    config.size = read_signed(first, k_size, 25);
    config.checked_value = read_unsigned(first, k_checked_value, 1);
    // Tells create which constructor to use; without colours the two colour settings stay unread.
    config.coloured = rules.status_colours;
    if (!rules.status_colours) {
        return;
    }
    // The name is looked up in lower case, so the case used in the settings does not matter. An
    // absent or unknown name keeps the default colours of the configuration.
    const QString on_name = first.value(k_on_color).toLower();
    if (first.contains(k_on_color) && g_color_names.contains(on_name)) {
        const QColor colour = g_color_names.value(on_name);
        // Centre and edge get the same colour, unlike the default lit lamp, whose two colours
        // differ. Passing the three channels alone leaves the colour opaque.
        config.on_centre.setRgb(colour.red(), colour.green(), colour.blue());
        config.on_edge.setRgb(colour.red(), colour.green(), colour.blue());
    }
    const QString off_name = first.value(k_off_color).toLower();
    if (first.contains(k_off_color) && g_color_names.contains(off_name)) {
        const QColor colour = g_color_names.value(off_name);
        config.off_centre.setRgb(colour.red(), colour.green(), colour.blue());
        config.off_edge.setRgb(colour.red(), colour.green(), colour.blue());
    }
}

void read_edit(SQvFieldControlConfig &config, const Settings &first, const SQvFieldControlRules &rules)
{
    const QString format = first.value(k_value_type).toUpper();
    // An absent or unknown format falls back to 3, the same number the configuration starts with.
    config.display_format = g_display_formats.value(format, 3);
    config.is_signed = read_flag(first, k_signed, false);
    config.unit = read_text(first, k_unit, config.unit);
    config.edit_range = rules.edit_range;
    // Where a range is checked, a missing limit counts as 0, so both "min" and "max" have to be
    // given for a useful range.
    if (rules.edit_range) {
        config.edit_minimum = read_signed(first, k_min, 0);
        config.edit_maximum = read_signed(first, k_max, 0);
    }
}

}  // namespace

double CQvFieldControlFactory::full_scale(quint8 len)
{
    // Computed in floating point because a width can be up to 255 bits, far beyond an integer
    // shift. The result is exact up to 53 bits; above that the 1 taken off is lost in rounding.
    return std::ldexp(1.0, len) - 1.0;
}

SQvFieldControlConfig CQvFieldControlFactory::read_config(qint32 type, quint8 len, const SettingList &settings,
                                                          const QString &unit, const SQvFieldControlRules &rules)
{
    SQvFieldControlConfig config;
    config.type = type;
    config.len = len;
    config.unit = unit;
    // An empty map stands in for missing settings, so that the readers find no key and use their
    // defaults.
    const Settings first = settings.isEmpty() ? Settings() : settings.first();

    switch (type) {
    // Legal although it makes no control: create returns null for it, and the flag tells this null
    // from that of an illegal kind.
    case QV_CONTROL_MEMORY: config.legal = true; break;
    case QV_CONTROL_FLAG:
        config.legal = true;
        config.checked_value = read_unsigned(first, k_checked_value, 1);
        config.unchecked_value = read_unsigned(first, k_unchecked_value, 0);
        break;
    case QV_CONTROL_COMBO:
        config.legal = true;
        read_combo(config, settings);
        break;
    case QV_CONTROL_LABEL:
        config.legal = true;
        read_label(config, settings);
        break;
    case QV_CONTROL_STATUS:
        config.legal = true;
        read_status(config, first, rules);
        break;
    case QV_CONTROL_EDIT:
        config.legal = true;
        read_edit(config, first, rules);
        break;
    case QV_CONTROL_SPIN:
        config.legal = true;
        // Without an interval the text is "1", which has no point, so the integer box is the
        // default.
        read_spin(config, first, read_text(first, k_interval, QStringLiteral("1")));
        break;
    case QV_CONTROL_SPIN_SLIDE:
        // The settings are read even where the rules forbid the kind; create then returns null
        // because of this flag.
        config.legal = rules.slider_and_radio;
        config.integer_spin = false;
        // With minimum 0, interval 0.5, start 10 and 8 bits the slider shows 5 for start and can
        // climb (255 - 10) * 0.5 = 122.5 from there. The maximum is thus at most 127.5, which is
        // what raw value 255 shows.
        config.start = read_unsigned(first, k_start, 0);
        config.interval = read_floating(first, k_interval, 1);
        config.minimum = read_floating(first, k_min, 0);
        // The slider shows minimum + raw * interval: its reach within the
        // field counts from the number it shows for start.
        config.maximum = within_field(config.minimum + double(config.start) * spin_interval(config.interval),
                                      read_floating(first, k_max, full_scale(len)), spin_interval(config.interval),
                                      config.start, len);
        config.unit = read_text(first, k_unit, config.unit);
        break;
    case QV_CONTROL_RADIO_GROUP:
        config.legal = rules.slider_and_radio;
        for (const Settings &map : settings) {
            // A map lacking either key makes no button. The pair is name first, the reverse of the
            // value-first entries of label and combo box.
            if (map.contains(k_name) && map.contains(k_value)) {
                config.buttons.append(qMakePair(map.value(k_name), text_to_value(map.value(k_value))));
            }
        }
        break;
    default: config.legal = false; break;
    }
    return config;
}

QWidget *CQvFieldControlFactory::create(const SQvFieldControlConfig &config, const QString &name, quint32 value,
                                        const QString &tooltip, const SQvFieldControlRules &rules)
{
    if (!config.legal) {
        return nullptr;
    }
    QWidget *control = nullptr;
    // Set for check box, combo box, line edit and both spin boxes; the other kinds keep their own
    // font even when the rules set one.
    bool editing = false;  // takes the rules' font
    switch (config.type) {
    case QV_CONTROL_FLAG: {
        auto *box = new CQvCheckBox(nullptr, QStringLiteral("Enabled"), config.checked_value, config.unchecked_value,
                                    value, name);
        // A field value of neither state shows as such, not as unchecked.
        box->set_show_other_values(true);
        control = box;
        editing = true;
        break;
    }
    case QV_CONTROL_COMBO:
        control = new CQvComboBox(nullptr, name, QString(), false, false, true, value, config.entries, config.formula,
                                  config.combo_start, config.combo_end, config.is_signed, config.len);
        editing = true;
        break;
    case QV_CONTROL_LABEL: {
        // The unit is withheld unless the rules ask for it, so config.unit can be filled while the
        // label shows none.
        auto *label = new CQvLabel(nullptr, name, config.value_type, config.prefix, config.len, config.entries,
                                   config.start, config.end, config.formula, rules.label_unit ? config.unit : QString(),
                                   config.complement, value, config.round);
        label->set_style_sheet(g_qss_lightgray_background);
        control = label;
        break;
    }
    case QV_CONTROL_STATUS:
        // Follows the configuration and not the rules given here, so the choice was made when the
        // settings were read.
        if (config.coloured) {
            control =
                new CQvStatusButton(nullptr, name, config.size, config.checked_value, config.on_centre, config.on_edge,
                                    config.off_centre, config.off_edge, value, QStringLiteral("status"), 0, 32, 255);
        } else {
            control = new CQvStatusButton(nullptr, name, config.size, config.checked_value, value,
                                          QStringLiteral("status"), 0, 32, 255);
        }
        break;
    case QV_CONTROL_EDIT: {
        auto *edit =
            new CQvLineEdit(nullptr, name, config.unit, value, config.display_format, config.len, config.is_signed,
                            true, true, config.edit_range, config.edit_minimum, config.edit_maximum);
        // A field holds a whole number of its width, in whichever form
        // its edit shows it.
        edit->set_whole_numbers(true);
        control = edit;
        editing = true;
        break;
    }
    case QV_CONTROL_SPIN:
        // The class made here has to agree with the field's is_integer_control, by which the
        // dialog casts the control; a mismatch would leave the field out of the form. Neither box
        // is given config.unit.
        if (config.integer_spin) {
            control = new CQvIntSpinBox(nullptr, name, true, QString(), QString(), config.len, config.complement,
                                        config.start, config.int_interval, config.int_minimum, config.int_maximum,
                                        value, false);
        } else {
            control = new CQvDoubleSpinBox(nullptr, name, true, QString(), QString(), config.start, config.interval,
                                           config.minimum, config.maximum, value, false);
        }
        editing = true;
        break;
    case QV_CONTROL_SPIN_SLIDE:
        // This constructor takes its numbers first and its parent last, unlike the other controls.
        // Interval, minimum and maximum are all doubles, so a swapped pair would still compile.
        control = new CQvDoubleSpinSliderBox(config.interval, config.minimum, config.maximum, config.start, value, name,
                                             true, QString(), nullptr);
        break;
    case QV_CONTROL_RADIO_GROUP: control = new CQvRadioGroupBox(nullptr, name, false, 1, config.buttons, value); break;
    default:
        // "Memory" has no control.
        return nullptr;
    }
    // The control cannot be null here, since kinds without one have already returned.
    if (editing && rules.set_font) {
        control->setFont(rules.font);
    }
    if (!tooltip.isEmpty()) {
        control->setToolTip(tooltip);
    }
    // The widget has no parent yet, so the caller owns it until it is placed in a window or given
    // a parent.
    return control;
}

CQvValueControl *CQvFieldControlFactory::value_control(QWidget *control)
{
    // A run-time cast from the widget to its value-control side; a widget without that side gives
    // null, so the result needs a check for widgets from elsewhere.
    return dynamic_cast<CQvValueControl *>(control);
}
