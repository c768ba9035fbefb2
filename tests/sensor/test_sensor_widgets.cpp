// The touch widgets of the sensor layout editor: sizes and positions per
// kind and count, channel names, CS combos, the pick report, rebuilding in
// place and the painted patterns.

#include "support/program_style.h"
#include "sensor/sensor_button.h"
#include "sensor/sensor_delete_btn.h"
#include "sensor/sensor_in_ear.h"
#include "sensor/sensor_ring_sld.h"
#include "sensor/sensor_sld1d.h"
#include "sensor/sensor_sld1d_pattern_lbl.h"
#include "sensor/sensor_sld2d.h"
#include "sensor/sensor_sld2d_pattern_lbl.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QSignalSpy>
#include <QSpinBox>
#include <QtCharts/QChartView>
#include <QtCharts/QPieSeries>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QtTest>

#include <memory>

using namespace QtCharts;

namespace {

// The pattern tests compare painted pixels with these two colours through near(), while the slice
// tests compare k_orange exactly with the colour stored in the slice.
const QColor k_orange(241, 134, 37);
const QColor k_green(12, 134, 9);

// The kinds travel through the data tables as int, because QFETCH needs a type the meta-type
// system knows, and come back through EKind(kind). A new kind needs a case in make_widget(),
// otherwise the widget pointer there stays null when its layout is built.
enum EKind { Sld1d, Sld2d, Ring, Button, InEar };

// A widget of the kind with `count` channels (X = count, Y = y_count for
// the 2-D slider).
std::unique_ptr<CQvSensorTouchWidget> make_widget(EKind kind, int count, int y_count = 2, int start = 0,
                                                  int cs_count = 8)
{
    // The constructor receives the first channel and the pin count and builds its default layout.
    // The create_layout() call afterwards replaces that layout with the requested count, so each
    // widget from here has been rebuilt once. The counts are narrowed to uchar, so keep them
    // between 0 and 255.
    std::unique_ptr<CQvSensorTouchWidget> widget;
    switch (kind) {
    case Sld1d: widget.reset(new CQvSensorSld1d(nullptr, quint8(start), quint8(cs_count))); break;
    case Sld2d: {
        auto *sld = new CQvSensorSld2d(nullptr, quint8(start), quint8(cs_count));
        // The 2-D slider takes two counts, X before Y, and the start channel last. It therefore
        // returns early and never reaches the two-argument call below.
        sld->create_layout(uchar(count), uchar(y_count), uchar(start));
        widget.reset(sld);
        return widget;
    }
    case Ring: widget.reset(new CQvSensorRingSld(nullptr, quint8(start), quint8(cs_count))); break;
    case Button: widget.reset(new CQvSensorButton(nullptr, quint8(start), quint8(cs_count))); break;
    case InEar: widget.reset(new CQvSensorInEar(nullptr, quint8(start), quint8(cs_count))); break;
    }
    // The cast is unchecked. It holds because the four kinds that arrive here share the base with
    // the two-argument create_layout().
    static_cast<CQvSensorCountWidget *>(widget.get())->create_layout(uchar(count), uchar(start));
    return widget;
}

QStringList edit_texts(CQvSensorTouchWidget &widget)
{
    // The texts keep the order of the list, so callers can compare channel order as well as names.
    QStringList texts;
    for (QLineEdit *edit : *widget.channel_edits())
        texts << edit->text();
    return texts;
}

// Removes the children that rebuilding scheduled for deletion.
void flush_deletions()
{
    // A null receiver covers the objects of this thread, and naming the event type delivers the
    // deletions now, although no outer event loop is running to do it.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
}

// True when the pixel is within a small distance of the colour (edges are
// anti-aliased, pies are drawn with a border).
bool near(const QColor &pixel, const QColor &colour)
{
    // Each colour part is compared by itself and alpha is ignored. For k_orange a red part from
    // 233 to 249 passes. The in-ear front colour (239, 144, 78) does not pass as k_orange, since
    // its green is 10 away and its blue 41.
    return qAbs(pixel.red() - colour.red()) <= 8 && qAbs(pixel.green() - colour.green()) <= 8
           && qAbs(pixel.blue() - colour.blue()) <= 8;
}

// The widget drawn on white as it would be on a white parent: its own
// window background is left out.
QImage render(QWidget &widget)
{
    QImage image(widget.size(), QImage::Format_ARGB32);
    // A new QImage has undefined pixels, so this fill is what makes unpainted spots read as white.
    // The check of the delete button's corner depends on it.
    image.fill(Qt::white);
    widget.render(&image, QPoint(), QRegion(), QWidget::DrawChildren);
    return image;
}

}  // namespace

