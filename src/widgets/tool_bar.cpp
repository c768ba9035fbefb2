/*
 * Turns a layout document into tool bars and connects their controls to the window. The
 * constructor loads first, which fills m_bar_names and bar_items in step, and then builds one bar
 * for each index. Each item's attributes go into a map that decides which control is created, how
 * it is registered and which signal is bound. Registration stores the widget and its tool-bar
 * action under the same key, and the later lookups and the visible and enabled setters work from
 * those two maps. A failed load leaves the lists empty, so building then adds no bar.
 */
#include "widgets/tool_bar.h"

#include "core/global_consts.h"
#include "core/xml_operate.h"
#include "widgets/bar_builder.h"
#include "widgets/control_host.h"
#include "widgets/double_spin_box.h"
#include "widgets/double_spin_slider_box.h"
#include "widgets/layout_file.h"
#include "widgets/line_edit.h"
#include "widgets/switch_button.h"

#include <QAction>
#include <QCheckBox>
#include <QComboBox>
#include <QDomNamedNodeMap>
#include <QIcon>
#include <QLabel>
#include <QMainWindow>
#include <QPushButton>
#include <QSlider>
#include <QStyledItemDelegate>

namespace {

// Key that set_controls_enabled skips and set_connect_switch_enabled looks up, so an item needs
// exactly this name to be handled apart from the rest.
const QString k_switch_connect = QStringLiteral("switch_connect");
const QString k_label_suffix = QStringLiteral("_lbl");
// Sliders read their enabled state from this attribute, whereas combo boxes, line edits, check
// boxes and push buttons read g_xml_enabled.
const QString k_slider_enable = QStringLiteral("enable");
// create_slider uses a slider's settings only when all five of these are present.
const QStringList k_slider_settings = {QStringLiteral("start"), QStringLiteral("min"), QStringLiteral("max"),
                                       QStringLiteral("interval"), QStringLiteral("unit")};

// Copies the attributes into a map, so that callers can read an absent one with value() and get an
// empty string instead of having to test for it.
QMap<QString, QString> attributes_of(const QDomElement &element)
{
    QMap<QString, QString> attributes;
    const QDomNamedNodeMap nodes = element.attributes();
    for (int i = 0; i < nodes.count(); ++i) {
        const QDomAttr attribute = nodes.item(i).toAttr();
        attributes.insert(attribute.name(), attribute.value());
    }
    return attributes;
}

// Compares in upper case, so "true", "True" and "TRUE" count alike; g_text_true must itself be
// upper case to match at all.
bool is_true(const QString &text)
{
    return text.toUpper() == g_text_true;
}

// Each child element becomes one entry, in file order. An entry without an icon attribute is added
// with a null icon, which shows as text only.
QWidget *create_combo(const QMap<QString, QString> &attributes, const QDomElement &item, QWidget *parent)
{
    QList<QMap<QString, QString>> entries;
    for (const QDomElement &child : element_children(item)) {
        entries.append(attributes_of(child));
    }
    auto *combo = new QComboBox(parent);
    for (const auto &entry : qAsConst(entries)) {
        const QString icon = entry.value(g_xml_ico);
        combo->addItem(icon.isEmpty() ? QIcon() : QIcon(g_image_folder + icon), entry.value(g_xml_name), QVariant());
    }
    combo->setEnabled(is_true(attributes.value(g_xml_enabled)));
    // Must follow the addItem calls: the box is not editable, so this selects the entry with that
    // text, and a default that matches no entry leaves the first one selected.
    combo->setCurrentText(attributes.value(g_xml_default));
    return combo;
}

// The slider starts with the built-in numbers below and takes those of the file only from a
// single, complete settings child. For example, start="0" min="0" max="10" interval="0.5"
// unit="dB" leads to set_config(0.5, 0, 10, 0, "dB", true). With no child, several children or one
// attribute missing, the built-in configuration and layout stay.
QWidget *create_slider(const QMap<QString, QString> &attributes, const QDomElement &item, QWidget *parent)
{
    auto *slider = new CQvDoubleSpinSliderBox(parent, 0.5, 0, 10, 0, QString(), true);
    const QList<QDomElement> children = element_children(item);
    if (children.size() == 1) {
        const QMap<QString, QString> settings = attributes_of(children.first());
        bool complete = true;
        for (const QString &key : k_slider_settings) {
            complete = complete && settings.contains(key);
        }
        if (complete) {
            slider->set_config(
                settings.value(QStringLiteral("interval")).toDouble(), settings.value(QStringLiteral("min")).toDouble(),
                settings.value(QStringLiteral("max")).toDouble(), settings.value(QStringLiteral("start")).toDouble(),
                settings.value(QStringLiteral("unit")), true);
            slider->set_layout_kind(2);
        }
    }
    // A slider without the attribute comes up disabled.
    slider->setEnabled(attributes.contains(k_slider_enable) && is_true(attributes.value(k_slider_enable)));
    return slider;
}

// Both icons together select the switch button; with one or none it is a push button. The switch
// is given the item's name, the push button its title, and only the push button takes its enabled
// state from the file.
QWidget *create_button(const QMap<QString, QString> &attributes, QWidget *parent)
{
    const QString icon_on = attributes.value(g_xml_ico_on);
    const QString icon_off = attributes.value(g_xml_ico_off);
    QWidget *button = nullptr;
    if (!icon_on.isEmpty() && !icon_off.isEmpty()) {
        button = new CQvSwitchButton(parent, attributes.value(g_xml_name), false, true, 65, 30,
                                     g_image_folder + icon_on, g_image_folder + icon_off);
    } else {
        button = new QPushButton(attributes.value(g_xml_title), parent);
        button->setEnabled(is_true(attributes.value(g_xml_enabled)));
    }
    button->setToolTip(attributes.value(g_xml_tooltip));
    return button;
}

}  // namespace

