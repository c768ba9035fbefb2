/*
 * Builds a settings page from an XML layout and moves its values between the controls and an
 * SQvMonitorParam record, which is loaded from or saved to a bin file. The constructor fills
 * m_controls (section, then object name, to widget) and m_attributes (object name to layout
 * attributes), and the later steps look controls up there by name. Loading runs from file to
 * record to controls through unpack_config, then packs the page again to prove that nothing
 * changed; saving runs through pack_config and its fit checks to the file. Spin boxes may show a
 * scaled number, so m_raw_numbers remembers the raw number behind it until the box changes by
 * another way than set_control_value. The flag and table size slots only enable, show or retitle
 * what has been built.
 */
#include "pages/monitor_module.h"

#include "core/convert.h"
#include "core/file_check.h"
#include "core/formula.h"
#include "core/global_function.h"
#include "core/path_util.h"
#include "core/regular_file.h"
#include "core/xml_operate.h"
#include "widgets/check_box.h"
#include "widgets/combo_box.h"
#include "widgets/dialog_seam.h"
#include "widgets/dsp_double_spin_box.h"
#include "widgets/formula_helpers.h"
#include "widgets/spin_box_rules.h"

#include <QDoubleSpinBox>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QScopedValueRollback>
#include <QScrollArea>
#include <QVBoxLayout>

#include <array>
#include <cmath>
#include <functional>
#include <limits>