// A slot named like another with _data added fills the table for it, and the test slot then runs
// once per row. The class has no data members: each test builds its own widgets, so none depends
// on what an earlier one left behind.
class TestSensorWidgets : public QObject
{
    Q_OBJECT

private slots:
    void sizes_data();
    void sizes();
    void geometry_data();
    void geometry();
    void defaults_after_construction();
    void channel_names_data();
    void channel_names();
    void cs_combos_data();
    void cs_combos();
    void pick_reports_channel_and_pin();
    void pick_not_reported_data();
    void pick_not_reported();
    void rebuild_keeps_list_objects();
    void update_lay_reads_spin_boxes();
    void ring_slices_data();
    void ring_slices();
    void button_slice();
    void pattern_colours();
    void axes_and_delete_button();
    void pickers_show_whole_names_under_the_program_style_sheet();
};

// The expected sizes follow the counts for the sliders only. A 1-D slider is 60 * count + 60 wide,
// so 7 channels give 480, over a pattern of 60 * 7 = 420. A 2-D slider is 60 * x + 240 by 60 * y +
// 180, so 3x5 gives 420x480. Ring, button and in-ear widgets keep one size for each count listed.
// The y_count of 0 is ignored for all kinds but the 2-D slider.
void TestSensorWidgets::sizes_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("y_count");
    QTest::addColumn<QSize>("size");
    QTest::addColumn<QSize>("pattern");
    QTest::newRow("1-D 3") << int(Sld1d) << 3 << 0 << QSize(240, 150) << QSize(180, 48);
    QTest::newRow("1-D 7") << int(Sld1d) << 7 << 0 << QSize(480, 150) << QSize(420, 48);
    QTest::newRow("2-D 2x2") << int(Sld2d) << 2 << 2 << QSize(360, 300) << QSize(120, 120);
    QTest::newRow("2-D 3x5") << int(Sld2d) << 3 << 5 << QSize(420, 480) << QSize(180, 300);
    QTest::newRow("ring 3") << int(Ring) << 3 << 0 << QSize(630, 280) << QSize(280, 280);
    QTest::newRow("ring 12") << int(Ring) << 12 << 0 << QSize(630, 280) << QSize(280, 280);
    QTest::newRow("button 1") << int(Button) << 1 << 0 << QSize(630, 290) << QSize(280, 280);
    QTest::newRow("button 9") << int(Button) << 9 << 0 << QSize(630, 290) << QSize(280, 280);
    QTest::newRow("in-ear 1") << int(InEar) << 1 << 0 << QSize(630, 130) << QSize(180, 50);
    QTest::newRow("in-ear 2") << int(InEar) << 2 << 0 << QSize(630, 130) << QSize(180, 50);
}

void TestSensorWidgets::sizes()
{
    QFETCH(int, kind);
    QFETCH(int, count);
    QFETCH(int, y_count);
    QFETCH(QSize, size);
    QFETCH(QSize, pattern);
    auto widget = make_widget(EKind(kind), count, y_count);
    QCOMPARE(widget->size(), size);
    // Equal minimum and maximum sizes mean that the widget is fixed and a surrounding layout
    // cannot stretch it.
    QCOMPARE(widget->minimumSize(), size);
    QCOMPARE(widget->maximumSize(), size);
    // The 2-D slider has one row per X channel and one per Y channel, so 3x5 expects 8 edits,
    // combos and labels.
    const int channels = kind == Sld2d ? count + y_count : count;
    QCOMPARE(widget->channel_edits()->size(), channels);
    QCOMPARE(widget->cs_combos()->size(), channels);
    QCOMPARE(widget->channel_labels()->size(), channels);
    // This check must come before first(), which may not be called on an empty list.
    QVERIFY(!widget->pattern_widgets().isEmpty());
    QCOMPARE(widget->pattern_widgets().first()->size(), pattern);
    for (QLineEdit *edit : *widget->channel_edits()) {
        QCOMPARE(edit->size(), QSize(60, 30));
        QVERIFY(!edit->isEnabled());
        QCOMPARE(edit->alignment(), Qt::AlignCenter);
        // Being direct children, the edits have positions in the widget's own coordinates, which
        // geometry() relies on, and they are destroyed together with it.
        QCOMPARE(edit->parentWidget(), widget.get());
    }
    for (QComboBox *combo : *widget->cs_combos())
        QCOMPARE(combo->size(), QSize(60, 30));
}

