// The DSP form reader: bindings and shared address lists, the widgets and
// layouts it builds, chart descriptions, and forms it refuses to build.

#include <QtTest>

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTemporaryDir>
#include <QtCharts/QValueAxis>

#include "pages/dsp_field_layout.h"
#include "widgets/chart.h"
#include "widgets/combo_box.h"
#include "widgets/dsp_double_spin_box.h"

using QvAttrMap = CQvDspFieldLayout::QvAttrMap;

namespace {

// Bindings go in front of the top widget inside one ui root, so the same bytes can be given to
// load_fields_from_bytes and to build_form_from_bytes. With the default empty fields the document
// has no dsp_field element at all.
QByteArray form(const QByteArray &top, const QByteArray &fields = QByteArray())
{
    return "<ui>" + fields + "<widget class=\"QWidget\" name=\"Form\">" + top + "</widget></ui>";
}

// The children come in the order x, y, width, height, which rect_from_element needs to give the
// plain rectangle; the rows of rectangles_data show what another order does.
QByteArray geometry(int x, int y, int w, int h)
{
    return QStringLiteral("<property name=\"geometry\"><rect><x>%1</x><y>%2</y><width>%3</width>"
                          "<height>%4</height></rect></property>")
        .arg(x)
        .arg(y)
        .arg(w)
        .arg(h)
        .toUtf8();
}

// Opening and closing tags grow in two separate strings, so the label ends up inside the innermost
// box. For levels 2 the result is g0 around g1 around deep; for 0 it is the label alone.
QByteArray nested_group_boxes(int levels)
{
    QByteArray open;
    QByteArray close;
    for (int i = 0; i < levels; ++i) {
        open += "<widget class=\"QGroupBox\" name=\"g" + QByteArray::number(i) + "\">";
        close += "</widget>";
    }
    return open + "<widget class=\"QLabel\" name=\"deep\"/>" + close;
}

}  // namespace