namespace {

// Element names looked for in the layout. The four section names below "Monitor" are also the
// outer keys of m_controls, and the three table area names appear as the section titles.
const QString k_monitor = QStringLiteral("Monitor");
const QString k_side_bar = QStringLiteral("SideBar");
const QString k_header = QStringLiteral("Header");
const QString k_temp_data = QStringLiteral("TempData");
const QString k_vol_data = QStringLiteral("VolData");

// Attribute names of a layout item. The last two, "Check" and "Combo", are values of control_type
// instead.
const QString k_control_type = QStringLiteral("control_type");
const QString k_name = QStringLiteral("name");
const QString k_object_name = QStringLiteral("object_name");
const QString k_default = QStringLiteral("default");
const QString k_start = QStringLiteral("start");
const QString k_end = QStringLiteral("end");
const QString k_step = QStringLiteral("step");
const QString k_formula = QStringLiteral("formula");
const QString k_anti_formula = QStringLiteral("anti_formula");
const QString k_bits_width = QStringLiteral("bits_width");
const QString k_check = QStringLiteral("Check");
const QString k_combo = QStringLiteral("Combo");

const QString k_title_style = QStringLiteral(
    "background-color: qlineargradient(x1: 0, y1: 1, x2: 0, y2: 0, stop: 0.5 #9af3fb, stop: 0.8 #16c8ff, "
    "stop: 0.5 #74d8fb, stop: 1.0 #2399ff);border: 1px groove gray;border-radius: 6px;padding-left: "
    "6px;text-align: left;");

const QString k_load_title = QStringLiteral("Load monitor configuration");
const QString k_save_title = QStringLiteral("Save monitor configuration");
const QString k_bin_filter = QStringLiteral("Bin file (*.bin)");

// The thirteen scalar settings in the order of the record's fields.
const std::array<QString, 13> k_scalar_names = {
    QStringLiteral("monitor_time"), QStringLiteral("monitor_count"), QStringLiteral("temp_alpha"),
    QStringLiteral("vol_alpha"),    QStringLiteral("monitor_flag"),  QStringLiteral("monitor_mode"),
    QStringLiteral("ipeak_flag"),   QStringLiteral("volume_flag"),   QStringLiteral("vmax_flag"),
    QStringLiteral("temp_flag"),    QStringLiteral("vol_flag"),      QStringLiteral("temp_table_num"),
    QStringLiteral("vol_table_num")};

// Entry prefixes of a table, in the order of the entry's fields.
const std::array<QString, 5> k_temp_prefixes = {QStringLiteral("temp_mini_"), QStringLiteral("temp_max_"),
                                                QStringLiteral("temp_ipeak_"), QStringLiteral("temp_volume_"),
                                                QStringLiteral("temp_vmax_pct_")};
const std::array<QString, 5> k_vol_prefixes = {QStringLiteral("vol_mini_"), QStringLiteral("vol_max_"),
                                               QStringLiteral("vol_ipeak_"), QStringLiteral("vol_volume_"),
                                               QStringLiteral("vol_vmax_pct_")};

// The two numbers are equal but mean different things: how many names a column has, and which
// group stands for the last entry of a table whatever its size. With size 5 the entries 1 to 4
// belong to groups 1 to 4 and entry 5 to group 8.
const qint32 k_group_count = 8;
const qint32 k_last_group = 8;
// Table entries packed at most: far above the eight groups a table shows.
// A larger table size leaves the list shorter than its count, which the
// writer refuses, instead of running on for billions of entries.
const qint64 k_max_packed_entries = 256;

// The object names of one column, groups 1 to 8.
QStringList column_names(const QString &prefix)
{
    QStringList names;
    for (qint32 n = 1; n <= k_group_count; ++n) {
        names << prefix + QString::number(n);
    }
    return names;
}

// Picks a column by a word inside the flag's name; a flag with neither "ipeak" nor "volume" in it
// gets the vmax list. The lists are static so that a reference to them can be returned.
const QStringList &column_list(bool temp, const QString &column_flag)
{
    static const QStringList temp_ipeak = column_names(QStringLiteral("temp_ipeak_"));
    static const QStringList temp_volume = column_names(QStringLiteral("temp_volume_"));
    static const QStringList temp_vmax = column_names(QStringLiteral("temp_vmax_pct_"));
    static const QStringList vol_ipeak = column_names(QStringLiteral("vol_ipeak_"));
    static const QStringList vol_volume = column_names(QStringLiteral("vol_volume_"));
    static const QStringList vol_vmax = column_names(QStringLiteral("vol_vmax_pct_"));
    if (column_flag.contains(QStringLiteral("ipeak"))) {
        return temp ? temp_ipeak : vol_ipeak;
    }
    if (column_flag.contains(QStringLiteral("volume"))) {
        return temp ? temp_volume : vol_volume;
    }
    return temp ? temp_vmax : vol_vmax;
}

// A whole number truncated toward zero; values beyond the 64-bit range
// saturate and not-a-number gives 0.
qint64 truncate_to_i64(double value)
{
    // This test has to come first: comparisons with not-a-number are false, so it would pass both
    // limit checks below and reach a cast that is undefined for it.
    if (std::isnan(value)) {
        return 0;
    }
    // 2^63 is exact as a double; every double below it converts.
    constexpr double limit = 9223372036854775808.0;
    if (value >= limit) {
        return std::numeric_limits<qint64>::max();
    }
    if (value <= -limit) {
        return std::numeric_limits<qint64>::min();
    }
    return static_cast<qint64>(value);
}

// The detour over the signed 64-bit number keeps a negative value as its two's complement, so -1
// gives 0xFFFFFFFF. Casting a negative double straight to an unsigned type is undefined.
quint32 low_32(double value)
{
    return static_cast<quint32>(static_cast<quint64>(truncate_to_i64(value)));
}

// Higher bits are dropped without notice, so 65537 becomes 1. A caller that must not lose them has
// to test the value before it is narrowed, as pack_table does.
quint16 low_16(double value)
{
    return static_cast<quint16>(static_cast<quint64>(truncate_to_i64(value)));
}

// A decimal integer of the layout file as a raw 32-bit value (a negative
// number as its two's complement); text that is no such number gives 0.
quint32 decimal_value(const QString &text)
{
    bool ok = false;
    const qint64 number = text.toLongLong(&ok);
    // Both signed and unsigned 32-bit texts are accepted, from -2147483648 to 4294967295; "-1"
    // gives 0xFFFFFFFF.
    if (!ok || number < std::numeric_limits<qint32>::min() || number > std::numeric_limits<quint32>::max()) {
        return 0;
    }
    return static_cast<quint32>(number);
}

// A decimal number of the layout file; text that is no finite number gives 0.
double decimal_number(const QString &text)
{
    bool ok = false;
    const double number = text.toDouble(&ok);
    return ok && std::isfinite(number) ? number : 0.0;
}

// The two's complement width of an item, when it has a usable one.
bool bits_width(const CQvMonitorModule::AttributeMap &attributes, int &bits)
{
    const auto it = attributes.constFind(k_bits_width);
    if (it == attributes.constEnd()) {
        return false;
    }
    bool ok = false;
    const int width = it.value().toInt(&ok);
    // The upper bound of 63 keeps the shift by width - 1 in check_fits inside a signed 64-bit
    // number. When the result is false, bits keeps the caller's value.
    if (!ok || width < 1 || width > 63) {
        return false;
    }
    bits = width;
    return true;
}

// The group number of a table group: the text after the last "_" of its
// name (the whole name without one); 0 when that is no number.
qint32 group_number(const QString &name)
{
    bool ok = false;
    // lastIndexOf gives -1 when there is no underscore, and the + 1 then makes mid start at the
    // first character.
    const qint32 number = name.mid(name.lastIndexOf(QLatin1Char('_')) + 1).toInt(&ok);
    return ok ? number : 0;
}

// Replaces exactly one character at the end, so the text must end in a one-digit number: "Group_8"
// with "5" becomes "Group_5".
QString renumbered(QString text, const QString &number)
{
    text.chop(1);
    return text + number;
}

using FitCheck = std::function<void(const QString &name, double raw, quint64 field_maximum)>;

// Reads a table from the controls, one entry per group. Each value goes to check_fits as the full
// double before it is narrowed, because a lost high bit can no longer be seen afterwards.
void pack_table(const CQvMonitorModule *page, double size, const std::array<QString, 5> &prefixes,
                QList<SQvMonitorTableEntry> &table, const FitCheck &check_fits)
{
    // A size of 0 gives no entries. Size 3 reads groups 1, 2 and 8, since the entry whose number
    // equals the size is taken from the last group; unpack_table uses the same mapping, and the
    // two must stay in step.
    for (qint64 i = 1; double(i) <= size && i <= k_max_packed_entries; ++i) {
        const qint64 n = double(i) == size ? k_last_group : i;
        SQvMonitorTableEntry entry;
        // A field whose control does not exist stays 0 and is not checked.
        std::array<double, 5> values = {0, 0, 0, 0, 0};
        for (std::size_t f = 0; f < prefixes.size(); ++f) {
            const QString name = prefixes[f] + QString::number(n);
            if (page->get_control_value(name, values[f])) {
                // mini, max, ipeak and volume take 16 bits, vmax_pct 32.
                check_fits(name, values[f], f + 1 < prefixes.size() ? 0xFFFFu : 0xFFFFFFFFu);
            }
        }
        // The positions follow the prefix arrays: mini, max, ipeak, volume, vmax_pct. Reordering
        // the prefixes without these lines would swap fields in the record.
        entry.mini = low_16(values[0]);
        entry.max = low_16(values[1]);
        entry.ipeak = low_16(values[2]);
        entry.volume = low_16(values[3]);
        entry.vmax_pct = low_32(values[4]);
        table.append(entry);
    }
}

// What every control of the page shows, to be put back as it was.
struct SShown
{
    QWidget *control;
    double value;
};

// Takes the number each spin box shows, not the raw number behind it. Whoever wants to restore the
// page fully must also keep a copy of m_raw_numbers.
QList<SShown> shown_values(const CQvMonitorModule &page)
{
    QList<SShown> shown;
    for (const auto &section : page.controls()) {
        for (QWidget *control : section) {
            if (const auto *spin = qobject_cast<QDoubleSpinBox *>(control)) {
                shown.append({control, spin->value()});
            } else if (const auto *combo = qobject_cast<CQvComboBox *>(control)) {
                shown.append({control, double(combo->value())});
            } else if (const auto *check = qobject_cast<CQvCheckBox *>(control)) {
                shown.append({control, double(check->value())});
            }
        }
    }
    return shown;
}

// The spin boxes are set without m_setting_value, so a box whose number changes drops its entry in
// m_raw_numbers. The caller therefore has to put m_raw_numbers back after this call, not before
// it.
void show_again(const QList<SShown> &shown)
{
    for (const SShown &item : shown) {
        if (auto *spin = qobject_cast<QDoubleSpinBox *>(item.control)) {
            spin->setValue(item.value);
        } else if (auto *combo = qobject_cast<CQvComboBox *>(item.control)) {
            // The value was stored as a double, which holds every 32-bit whole number exactly, so
            // the cast back loses nothing.
            combo->set_value(quint32(item.value));
        } else if (auto *check = qobject_cast<CQvCheckBox *>(item.control)) {
            check->set_value(quint32(item.value));
        }
    }
}

// The reverse of pack_table: entry number size goes to group 8, the others to the group of their
// own number. With size 3 the entries land in groups 1, 2 and 8. The results of set_control_value
// are not looked at, so a value without a control is passed over.
void unpack_table(CQvMonitorModule *page, const QList<SQvMonitorTableEntry> &table, quint32 size,
                  const std::array<QString, 5> &prefixes)
{
    // The loop runs over the entries that are there, while size only decides which of them is the
    // last one.
    for (qint64 i = 1; i <= table.size(); ++i) {
        const qint64 n = i == qint64(size) ? k_last_group : i;
        const SQvMonitorTableEntry &entry = table.at(int(i - 1));
        const QString number = QString::number(n);
        page->set_control_value(prefixes[0] + number, entry.mini);
        page->set_control_value(prefixes[1] + number, entry.max);
        page->set_control_value(prefixes[2] + number, entry.ipeak);
        page->set_control_value(prefixes[3] + number, entry.volume);
        page->set_control_value(prefixes[4] + number, entry.vmax_pct);
    }
}

}  // namespace