void TestSensorWidgets::geometry_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("row");
    QTest::addColumn<QRect>("label");
    QTest::addColumn<QPoint>("edit");
    QTest::addColumn<QPoint>("combo");
    // Columns are 60 apart, starting at x = 30. The third one has its edit at 30 + 2 * 60 = 150,
    // and its 8 pixel wide label is centred over it at 150 + 26 = 176. The combo sits 30 below the
    // edit, which is the edit's height.
    QTest::newRow("1-D first") << int(Sld1d) << 3 << 0 << QRect(56, 10, 8, 60) << QPoint(30, 70) << QPoint(30, 100);
    QTest::newRow("1-D third") << int(Sld1d) << 3 << 2 << QRect(176, 10, 8, 60) << QPoint(150, 70) << QPoint(150, 100);
    // 2 X and 3 Y channels: row 1 is the second X, row 3 the second Y.
    QTest::newRow("2-D X") << int(Sld2d) << 2 << 1 << QRect(147, 30, 6, 240) << QPoint(120, 270) << QPoint(120, 300);
    // The second Y channel owns the band from y = 120 to 180. Its 6 pixel bar is centred at 120 +
    // 27 = 147 and its 30 pixel edit at 120 + 15 = 135. The bar ends at x = 30 + 180 = 210, where
    // the edit begins, and the combo follows 60 further on.
    QTest::newRow("2-D Y") << int(Sld2d) << 2 << 3 << QRect(30, 147, 180, 6) << QPoint(210, 135) << QPoint(270, 135);
    QTest::newRow("ring first") << int(Ring) << 8 << 0 << QRect(280, 10, 20, 30) << QPoint(310, 10) << QPoint(370, 10);
    // Rows are 40 apart, so the seventh starts at 10 + 6 * 40 = 250 and ends at 280, the height of
    // the ring widget. The eighth row therefore opens a second column, 170 to the right and back
    // at y = 10.
    QTest::newRow("ring seventh") << int(Ring) << 8 << 6 << QRect(280, 250, 20, 30) << QPoint(310, 250)
                                  << QPoint(370, 250);
    QTest::newRow("ring eighth") << int(Ring) << 8 << 7 << QRect(450, 10, 20, 30) << QPoint(480, 10) << QPoint(540, 10);
    QTest::newRow("button second") << int(Button) << 2 << 1 << QRect(280, 50, 20, 30) << QPoint(310, 50)
                                   << QPoint(370, 50);
    QTest::newRow("in-ear second") << int(InEar) << 2 << 1 << QRect(280, 50, 20, 30) << QPoint(310, 50)
                                   << QPoint(370, 50);
}

void TestSensorWidgets::geometry()
{
    QFETCH(int, kind);
    QFETCH(int, count);
    QFETCH(int, row);
    QFETCH(QRect, label);
    QFETCH(QPoint, edit);
    QFETCH(QPoint, combo);
    // The Y count of 3 matters to the 2-D rows only. It puts the lower end of their X bars at 30 +
    // 240 = 270, where the edits start.
    auto widget = make_widget(EKind(kind), count, 3);
    QCOMPARE(widget->channel_labels()->at(row)->geometry(), label);
    QCOMPARE(widget->channel_edits()->at(row)->pos(), edit);
    QCOMPARE(widget->cs_combos()->at(row)->pos(), combo);
    // These kinds number their labels from 0. The start channel is 0 here, so this check cannot
    // tell a row number from a channel number.
    if (kind == Ring || kind == Button || kind == InEar)
        QCOMPARE(widget->channel_labels()->at(row)->text(), QString::number(row));
}

