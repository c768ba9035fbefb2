/*
 * Turns a form file into bindings and Qt widgets in two separate passes. Loading fills the maps of
 * attributes and addresses; building walks the widget and layout elements, looks up a creator by
 * class name and recurses through group boxes and grids. Most creators take initial values from
 * the binding whose id equals the widget's name, so a form built before its bindings are loaded
 * comes up with empty and zero values. The creators share the XML reader through m_xml, which is
 * set for one build at a time.
 */
#include "pages/dsp_field_layout.h"

#include <QFont>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QWidget>

#include <cmath>
#include <limits>
#include <memory>

#include "core/xml_operate.h"
#include "widgets/combo_box.h"
#include "widgets/dsp_double_spin_box.h"

namespace {

const QString k_widget = QStringLiteral("widget");
const QString k_layout = QStringLiteral("layout");
const QString k_property = QStringLiteral("property");
const QString k_class = QStringLiteral("class");
const QString k_name = QStringLiteral("name");
const QString k_id = QStringLiteral("id");
const QString k_value = QStringLiteral("value");
const QString k_items = QStringLiteral("items");

// The text is not trimmed, so "TRUE" counts as true while " true", "1" and "yes" count as false.
bool is_true(const QString &text)
{
    return text.compare(QLatin1String("true"), Qt::CaseInsensitive) == 0;
}

// Gives 0 for a text that is no decimal int or lies outside its range, so callers can't tell that
// from a real 0. " 12 " gives 12, "12.5" gives 0.
int int_of(const QString &text)
{
    bool ok = false;
    const int value = text.trimmed().toInt(&ok);
    return ok ? value : 0;
}

// A decimal number of the form; a text that is no finite number is 0.
double number_of(const QString &text)
{
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok && std::isfinite(value) ? value : 0.0;
}

// x + extent - 1, kept inside the range of int.
int far_edge(int start, int extent)
{
    // The sum needs 64 bits: start 2147483647 with extent 2 makes 2147483648, which would overflow
    // int and is cut to 2147483647 instead. An ordinary start 10 with extent 100 gives 109.
    const qint64 edge = qint64(start) + qint64(extent) - 1;
    return int(qBound(qint64(std::numeric_limits<int>::min()), edge, qint64(std::numeric_limits<int>::max())));
}

QFont form_font()
{
    return QFont(QStringLiteral("times"), 10, 75, false);
}

// second_flag ends up as grid_visible. The plain axes pass false and the fallback of
// axis_from_text passes true; that is the one difference between the fallback and plain_x_axis.
SQvChartAxisCfg default_axis(const QString &title, double minimum, double maximum, bool second_flag)
{
    SQvChartAxisCfg axis;
    axis.limit_range = false;
    axis.min = minimum;
    axis.max = maximum;
    axis.label_format = QStringLiteral("%.1f");
    axis.title = title;
    axis.grid_visible = second_flag;
    axis.minor_ticks = 0;
    axis.labels_visible = true;
    return axis;
}

SQvChartAxisCfg plain_x_axis()
{
    return default_axis(QStringLiteral("X Axis"), -100.0, 0.0, false);
}

SQvChartAxisCfg plain_y_axis()
{
    return default_axis(QStringLiteral("Y Axis"), 0.0, 100.0, false);
}

}  // namespace

// These tables decide what can be built: create_widget and create_layout look up the class
// attribute here and skip an element whose class is not entered. A new widget class needs a
// creator with the same signature and a line here.
CQvDspFieldLayout::CQvDspFieldLayout(QObject *parent) : QObject(parent)
{
    m_widget_creators.insert(QStringLiteral("QLabel"), &CQvDspFieldLayout::create_label);
    m_widget_creators.insert(QStringLiteral("QPushButton"), &CQvDspFieldLayout::create_push_button);
    m_widget_creators.insert(QStringLiteral("QGroupBox"), &CQvDspFieldLayout::create_group_box);
    m_widget_creators.insert(QStringLiteral("QDoubleSpinBox"), &CQvDspFieldLayout::create_double_spin_box);
    m_widget_creators.insert(QStringLiteral("QLineEdit"), &CQvDspFieldLayout::create_line_edit);
    m_widget_creators.insert(QStringLiteral("QComboBox"), &CQvDspFieldLayout::create_combo_box);
    m_widget_creators.insert(QStringLiteral("CQvChart"), &CQvDspFieldLayout::create_chart);
    m_layout_creators.insert(QStringLiteral("QGridLayout"), &CQvDspFieldLayout::create_grid_layout);
}