CQvMonitorModule::CQvMonitorModule(const QString &layout_path, const QString &digest, QWidget *parent,
                                   CQvGlobalFunction *global_function, const QString &chip_name, const QString &version)
    : QWidget(parent), m_global_function(global_function), m_chip_name(chip_name), m_version(version)
{
    // The order matters. connectSlotsByName finds child widgets by object name, so they must exist
    // by then, and slots such as on_temp_flag_m_value_changed depend on the object names in the
    // layout. The two size slots are then called by hand to lay the tables out for the default
    // sizes. When the build stopped early, they find no combo and return.
    create_xml(layout_path);
    build_page(layout_path, digest);
    QMetaObject::connectSlotsByName(this);
    on_temp_table_num_m_value_changed();
    on_vol_table_num_m_value_changed();
}

CQvMonitorModule::~CQvMonitorModule()
{
    // m_xml is created without a parent, so the page has to free it itself.
    delete m_xml;
}

// ---------------------------------------------------------------- building

void CQvMonitorModule::create_xml(const QString &layout_path)
{
    delete m_xml;
    m_xml = new CQvXmlOperate(qv_local_path(layout_path));
}

void CQvMonitorModule::build_page(const QString &layout_path, const QString &digest)
{
    // The digest is compared on the very bytes that are then parsed.
    QByteArray bytes;
    // The checks up to the parse come before any widget is created, so a layout that is missing,
    // unreadable, different from its digest or not parsable leaves an empty page with m_built not
    // set.
    if (layout_path.isEmpty()
        || qv_read_regular_file(qv_local_path(layout_path), g_text_file_max_bytes, &bytes) != EQvFileRead::Read) {
        return;
    }
    // An empty digest skips the comparison.
    if (!digest.isEmpty() && get_bytes_md5(bytes) != digest) {
        return;
    }
    if (!m_xml->load_bytes(bytes)) {
        return;
    }

    auto *layout = new QHBoxLayout(this);
    auto *side_bar = new QGroupBox(this);
    auto *tables = new QWidget(this);
    // tables gets its layout here, before it goes into the scroll area: Qt does not show a widget
    // whose layout is added after QScrollArea::setWidget. That call also makes the scroll area the
    // owner of tables.
    create_side_bar(side_bar);
    create_tables(tables);

    layout->addWidget(side_bar);
    auto *scroll = new QScrollArea(this);
    scroll->setBackgroundRole(QPalette::Base);
    scroll->setFrameShape(QFrame::NoFrame);
    scroll->setWidgetResizable(true);
    scroll->setWidget(tables);
    layout->addWidget(scroll);
    m_built = true;
}

// Uses the first "Monitor" element of the document. Without one the result is a null element,
// which child_elements turns into an empty list, so callers can chain the two without a test.
QDomElement CQvMonitorModule::monitor_element() const
{
    const QList<QDomElement> monitors = m_xml->get_elements_by_tag(k_monitor);
    return monitors.isEmpty() ? QDomElement() : monitors.first();
}

QList<QDomElement> CQvMonitorModule::child_elements(const QDomElement &element) const
{
    QList<QDomElement> children;
    if (element.isNull()) {
        return children;
    }
    for (const QDomElement &child : m_xml->get_child_elements(element)) {
        if (!child.isNull()) {
            children.append(child);
        }
    }
    return children;
}