void TestSensorWidgets::defaults_after_construction()
{
    CQvSensorSld1d sld1d(nullptr, 0, 8);
    CQvSensorSld2d sld2d(nullptr, 0, 8);
    CQvSensorRingSld ring(nullptr, 0, 8);
    CQvSensorButton button(nullptr, 0, 8);
    CQvSensorInEar in_ear(nullptr, 0, 8);
    // QCOMPARE wants both sides to have the same type, hence the quint8 casts. channel_total() is
    // compared with a plain int.
    QCOMPARE(sld1d.channel_count(), quint8(3));
    QCOMPARE(sld2d.x_count(), quint8(2));
    QCOMPARE(sld2d.y_count(), quint8(2));
    QCOMPARE(ring.channel_count(), quint8(3));
    QCOMPARE(button.channel_count(), quint8(1));
    QCOMPARE(in_ear.channel_count(), quint8(1));
    QCOMPARE(sld2d.channel_total(), 4);
    QCOMPARE(in_ear.pattern_widgets().size(), 2);
    // The two plates have the same size and are shifted by 10 pixels against each other in both
    // directions, which leaves a strip of each uncovered. pattern_colours() uses the strip of this
    // one.
    QCOMPARE(in_ear.pattern_widgets().at(0)->geometry(), QRect(50, 50, 180, 50));
    QCOMPARE(in_ear.pattern_widgets().at(1)->geometry(), QRect(60, 40, 180, 50));
    QCOMPARE(sld1d.pattern_widgets().first()->pos(), QPoint(30, 10));
    QCOMPARE(sld2d.pattern_widgets().first()->pos(), QPoint(60, 60));
    QVERIFY(qobject_cast<QChartView *>(ring.pattern_widgets().first()));
    QCOMPARE(ring.pattern_widgets().first()->geometry(), QRect(0, 0, 280, 280));
}

void TestSensorWidgets::channel_names_data()
{
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("count");
    QTest::addColumn<int>("start");
    QTest::addColumn<QStringList>("names");
    // Channel k of a widget is named "CH" followed by start + k. In the 2-D slider the X channels
    // come first, so with 2x2 from 4 the names CH4 and CH5 are X, and CH6 and CH7 are Y.
    QTest::newRow("2-D 2x2 from 0") << int(Sld2d) << 2 << 0 << QStringList{"CH0", "CH1", "CH2", "CH3"};
    QTest::newRow("2-D 2x2 from 4") << int(Sld2d) << 2 << 4 << QStringList{"CH4", "CH5", "CH6", "CH7"};
    QTest::newRow("1-D from 5") << int(Sld1d) << 3 << 5 << QStringList{"CH5", "CH6", "CH7"};
    QTest::newRow("button from 11") << int(Button) << 2 << 11 << QStringList{"CH11", "CH12"};
}

void TestSensorWidgets::channel_names()
{
    QFETCH(int, kind);
    QFETCH(int, count);
    QFETCH(int, start);
    QFETCH(QStringList, names);
    auto widget = make_widget(EKind(kind), count, 2, start);
    QCOMPARE(edit_texts(*widget), names);
}

void TestSensorWidgets::cs_combos_data()
{
    QTest::addColumn<int>("cs_count");
    QTest::addColumn<QStringList>("items");
    // A pin count of 0 is allowed: the combos exist but have no items, and their current index is
    // -1.
    QTest::newRow("none") << 0 << QStringList();
    QTest::newRow("one") << 1 << QStringList{"CS0"};
    QTest::newRow("twelve") << 12 << QStringList{"CS0", "CS1", "CS2", "CS3", "CS4",  "CS5",
                                                 "CS6", "CS7", "CS8", "CS9", "CS10", "CS11"};
}

void TestSensorWidgets::cs_combos()
{
    QFETCH(int, cs_count);
    QFETCH(QStringList, items);
    CQvSensorSld1d widget(nullptr, 0, quint8(cs_count));
    for (QComboBox *combo : *widget.cs_combos()) {
        QCOMPARE(combo->count(), items.size());
        QStringList texts;
        for (int k = 0; k < combo->count(); ++k) {
            texts << combo->itemText(k);
            // Centring takes two settings: this role aligns the entries of the open list, while
            // the alignment of the line edit, checked below, aligns the text of the closed combo.
            QCOMPARE(combo->itemData(k, Qt::TextAlignmentRole).toInt(), int(Qt::AlignCenter));
        }
        QCOMPARE(texts, items);
        QVERIFY(qobject_cast<QListWidget *>(combo->view()));
        // A combo has a line edit only when it is editable. Read-only then keeps the user from
        // typing a pin name that is not in the list.
        QVERIFY(combo->lineEdit());
        QVERIFY(combo->lineEdit()->isReadOnly());
        QCOMPARE(combo->lineEdit()->alignment(), Qt::AlignCenter);
        QCOMPARE(combo->currentIndex(), items.isEmpty() ? -1 : 0);
        // value(0) gives an empty string for an empty list, where at(0) would be an invalid
        // access, so the row without pins needs no branch of its own.
        QCOMPARE(combo->currentText(), items.value(0));
    }
}