// ------------------------------------------------------------------ bindings

bool CQvDspFieldLayout::load_fields(const QString &path)
{
    // The reader lives for this call; the maps keep copies of the attributes and no DOM elements.
    const std::unique_ptr<CQvXmlOperate> xml(new CQvXmlOperate(path));
    if (!xml->load_xml())
        return false;
    return load_fields_with(xml.get());
}

bool CQvDspFieldLayout::load_fields_from_bytes(const QByteArray &bytes)
{
    const std::unique_ptr<CQvXmlOperate> xml(new CQvXmlOperate(QString()));
    if (!xml->load_bytes(bytes))
        return false;
    return load_fields_with(xml.get());
}

// Goes over the root's children twice. The shared lists are complete before the first binding is
// read, so a dsp_field may name a list that stands later in the file. Nothing is cleared here: a
// second file adds to what the first one left.
bool CQvDspFieldLayout::load_fields_with(CQvXmlOperate *xml)
{
    const QList<QDomElement> root_children = xml->get_root_children();

    // Shared address lists; a later list of the same id replaces an earlier.
    QMap<QString, QList<QvAttrMap>> shared;
    for (const QDomElement &group : root_children) {
        if (group.isNull() || group.tagName() != QLatin1String("filter_related_addr"))
            continue;
        for (const QDomElement &list : xml->get_child_elements(group)) {
            if (list.isNull())
                continue;
            QList<QvAttrMap> entries;
            for (const QDomElement &entry : xml->get_child_elements(list)) {
                if (!entry.isNull())
                    entries.append(xml->get_attributes(entry));
            }
            shared.insert(list.attribute(k_id), entries);
        }
    }

    // Bindings: every child of a dsp_field, a comment or text counting as a
    // binding with the empty id.
    for (const QDomElement &group : root_children) {
        if (group.isNull() || group.tagName() != QLatin1String("dsp_field"))
            continue;
        for (const QDomElement &binding : xml->get_child_elements(group)) {
            const QvAttrMap attrs = xml->get_attributes(binding);
            const QString id = attrs.value(k_id);
            // With a repeated id the later binding replaces the attributes and the addresses of
            // the earlier one, while m_field_ids gets a further entry each time. The id list can
            // therefore be longer than the maps and can hold duplicates.
            m_field_attrs.insert(id, attrs);
            m_field_ids.append(id);
            if (attrs.contains(QStringLiteral("type_bind")) && is_true(attrs.value(QStringLiteral("type_bind"))))
                m_type_bind_ids.append(id);
            const auto related = attrs.constFind(QStringLiteral("addr_related_id"));
            // A binding that names a shared list takes its addresses from there, and its own child
            // elements are not read. An unknown list id gives an empty address list, not an error.
            // m_related_fields keeps the opposite direction: from the list id to the attributes of
            // each binding that uses it.
            if (related != attrs.constEnd()) {
                m_field_addresses.insert(id, shared.value(related.value()));
                m_related_fields[related.value()].append(attrs);
                continue;
            }
            QList<QvAttrMap> entries;
            for (const QDomElement &entry : xml->get_child_elements(binding)) {
                if (!entry.isNull())
                    entries.append(xml->get_attributes(entry));
            }
            m_field_addresses.insert(id, entries);
        }
    }
    return true;
}

// ------------------------------------------------------------------ building

void CQvDspFieldLayout::build_form(const QString &path, QWidget *target)
{
    if (target == nullptr)
        return;
    const std::unique_ptr<CQvXmlOperate> xml(new CQvXmlOperate(path));
    if (!xml->load_xml())
        return;
    build_form_with(xml.get(), target);
}

void CQvDspFieldLayout::build_form_from_bytes(const QByteArray &bytes, QWidget *target)
{
    if (target == nullptr)
        return;
    const std::unique_ptr<CQvXmlOperate> xml(new CQvXmlOperate(QString()));
    if (!xml->load_bytes(bytes))
        return;
    build_form_with(xml.get(), target);
}