// Walks Monitor, SideBar, group and item. The group level only nests the items and leaves no trace
// on the page. The widgets start as children of the page and move under side_bar when they are
// added to its layout.
void CQvMonitorModule::create_side_bar(QWidget *side_bar)
{
    auto *layout = new QVBoxLayout(side_bar);
    auto *load = new QPushButton(QStringLiteral("Load"), this);
    auto *save = new QPushButton(QStringLiteral("Save"), this);

    for (const QDomElement &section : child_elements(monitor_element())) {
        if (section.tagName() != k_side_bar) {
            continue;
        }
        for (const QDomElement &group : child_elements(section)) {
            for (const QDomElement &item : child_elements(group)) {
                const AttributeMap attributes = m_xml->get_attributes(item);
                // An item without all four attributes is skipped entirely: it gets no control and
                // no entry in m_attributes.
                if (!attributes.contains(k_control_type) || !attributes.contains(k_name)
                    || !attributes.contains(k_object_name) || !attributes.contains(k_default)) {
                    continue;
                }
                const QString object_name = attributes.value(k_object_name);
                // Items that repeat an object name replace the earlier entry here and in
                // m_controls, so a lookup finds the later one.
                m_attributes.insert(object_name, attributes);
                const QString type = attributes.value(k_control_type);
                if (type == k_check) {
                    const QString name = attributes.value(k_name);
                    auto *box = new CQvCheckBox(this, name, 1, decimal_value(attributes.value(k_default)), name);
                    m_check_boxes.append(box);
                    m_controls[k_side_bar].insert(object_name, box);
                    box->setObjectName(object_name);
                } else if (type == k_combo) {
                    CQvComboBox *combo = create_combo(attributes);
                    // create_combo gives null for an item without "start", an attribute that the
                    // test above does not ask for.
                    if (combo) {
                        m_combo_boxes.append(combo);
                        m_controls[k_side_bar].insert(object_name, combo);
                        combo->setObjectName(object_name);
                    }
                }
            }
        }
    }

    // These names tie the buttons to on_load_btn_clicked and on_save_btn_clicked through
    // connectSlotsByName. The buttons are not put in m_controls, so switching the page off leaves
    // them usable.
    load->setObjectName(QStringLiteral("load_btn"));
    save->setObjectName(QStringLiteral("save_btn"));
    side_bar->setFixedWidth(150);

    layout->addWidget(load);
    layout->addWidget(save);
    layout->addStretch(1);
    // Check boxes come first and combos after them, each kind in layout order, however the two are
    // mixed in the file.
    for (CQvCheckBox *box : qAsConst(m_check_boxes)) {
        layout->addWidget(box);
    }
    for (CQvComboBox *combo : qAsConst(m_combo_boxes)) {
        layout->addWidget(new QLabel(combo->name(), this));
        layout->addWidget(combo);
    }
}

// The order on the page is fixed here and does not follow the order of the sections in the layout
// file.
void CQvMonitorModule::create_tables(QWidget *tables)
{
    auto *layout = new QVBoxLayout(tables);
    for (const QString &name : {k_header, k_temp_data, k_vol_data}) {
        auto *section = new QWidget(this);
        create_section(section, name);
        layout->addWidget(section);
    }
}

// When several children have the name, the last one wins; when none has it, element is left as it
// was.
bool CQvMonitorModule::find_section(const QString &section_name, QDomElement &element) const
{
    bool found = false;
    for (const QDomElement &child : child_elements(monitor_element())) {
        if (child.tagName() == section_name) {
            element = child;
            found = true;
        }
    }
    return found;
}

// Builds one titled area: a box per group, and in it a label above a control for each item. For
// the two tables it also records what apply_table_size needs later, namely the boxes by number and
// the labels of the last group.
void CQvMonitorModule::create_section(QWidget *section, const QString &section_name)
{
    auto *layout = new QVBoxLayout(section);
    auto *title = new QLabel(section_name, this);
    title->setFixedHeight(20);
    title->setStyleSheet(k_title_style);
    layout->addWidget(title);

    QDomElement element;
    // A section missing from the layout still shows its title, with nothing below it.
    if (!find_section(section_name, element)) {
        return;
    }
    const bool temp = section_name == k_temp_data;
    const bool numbered = temp || section_name == k_vol_data;
    qint32 number = 0;
    for (const QDomElement &group : child_elements(element)) {
        auto *box = new QGroupBox(this);
        auto *group_layout = new QHBoxLayout(box);
        if (group.hasAttribute(k_name)) {
            const QString name = group.attribute(k_name);
            box->setTitle(name);
            if (numbered) {
                // The box is filed under the number in its name, such as 3 for a name ending in
                // "_3". apply_table_size compares this key with the table size.
                number = group_number(name);
                (temp ? m_temp_groups : m_vol_groups).insert(number, box);
            }
        }

        for (const QDomElement &item : child_elements(group)) {
            const AttributeMap attributes = m_xml->get_attributes(item);
            if (!attributes.contains(k_name) || !attributes.contains(k_object_name)) {
                continue;
            }
            const QString object_name = attributes.value(k_object_name);
            m_attributes.insert(object_name, attributes);
            auto *item_layout = new QVBoxLayout;
            auto *label = new QLabel(attributes.value(k_name), this);
            item_layout->addWidget(label);
            // These labels are kept because the last group is renumbered to the current table
            // size, labels included.
            if (numbered && number == k_last_group) {
                (temp ? m_temp_last_labels : m_vol_last_labels).append(label);
            }

            QWidget *control = nullptr;
            // An item without control_type is a number and gets a spin box. A type other than
            // "Combo" gets no control here.
            if (!attributes.contains(k_control_type)) {
                control = create_spin_box(attributes);
            } else if (attributes.value(k_control_type) == k_combo) {
                control = create_combo(attributes);
            }
            // Without a control the label still takes its place in the row, but the name is not in
            // m_controls, so reading or setting it reports failure.
            if (control) {
                item_layout->addWidget(control);
                control->setObjectName(object_name);
                m_controls[section_name].insert(object_name, control);
            }
            group_layout->addLayout(item_layout);
        }
        layout->addWidget(box);
    }
}

// Gives null when an attribute is missing. The list comes from "start": "0:Off,1:On" makes the
// entries 0 with "Off" and 1 with "On", and a plain "5" makes 5 with "5".
CQvComboBox *CQvMonitorModule::create_combo(const AttributeMap &attributes)
{
    if (!attributes.contains(k_name) || !attributes.contains(k_default) || !attributes.contains(k_start)) {
        return nullptr;
    }
    QvEntryList entries;
    // Every part is an entry, empty ones too: "value:text". A part without
    // ":" is both the value and the text.
    for (const QString &part : attributes.value(k_start).split(QLatin1Char(','))) {
        const int colon = part.indexOf(QLatin1Char(':'));
        if (colon < 0) {
            entries.append(qMakePair(decimal_value(part), part));
        } else {
            // Takes the text between the first and second colon, so "2:a:b" is shown as "a".
            entries.append(qMakePair(decimal_value(part.left(colon)), part.section(QLatin1Char(':'), 1, 1)));
        }
    }
    return new CQvComboBox(this, attributes.value(k_name), QString(), false, false, false,
                           decimal_value(attributes.value(k_default)), entries);
}