void TestSensorWidgets::pick_reports_channel_and_pin()
{
    CQvSensorSld1d widget(nullptr, 4, 8);
    QSignalSpy spy(&widget, &CQvSensorTouchWidget::m_sig_cs_changed);
    // The index has to differ from the initial 0, since choosing the current index again emits no
    // change.
    widget.cs_combos()->at(1)->setCurrentIndex(3);
    QCOMPARE(spy.size(), 1);
    // The reported channel is the start channel plus the row, 4 + 1 = 5, and the pin is the index
    // picked in the combo.
    QCOMPARE(spy.at(0).at(0).value<uchar>(), uchar(5));
    QCOMPARE(spy.at(0).at(1).value<uchar>(), uchar(3));

    // The 2-D slider's Y channels follow its X channels.
    CQvSensorSld2d pad(nullptr, 2, 8);
    QSignalSpy pad_spy(&pad, &CQvSensorTouchWidget::m_sig_cs_changed);
    pad.cs_combos()->at(3)->setCurrentIndex(7);
    QCOMPARE(pad_spy.size(), 1);
    // Row 3 of a 2x2 pad is its second Y channel, so the channel is 2 + 2 + 1 = 5.
    QCOMPARE(pad_spy.at(0).at(0).value<uchar>(), uchar(5));
    QCOMPARE(pad_spy.at(0).at(1).value<uchar>(), uchar(7));
}

void TestSensorWidgets::pick_not_reported_data()
{
    // The text selects the branch in pick_not_reported(). A text that matches none of its
    // comparisons ends in the last branch, the one with the foreign combo.
    QTest::addColumn<QString>("how");
    QTest::newRow("cleared combo") << "clear";
    QTest::newRow("index -1") << "minus";
    QTest::newRow("direct call without sender") << "direct";
    QTest::newRow("combo of another widget") << "foreign";
}

void TestSensorWidgets::pick_not_reported()
{
    QFETCH(QString, how);
    CQvSensorButton widget(nullptr, 0, 8);
    CQvSensorButton other(nullptr, 0, 8);
    QSignalSpy spy(&widget, &CQvSensorTouchWidget::m_sig_cs_changed);
    QComboBox *combo = widget.cs_combos()->first();
    if (how == "clear") {
        // Clearing moves the current index from 0 to -1 and so does emit a change. The widget has
        // to drop it, because -1 is no pin.
        combo->clear();
    } else if (how == "minus") {
        combo->setCurrentIndex(-1);
    } else if (how == "direct") {
        // Within a slot called like an ordinary function sender() is null, so there is no combo
        // from which a channel could be found.
        widget.emit_cs_changed_signal(2);
    } else {
        // Index 2 would be a valid pin here. Only the sender is wrong, as it is not in this
        // widget's own combo list. The spy watches this widget, so the report of the other one is
        // not counted.
        connect(other.cs_combos()->first(), SIGNAL(currentIndexChanged(int)), &widget,
                SLOT(emit_cs_changed_signal(int)));
        other.cs_combos()->first()->setCurrentIndex(2);
    }
    QCOMPARE(spy.size(), 0);
}

void TestSensorWidgets::rebuild_keeps_list_objects()
{
    CQvSensorRingSld ring(nullptr, 0, 8);
    // Callers may hold on to these list pointers, so a rebuild must refill the same list objects
    // and not replace them.
    QList<QLineEdit *> *edits = ring.channel_edits();
    QList<QComboBox *> *combos = ring.cs_combos();
    combos->at(0)->setCurrentIndex(5);
    // QPointer turns null when its object is destroyed, which lets the test see the moment of
    // deletion without touching a dangling pointer.
    QPointer<QComboBox> old_combo = combos->at(0);
    QPointer<QWidget> old_pattern = ring.pattern_widgets().first();
    // The spy is attached after the pick above, so that it counts only what the rebuild itself
    // emits.
    QSignalSpy spy(&ring, &CQvSensorTouchWidget::m_sig_cs_changed);

    ring.create_layout(5, 2);
    QCOMPARE(ring.channel_edits(), edits);
    QCOMPARE(ring.cs_combos(), combos);
    QCOMPARE(edits->size(), 5);
    QCOMPARE(ring.start_channel(), quint8(2));
    QCOMPARE(ring.cs_count(), quint8(8));
    QCOMPARE(edit_texts(ring), (QStringList{"CH2", "CH3", "CH4", "CH5", "CH6"}));
    // Picks are not carried over, and the new combos' start is not reported.
    for (QComboBox *combo : *combos)
        QCOMPARE(combo->currentIndex(), 0);
    QCOMPARE(spy.size(), 0);
    // The old combo is still alive at this point, so no new combo can have its address and the
    // comparison is meaningful.
    QVERIFY(!combos->contains(old_combo.data()));
    // The old children go when control returns to the event loop.
    QVERIFY(old_combo);
    QVERIFY(old_pattern);
    flush_deletions();
    QVERIFY(!old_combo);
    QVERIFY(!old_pattern);
    // Each editable combo has a line edit of its own as a child. A recursive search would find 10
    // instead of 5, and without the flush above the 3 old edits would be counted too.
    QCOMPARE(ring.findChildren<QLineEdit *>(QString(), Qt::FindDirectChildrenOnly).size(), 5);

    CQvSensorSld2d pad(nullptr, 0, 8);
    QList<QLineEdit *> *pad_edits = pad.channel_edits();
    pad.create_layout(3, 2, 1);
    QCOMPARE(pad.channel_edits(), pad_edits);
    QCOMPARE(edit_texts(pad), (QStringList{"CH1", "CH2", "CH3", "CH4", "CH5"}));
    // The arguments were X = 3, Y = 2, start = 1, giving 60 * 3 + 240 = 420 by 60 * 2 + 180 = 300.
    QCOMPARE(pad.size(), QSize(420, 300));
}