// The file counts as a form when at least one element found under the widget tag has the class
// QWidget. The children of all those elements, not just of the QWidget one, are then gathered in
// one list and built into the target.
void CQvDspFieldLayout::build_form_with(CQvXmlOperate *xml, QWidget *target)
{
    const QList<QDomElement> tops = xml->get_elements_by_tag(k_widget);
    bool has_form = false;
    for (const QDomElement &top : tops)
        has_form = has_form || top.attribute(k_class) == QLatin1String("QWidget");
    if (!has_form)
        return;
    QList<QDomElement> elements;
    for (const QDomElement &top : tops)
        elements += xml->get_child_elements(top);
    // Group boxes and grids list their child elements through this pointer from deep inside the
    // recursion. It is reset right after, because the reader belongs to the caller and is gone
    // once that returns.
    m_xml = xml;
    dispatch(elements, target);
    m_xml = nullptr;
}

// Handles the top level of the form: geometry and window title are applied to the target itself,
// widgets become its children and a layout is installed on it. Elements of other kinds are passed
// over.
void CQvDspFieldLayout::dispatch(const QList<QDomElement> &elements, QWidget *target)
{
    for (const QDomElement &element : elements) {
        if (element.isNull())
            continue;
        const QString tag = element.tagName();
        if (tag == k_property && element.hasAttribute(k_name)) {
            const QString name = element.attribute(k_name);
            const QDomElement value = element.firstChildElement();
            if (name == QLatin1String("geometry"))
                target->setGeometry(rect_from_element(value));
            else if (name == QLatin1String("windowTitle"))
                target->setWindowTitle(value.text());
        } else if (tag == k_widget && element.hasAttribute(k_class)) {
            // The creators return widgets without a parent. setParent hides a widget as part of
            // the move, so show() has to follow it and not come before.
            if (QWidget *widget = create_widget(element, 1)) {
                widget->setParent(target);
                widget->show();
            }
        } else if (tag == k_layout && element.hasAttribute(k_class)) {
            // Depth 0, because the grid creates its widgets at depth + 1. They come out at level
            // 1, like the widgets created directly above.
            create_layout(element, target, 0);
        }
    }
}

// Nesting is limited here, since group boxes and grids both create their children through this
// method. A widget at level 64 is still built; its child would be at 65 and is dropped with all it
// contains. Null means that the element is skipped, and the callers go on with the next one.
QWidget *CQvDspFieldLayout::create_widget(const QDomElement &element, int depth)
{
    if (depth > k_max_form_depth)
        return nullptr;
    const auto creator = m_widget_creators.constFind(element.attribute(k_class));
    if (creator == m_widget_creators.constEnd())
        return nullptr;
    QWidget *widget = (this->*creator.value())(element, depth);
    // Entered once the creator has returned, so a group box goes in after its children. When a
    // name occurs twice the map points at the later entry, though both widgets exist in the form.
    if (widget != nullptr)
        m_widgets.insert(element.attribute(k_name), widget);
    return widget;
}

// For a layout class without a creator nothing is built, including the widgets inside that layout.
void CQvDspFieldLayout::create_layout(const QDomElement &element, QWidget *target, int depth)
{
    const auto creator = m_layout_creators.constFind(element.attribute(k_class));
    if (creator != m_layout_creators.constEnd())
        (this->*creator.value())(element, target, depth);
}

// Edges are set in the order of the child elements, so x has to come before width and y before
// height. With x 10 then width 100 the left edge is 10 and the right edge 109. With width first
// the right edge would be reckoned from 0 and be 99, and setting x afterwards moves only the left
// edge. A null element gives the null rectangle.
QRect CQvDspFieldLayout::rect_from_element(const QDomElement &element)
{
    QRect rect;
    int x = 0;
    int y = 0;
    for (QDomElement child = element.firstChildElement(); !child.isNull(); child = child.nextSiblingElement()) {
        const QString tag = child.tagName();
        const int value = int_of(child.text());
        if (tag == QLatin1String("x")) {
            x = value;
            rect.setLeft(x);
        } else if (tag == QLatin1String("y")) {
            y = value;
            rect.setTop(y);
        } else if (tag == QLatin1String("width")) {
            rect.setRight(far_edge(x, value));
        } else if (tag == QLatin1String("height")) {
            rect.setBottom(far_edge(y, value));
        }
    }
    return rect;
}