// Gives null when one of the four number attributes is missing. An attribute that is there but
// holds no finite number counts as 0.
CQvDspDoubleSpinBox *CQvMonitorModule::create_spin_box(const AttributeMap &attributes)
{
    if (!attributes.contains(k_start) || !attributes.contains(k_end) || !attributes.contains(k_default)
        || !attributes.contains(k_step)) {
        return nullptr;
    }
    auto *box = new CQvDspDoubleSpinBox(this, decimal_number(attributes.value(k_step)),
                                        decimal_number(attributes.value(k_start)),
                                        decimal_number(attributes.value(k_end)),
                                        decimal_number(attributes.value(k_default)), QString(), false);
    // A change that does not come from set_control_value, such as typing, makes the remembered raw
    // number stale, so it is dropped and the raw value is worked out from the shown number again.
    connect(box, QOverload<double>::of(&QDoubleSpinBox::valueChanged), this, [this, box] {
        if (!m_setting_value) {
            m_raw_numbers.remove(box);
        }
    });
    return box;
}

// ---------------------------------------------------------------- values

namespace {

// The formula with every "val" replaced by value (fixed, 8 decimals; a
// negative value in parentheses).
QString formula_expression(const QString &formula, double value)
{
    // Fixed notation keeps exponents such as 1e-05 out of the expression. With "val*2048" a value
    // of -0.5 gives "(-0.50000000)*2048".
    QString number = QString::number(value, 'f', 8);
    // A sign right after an operator is no expression; in parentheses it is.
    if (number.startsWith(QLatin1Char('-'))) {
        number = QLatin1Char('(') + number + QLatin1Char(')');
    }
    QString expression = formula;
    expression.replace(QStringLiteral("val"), number, Qt::CaseSensitive);
    return expression;
}

// Both formulas, so that a raw number has a shown number and back.
bool scaled_both_ways(const CQvMonitorModule::AttributeMap &attributes)
{
    // value() gives an empty string for a missing attribute, so missing and empty formulas count
    // alike here.
    return !attributes.value(k_formula).isEmpty() && !attributes.value(k_anti_formula).isEmpty();
}

}  // namespace

// An empty formula gives 0, not the value unchanged. Callers that want the value unchanged must
// test for the attribute first.
double CQvMonitorModule::eval_formula(const QString &formula, double value)
{
    if (formula.isEmpty()) {
        return 0;
    }
    return calc_expression(formula_expression(formula, value));
}

// One name may exist in several sections, and each of its controls is returned. An unknown name
// gives an empty list.
QList<QWidget *> CQvMonitorModule::controls_named(const QString &name) const
{
    QList<QWidget *> controls;
    for (const ControlMap &section : m_controls) {
        if (QWidget *control = section.value(name)) {
            controls.append(control);
        }
    }
    return controls;
}

// Turns the shown number into the raw one, trying in turn: no formula, so the number itself; the
// raw number remembered from set_control_value; a whole raw number that would be shown as this
// number; and last the formula's own result.
double CQvMonitorModule::scaled_value(const QDoubleSpinBox *spin, const AttributeMap &attributes) const
{
    const double v = spin->value();
    if (!attributes.contains(k_formula)) {
        return v;
    }
    const QString formula = attributes.value(k_formula);
    if (formula.isEmpty()) {
        return 0;
    }
    // The remembered number comes before any calculation because rounding to the box's decimals
    // may have lost digits that the formula cannot bring back.
    const auto loaded = m_raw_numbers.constFind(spin);
    if (loaded != m_raw_numbers.constEnd()) {
        return loaded.value();
    }
    if (scaled_both_ways(attributes)) {
        // A number the box shows for a raw number (its rounding to the box's
        // decimals) stands for it: 0.000488281 is 1/2048 shown, raw 1 of
        // val*2048, not the 0.99999744 the formula makes of it. The box may
        // hold more digits than it shows (Qt's steps from a number off the
        // grid), so the number is compared as shown.
        const QString anti_formula = attributes.value(k_anti_formula);
        const double shown_v = spin_rounding(v, spin->decimals());
        const double below = std::trunc(calc_formula_whole(formula, v));
        // The neighbours are tried too, since rounding of the shown number can push the formula's
        // result just past a whole number. For the example above with nine decimals, raw 0 would
        // show as 0 and is refused, while raw 1 shows as 0.000488281 and is returned.
        for (const double raw : {below, below + 1, below - 1}) {
            const double shown = spin_rounding(eval_formula(anti_formula, raw), spin->decimals());
            // A candidate outside the box's range is refused, because the box could not show it.
            if (shown == shown_v && shown >= spin->minimum() && shown <= spin->maximum()) {
                return raw;
            }
        }
    }
    // Any other number: 0.29 * 100 is 29, not the 28 that its rounding noise
    // would cut to; 60000000.07 * 10 is 600000000.7, cut to 600000000 as a
    // real fraction is at any size.
    return calc_expression_whole(formula_expression(formula, v));
}