void TestSensorWidgets::update_lay_reads_spin_boxes()
{
    CQvSensorSld1d sld(nullptr, 1, 8);
    sld.update_lay();  // no spin box yet: nothing happens
    QCOMPARE(sld.channel_total(), 3);

    QSpinBox spin;
    spin.setRange(0, 12);
    spin.setValue(5);
    sld.set_channel_spin_box(&spin);
    sld.update_lay();
    QCOMPARE(sld.channel_total(), 5);
    // Only the count comes from the spin box and the start channel stays 1, so the fifth channel
    // is CH5. The width becomes 60 * 5 + 60 = 360.
    QCOMPARE(edit_texts(sld).last(), QString("CH5"));
    QCOMPARE(sld.width(), 360);

    CQvSensorSld2d pad(nullptr, 0, 8);
    pad.update_lay();
    QCOMPARE(pad.channel_total(), 4);
    QSpinBox x_spin;
    QSpinBox y_spin;
    x_spin.setValue(3);
    y_spin.setValue(4);
    pad.set_channel_spin_boxes(&x_spin, &y_spin);
    pad.update_lay();
    QCOMPARE(pad.x_count(), quint8(3));
    QCOMPARE(pad.y_count(), quint8(4));
    QCOMPARE(pad.channel_total(), 7);

    // A spin box that is gone is not read.
    {
        QSpinBox gone;
        gone.setValue(9);
        // This replaces the first spin box, so after the block the slider has no living one left.
        // Reading the destroyed box could have given 9 channels; the layout must stay at 5.
        sld.set_channel_spin_box(&gone);
    }
    sld.update_lay();
    QCOMPARE(sld.channel_total(), 5);
}

void TestSensorWidgets::ring_slices_data()
{
    QTest::addColumn<int>("count");
    QTest::addColumn<qreal>("value");
    // Slice values are 100 / count with the fraction dropped: 33, 12 (from 12.5) and 8 (from
    // 8.33). The sum falls short of 100, but a pie series sizes slices by their share of the sum,
    // so the ring still closes with equal slices.
    QTest::newRow("3") << 3 << 33.0;
    QTest::newRow("8") << 8 << 12.0;
    QTest::newRow("12") << 12 << 8.0;
}

void TestSensorWidgets::ring_slices()
{
    QFETCH(int, count);
    QFETCH(qreal, value);
    auto widget = make_widget(Ring, count);
    auto *view = qobject_cast<QChartView *>(widget->pattern_widgets().first());
    QVERIFY(view);
    QCOMPARE(view->chart()->series().size(), 1);
    auto *series = qobject_cast<QPieSeries *>(view->chart()->series().first());
    QVERIFY(series);
    QCOMPARE(series->holeSize(), 0.35);
    QCOMPARE(series->count(), count);
    for (int i = 0; i < count; ++i) {
        QPieSlice *slice = series->slices().at(i);
        QCOMPARE(slice->label(), QString::number(i));
        QCOMPARE(slice->value(), value);
        QVERIFY(slice->isLabelVisible());
        QCOMPARE(slice->labelPosition(), QPieSlice::LabelInsideTangential);
        QCOMPARE(slice->color(), k_orange);
    }
    QVERIFY(!view->chart()->legend()->isVisible());
    QVERIFY(!view->chart()->isBackgroundVisible());
    QCOMPARE(view->chart()->plotArea(), QRectF(0, 0, 280, 280));

    // No channel: an empty ring instead of a division by zero.
    auto empty = make_widget(Ring, 0);
    auto *empty_view = qobject_cast<QChartView *>(empty->pattern_widgets().first());
    // The chart needs its series even without slices, since first() is called on the list of
    // series.
    QCOMPARE(qobject_cast<QPieSeries *>(empty_view->chart()->series().first())->count(), 0);
}

