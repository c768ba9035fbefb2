// The chart group: channel boxes and hidden channels, Pause with and
// without the timer, the statistics table and its digits, pens, and the
// mode combo.

#include "widgets/chart_group.h"
#include "widgets/combo_box.h"

#include <QCheckBox>
#include <QGridLayout>
#include <QLabel>
#include <QSignalSpy>
#include <QTimer>
#include <QtCharts/QLineSeries>
#include <QtTest>

#include <memory>

using namespace QtCharts;

namespace {

// The fields are filled by position, so the order here must follow the member order of
// SQvChartAxisCfg. Only the range varies between callers.
SQvChartAxisCfg axis_cfg(double min, double max)
{
    return SQvChartAxisCfg{false, min, max, QStringLiteral("%.1f"), QString(), false, 0, true};
}

// A test changes the fields it cares about before make_group reads them. The default channels put
// one unchecked channel between two checked ones, so a mix-up of row or index shows up as the
// wrong channel being hidden.
struct SGroupSetup
{
    QList<SQvPlotItem> items = {{"ch0", true}, {"ch1", false}, {"ch2", true}};
    bool live_mode = false;
    bool statistics = true;
    bool pause_shown = true;
    SQvStatisticsPrecision digits;
};

// Builds a group without a parent, so the returned pointer is its only owner. The group is shown
// because isVisible() on a child is true only while all its ancestors are shown too. The 1000 is
// the timer interval that pause_with_timer reads back.
std::unique_ptr<CQvChartGroup> make_group(const SGroupSetup &setup = SGroupSetup())
{
    auto group = std::make_unique<CQvChartGroup>(nullptr, QStringLiteral("group"), setup.items, setup.live_mode, false,
                                                 false, false, 1000, axis_cfg(0, 100), axis_cfg(0, 100), setup.digits,
                                                 setup.statistics, setup.pause_shown);
    group->resize(600, 500);
    group->show();
    // Delivers the pending show and layout events, so child widgets have their final geometry
    // before a test clicks on them or compares positions.
    QCoreApplication::processEvents();
    return group;
}

// The channel boxes are check boxes as well, so the text is what tells Pause apart. Returns null
// when no box carries that text.
QCheckBox *pause_box(CQvChartGroup &group)
{
    for (QCheckBox *box : group.findChildren<QCheckBox *>()) {
        if (box->text() == QLatin1String("Pause"))
            return box;
    }
    return nullptr;
}

// The statistics table's label at (row, column).
QLabel *cell(CQvChartGroup &group, int row, int column)
{
    // The table has no name to search for. It is recognised as the first grid layout with a
    // vertical spacing of 0, so another grid with that spacing, or a change of the table's own
    // spacing, would break the lookup.
    for (QGridLayout *grid : group.findChildren<QGridLayout *>()) {
        if (grid->verticalSpacing() != 0)
            continue;
        QLayoutItem *item = grid->itemAtPosition(row, column);
        // Null for an empty cell or a cell that holds something other than a label. The tests use
        // the result directly, so they must ask only for cells that exist.
        return item ? qobject_cast<QLabel *>(item->widget()) : nullptr;
    }
    return nullptr;
}

// Turns the values into points whose x is their position: line({5, 1, 3}) gives (0, 5), (1, 1) and
// (2, 3).
QVector<QPointF> line(std::initializer_list<double> ys)
{
    QVector<QPointF> points;
    double x = 0;
    for (const double y : ys)
        points.append(QPointF(x++, y));
    return points;
}

// The spy stores only the pointer that the signal carried. The record must therefore still exist
// when this is called, and the copy shows its contents at that moment, not at the time of the
// emission.
SQvControlSignal record_at(const QSignalSpy &spy, int i)
{
    return *spy.at(i).at(0).value<SQvControlSignal *>();
}

}  // namespace

// QtTest runs each private slot as a test, and feeds a slot from the rows of the slot with the
// same name plus _data where there is one. Tests that need a group build their own, so no state
// passes from one to the next.
class TestChartGroup : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void hidden_channel_shown_by_its_box();
    void channel_checks_by_name_and_all();
    void live_mode_refresh();
    void pause_without_timer();
    void pause_with_timer();
    void statistics_digits_data();
    void statistics_digits();
    void statistics_keep_texts();
    void statistics_hidden();
    void timer_refreshes_table();
    void pens();
    void mode_combo();
    void colour_text_data();
    void colour_text();
};