// Reads the raw value of a control: first the formula, then the two's complement. When nothing is
// found, value is left alone and the result is false. With the name in several sections, the last
// control read decides.
bool CQvMonitorModule::get_control_value(const QString &name, double &value) const
{
    bool found = false;
    for (QWidget *control : controls_named(name)) {
        if (auto *spin = qobject_cast<QDoubleSpinBox *>(control)) {
            const auto attributes = m_attributes.constFind(name);
            if (attributes == m_attributes.constEnd()) {
                continue;
            }
            double v = scaled_value(spin, attributes.value());
            int bits = 0;
            // The width counts only when m_global_function is set. set_control_value and
            // check_fits use the same condition; if one of them differed, a value could be packed
            // one way and unpacked another.
            if (m_global_function && bits_width(attributes.value(), bits)) {
                v = double(to_complement_value(truncate_to_i64(v), bits));
            }
            value = v;
            found = true;
        } else if (auto *combo = qobject_cast<CQvComboBox *>(control)) {
            value = combo->value();
            found = true;
        } else if (auto *check = qobject_cast<CQvCheckBox *>(control)) {
            value = check->value();
            found = true;
        }
    }
    return found;
}

// Undoes get_control_value in the opposite order: the sign is restored from the two's complement
// first, and then anti_formula makes the number to show. Every control of that name is set, and
// the result is false when there is none.
bool CQvMonitorModule::set_control_value(const QString &name, double raw)
{
    bool taken = false;
    for (QWidget *control : controls_named(name)) {
        if (auto *spin = qobject_cast<QDoubleSpinBox *>(control)) {
            const auto attributes = m_attributes.constFind(name);
            if (attributes == m_attributes.constEnd()) {
                continue;
            }
            double v = raw;
            int bits = 0;
            if (m_global_function && bits_width(attributes.value(), bits)) {
                v = double(to_signed_value_strict(truncate_to_i64(raw), bits));
            }
            // Keeps the signed raw number from before anti_formula, in the form scaled_value
            // returns it; get_control_value applies the two's complement afterwards.
            const double number = v;
            // An anti_formula that is present but empty sets the box to 0, just as an empty
            // formula reads as 0.
            if (attributes.value().contains(k_anti_formula)) {
                v = eval_formula(attributes.value().value(k_anti_formula), v);
            }
            {
                // While this is true, the valueChanged handler leaves m_raw_numbers alone. The
                // guard puts the old state back at the end of the block.
                const QScopedValueRollback<bool> setting(m_setting_value, true);
                spin->setValue(v);
            }
            // The box keeps the raw number it shows, whatever its decimals
            // round the shown number to; not one it could not show.
            if (scaled_both_ways(attributes.value()) && spin->value() == spin_rounding(v, spin->decimals())) {
                m_raw_numbers.insert(spin, number);
            } else {
                m_raw_numbers.remove(spin);
            }
            taken = true;
        } else if (auto *combo = qobject_cast<CQvComboBox *>(control)) {
            combo->set_value(low_32(raw));
            taken = true;
        } else if (auto *check = qobject_cast<CQvCheckBox *>(control)) {
            check->set_value(low_32(raw));
            taken = true;
        }
    }
    return taken;
}

bool CQvMonitorModule::set_control_enabled(const QString &name, bool on)
{
    const QList<QWidget *> controls = controls_named(name);
    for (QWidget *control : controls) {
        control->setEnabled(on);
    }
    return !controls.isEmpty();
}

// An empty list of names means the whole section; section is read only in that case.
bool CQvMonitorModule::set_controls_enabled(const QStringList &names, const QString &section, bool on)
{
    bool result = false;
    const QStringList list = names.isEmpty() ? QStringList(m_controls.value(section).keys()) : names;
    for (const QString &name : list) {
        result = set_control_enabled(name, on);
    }
    return result;
}

// ---------------------------------------------------------------- switches

void CQvMonitorModule::apply_item_flag(const QString &table_flag, const QString &column_flag)
{
    // A column is usable only while both its table's flag and its own flag are set. If either
    // check box is missing from the side bar, the column keeps its state.
    const ControlMap side_bar = m_controls.value(k_side_bar);
    auto *table = qobject_cast<CQvCheckBox *>(side_bar.value(table_flag));
    auto *column = qobject_cast<CQvCheckBox *>(side_bar.value(column_flag));
    if (!table || !column) {
        return;
    }
    const bool on = table->value() != 0 && column->value() != 0;
    set_controls_enabled(column_list(table_flag.startsWith(QStringLiteral("temp")), column_flag), QString(), on);
}

// The whole section follows the table's flag first, and the three columns are corrected after
// that. In the other order the loop would enable a column whose own flag is off. With temp_flag on
// and ipeak_flag off, temp_ipeak_1 to temp_ipeak_8 end up disabled.
void CQvMonitorModule::apply_table_flag(const QString &table_flag, const QString &section_name)
{
    auto *flag = qobject_cast<CQvCheckBox *>(m_controls.value(k_side_bar).value(table_flag));
    if (flag) {
        const bool on = flag->value() != 0;
        for (const QString &name : m_controls.value(section_name).keys()) {
            set_control_enabled(name, on);
        }
    }
    apply_item_flag(table_flag, QStringLiteral("ipeak_flag"));
    apply_item_flag(table_flag, QStringLiteral("volume_flag"));
    apply_item_flag(table_flag, QStringLiteral("vmax_flag"));
}

void CQvMonitorModule::on_monitor_flag_m_value_changed()
{
    // The state is read from the check box that sent the signal, so a plain call from outside a
    // slot has no sender and does nothing.
    auto *box = qobject_cast<CQvCheckBox *>(sender());
    if (!box) {
        return;
    }
    const bool on = box->value() != 0;
    for (auto section = m_controls.cbegin(); section != m_controls.cend(); ++section) {
        for (QWidget *control : section.value()) {
            control->setEnabled(on);
        }
    }
    // The flag itself must stay enabled, or the page could not be switched on again.
    set_control_enabled(QStringLiteral("monitor_flag"), true);
    // Switching on has just enabled everything, so the table and column flags must be applied
    // again. When switching off this is left out, because it would enable the tables whose flags
    // are set.
    if (on) {
        on_temp_flag_m_value_changed();
        on_vol_flag_m_value_changed();
    }
}