// QtTest runs the private slots as tests, and a slot ending in _data fills the rows for the slot
// of the same name without that ending. Tests make their own reader because bindings pile up over
// repeated loads, so a shared one would carry ids from one test into the next.
class CQvDspFieldLayoutTest : public QObject
{
    Q_OBJECT

private slots:
    // One text holds the cases that interact: a repeated id, a repeated shared list, a binding
    // with both a shared list and its own entries, a reference to a list that does not exist, and
    // a comment among the bindings.
    void bindings()
    {
        const QByteArray text =
            "<form>"
            "<filter_related_addr>"
            "  <list id=\"eq\"><a addr=\"1\"/><a addr=\"2\"/></list>"
            "  <list id=\"drc\"><a addr=\"9\"/></list>"
            "  <list id=\"drc\"><a addr=\"7\"/><a addr=\"8\"/></list>"
            "</filter_related_addr>"
            "<dsp_field>"
            "  <f id=\"gain\" value=\"3\" custom=\"x\"><addr reg=\"0x10\"/><!-- c --><addr reg=\"0x12\"/></f>"
            "  <f id=\"band1\" addr_related_id=\"eq\" type_bind=\"TRUE\"/>"
            "  <f id=\"band2\" addr_related_id=\"eq\" type_bind=\"1\"><addr reg=\"0x99\"/></f>"
            "  <f id=\"limiter\" addr_related_id=\"drc\"/>"
            "  <f id=\"orphan\" addr_related_id=\"nowhere\"/>"
            "  <!-- a comment counts as a binding -->"
            "  <f id=\"gain\" value=\"5\"/>"
            "</dsp_field>"
            "<other><f id=\"ignored\"/></other>"
            "</form>";
        CQvDspFieldLayout reader;
        QVERIFY(reader.load_fields_from_bytes(text));

        // Seven ids in document order: gain stands twice because the list keeps duplicates, and
        // the comment node adds the empty id. The element named ignored is absent because it lies
        // outside dsp_field.
        QCOMPARE(reader.field_ids(), (QStringList{"gain", "band1", "band2", "limiter", "orphan", "", "gain"}));
        // Only the word true, in whatever case it has here, marks a type binding; band2 with
        // type_bind 1 stays out.
        QCOMPARE(reader.type_bind_ids(), QStringList{"band1"});

        // The second binding of an id replaces the first one's attributes.
        QCOMPARE(reader.field_attributes().value("gain"), (QvAttrMap{{"id", "gain"}, {"value", "5"}}));
        // The comment node has no attributes, so its entry is an empty map. The key is checked on
        // its own because value() would also return an empty map for a key that is not there.
        QVERIFY(reader.field_attributes().contains(""));
        QVERIFY(reader.field_attributes().value("").isEmpty());

        const auto addresses = reader.field_addresses();
        // The second gain binding has no children, so nothing remains of the 0x10 and 0x12 entries
        // of the first: a repeated id replaces the addresses as well as the attributes.
        QCOMPARE(addresses.value("gain"), QList<QvAttrMap>());
        QCOMPARE(addresses.value("band1"), (QList<QvAttrMap>{{{"addr", "1"}}, {{"addr", "2"}}}));
        // A shared list wins over the binding's own entries; a later list
        // of the same id replaces an earlier one.
        QCOMPARE(addresses.value("band2"), addresses.value("band1"));
        // The drc list appears twice, first with 9 and then with 7 and 8. The result holds only 7
        // and 8, so lists with the same id are not merged.
        QCOMPARE(addresses.value("limiter"), (QList<QvAttrMap>{{{"addr", "7"}}, {{"addr", "8"}}}));
        // A reference to an unknown list still makes an entry, and that entry is empty. Both
        // checks are needed, since value() gives an empty list for a missing key too.
        QVERIFY(addresses.contains("orphan"));
        QVERIFY(addresses.value("orphan").isEmpty());

        const auto related = reader.related_fields();
        // The keys are the addr_related_id values in sorted order, not in order of first use,
        // which would be eq, drc, nowhere. A list id needs no matching list to appear here, and
        // gain adds no key because it names none.
        QCOMPARE(related.keys(), (QStringList{"drc", "eq", "nowhere"}));
        QCOMPARE(related.value("eq").size(), 2);
        // Bindings that share a list keep their document order, so band1 is at index 0 and band2
        // at index 1.
        QCOMPARE(related.value("eq").at(1).value("id"), QString("band2"));
        QCOMPARE(related.value("nowhere").first().value("id"), QString("orphan"));
    }

    // Uses one reader for three loads on purpose, to show what is kept from one load to the next.
    void own_addresses_and_repeated_loads()
    {
        CQvDspFieldLayout reader;
        QVERIFY(reader.load_fields_from_bytes(
            "<r><dsp_field><f id=\"a\"><addr reg=\"0x10\"/><x/><addr reg=\"0x12\" n=\"2\"/></f></dsp_field></r>"));
        // Each child element of a binding gives one map of its attributes, whatever its tag: the x
        // element without attributes becomes the empty map in the middle. Dropping it would shift
        // the position of 0x12 from 2 to 1.
        QCOMPARE(reader.field_addresses().value("a"),
                 (QList<QvAttrMap>{{{"reg", "0x10"}}, {}, {{"reg", "0x12"}, {"n", "2"}}}));
        // The maps only grow.
        QVERIFY(reader.load_fields_from_bytes("<r><dsp_field><f id=\"b\"/></dsp_field></r>"));
        QCOMPARE(reader.field_ids(), (QStringList{"a", "b"}));
        // A file without bindings still loads.
        QVERIFY(reader.load_fields_from_bytes("<r/>"));
        // The load returned true and left the two earlier ids in place, so a successful load does
        // not mean that the reader gained a binding.
        QCOMPARE(reader.field_ids().size(), 2);
    }

