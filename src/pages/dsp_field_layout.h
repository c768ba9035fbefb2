#ifndef QV_PAGES_DSP_FIELD_LAYOUT_H
#define QV_PAGES_DSP_FIELD_LAYOUT_H

#include <QByteArray>
#include <QDomElement>
#include <QList>
#include <QMap>
#include <QObject>
#include <QPointer>
#include <QString>
#include <QStringList>

#include "pages/form_widget_info.h"
#include "widgets/chart.h"

class CQvXmlOperate;
class QWidget;

// Reader of a DSP form file: XML in the shape of a designer form (a tree of
// `widget`, `property` and `layout` elements) with two top-level elements of
// our own, `dsp_field` (one binding per control: initial values and DSP
// addresses) and `filter_related_addr` (address lists that several bindings
// share).
//
//     CQvDspFieldLayout form(this);
//     form.load_fields(path);          // bindings first: initial values
//     form.build_form(path, page);     // then the widgets
//     auto *gain = form.form_widgets().value("gain");
//
// The reader neither talks to the chip nor logs. Its maps only grow; the
// widgets belong to the target widget through their Qt parents, the maps
// only point at them. Widgets nested deeper than 64 levels (group boxes in
// group boxes) and grid cells beyond row or column 1023 are not built.
// GUI thread only.
class CQvDspFieldLayout : public QObject
{
    Q_OBJECT

public:
    using QvAttrMap = QMap<QString, QString>;

    // Deepest widget nesting that is built.
    static constexpr int k_max_form_depth = 64;
    // Last grid row and column that is built.
    static constexpr int k_max_grid_cell = 1023;

    explicit CQvDspFieldLayout(QObject *parent = nullptr);

    // Reads the shared address lists and the bindings of the form file and
    // adds them to the maps. False when the file cannot be loaded; true
    // otherwise, also when it holds no binding.
    bool load_fields(const QString &path);
    bool load_fields_from_bytes(const QByteArray &bytes);

    // Builds the form's widgets into the target widget. Nothing happens when
    // the file cannot be loaded or the target is null.
    void build_form(const QString &path, QWidget *target);
    void build_form_from_bytes(const QByteArray &bytes, QWidget *target);

    // Copies of the maps.
    QStringList field_ids() const;
    QStringList type_bind_ids() const;
    QMap<QString, QvAttrMap> field_attributes() const;
    QMap<QString, QWidget *> form_widgets() const;
    QMap<QString, QList<QvAttrMap>> field_addresses() const;
    QMap<QString, QList<QvAttrMap>> related_fields() const;

    // The axis of a chart's "axisx" or "axisy" text: seven or more parts
    // separated by ",", else the default axis.
    static SQvChartAxisCfg axis_from_text(const QString &text);
    // The rectangle of a "geometry" property's value element.
    static QRect rect_from_element(const QDomElement &element);

private:
    using FWidgetCreator = QWidget *(CQvDspFieldLayout::*)(const QDomElement &element, int depth);
    using FLayoutCreator = void (CQvDspFieldLayout::*)(const QDomElement &element, QWidget *target, int depth);

    bool load_fields_with(CQvXmlOperate *xml);
    void build_form_with(CQvXmlOperate *xml, QWidget *target);
    void dispatch(const QList<QDomElement> &elements, QWidget *target);
    // Creates the widget of a `widget` element (null for an unknown class,
    // no name or a nesting too deep) and enters it in m_widgets.
    QWidget *create_widget(const QDomElement &element, int depth);
    void create_layout(const QDomElement &element, QWidget *target, int depth);
    // The element's name and properties; false without a `name` attribute.
    bool read_info(const QDomElement &element, SQvFormWidgetInfo *info) const;
    QvAttrMap binding_of(const QString &name) const;

    QWidget *create_label(const QDomElement &element, int depth);
    QWidget *create_push_button(const QDomElement &element, int depth);
    QWidget *create_group_box(const QDomElement &element, int depth);
    QWidget *create_double_spin_box(const QDomElement &element, int depth);
    QWidget *create_line_edit(const QDomElement &element, int depth);
    QWidget *create_combo_box(const QDomElement &element, int depth);
    QWidget *create_chart(const QDomElement &element, int depth);
    void create_grid_layout(const QDomElement &element, QWidget *target, int depth);

    QMap<QString, FWidgetCreator> m_widget_creators;
    QMap<QString, FLayoutCreator> m_layout_creators;
    QMap<QString, QvAttrMap> m_field_attrs;
    QStringList m_field_ids;
    QMap<QString, QList<QvAttrMap>> m_field_addresses;
    QMap<QString, QPointer<QWidget>> m_widgets;
    QMap<QString, QList<QvAttrMap>> m_related_fields;
    QStringList m_type_bind_ids;
    // The file being built; set only while build_form runs.
    CQvXmlOperate *m_xml = nullptr;
};

#endif