// Checks the state straight after construction with the default setup, before any click or points.
void TestChartGroup::construction()
{
    auto group = make_group();
    QCOMPARE(group->name(), QStringLiteral("group"));
    CQvChart *chart = group->chart();
    QCOMPARE(chart->series_count(), 3);
    QCOMPARE(chart->title(), QStringLiteral("group"));
    QVERIFY(chart->is_statistics_enabled());
    const QList<QCheckBox *> &boxes = group->channel_check_boxes();
    QCOMPARE(boxes.size(), 3);
    QCOMPARE(boxes.at(1)->text(), QStringLiteral("ch1"));
    QVERIFY(boxes.at(0)->isChecked() && !boxes.at(1)->isChecked());
    QVERIFY(!chart->series_list().at(1)->isVisible());
    // The box takes the colour of its channel's pen. The table's name label for channel 0 is
    // compared with the same red below.
    QCOMPARE(boxes.at(0)->styleSheet(), QStringLiteral("QCheckBox { color: #ff0000 }"));
    QCOMPARE(boxes.at(2)->styleSheet(), QStringLiteral("QCheckBox { color: #008000 }"));
    QVERIFY(pause_box(*group) && pause_box(*group)->isVisible());

    const QStringList titles = {"Value", "Minimum", "Maximum", "Average", "Peak-Peak", "Standard Deviation"};
    // Row 0 holds the titles and column 0 the channel names, so the titles start at column 1 and
    // channel i sits in row i + 1. Name plus six statistics make the seven columns looped over
    // below.
    for (int c = 0; c < titles.size(); ++c)
        QCOMPARE(cell(*group, 0, c + 1)->text(), titles.at(c));
    QCOMPARE(cell(*group, 2, 0)->text(), QStringLiteral("Channel ch1"));
    QCOMPARE(cell(*group, 1, 0)->styleSheet(), QStringLiteral("QLabel { color: #ff0000 }"));
    // The hidden channel's row is hidden, the others shown.
    for (int c = 0; c < 7; ++c) {
        QVERIFY(cell(*group, 1, c)->isVisible());
        QVERIFY(!cell(*group, 2, c)->isVisible());
    }
    QVERIFY(!group->is_paused());
}

// One box drives three things: the series in the chart, the channel's table row and the report to
// the outside. The second half shows that switching the signal off stops only the report.
void TestChartGroup::hidden_channel_shown_by_its_box()
{
    auto group = make_group();
    QSignalSpy spy(group.get(), &CQvChartGroup::m_value_changed);
    QCheckBox *box = group->channel_check_boxes().at(1);
    // The click goes near the left edge, where the indicator is. A check box reacts only on its
    // indicator and text, and the default click position, the centre, can miss both when the
    // layout stretches the box.
    QTest::mouseClick(box, Qt::LeftButton, Qt::NoModifier, QPoint(5, box->height() / 2));
    QVERIFY(box->isChecked());
    QVERIFY(group->chart()->series_list().at(1)->isVisible());
    for (int c = 0; c < 7; ++c)
        QVERIFY(cell(*group, 2, c)->isVisible());
    QCOMPARE(spy.size(), 1);
    // The record carries the new check state as 1 and the channel's name as text.
    QCOMPARE(record_at(spy, 0).value, 1u);
    QCOMPARE(record_at(spy, 0).text, QStringLiteral("ch1"));

    group->set_signal_enabled(false);
    // The box still hides the series and its row while signals are off; the spy's count stays at
    // 1.
    box->setChecked(false);
    QCOMPARE(spy.size(), 1);
    QVERIFY(!group->chart()->series_list().at(1)->isVisible());
    QVERIFY(!cell(*group, 2, 3)->isVisible());
}

void TestChartGroup::channel_checks_by_name_and_all()
{
    SGroupSetup setup;
    setup.items = {{"same", false}, {"same", false}, {"other", false}};
    auto group = make_group(setup);
    // With two channels of the same name only the first one is changed.
    group->set_channel_checked(QStringLiteral("same"), true);
    QVERIFY(group->channel_check_boxes().at(0)->isChecked());
    QVERIFY(!group->channel_check_boxes().at(1)->isChecked());
    // An unknown name must be ignored without harm; the spy is made afterwards and counts only
    // what follows.
    group->set_channel_checked(QStringLiteral("missing"), true);

    QSignalSpy spy(group.get(), &CQvChartGroup::m_value_changed);
    group->set_all_channels_checked(true);
    QCOMPARE(spy.size(), 2);  // the first box was already checked
    for (QLineSeries *series : group->chart()->series_list())
        QVERIFY(series->isVisible());
}