    // Failures come first and a good file last on the same reader and target, so the final checks
    // also show that the failed calls left nothing behind that gets in the way.
    void files_that_do_not_load()
    {
        QTemporaryDir dir;
        QVERIFY(dir.isValid());
        CQvDspFieldLayout reader;
        // An unreadable path and malformed XML are both reported through the return value.
        // build_form has no result checked here, so its failures are seen only by the lack of
        // widgets.
        QVERIFY(!reader.load_fields(dir.filePath("missing.xml")));
        QVERIFY(!reader.load_fields_from_bytes("<not xml"));

        QWidget target;
        reader.build_form(dir.filePath("missing.xml"), &target);
        // The form itself is valid here; only the null target keeps the label from being built.
        reader.build_form_from_bytes(form("<widget class=\"QLabel\" name=\"l\"/>"), nullptr);
        QVERIFY(reader.form_widgets().isEmpty());
        QVERIFY(target.children().isEmpty());

        // The same form from a file on disk.
        QFile file(dir.filePath("form.xml"));
        QVERIFY(file.open(QIODevice::WriteOnly));
        file.write(form("<widget class=\"QLabel\" name=\"l\"/>", "<dsp_field><f id=\"l\"/></dsp_field>"));
        // Closing writes out the buffered bytes; without it the reader could open a file that is
        // still empty or cut short.
        file.close();
        QVERIFY(reader.load_fields(file.fileName()));
        reader.build_form(file.fileName(), &target);
        // Exactly one id, so neither the missing file nor the malformed text put a binding into
        // the reader.
        QCOMPARE(reader.field_ids(), QStringList{"l"});
        QVERIFY(qobject_cast<QLabel *>(reader.form_widgets().value("l")));
    }

    // QRect stores its right and bottom edges as left + width - 1 and top + height - 1, so the
    // expected values built from two points show the edges directly. The rectangles that arise
    // from odd input are clearer that way than as sizes.
    void rectangles()
    {
        QFETCH(QByteArray, rect);
        QFETCH(QRect, expected);
        QDomDocument doc;
        QVERIFY(doc.setContent(rect));
        QCOMPARE(CQvDspFieldLayout::rect_from_element(doc.documentElement()), expected);
    }

    // Children are applied one after another, each to the rectangle as it stands. With the width
    // first, the right edge becomes 0 + 30 - 1 = 29, and the later x moves only the left edge to
    // 10. The height follows y, so the bottom is 20 + 40 - 1 = 59.
    void rectangles_data()
    {
        QTest::addColumn<QByteArray>("rect");
        QTest::addColumn<QRect>("expected");
        QTest::newRow("in order") << QByteArray("<rect><x>10</x><y>20</y><width>30</width><height>40</height></rect>")
                                  << QRect(10, 20, 30, 40);
        // The right edge comes from the x read before the width (0 here).
        QTest::newRow("width before x") << QByteArray(
            "<rect><width>30</width><x>10</x><y>20</y><height>40</height></rect>")
                                        << QRect(QPoint(10, 20), QPoint(29, 59));
        // Text that is not a number counts as 0. The width then gives a right edge of 0 + 0 - 1 =
        // -1, while y and height are read normally and give a bottom of 2 + 3 - 1 = 4. The unknown
        // z changes nothing.
        QTest::newRow("not numbers") << QByteArray(
            "<rect><x>a</x><y>2</y><width>?</width><height>3</height><z>9</z></rect>")
                                     << QRect(QPoint(0, 2), QPoint(-1, 4));
        // Without children the default QRect is left as it was, with its right and bottom edges at
        // -1.
        QTest::newRow("empty") << QByteArray("<rect/>") << QRect();
        // The right edge would be 2147483647 + 2147483647 - 1, too large for an int, and signed
        // overflow is undefined in C++. The result is held at the largest int. The vertical edges
        // keep their defaults, 0 and -1.
        QTest::newRow("edges kept inside int") << QByteArray("<rect><x>2147483647</x><width>2147483647</width></rect>")
                                               << QRect(QPoint(2147483647, 0), QPoint(2147483647, -1));
    }