// Loading has to come before building, because build only walks the lists that load_layout fills.
// The object is created without a parent, so Qt does not delete it along with the window.
CQvToolBar::CQvToolBar(QMainWindow *main_window, const QString &path, const QString &digest) : QToolBar(nullptr)
{
    load_layout(path, digest);
    build(main_window);
}

// The loaded document belongs to this object and lives as long as it does.
CQvToolBar::~CQvToolBar()
{
    delete xml;
}

bool CQvToolBar::is_loaded() const
{
    return xml != nullptr;
}

// Fills m_bar_names and bar_items so that equal indexes belong to the same bar; build relies on
// that. On failure it returns with xml null, which is what is_loaded tests.
void CQvToolBar::load_layout(const QString &path, const QString &digest)
{
    xml = load_checked_layout(path, digest);
    if (xml == nullptr) {
        return;
    }
    for (const QDomElement &bar : xml->get_root_children()) {
        if (!bar.isNull()) {
            m_bar_names.append(bar.tagName());
        }
    }
    for (const QString &name : qAsConst(m_bar_names)) {
        bar_items.append(collect_items(name));
    }
}

QList<QDomElement> CQvToolBar::collect_items(const QString &name) const
{
    // Items come from the one document that was loaded and checked.
    return collect_child_elements(xml, name);
}

// Without a window nothing is built, although the layout stays loaded and bar_names still answers.
void CQvToolBar::build(QMainWindow *window)
{
    if (window == nullptr) {
        return;
    }
    QList<QToolBar *> built;
    for (int i = 0; i < m_bar_names.size(); ++i) {
        QToolBar *bar = build_tool_bar(window, m_bar_names.at(i), bar_items.at(i));
        bar->setMovable(false);
        built.append(bar);
    }
    if (!built.isEmpty()) {
        // Gives the tool-bar area its height.
        auto *spacer = new QWidget;
        spacer->setFixedHeight(40);
        built.last()->addWidget(spacer);
    }
    bars = built;
}

// addToolBar makes the window the owner of the bar and sets the name as its window title, which is
// what find_tool_bar compares later.
QToolBar *CQvToolBar::build_tool_bar(QMainWindow *window, const QString &name, const QList<QDomElement> &items)
{
    QToolBar *bar = window->addToolBar(name);
    for (const QDomElement &item : items) {
        const QMap<QString, QString> attributes = attributes_of(item);
        const QString type = attributes.value(g_xml_type);
        const QString control_name = attributes.value(g_xml_name);

        // These three kinds show no caption of their own, so a label goes in front of them. An
        // item "cmb_comm_mode" thus registers two keys, "cmb_comm_mode_lbl" and then
        // "cmb_comm_mode".
        if (type == g_xml_combo || type == g_xml_text || type == g_xml_slider) {
            auto *label = new QLabel;
            // A slider without a title still gets its label, empty and in the default font, so the
            // "_lbl" key exists for it too.
            if (type != g_xml_slider || attributes.contains(g_xml_title)) {
                label->setFont(g_font_caption);
                label->setText(attributes.value(g_xml_title));
            }
            add_to_bar(bar, control_name + k_label_suffix, label);
        }
        QWidget *control = create_control(attributes, item);
        add_to_bar(bar, control_name, control);
        // Binding comes last: the default text and state were set during creation, so they are not
        // reported to the window as changes.
        bind_control(window, type, attributes, control);
    }
    return bar;
}

// Chooses the widget by the type attribute. An item with no type or an unknown one ends as a
// button. The parent given here is temporary, since add_to_bar hands the control to its bar.
QWidget *CQvToolBar::create_control(const QMap<QString, QString> &attributes, const QDomElement &item)
{
    const QString type = attributes.value(g_xml_type);
    if (type == g_xml_combo) {
        return create_combo(attributes, item, this);
    }
    if (type == g_xml_text) {
        auto *edit = new CQvLineEdit(this, QString(), QString(), 0, 0, 8, false, false, true, false, 0, 255);
        edit->set_shown_text(attributes.value(g_xml_default));
        edit->setEnabled(is_true(attributes.value(g_xml_enabled)));
        return edit;
    }
    if (type == g_xml_checkbox) {
        auto *check = new QCheckBox(attributes.value(g_xml_title), this);
        check->setToolTip(attributes.value(g_xml_tooltip));
        check->setChecked(is_true(attributes.value(g_xml_default)));
        check->setEnabled(is_true(attributes.value(g_xml_enabled)));
        return check;
    }
    if (type == g_xml_slider) {
        return create_slider(attributes, item, this);
    }
    return create_button(attributes, this);
}