// A column flag applies to both tables, each in combination with that table's own flag.
void CQvMonitorModule::on_ipeak_flag_m_value_changed()
{
    apply_item_flag(QStringLiteral("temp_flag"), QStringLiteral("ipeak_flag"));
    apply_item_flag(QStringLiteral("vol_flag"), QStringLiteral("ipeak_flag"));
}

void CQvMonitorModule::on_volume_flag_m_value_changed()
{
    apply_item_flag(QStringLiteral("temp_flag"), QStringLiteral("volume_flag"));
    apply_item_flag(QStringLiteral("vol_flag"), QStringLiteral("volume_flag"));
}

void CQvMonitorModule::on_vmax_flag_m_value_changed()
{
    apply_item_flag(QStringLiteral("temp_flag"), QStringLiteral("vmax_flag"));
    apply_item_flag(QStringLiteral("vol_flag"), QStringLiteral("vmax_flag"));
}

void CQvMonitorModule::on_temp_flag_m_value_changed()
{
    apply_table_flag(QStringLiteral("temp_flag"), k_temp_data);
}

void CQvMonitorModule::on_vol_flag_m_value_changed()
{
    apply_table_flag(QStringLiteral("vol_flag"), k_vol_data);
}

// ---------------------------------------------------------------- table sizes

void CQvMonitorModule::apply_table_size(const QString &name)
{
    auto *combo = qobject_cast<CQvComboBox *>(m_controls.value(k_side_bar).value(name));
    if (!combo) {
        return;
    }
    // The size is the number in the combo's text, and text that is no number counts as 0.
    const double size = decimal_number(combo->text());
    const bool temp = name.startsWith(QStringLiteral("temp"));
    const QMap<qint32, QGroupBox *> &groups = temp ? m_temp_groups : m_vol_groups;
    const QList<QLabel *> &labels = temp ? m_temp_last_labels : m_vol_last_labels;
    const QString number = QString::number(size, 'g', 6);
    for (auto it = groups.cbegin(); it != groups.cend(); ++it) {
        const qint32 k = it.key();
        QGroupBox *box = it.value();
        // With eight groups and size 5, groups 1 to 4 are shown, 5 to 7 are hidden, and group 8
        // stays and is retitled as number 5. That is the group pack_table reads for the last
        // entry. The test relies on the groups being numbered from 1 without gaps, so that the
        // highest number equals their count.
        if (k < size) {
            box->show();
        } else if (k == groups.size()) {
            box->setTitle(renumbered(box->title(), number));
            for (QLabel *label : labels) {
                label->setText(renumbered(label->text(), number));
            }
        } else {
            box->hide();
        }
    }
}

void CQvMonitorModule::update_tables()
{
    on_temp_table_num_m_value_changed();
    on_vol_table_num_m_value_changed();
}

void CQvMonitorModule::on_temp_table_num_m_value_changed()
{
    apply_table_size(QStringLiteral("temp_table_num"));
}

void CQvMonitorModule::on_vol_table_num_m_value_changed()
{
    apply_table_size(QStringLiteral("vol_table_num"));
}

// ---------------------------------------------------------------- record

void CQvMonitorModule::check_fits(const QString &name, double raw, quint64 field_maximum, QString *unfit) const
{
    // Only the first value that does not fit is reported. A null unfit means that the caller does
    // not want the check.
    if (unfit == nullptr || !unfit->isEmpty()) {
        return;
    }
    // The file keeps the low bits of the whole part (a real fraction is cut).
    qint64 whole = truncate_to_i64(raw);
    // A negative number never fits, as the file holds unsigned fields. Numbers with a two's
    // complement width have been made non-negative before they get here.
    bool fits = whole >= 0 && quint64(whole) <= field_maximum;
    // A two's complement width of b bits shows -2^(b-1) to 2^(b-1) - 1 again;
    // a value beyond would load as another (-200 in 8 bits as 56).
    for (QWidget *control : controls_named(name)) {
        const auto *spin = qobject_cast<QDoubleSpinBox *>(control);
        const auto attributes = m_attributes.constFind(name);
        int bits = 0;
        if (spin && attributes != m_attributes.constEnd() && m_global_function
            && bits_width(attributes.value(), bits)) {
            const qint64 shown = truncate_to_i64(scaled_value(spin, attributes.value()));
            // For 8 bits half is 128, so -128 to 127 pass.
            const qint64 half = qint64(1) << (bits - 1);
            if (shown < -half || shown >= half) {
                // The message then names the number before the reduction, -200 in the example,
                // instead of the 56 it turned into.
                whole = shown;
                fits = false;
            }
        }
    }
    if (!fits) {
        *unfit = QStringLiteral("The value %1 of \"%2\" does not fit in the monitor configuration bin file.")
                     .arg(whole)
                     .arg(name);
    }
}

// Collects the page into a record. complete becomes true only at the very end; if a scalar control
// is missing, the record holds just the chip name and version.
SQvMonitorParam CQvMonitorModule::pack_config(bool *complete, QString *unfit) const
{
    SQvMonitorParam config;
    config.chip_name = m_chip_name;
    config.data_version = m_version;
    if (complete) {
        *complete = false;
    }

    std::array<double, 13> values{};
    // All thirteen values are read before the first is stored, so a missing control cannot leave
    // the scalar fields half filled.
    for (std::size_t i = 0; i < k_scalar_names.size(); ++i) {
        if (!get_control_value(k_scalar_names[i], values[i])) {
            return config;
        }
    }
    // The indexes follow k_scalar_names, and so does the array in unpack_config; a new or moved
    // name has to be changed in all three places.
    config.monitor_time = low_32(values[0]);
    config.monitor_count = low_32(values[1]);
    config.temp_alpha = low_32(values[2]);
    config.vol_alpha = low_32(values[3]);
    config.monitor_flag = low_32(values[4]);
    config.monitor_mode = low_32(values[5]);
    config.ipeak_flag = low_32(values[6]);
    config.volume_flag = low_32(values[7]);
    config.vmax_flag = low_32(values[8]);
    config.temp_flag = low_32(values[9]);
    config.vol_flag = low_32(values[10]);
    config.temp_table_num = low_32(values[11]);
    config.vol_table_num = low_32(values[12]);
    // check_fits records a problem only while unfit is empty, so text left over from an earlier
    // call would hide every new one.
    if (unfit) {
        unfit->clear();
    }
    const FitCheck fits = [this, unfit](const QString &name, double raw, quint64 field_maximum) {
        check_fits(name, raw, field_maximum, unfit);
    };
    // The scalars are checked before the tables, so a scalar that does not fit is the one reported
    // when both have problems.
    for (std::size_t i = 0; i < k_scalar_names.size(); ++i) {
        fits(k_scalar_names[i], values[i], 0xFFFFFFFFu);
    }

    // Elements 11 and 12 are temp_table_num and vol_table_num, here as the doubles read from the
    // page and not yet cut to 32 bits.
    pack_table(this, values[11], k_temp_prefixes, config.temp_table, fits);
    pack_table(this, values[12], k_vol_prefixes, config.vol_table, fits);
    if (complete) {
        *complete = true;
    }
    return config;
}