    // Covers both sources of a widget's state: properties in the form, such as text, title and
    // geometry, and attributes of the binding with the same name, such as step, min, max, unit and
    // items.
    void widgets_from_their_bindings()
    {
        const QByteArray fields = "<dsp_field>"
                                  "<f id=\"spin\" step=\"0.25\" min=\"-10\" max=\"10\" value=\"2.5\" unit=\"dB\"/>"
                                  "<f id=\"edit\" value=\"hello\"/>"
                                  "<f id=\"combo\" items=\"a,,b\" value=\"2\"/>"
                                  "<f id=\"box\" value=\"1\"/>"
                                  "</dsp_field>";
        const QByteArray top =
            "<property name=\"geometry\"><rect><x>0</x><y>0</y><width>500</width><height>400</height></rect>"
            "</property>"
            "<property name=\"windowTitle\"><string>Gains</string></property>"
            "<widget class=\"QLabel\" name=\"label\"><property name=\"text\"><string>Gain</string></property>"
            + geometry(1, 2, 30, 10)
            + "</widget>"
              "<widget class=\"QPushButton\" name=\"button\"><property name=\"text\"><string>Go</string>"
              "</property></widget>"
              "<widget class=\"QDoubleSpinBox\" name=\"spin\"><property name=\"enabled\"><bool>false</bool>"
              "</property>"
            + geometry(5, 6, 70, 20)
            + "</widget>"
              "<widget class=\"QLineEdit\" name=\"edit\"/>"
              "<widget class=\"QComboBox\" name=\"combo\"/>"
              "<widget class=\"QGroupBox\" name=\"box\"><property name=\"title\"><string>Box</string></property>"
              "<property name=\"checkable\"><bool>True</bool></property></widget>"
              "<widget class=\"QGroupBox\" name=\"plain\"/>";
        CQvDspFieldLayout reader;
        // The same bytes go through two passes: the first stores the bindings by id, the second
        // creates the widgets.
        QVERIFY(reader.load_fields_from_bytes(form(top, fields)));
        QWidget target;
        reader.build_form_from_bytes(form(top, fields), &target);

        // Properties of the top widget are applied to the caller's target. The top widget itself
        // becomes no new widget, which is why Form is missing from the keys below.
        QCOMPARE(target.geometry(), QRect(0, 0, 500, 400));
        QCOMPARE(target.windowTitle(), QString("Gains"));
        const auto widgets = reader.form_widgets();
        QCOMPARE(widgets.keys(), (QStringList{"box", "button", "combo", "edit", "label", "plain", "spin"}));
        // Looks each name up backwards from the pointer, so the map key and the object name must
        // agree. The parent check shows that widgets outside a group box hang directly under the
        // target.
        for (QWidget *widget : widgets) {
            QCOMPARE(widget->parentWidget(), &target);
            QCOMPARE(widget->objectName(), widgets.key(widget));
        }

        auto *label = qobject_cast<QLabel *>(widgets.value("label"));
        QVERIFY(label);
        QCOMPARE(label->text(), QString("Gain"));
        QCOMPARE(label->geometry(), QRect(1, 2, 30, 10));
        // The form gives no font for the label, so family, size and weight are values the reader
        // sets itself.
        QCOMPARE(label->font().family(), QString("times"));
        QCOMPARE(label->font().pointSize(), 10);
        QCOMPARE(label->font().weight(), 75);
        QCOMPARE(qobject_cast<QPushButton *>(widgets.value("button"))->text(), QString("Go"));

        // The form's QDoubleSpinBox class yields the project's own spin box type, just as
        // QComboBox yields CQvComboBox below.
        auto *spin = qobject_cast<CQvDspDoubleSpinBox *>(widgets.value("spin"));
        QVERIFY(spin);
        QCOMPARE(spin->singleStep(), 0.25);
        QCOMPARE(spin->minimum(), -10.0);
        QCOMPARE(spin->maximum(), 10.0);
        QCOMPARE(spin->value(), 2.5);
        QCOMPARE(spin->suffix(), QString("dB"));
        // Here the enabled property takes effect, in contrast to charts, where it is ignored.
        QVERIFY(!spin->isEnabled());
        QCOMPARE(spin->geometry(), QRect(5, 6, 70, 20));

        QCOMPARE(qobject_cast<QLineEdit *>(widgets.value("edit"))->text(), QString("hello"));

        // Empty parts between commas stay entries.
        auto *combo = qobject_cast<CQvComboBox *>(widgets.value("combo"));
        QVERIFY(combo);
        QCOMPARE(combo->count(), 3);
        QCOMPARE(combo->itemText(0), QString("a"));
        QCOMPARE(combo->itemText(1), QString());
        QCOMPARE(combo->itemText(2), QString("b"));
        QCOMPARE(combo->value(), 2u);

        auto *box = qobject_cast<QGroupBox *>(widgets.value("box"));
        // The property is written True with a capital, so reading it must not depend on case. The
        // box named plain has no such property and stays uncheckable.
        QVERIFY(box->isCheckable());
        QVERIFY(box->isChecked());
        QCOMPARE(box->title(), QString("Box"));
        QVERIFY(!qobject_cast<QGroupBox *>(widgets.value("plain"))->isCheckable());
    }