bool CQvDspFieldLayout::read_info(const QDomElement &element, SQvFormWidgetInfo *info) const
{
    if (!element.hasAttribute(k_name))
        return false;
    // The name is required because it is the key for both the binding and m_widgets. A property
    // that the element lacks leaves its field of info at the value it had.
    info->name = element.attribute(k_name);
    for (QDomElement property = element.firstChildElement(k_property); !property.isNull();
         property = property.nextSiblingElement(k_property)) {
        if (!property.hasAttribute(k_name))
            continue;
        const QString name = property.attribute(k_name);
        // The first child element holds the value, whatever its tag. Without one the element is
        // null and its text empty: texts then become empty, flags false and the geometry the null
        // rectangle.
        const QDomElement value = property.firstChildElement();
        if (name == QLatin1String("geometry"))
            info->geometry = rect_from_element(value);
        else if (name == QLatin1String("title") || name == QLatin1String("windowTitle"))
            info->title = value.text();
        else if (name == QLatin1String("text"))
            info->text = value.text();
        else if (name == QLatin1String("checkable"))
            info->checkable = is_true(value.text());
        else if (name == QLatin1String("enabled"))
            info->enabled = is_true(value.text());
    }
    return true;
}

// An unknown name gives an empty map, whose attributes read as empty texts and whose numbers
// become 0. This lets a form be built without any bindings.
CQvDspFieldLayout::QvAttrMap CQvDspFieldLayout::binding_of(const QString &name) const
{
    return m_field_attrs.value(name);
}

// A label takes its text from the form's own text property; no binding is looked up.
QWidget *CQvDspFieldLayout::create_label(const QDomElement &element, int)
{
    SQvFormWidgetInfo info;
    if (!read_info(element, &info))
        return nullptr;
    auto *label = new QLabel(info.text);
    label->setGeometry(info.geometry);
    label->setObjectName(info.name);
    label->setFont(form_font());
    return label;
}

QWidget *CQvDspFieldLayout::create_push_button(const QDomElement &element, int)
{
    SQvFormWidgetInfo info;
    if (!read_info(element, &info))
        return nullptr;
    auto *button = new QPushButton;
    button->setObjectName(info.name);
    button->setGeometry(info.geometry);
    button->setText(info.text);
    return button;
}

// Children come in one of two ways. If the element has a layout child, that layout alone is
// followed and widget elements beside it are not built; without one, each direct widget child is
// created and placed by its own geometry.
QWidget *CQvDspFieldLayout::create_group_box(const QDomElement &element, int depth)
{
    SQvFormWidgetInfo info;
    if (!read_info(element, &info))
        return nullptr;
    auto *box = new QGroupBox;
    box->setCheckable(info.checkable);
    box->setTitle(info.title);
    box->setGeometry(info.geometry);
    box->setObjectName(info.name);
    box->setFont(form_font());
    const QvAttrMap binding = binding_of(info.name);
    // This has to come after setCheckable, which checks the box when it makes it checkable, and
    // setChecked has no effect on a box that is not checkable. Without a value in the binding a
    // checkable box therefore starts checked.
    if (binding.contains(k_value))
        box->setChecked(int_of(binding.value(k_value)) != 0);

    // The loop runs to the end on purpose: of several layout elements the last one is used.
    QDomElement layout;
    for (QDomElement child = element.firstChildElement(k_layout); !child.isNull();
         child = child.nextSiblingElement(k_layout))
        layout = child;
    if (!layout.isNull()) {
        // The box's own depth is passed on, since the grid adds the 1 itself. Children sit one
        // level below the box with or without a layout.
        create_layout(layout, box, depth);
        return box;
    }
    for (const QDomElement &child : m_xml->get_child_elements(element)) {
        if (child.isNull() || child.tagName() != k_widget)
            continue;
        if (QWidget *widget = create_widget(child, depth + 1)) {
            // Outside a grid nothing else gives the child its parent, so it is done by hand here.
            widget->setParent(box);
            widget->show();
        }
    }
    return box;
}

// Step, range, value and unit come from the binding, not from form properties. Missing or
// unreadable numbers are passed on as 0, so without a binding the minimum and maximum are both 0.
QWidget *CQvDspFieldLayout::create_double_spin_box(const QDomElement &element, int)
{
    SQvFormWidgetInfo info;
    if (!read_info(element, &info))
        return nullptr;
    const QvAttrMap binding = binding_of(info.name);
    auto *box = new CQvDspDoubleSpinBox(nullptr, number_of(binding.value(QStringLiteral("step"))),
                                        number_of(binding.value(QStringLiteral("min"))),
                                        number_of(binding.value(QStringLiteral("max"))),
                                        number_of(binding.value(k_value)), binding.value(QStringLiteral("unit")));
    box->setObjectName(info.name);
    box->setGeometry(info.geometry);
    box->setEnabled(info.enabled);
    return box;
}