// Registers a label or control under its key. A key used twice replaces the earlier entry in both
// maps: the first widget stays on its bar but can no longer be reached by name.
void CQvToolBar::add_to_bar(QToolBar *bar, const QString &key, QWidget *widget)
{
    if (auto *combo = qobject_cast<QComboBox *>(widget)) {
        // With a styled delegate, style sheet rules for the items of the drop-down list take
        // effect.
        combo->setItemDelegate(new QStyledItemDelegate(this));
        combo->setSizeAdjustPolicy(QComboBox::AdjustToContents);
    }
    // The action is kept because a widget inside a tool bar has to be shown and hidden through it.
    control_actions.insert(key, bar->addWidget(widget));
    control_widgets.insert(key, widget);
}

// The static casts depend on create_control having made the matching class for the same type, so a
// change to the types there must be repeated here. Switch and push buttons share one path in the
// file and are told apart by the widget's class.
void CQvToolBar::bind_control(QMainWindow *window, const QString &type, const QMap<QString, QString> &attributes,
                              QWidget *control)
{
    const QString name = attributes.value(g_xml_name);
    if (type == g_xml_combo) {
        bind_to_control_host<QString>(window, static_cast<QComboBox *>(control), &QComboBox::currentTextChanged, name);
    } else if (type == g_xml_text) {
        bind_to_control_host<QString>(window, static_cast<CQvLineEdit *>(control), &CQvLineEdit::m_edit_finished, name);
    } else if (type == g_xml_slider) {
        auto *box = static_cast<CQvDoubleSpinSliderBox *>(control);
        // The spin box's own valueChanged(double) also passes the numbers a
        // commit goes through (the typed text before it is put on the grid,
        // the range end before a step) and repeats the last: the window
        // learns each change once, from the control's record, with the
        // number the spin box then shows, whichever part moved.
        bind_to_control_host<SQvControlSignal *>(window, box, &CQvDoubleSpinSliderBox::m_value_changed, name,
                                                 [box](SQvControlSignal *) {
                                                     // The qualified call reads the number from
                                                     // QDoubleSpinBox itself, whatever value() a derived
                                                     // box declares.
                                                     return QVariant(box->spin_box()->QDoubleSpinBox::value());
                                                 });
    } else if (auto *switch_button = qobject_cast<CQvSwitchButton *>(control)) {
        bind_to_control_host<bool>(window, switch_button, &CQvSwitchButton::m_clicked, name);
    } else {
        // Check boxes and push buttons.
        bind_to_control_host<bool>(window, static_cast<QAbstractButton *>(control), &QAbstractButton::clicked, name);
    }
}

const QMap<QString, QWidget *> &CQvToolBar::controls() const
{
    return control_widgets;
}

QList<QToolBar *> CQvToolBar::tool_bars() const
{
    return bars;
}

QStringList CQvToolBar::bar_names() const
{
    return m_bar_names;
}

// Returns null for an unknown name. Labels can be fetched as well, under their "_lbl" key.
QWidget *CQvToolBar::control(const QString &name) const
{
    return control_widgets.value(name);
}

QToolBar *CQvToolBar::find_tool_bar(const QString &name) const
{
    for (QToolBar *bar : bars) {
        if (bar->windowTitle() == name) {
            return bar;
        }
    }
    return nullptr;
}

void CQvToolBar::set_toolbar_visible(const QString &name, bool visible)
{
    if (QToolBar *bar = find_tool_bar(name)) {
        bar->setVisible(visible);
    }
}

void CQvToolBar::set_toolbar_enabled(const QString &name, bool enabled)
{
    if (QToolBar *bar = find_tool_bar(name)) {
        bar->setEnabled(enabled);
    }
}

// Goes through the action, as hiding the widget directly would not hold while the tool bar manages
// it.
bool CQvToolBar::set_control_visible(const QString &name, bool visible)
{
    QAction *action = control_actions.value(name);
    if (action == nullptr) {
        return false;
    }
    action->setVisible(visible);
    return true;
}

// Sets one state for all the entries it touches and remembers nothing: enabling also switches on
// controls that the layout file had declared disabled.
void CQvToolBar::set_controls_enabled(bool enabled)
{
    for (auto it = control_widgets.cbegin(); it != control_widgets.cend(); ++it) {
        if (it.key() != k_switch_connect && it.value() != nullptr) {
            it.value()->setEnabled(enabled);
        }
    }
}

void CQvToolBar::set_connect_switch_enabled(bool enabled)
{
    if (QWidget *connect_switch = control_widgets.value(k_switch_connect)) {
        connect_switch->setEnabled(enabled);
    }
}