void TestSensorWidgets::button_slice()
{
    CQvSensorButton button(nullptr, 0, 4);
    auto *view = qobject_cast<QChartView *>(button.pattern_widgets().first());
    QVERIFY(view);
    auto *series = qobject_cast<QPieSeries *>(view->chart()->series().first());
    QCOMPARE(series->holeSize(), 0.0);
    QCOMPARE(series->count(), 1);
    QPieSlice *slice = series->slices().first();
    QCOMPARE(slice->value(), 100.0);
    QVERIFY(slice->label().isEmpty());
    QVERIFY(!slice->isLabelVisible());
    QCOMPARE(slice->color(), k_orange);
    // The border has the colour of the fill, so the disc shows no rim.
    QCOMPARE(slice->borderColor(), k_orange);
}

void TestSensorWidgets::pattern_colours()
{
    // 1-D: inside a chevron orange, in its notch the label's grey.
    CQvSensorSld1dPatternLbl chevrons(nullptr, 3);
    // The grey is set here by the test, so the notch checks show that the background stays visible
    // there, not which colour the editor uses.
    chevrons.setStyleSheet(QStringLiteral("QLabel{background-color: rgb(195, 195, 195);}"));
    chevrons.resize(180, 48);
    const QImage chevron_image = render(chevrons);
    // Each chevron has 60 pixels of the 180. The points at x = 20 and 140 lie in the first and
    // third, while y = 24 below is half the height, where the notches are deepest.
    QVERIFY(near(chevron_image.pixelColor(20, 10), k_orange));
    QVERIFY(near(chevron_image.pixelColor(140, 40), k_orange));
    QVERIFY(near(chevron_image.pixelColor(8, 24), QColor(195, 195, 195)));
    QVERIFY(near(chevron_image.pixelColor(178, 24), QColor(195, 195, 195)));

    // 2-D: green X strips and diamonds, orange Y strips and diamonds, white
    // between them.
    CQvSensorSld2dPatternLbl pad(nullptr, 2, 2);
    pad.setStyleSheet(QStringLiteral("QLabel{background-color: rgb(255, 255, 255);}"));
    pad.resize(120, 120);
    const QImage pad_image = render(pad);
    // Cells are 60 pixels wide, so x = 29 and 89 are the middles of the two X strips, and y = 30
    // and 89 those of the two Y strips.
    QVERIFY(near(pad_image.pixelColor(29, 5), k_green));
    QVERIFY(near(pad_image.pixelColor(89, 110), k_green));
    QVERIFY(near(pad_image.pixelColor(10, 30), k_orange));
    QVERIFY(near(pad_image.pixelColor(110, 89), k_orange));
    QVERIFY(near(pad_image.pixelColor(30, 60), k_green));
    QVERIFY(near(pad_image.pixelColor(12, 8), Qt::white));

    // Ring: orange on the ring, not in its hole; button: an orange disc.
    CQvSensorRingSld ring(nullptr, 0, 8);
    ring.pattern_widgets().first()->resize(280, 280);
    const QImage ring_image = render(*ring.pattern_widgets().first());
    const QPoint centre(140, 140);
    // The hole takes 0.35 of the 280 pixel plot, a radius of 49. The two points are about 78 and
    // 82 pixels from the centre and so lie outside it.
    QVERIFY(near(ring_image.pixelColor(centre + QPoint(-75, 20)), k_orange));
    QVERIFY(near(ring_image.pixelColor(centre + QPoint(20, 80)), k_orange));
    QVERIFY(!near(ring_image.pixelColor(centre), k_orange));
    CQvSensorButton button(nullptr, 0, 8);
    const QImage button_image = render(*button.pattern_widgets().first());
    QVERIFY(near(button_image.pixelColor(centre), k_orange));
    QVERIFY(near(button_image.pixelColor(centre + QPoint(50, 50)), k_orange));
    QVERIFY(!near(button_image.pixelColor(5, 5), k_orange));

    // In-ear: the front plate over the back one.
    CQvSensorInEar in_ear(nullptr, 0, 8);
    const QImage in_ear_image = render(in_ear);
    // Both plates cover (100, 60), so the colour there shows which is in front. At y = 95 the
    // front plate, which ends at 90, no longer hides the back one.
    QVERIFY(near(in_ear_image.pixelColor(100, 60), QColor(239, 144, 78)));
    QVERIFY(near(in_ear_image.pixelColor(55, 95), QColor(246, 195, 160)));
}