    // The form mixes an unhandled class, a label without a name, a widget without a class, and a
    // label inside a layout that is not a grid. Each must be skipped with its content while the
    // rest of the form is still read.
    void widgets_that_leave_no_trace()
    {
        const QByteArray top = "<widget class=\"QSlider\" name=\"slider\"/>"
                               "<widget class=\"QLabel\"/>"
                               "<widget name=\"classless\"/>"
                               "<layout class=\"QVBoxLayout\"><item><widget class=\"QLabel\" name=\"in_vbox\"/>"
                               "</item></layout>"
                               "<property><string>no name</string></property>"
                               "<property name=\"font\"><string>x</string></property>";
        CQvDspFieldLayout reader;
        QWidget target;
        reader.build_form_from_bytes(form(top), &target);
        QVERIFY(reader.form_widgets().isEmpty());
        // Searches the target itself, recursively, since a widget could be created and parented
        // without being entered in form_widgets.
        QVERIFY(target.findChildren<QWidget *>().isEmpty());
        QVERIFY(target.layout() == nullptr);

        // A root without a top widget of class QWidget builds nothing.
        reader.build_form_from_bytes(
            "<ui><widget class=\"QDialog\"><widget class=\"QLabel\" name=\"l\"/></widget></ui>", &target);
        QVERIFY(reader.form_widgets().isEmpty());
    }