// Follows the refresh flag through the check states of two channels in live mode: off with both
// checked, on with one checked, off with none, and on again with one. The order of the steps
// matters, as each builds on the state before it.
void TestChartGroup::live_mode_refresh()
{
    SGroupSetup setup;
    setup.live_mode = true;
    setup.items = {{"a", true}, {"b", true}};
    auto group = make_group(setup);
    CQvChart *chart = group->chart();
    QVERIFY(!chart->is_refresh_enabled());
    group->set_channel_checked(QStringLiteral("a"), false);
    QVERIFY(chart->is_refresh_enabled());
    group->set_channel_checked(QStringLiteral("b"), false);
    QVERIFY(!chart->is_refresh_enabled());
    group->set_channel_checked(QStringLiteral("b"), true);
    QVERIFY(chart->is_refresh_enabled());
}

// Without start_timer, Pause only sets the group's own flag and reports the click.
void TestChartGroup::pause_without_timer()
{
    auto group = make_group();
    QSignalSpy spy(group.get(), &CQvChartGroup::m_value_changed);
    QTest::mouseClick(pause_box(*group), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(group->is_paused());
    QCOMPARE(spy.size(), 1);
    QCOMPARE(record_at(spy, 0).value, 1u);
    QCOMPARE(record_at(spy, 0).text, QStringLiteral("Pause"));
    // The chart is not told: it keeps accepting points.
    QVERIFY(!group->chart()->is_paused());
    // One line is enough for a chart of three series; the first series takes its two points
    // although the group counts as paused.
    group->chart()->set_points(QVector<QVector<QPointF>>{line({1, 2})});
    QCOMPARE(group->chart()->series_list().at(0)->count(), 2);
}

// Once start_timer has been called, Pause also stops and restarts the timer and passes the pause
// on to the chart, unlike in pause_without_timer.
void TestChartGroup::pause_with_timer()
{
    auto group = make_group();
    auto *timer = group->findChild<QTimer *>();
    QVERIFY(timer);
    QCOMPARE(timer->interval(), 1000);
    // Construction only sets the interval; the timer waits for start_timer.
    QVERIFY(!timer->isActive());
    group->start_timer();
    QVERIFY(timer->isActive());

    QTest::mouseClick(pause_box(*group), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(!timer->isActive());
    QVERIFY(group->chart()->is_paused());
    QTest::mouseClick(pause_box(*group), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(timer->isActive());
    QVERIFY(!group->chart()->is_paused());

    // stop_timer keeps the running mark: Pause still drives the timer.
    group->stop_timer();
    // The first click pauses and the second resumes. The resume starts the timer again, although
    // stop_timer had stopped it before.
    QTest::mouseClick(pause_box(*group), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QTest::mouseClick(pause_box(*group), Qt::LeftButton, Qt::NoModifier, QPoint(5, 5));
    QVERIFY(timer->isActive());
    group->set_timer_interval(250);
    QCOMPARE(timer->interval(), 250);
}

void TestChartGroup::statistics_digits_data()
{
    // The column types must match the QFETCH types in statistics_digits exactly, hence the
    // explicit quint8 in each row.
    QTest::addColumn<QVector<QPointF>>("points");
    QTest::addColumn<quint8>("digits");
    QTest::addColumn<QStringList>("texts");  // value, min, max, average, peak-peak, deviation
    QTest::newRow("3 digits") << line({12.3456, 12.3456}) << quint8(3)
                              << QStringList{"12.3", "12.3", "12.3", "12.3", "0", "0"};
    // Digits are significant digits, not decimals: 1234 with two digits becomes 1.2e+03. The
    // average is 617, and both points lie 617 away from it, so the average and the deviation both
    // read 6.2e+02.
    QTest::newRow("2 digits, 1234") << line({1234, 0}) << quint8(2)
                                    << QStringList{"1.2e+03", "0", "1.2e+03", "6.2e+02", "1.2e+03", "6.2e+02"};
    // The value is the first point, 5, not the last one, 3. The deviation divides by the number of
    // points: the average is 3, the squares 4 + 4 + 0 = 8, and the root of 8 / 3 is 1.63299.
    // Dividing by one less would give 2.
    QTest::newRow("first value is the first point")
        << line({5, 1, 3}) << quint8(6) << QStringList{"5", "1", "5", "3", "4", "1.63299"};
}

// Fills the table by an explicit update_statistics, since the timer is not started, and compares
// the six cells of the first channel with the row's texts.
void TestChartGroup::statistics_digits()
{
    QFETCH(QVector<QPointF>, points);
    QFETCH(quint8, digits);
    QFETCH(QStringList, texts);
    SGroupSetup setup;
    setup.items = {{"a", true}, {"b", true}};
    setup.digits = SQvStatisticsPrecision{digits, digits, digits, digits, digits, digits};
    auto group = make_group(setup);
    // The second channel gets a point of its own, because a series without points makes the table
    // keep its old texts, as statistics_keep_texts shows. Its 7 also proves that each row reads
    // its own series.
    group->chart()->set_points(QVector<QVector<QPointF>>{points, line({7})});
    group->update_statistics();
    for (int c = 0; c < 6; ++c)
        QCOMPARE(cell(*group, 1, c + 1)->text(), texts.at(c));
    QCOMPARE(cell(*group, 2, 1)->text(), QStringLiteral("7"));
}

// Covers the two cases in which an update leaves texts alone. The steps share one group, so each
// expected text depends on the updates before it.
void TestChartGroup::statistics_keep_texts()
{
    SGroupSetup setup;
    setup.items = {{"a", true}, {"b", true}};
    setup.digits.average = 3;
    auto group = make_group(setup);
    CQvChart *chart = group->chart();
    chart->set_points(QVector<QVector<QPointF>>{line({1, 2}), line({3, 4})});
    group->update_statistics();
    QCOMPARE(cell(*group, 1, 4)->text(), QStringLiteral("1.5"));

    // An unchecked row keeps its texts.
    group->set_channel_checked(QStringLiteral("b"), false);
    // Both series get new points, but only the checked row follows: a goes to 15, while b stays at
    // 3.5 instead of showing 35.
    chart->set_points(QVector<QVector<QPointF>>{line({10, 20}), line({30, 40})});
    group->update_statistics();
    QCOMPARE(cell(*group, 1, 4)->text(), QStringLiteral("15"));
    QCOMPARE(cell(*group, 2, 4)->text(), QStringLiteral("3.5"));

    // A series without points at the last update: the table keeps its texts.
    chart->set_points(QVector<QVector<QPointF>>{line({100}), {}});
    group->update_statistics();
    // The first series does have a point, and its row would read 100 if rows were handled one by
    // one. The empty second series holds it back even though its box is unchecked.
    QCOMPARE(cell(*group, 1, 4)->text(), QStringLiteral("15"));
}

// With statistics off the labels still exist, since cell() finds them, but they are hidden and the
// chart computes no values.
void TestChartGroup::statistics_hidden()
{
    SGroupSetup setup;
    setup.statistics = false;
    setup.items = {{"a", true}};
    auto group = make_group(setup);
    QVERIFY(!group->is_statistics_visible());
    QVERIFY(!group->chart()->is_statistics_enabled());
    QVERIFY(!cell(*group, 0, 1)->isVisible());
    group->chart()->set_points(QVector<QVector<QPointF>>{line({1, 2})});
    QVERIFY(group->chart()->stat_values().isEmpty());
    // An update with no computed values leaves the cells empty.
    group->update_statistics();
    QCOMPARE(cell(*group, 1, 1)->text(), QString());

    group->set_statistics_visible(true);
    QVERIFY(cell(*group, 0, 1)->isVisible());
    // The points are set again after switching on, because those set earlier were taken while the
    // chart computed nothing.
    group->chart()->set_points(QVector<QVector<QPointF>>{line({1, 2})});
    group->update_statistics();
    QCOMPARE(cell(*group, 1, 1)->text(), QStringLiteral("1"));
}

// The table is filled here by the timer alone, with no direct call of update_statistics.
void TestChartGroup::timer_refreshes_table()
{
    SGroupSetup setup;
    setup.items = {{"a", true}};
    auto group = make_group(setup);
    group->set_timer_interval(10);
    group->chart()->set_points(QVector<QVector<QPointF>>{line({8, 9})});
    group->start_timer();
    // Runs the event loop and compares again until the text matches or the macro's timeout ends,
    // so the timer can fire in between. The expected 8 is the first point.
    QTRY_COMPARE(cell(*group, 1, 1)->text(), QStringLiteral("8"));
}

// A channel's pen colours its series, its box and its name in the table together, so all three are
// compared.
void TestChartGroup::pens()
{
    auto group = make_group();
    // In hexadecimal 10 is 0a, 171 is ab and 255 is ff, which gives #0aabff with the leading zero
    // kept.
    group->set_pen(1, QPen(QColor(10, 171, 255), 3));
    QCOMPARE(group->chart()->series_list().at(1)->pen().color(), QColor(10, 171, 255));
    QCOMPARE(group->channel_check_boxes().at(1)->styleSheet(), QStringLiteral("QCheckBox { color: #0aabff }"));
    QCOMPARE(cell(*group, 2, 0)->styleSheet(), QStringLiteral("QLabel { color: #0aabff }"));

    // The expected message must be announced before the call that prints it. The test fails if the
    // text differs or never comes, so the wording is part of what is checked.
    QTest::ignoreMessage(QtDebugMsg, "input para index out of bounds");
    group->set_pen(3, QPen(Qt::black));
    QTest::ignoreMessage(QtDebugMsg, "input para pen_lst count should equal series_list count");
    // One pen for three channels is refused as a whole: the first box stays red instead of turning
    // black.
    group->set_pens({QPen(Qt::black)});
    QCOMPARE(group->channel_check_boxes().at(0)->styleSheet(), QStringLiteral("QCheckBox { color: #ff0000 }"));

    group->set_pens({QPen(Qt::black), QPen(Qt::white), QPen(Qt::blue)});
    QCOMPARE(group->channel_check_boxes().at(2)->styleSheet(), QStringLiteral("QCheckBox { color: #0000ff }"));
}

// Goes from a group without a combo, through creating and using one, to filling it a second time.
void TestChartGroup::mode_combo()
{
    auto group = make_group();
    QCOMPARE(group->mode_text(), QString());
    // A null string and an empty one compare equal, so the null needs a check of its own.
    QVERIFY(group->mode_text().isNull());
    QVERIFY(!group->set_mode(QStringLiteral("Raw")));

    QVERIFY(group->create_mode_combo({"Raw", "Voltage", "Current"}));
    auto *combo = group->findChild<CQvComboBox *>();
    QVERIFY(combo);
    QCOMPARE(group->mode_text(), QStringLiteral("Raw"));
    // The combo was added to a group already on screen; its position is valid only after the
    // layout events have run.
    QCoreApplication::processEvents();
    // The combo heads the left column, above Pause and the channel boxes.
    QVERIFY(combo->isVisible());
    QVERIFY(combo->geometry().top() < pause_box(*group)->geometry().top());
    QVERIFY(pause_box(*group)->geometry().top() < group->channel_check_boxes().at(0)->geometry().top());

    QSignalSpy spy(group.get(), &CQvChartGroup::m_mode_changed);
    QVERIFY(group->set_mode(QStringLiteral("Current")));
    QCOMPARE(group->mode_text(), QStringLiteral("Current"));
    QCOMPARE(spy.size(), 1);
    // The value is the mode's index in the list: Current is the third of three, so 2.
    QCOMPARE(record_at(spy, 0).value, 2u);
    QCOMPARE(record_at(spy, 0).text, QStringLiteral("Current"));
    // An unknown mode returns false and leaves the current one selected.
    QVERIFY(!group->set_mode(QStringLiteral("Power")));
    QCOMPARE(group->mode_text(), QStringLiteral("Current"));

    // A second call keeps one combo and gives it the new modes.
    QVERIFY(group->create_mode_combo({"A", "B"}));
    QCOMPARE(group->findChildren<CQvComboBox *>().size(), 1);
    // Drops whatever was recorded so far, so the count below covers only the set_mode call.
    spy.clear();
    QVERIFY(group->set_mode(QStringLiteral("A")));
    QCOMPARE(spy.size(), 1);
    QCOMPARE(group->mode_text(), QStringLiteral("A"));
}

void TestChartGroup::colour_text_data()
{
    QTest::addColumn<QColor>("colour");
    QTest::addColumn<QString>("text");
    QTest::newRow("saddlebrown") << QColor("saddlebrown") << "#8b4513";
    QTest::newRow("black") << QColor(Qt::black) << "#000000";
    // Components below 16 are padded to two digits, 1 to 01 and 2 to 02, and the alpha of 10
    // leaves no trace in the text.
    QTest::newRow("alpha ignored") << QColor(1, 2, 255, 10) << "#0102ff";
}

// The text is compared exactly, so the lower-case digits and the leading # count; the style sheet
// checks in the other tests expect the same form.
void TestChartGroup::colour_text()
{
    QFETCH(QColor, colour);
    QFETCH(QString, text);
    QCOMPARE(color_to_hex_text(colour), text);
}

// Supplies main() with the application object that widgets need. The moc file has to be included
// after it because the Q_OBJECT class is declared in a source file, not in a header.
QTEST_MAIN(TestChartGroup)
#include "test_chart_group.moc"