QWidget *CQvDspFieldLayout::create_line_edit(const QDomElement &element, int)
{
    SQvFormWidgetInfo info;
    if (!read_info(element, &info))
        return nullptr;
    auto *edit = new QLineEdit;
    edit->setObjectName(info.name);
    edit->setGeometry(info.geometry);
    edit->setEnabled(info.enabled);
    // Without a binding, or without a value in it, the edit starts empty.
    edit->setText(binding_of(info.name).value(k_value));
    return edit;
}

QWidget *CQvDspFieldLayout::create_combo_box(const QDomElement &element, int)
{
    SQvFormWidgetInfo info;
    if (!read_info(element, &info))
        return nullptr;
    const QvAttrMap binding = binding_of(info.name);
    QvEntryList entries;
    // An entry's value is its position in the list: "low,mid,high" gives 0, 1 and 2. Texts are not
    // trimmed, so a blank after a comma stays part of the entry. Without items the box has no
    // entries.
    if (binding.contains(k_items)) {
        const QStringList texts = binding.value(k_items).split(QLatin1Char(','));
        for (int i = 0; i < texts.size(); ++i)
            entries.append(qMakePair(quint32(i), texts.at(i)));
    }
    bool ok = false;
    // A negative number or other unreadable text fails to convert and selects value 0, which is
    // the first entry's.
    quint32 value = binding.value(k_value).trimmed().toUInt(&ok);
    if (!ok)
        value = 0;
    auto *box = new CQvComboBox(nullptr, info.name, QString(), false, false, false, value, entries);
    box->setObjectName(info.name);
    box->setGeometry(info.geometry);
    box->setEnabled(info.enabled);
    return box;
}

// The parts are, in order, minimum, maximum, label format, title, grid, minor ticks and labels.
// "-50,50,%.0f,Gain,true,4,true" gives a range of -50 to 50 with a grid and 4 minor ticks. Parts
// after the seventh are ignored. A comma inside the title would shift the parts behind it.
SQvChartAxisCfg CQvDspFieldLayout::axis_from_text(const QString &text)
{
    const QStringList parts = text.split(QLatin1Char(','));
    // The fallback is the same for both axes: the title "X Axis", the range -100 to 0 and the grid
    // on.
    if (parts.size() < 7)
        return default_axis(QStringLiteral("X Axis"), -100.0, 0.0, true);
    SQvChartAxisCfg axis;
    axis.limit_range = false;
    axis.min = number_of(parts.at(0));
    axis.max = number_of(parts.at(1));
    axis.label_format = parts.at(2);
    axis.title = parts.at(3);
    axis.grid_visible = is_true(parts.at(4));
    axis.minor_ticks = int_of(parts.at(5));
    axis.labels_visible = is_true(parts.at(6));
    return axis;
}

QWidget *CQvDspFieldLayout::create_chart(const QDomElement &element, int)
{
    SQvFormWidgetInfo info;
    if (!read_info(element, &info))
        return nullptr;
    const QvAttrMap binding = binding_of(info.name);
    CQvChart *chart = nullptr;
    // The presence of items counts, not its content: an empty text also takes the second branch
    // and keeps both plain axes. The two constructor calls differ in more than name and axes,
    // namely in the string list and in the last two flags, so moving a form from one branch to the
    // other changes those too.
    if (!binding.contains(k_items)) {
        chart = new CQvChart(nullptr, QString(), QStringList(), false, false, false, false, plain_x_axis(),
                             plain_y_axis(), true, true);
    } else {
        // "name:…;axisx:…;axisy:…"; a part without ":" has no value, and an
        // axis without a value keeps the plain chart's axis.
        QString name;
        SQvChartAxisCfg x_axis = plain_x_axis();
        SQvChartAxisCfg y_axis = plain_y_axis();
        for (const QString &part : binding.value(k_items).split(QLatin1Char(';'))) {
            // The first colon separates key and value, so a value may contain further colons. A
            // semicolon can't be part of one, because it has already ended the part.
            const int colon = part.indexOf(QLatin1Char(':'));
            const QString key = colon < 0 ? part : part.left(colon);
            if (colon < 0) {
                if (key == QLatin1String("name"))
                    name.clear();
                continue;
            }
            const QString value = part.mid(colon + 1);
            if (key == QLatin1String("name"))
                name = value;
            else if (key == QLatin1String("axisx"))
                x_axis = axis_from_text(value);
            else if (key == QLatin1String("axisy"))
                y_axis = axis_from_text(value);
        }
        chart = new CQvChart(nullptr, name, QStringList{QString()}, false, false, false, false, x_axis, y_axis, false,
                             false);
    }
    chart->setObjectName(info.name);
    chart->setGeometry(info.geometry);
    return chart;
}