// Puts a record on the page. A scalar without a control ends the work with false before any table
// entry is set.
bool CQvMonitorModule::unpack_config(const SQvMonitorParam &config)
{
    const std::array<quint32, 13> values = {
        config.monitor_time, config.monitor_count,  config.temp_alpha,   config.vol_alpha, config.monitor_flag,
        config.monitor_mode, config.ipeak_flag,     config.volume_flag,  config.vmax_flag, config.temp_flag,
        config.vol_flag,     config.temp_table_num, config.vol_table_num};
    for (std::size_t i = 0; i < k_scalar_names.size(); ++i) {
        if (!set_control_value(k_scalar_names[i], values[i])) {
            return false;
        }
    }
    // The table sizes come from the record, as they decide which entry goes to the last group.
    unpack_table(this, config.temp_table, config.temp_table_num, k_temp_prefixes);
    unpack_table(this, config.vol_table, config.vol_table_num, k_vol_prefixes);
    return true;
}

// ---------------------------------------------------------------- files

void CQvMonitorModule::log(const QString &text, EQvLogType type)
{
    if (m_global_function) {
        m_global_function->print_log(text, type, true);
    }
}

// Without m_global_function the outcome is neither logged nor shown in a message box.
void CQvMonitorModule::report(bool ok, const QString &title, const QString &log_text, const QString &box_text)
{
    if (!m_global_function) {
        return;
    }
    log(log_text, ok ? EQvLogType::Info : EQvLogType::Error);
    if (ok) {
        CQvDialogSeam::information(this, title, box_text, QMessageBox::Ok);
    } else {
        CQvDialogSeam::critical(this, title, box_text, QMessageBox::Ok);
    }
}

// Loads a file in three steps: read it into a record, put the record on the page, and pack the
// page again to compare. Cancelling the dialog is logged and changes nothing.
void CQvMonitorModule::on_load_btn_clicked()
{
    SQvMonitorParam config;
    config.chip_name = m_chip_name;
    const QString path = CQvDialogSeam::open_file_name(this, k_load_title, QString(), k_bin_filter);
    if (path.isEmpty()) {
        log(QStringLiteral("Cancel load monitor configuration"), EQvLogType::Info);
        return;
    }
    // Both copies must be taken before unpack_config touches the controls. The raw numbers are
    // kept separately because they cannot always be worked out from the shown ones.
    const QList<SShown> before = shown_values(*this);
    const QHash<const QDoubleSpinBox *, double> raw_numbers_before = m_raw_numbers;
    // The page is touched only when the file was read successfully.
    bool ok = m_bin_file.load_file(path, config) && unpack_config(config);
    // A value of 300 for a box that ends at 200, for example, would be clamped to 200, packed as
    // 200 and so differ from the record.
    if (ok && !CQvMonitorBinFile::first_difference(config, pack_config()).isEmpty()) {
        // A value beyond its control's range, or a table the page cannot
        // lay out, would be shown and saved as another value: the page
        // goes back to what it showed.
        log(QStringLiteral("The monitor configuration bin file %1 holds values the page cannot show.").arg(path),
            EQvLogType::Error);
        show_again(before);
        // This comes after show_again, because setting the boxes back drops the raw numbers of
        // those that change.
        m_raw_numbers = raw_numbers_before;
        ok = false;
    }
    if (ok) {
        report(true, k_load_title, QStringLiteral("Load monitor configuration bin file %1 success!").arg(path),
               QStringLiteral("load monitor configuration bin file %1 success!").arg(path));
    } else {
        report(false, k_load_title, QStringLiteral("Load monitor configuration bin file %1 error!").arg(path),
               QStringLiteral("load monitor configuration bin file %1 error!").arg(path));
    }
}

void CQvMonitorModule::on_save_btn_clicked()
{
    const QString path = CQvDialogSeam::save_file_name(this, k_save_title, QString(), k_bin_filter);
    if (path.isEmpty()) {
        log(QStringLiteral("Cancel save monitor configuration"), EQvLogType::Info);
        return;
    }
    // The writer replaces the file only once the whole new file is written;
    // a page whose settings are incomplete writes nothing, and neither does
    // one with a value that the file would give back as another (the file
    // keeps 16 or 32 bits of a raw value that is no negative number).
    bool complete = false;
    QString unfit;
    // An incomplete page leaves unfit empty, so in that case only the general error below is
    // given. A value that does not fit is logged by name first.
    const SQvMonitorParam config = pack_config(&complete, &unfit);
    if (complete && !unfit.isEmpty()) {
        log(unfit, EQvLogType::Error);
    }
    // The order of the conditions matters: save_file is reached only when every setting was found
    // and fits, so the chosen file is not touched otherwise.
    const bool ok = complete && unfit.isEmpty() && m_bin_file.save_file(path, config);
    const QString text = ok ? QStringLiteral("save monitor configuration bin file %1 success!").arg(path)
                            : QStringLiteral("save monitor configuration bin file %1 error!").arg(path);
    report(ok, k_save_title, text, text);
}