    // Contrasts a box whose children are placed by geometry with one that has two grids, the
    // second of which holds an item with two widgets and an item without any position.
    void group_box_content()
    {
        const QByteArray top = "<widget class=\"QGroupBox\" name=\"free\">"
                               "<widget class=\"QLabel\" name=\"a\">"
                               + geometry(3, 4, 50, 12)
                               + "</widget>"
                                 "<widget class=\"QPushButton\" name=\"b\">"
                               + geometry(60, 4, 40, 20)
                               + "</widget>"
                                 "</widget>"
                                 "<widget class=\"QGroupBox\" name=\"gridded\">"
                                 "<layout class=\"QGridLayout\"><item row=\"5\"><widget class=\"QLabel\" "
                                 "name=\"ignored\"/></item></layout>"
                                 "<layout class=\"QGridLayout\">"
                                 "<item row=\"1\" column=\"2\" colspan=\"3\"><widget class=\"QLabel\" name=\"c\"/>"
                                 "<widget class=\"QLineEdit\" name=\"d\"/></item>"
                                 "<item><widget class=\"QLabel\" name=\"e\"/></item>"
                                 "</layout>"
                                 "</widget>";
        CQvDspFieldLayout reader;
        QWidget target;
        reader.build_form_from_bytes(form(top), &target);
        const auto widgets = reader.form_widgets();

        // Without a layout the children keep their own geometries.
        QWidget *free_box = widgets.value("free");
        QVERIFY(free_box->layout() == nullptr);
        QCOMPARE(widgets.value("a")->parentWidget(), free_box);
        QCOMPARE(widgets.value("a")->geometry(), QRect(3, 4, 50, 12));
        QCOMPARE(widgets.value("b")->geometry(), QRect(60, 4, 40, 20));

        // Only the last layout child counts.
        QWidget *gridded = widgets.value("gridded");
        auto *grid = qobject_cast<QGridLayout *>(gridded->layout());
        QVERIFY(grid);
        QVERIFY(!widgets.contains("ignored"));
        // The starting values match none of the positions expected below, so values that were not
        // filled in cannot pass the first comparison.
        int row = -1, column = -1, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(widgets.value("c")), &row, &column, &rows, &columns);
        QCOMPARE(QList<int>({row, column, rows, columns}), QList<int>({1, 2, 1, 3}));
        grid->getItemPosition(grid->indexOf(widgets.value("d")), &row, &column, &rows, &columns);
        // Both widgets of one item get that item's cell and spans, so d lies in the same place as
        // c.
        QCOMPARE(QList<int>({row, column, rows, columns}), QList<int>({1, 2, 1, 3}));
        grid->getItemPosition(grid->indexOf(widgets.value("e")), &row, &column, &rows, &columns);
        // An item without attributes goes to row 0, column 0 and covers one cell.
        QCOMPARE(QList<int>({row, column, rows, columns}), QList<int>({0, 0, 1, 1}));
        // The parent is the box, not the target, so the widgets of a grid belong to the widget
        // that holds the layout.
        QCOMPARE(widgets.value("c")->parentWidget(), gridded);
    }

    // Items with a start cell out of range are dropped along with their widgets, while spans out
    // of range are only adjusted. A row like 100000000 matters because QGridLayout keeps data for
    // the rows up to the highest one used.
    void top_level_grid_and_cells_out_of_range()
    {
        const QByteArray top = "<layout class=\"QGridLayout\">"
                               "<item row=\"0\" column=\"1\"><widget class=\"QLabel\" name=\"ok\"/></item>"
                               "<item row=\"-1\"><widget class=\"QLabel\" name=\"negative\"/></item>"
                               "<item row=\"100000000\"><widget class=\"QLabel\" name=\"far\"/></item>"
                               "<item row=\"2\" rowspan=\"0\" colspan=\"100000\"><widget class=\"QLabel\" "
                               "name=\"spans\"/></item>"
                               "</layout>"
                               "<layout class=\"QGridLayout\"><item row=\"3\"><widget class=\"QLabel\" name=\"more\"/>"
                               "</item></layout>";
        CQvDspFieldLayout reader;
        QWidget target;
        reader.build_form_from_bytes(form(top), &target);
        const auto widgets = reader.form_widgets();
        QCOMPARE(widgets.keys(), (QStringList{"more", "ok", "spans"}));
        auto *grid = qobject_cast<QGridLayout *>(target.layout());
        QVERIFY(grid);
        int row = -1, column = -1, rows = 0, columns = 0;
        grid->getItemPosition(grid->indexOf(widgets.value("spans")), &row, &column, &rows, &columns);
        // The row span of 0 is raised to 1. The column span of 100000 is cut so that, starting at
        // column 0, it ends on column k_max_grid_cell, which makes k_max_grid_cell + 1 columns.
        QCOMPARE(QList<int>({row, column, rows, columns}),
                 QList<int>({2, 0, 1, CQvDspFieldLayout::k_max_grid_cell + 1}));
        // A second grid of the same widget adds to the first.
        QCOMPARE(widgets.value("more")->parentWidget(), &target);
        // indexOf gives -1 for a widget outside the layout. Unlike a group box, where the last
        // layout replaces the others, the top level uses both grids.
        QVERIFY(grid->indexOf(widgets.value("more")) >= 0);
    }

    // The limit guards against recursion that goes as deep as the input asks. The form is cut off
    // at the limit and not refused as a whole, so the outermost box g0 exists in every row.
    void deep_nesting_is_not_built()
    {
        QFETCH(int, levels);
        QFETCH(bool, built);
        CQvDspFieldLayout reader;
        QWidget target;
        reader.build_form_from_bytes(form(nested_group_boxes(levels)), &target);
        QCOMPARE(reader.form_widgets().contains("deep"), built);
        QCOMPARE(reader.form_widgets().contains("g0"), true);
        // Counting starts at g0, so this name would be one level past the limit. Only the row with
        // 200 boxes contains such a box; in the other two the name is not in the form.
        QCOMPARE(reader.form_widgets().contains(QStringLiteral("g%1").arg(CQvDspFieldLayout::k_max_form_depth)), false);
    }

    void deep_nesting_is_not_built_data()
    {
        QTest::addColumn<int>("levels");
        QTest::addColumn<bool>("built");
        // The label sits one level below the last box. With one box fewer than the limit it lands
        // exactly on the last permitted level; one box more and it is left out, though nothing
        // else in the form differs.
        QTest::newRow("63 boxes") << CQvDspFieldLayout::k_max_form_depth - 1 << true;
        QTest::newRow("64 boxes") << CQvDspFieldLayout::k_max_form_depth << false;
        QTest::newRow("200 boxes") << 200 << false;
    }

    // The same chart widget is built for each row and only its binding changes, so differences in
    // title, series and axes come from the items text.
    void charts()
    {
        QFETCH(QByteArray, binding);
        QFETCH(QString, name);
        QFETCH(int, series);
        QFETCH(QString, x_title);
        QFETCH(QString, y_title);
        QFETCH(double, x_min);
        QFETCH(double, x_max);
        const QByteArray fields = "<dsp_field>" + binding + "</dsp_field>";
        const QByteArray top = "<widget class=\"CQvChart\" name=\"c\"><property name=\"enabled\"><bool>false</bool>"
                               "</property>"
                               + geometry(0, 0, 300, 200) + "</widget>";
        CQvDspFieldLayout reader;
        reader.load_fields_from_bytes(form(top, fields));
        QWidget target;
        reader.build_form_from_bytes(form(top, fields), &target);
        auto *chart = qobject_cast<CQvChart *>(reader.form_widgets().value("c"));
        QVERIFY(chart);
        QCOMPARE(chart->title(), name);
        QCOMPARE(chart->series_list().size(), series);
        QCOMPARE(chart->x_axis()->titleText(), x_title);
        QCOMPARE(chart->y_axis()->titleText(), y_title);
        QCOMPARE(chart->x_axis()->min(), x_min);
        QCOMPARE(chart->x_axis()->max(), x_max);
        QCOMPARE(chart->geometry(), QRect(0, 0, 300, 200));
        // The enabled property is not applied to charts.
        QVERIFY(chart->isEnabled());
    }

    // The items text is split at semicolons into entries, each with a key before the colon. An
    // axis entry is a comma list of minimum, maximum, label format, title, grid, minor ticks and
    // label visibility.
    void charts_data()
    {
        QTest::addColumn<QByteArray>("binding");
        QTest::addColumn<QString>("name");
        QTest::addColumn<int>("series");
        QTest::addColumn<QString>("x_title");
        QTest::addColumn<QString>("y_title");
        QTest::addColumn<double>("x_min");
        QTest::addColumn<double>("x_max");
        // Without an items attribute the chart gets no series and keeps its default axes, the same
        // as with no binding in the next row.
        QTest::newRow("no items") << QByteArray("<f id=\"c\"/>") << "" << 0 << "X Axis"
                                  << "Y Axis" << -100.0 << 0.0;
        QTest::newRow("no binding") << QByteArray() << "" << 0 << "X Axis"
                                    << "Y Axis" << -100.0 << 0.0;
        // The x axis has eight parts and the y axis seven. Both are accepted, so seven is the
        // least an axis needs and further parts are ignored.
        QTest::newRow("full") << QByteArray("<f id=\"c\" items=\"name:Response;axisx:20,20000,%.0f,Hz,true,4,true,x;"
                                            "axisy:-30,30,%.1f,dB,false,0,false\"/>")
                              << "Response" << 1 << "Hz"
                              << "dB" << 20.0 << 20000.0;
        // Six parts are too few: the default axis, titled "X Axis" on both.
        QTest::newRow("six parts") << QByteArray("<f id=\"c\" items=\"name:N;axisx:1,2,%.1f,T,true,4;"
                                                 "axisy:1,2,%.1f,T,true,4\"/>")
                                   << "N" << 1 << "X Axis"
                                   << "X Axis" << -100.0 << 0.0;
        // An entry without a colon sets nothing, so the title stays empty, and the unknown key
        // other is passed over. The one series comes from the items attribute being present.
        QTest::newRow("no axes, part without colon")
            << QByteArray("<f id=\"c\" items=\"name;other:1\"/>") << "" << 1 << "X Axis"
            << "Y Axis" << -100.0 << 0.0;
        // An attribute that is present but empty still gives one series, unlike the first row,
        // where it is missing.
        QTest::newRow("empty items") << QByteArray("<f id=\"c\" items=\"\"/>") << "" << 1 << "X Axis"
                                     << "Y Axis" << -100.0 << 0.0;
    }

    void axis_texts()
    {
        const SQvChartAxisCfg full = CQvDspFieldLayout::axis_from_text("-5.5,7,%.2f,Gain,TRUE,3,false,extra");
        // The text has no part for this field, so a fully described axis has it off.
        QCOMPARE(full.limit_range, false);
        QCOMPARE(full.min, -5.5);
        QCOMPARE(full.max, 7.0);
        QCOMPARE(full.label_format, QString("%.2f"));
        QCOMPARE(full.title, QString("Gain"));
        QCOMPARE(full.grid_visible, true);
        QCOMPARE(full.minor_ticks, 3);
        QCOMPARE(full.labels_visible, false);

        // Bad parts fall back one by one and do not reject the whole text. The nan needs its own
        // handling, as Qt's number parsing accepts that word and a NaN limit would compare unequal
        // even to itself. Neither 1 nor yes counts as true.
        const SQvChartAxisCfg junk = CQvDspFieldLayout::axis_from_text("a,nan,f,t,1,x,yes");
        QCOMPARE(junk.min, 0.0);
        QCOMPARE(junk.max, 0.0);
        QCOMPARE(junk.grid_visible, false);
        QCOMPARE(junk.minor_ticks, 0);
        QCOMPARE(junk.labels_visible, false);

        // With six parts nothing of the text is used, not even the valid 1 and 2: all values are
        // the defaults. This is where the title X Axis on a y axis comes from in the charts test.
        const SQvChartAxisCfg short_text = CQvDspFieldLayout::axis_from_text("1,2,3,4,5,6");
        QCOMPARE(short_text.title, QString("X Axis"));
        QCOMPARE(short_text.min, -100.0);
        QCOMPARE(short_text.max, 0.0);
        QCOMPARE(short_text.label_format, QString("%.1f"));
        QCOMPARE(short_text.grid_visible, true);
        QCOMPARE(short_text.labels_visible, true);
    }
};

// QTEST_MAIN creates the QApplication that widgets must have before they are constructed. The moc
// include after it is needed because the Q_OBJECT class is defined in a source file and not in a
// header.
QTEST_MAIN(CQvDspFieldLayoutTest)
#include "test_dsp_field_layout.moc"