void TestSensorWidgets::axes_and_delete_button()
{
    CQvSensorSld2d pad(nullptr, 0, 8);
    const QImage image = render(pad);
    // X axis along y = 30 up to 60 * 4 + 30, Y axis along x = 30 down to
    // 60 * 2 + 120.
    QVERIFY(near(image.pixelColor(45, 30), Qt::black));
    // The probes sit 5 pixels before the expected ends, 270 and 240, so an axis that is too short
    // is noticed.
    QVERIFY(near(image.pixelColor(265, 30), Qt::black));
    QVERIFY(near(image.pixelColor(30, 45), Qt::black));
    QVERIFY(near(image.pixelColor(30, 235), Qt::black));
    QVERIFY(!near(image.pixelColor(45, 45), Qt::black));

    CQvSensorDeleteBtn button(nullptr);
    QCOMPARE(button.size(), QSize(20, 20));
    QCOMPARE(button.minimumSize(), QSize(20, 20));
    QCOMPARE(button.maximumSize(), QSize(20, 20));
    const QImage disc = render(button);
    QVERIFY(near(disc.pixelColor(10, 9), Qt::white));
    QVERIFY(near(disc.pixelColor(10, 15), Qt::red));
    // The point is about 8 pixels from the centre of a disc with radius 10, so it is inside, while
    // the corner is about 14 away.
    QVERIFY(near(disc.pixelColor(4, 5), Qt::red));
    QVERIFY(near(disc.pixelColor(0, 0), Qt::white));  // outside the disc
}

// The macro needs only the class declaration, so a slot may be defined after it.
QTEST_MAIN(TestSensorWidgets)

// The width a line edit gives its text, as it paints: the contents rectangle
// of its frame less its text margins and its fixed margin of 2 on each side.
int text_room(QLineEdit *edit)
{
    QStyleOptionFrame panel;
    panel.initFrom(edit);
    panel.lineWidth = edit->hasFrame() ? edit->style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &panel, edit) : 0;
    panel.midLineWidth = 0;
    panel.state |= QStyle::State_Sunken;
    // Passing the edit itself lets the style apply the style sheet rules that match it, including
    // their padding and border.
    const QRect contents = edit->style()->subElementRect(QStyle::SE_LineEditContents, &panel, edit);
    return contents.width() - edit->textMargins().left() - edit->textMargins().right() - 4;
}

void TestSensorWidgets::pickers_show_whole_names_under_the_program_style_sheet()
{
    // The style sheet pads combo boxes for their arrow and line edits for
    // their frame; the 60x30 pin pickers and channel boxes must still show
    // "CS7" and "CH15" whole.
    CQvProgramStyle style;
    QVERIFY(style.loaded());
    // Seven channels from 9 give CH9 to CH15 and eight pins give CS0 to CS7, which covers the
    // longest names mentioned above.
    auto widget = make_widget(Sld1d, 7, 0, 9, 8);
    // Showing the widget polishes its children with the style sheet. Measured earlier, the edits
    // might not have their final font and margins yet.
    widget->show();
    QCoreApplication::processEvents();
    for (QComboBox *combo : *widget->cs_combos()) {
        QLineEdit *edit = combo->lineEdit();
        QVERIFY(edit != nullptr);
        for (int k = 0; k < combo->count(); ++k) {
            combo->setCurrentIndex(k);
            const int needed = edit->fontMetrics().horizontalAdvance(combo->currentText());
            QVERIFY2(needed <= text_room(edit), qPrintable(QStringLiteral("\"%1\" needs %2 of %3")
                                                               .arg(combo->currentText())
                                                               .arg(needed)
                                                               .arg(text_room(edit))));
        }
    }
    for (QLineEdit *edit : *widget->channel_edits()) {
        const int needed = edit->fontMetrics().horizontalAdvance(edit->text());
        QVERIFY2(needed <= text_room(edit), qPrintable(edit->text()));
    }
}

#include "test_sensor_widgets.moc"