void CQvDspFieldLayout::create_grid_layout(const QDomElement &element, QWidget *target, int depth)
{
    // A widget holds one layout: a second grid adds to the first, and a
    // widget with another kind of layout gets nothing from this one.
    auto *grid = qobject_cast<QGridLayout *>(target->layout());
    if (grid == nullptr) {
        if (target->layout() != nullptr)
            return;
        // Constructing the grid with the target installs it there, so a later grid for the same
        // widget is found by the lookup above.
        grid = new QGridLayout(target);
    }
    for (const QDomElement &item : m_xml->get_child_elements(element)) {
        if (item.isNull())
            continue;
        const int row = item.hasAttribute(QStringLiteral("row")) ? int_of(item.attribute(QStringLiteral("row"))) : 0;
        const int column =
            item.hasAttribute(QStringLiteral("column")) ? int_of(item.attribute(QStringLiteral("column"))) : 0;
        // An item outside the range is dropped with its widgets. QGridLayout makes room for the
        // rows and columns up to the highest one used, so a huge number from the file would cost
        // memory and time.
        if (row < 0 || row > k_max_grid_cell || column < 0 || column > k_max_grid_cell)
            continue;
        const int row_span =
            item.hasAttribute(QStringLiteral("rowspan")) ? int_of(item.attribute(QStringLiteral("rowspan"))) : 1;
        const int column_span =
            item.hasAttribute(QStringLiteral("colspan")) ? int_of(item.attribute(QStringLiteral("colspan"))) : 1;
        // A span is at least 1 and ends at the last cell: row 1020 with rowspan 10 is bounded by
        // 1024 - 1020 = 4 and covers rows 1020 to 1023. A span of -1, which QGridLayout would
        // stretch to the edge, becomes 1. The upper bound can't fall below 1, because row and
        // column were checked above.
        const int rows = qBound(1, row_span, k_max_grid_cell + 1 - row);
        const int columns = qBound(1, column_span, k_max_grid_cell + 1 - column);
        for (const QDomElement &child : m_xml->get_child_elements(item)) {
            if (child.isNull() || child.tagName() != k_widget)
                continue;
            // Adding the widget to the grid also makes it a child of the widget that holds the
            // grid, so setParent is not needed here.
            if (QWidget *widget = create_widget(child, depth + 1))
                grid->addWidget(widget, row, column, rows, columns, Qt::Alignment());
        }
    }
}

// ------------------------------------------------------------------ accessors

QStringList CQvDspFieldLayout::field_ids() const
{
    return m_field_ids;
}

QStringList CQvDspFieldLayout::type_bind_ids() const
{
    return m_type_bind_ids;
}

QMap<QString, CQvDspFieldLayout::QvAttrMap> CQvDspFieldLayout::field_attributes() const
{
    return m_field_attrs;
}

QMap<QString, QWidget *> CQvDspFieldLayout::form_widgets() const
{
    // A QPointer turns null when its widget is destroyed, but the entry stays. A name in the
    // result can therefore come with a null pointer, which a caller has to check for.
    QMap<QString, QWidget *> widgets;
    for (auto it = m_widgets.constBegin(); it != m_widgets.constEnd(); ++it)
        widgets.insert(it.key(), it.value().data());
    return widgets;
}

QMap<QString, QList<CQvDspFieldLayout::QvAttrMap>> CQvDspFieldLayout::field_addresses() const
{
    return m_field_addresses;
}

QMap<QString, QList<CQvDspFieldLayout::QvAttrMap>> CQvDspFieldLayout::related_fields() const
{
    return m_related_fields;
}
