// The data graph panel: chart grid, statistics, value drawing and modes,
// curve selection through both "All" boxes without re-entering the
// handlers, run controls, recording switch, wheel events and log lines.

#include <QtTest>

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSignalSpy>
#include <QWheelEvent>

#include <memory>

#include "pages/data_graph_module.h"
#include "support/comm/log_recorder.h"
#include "widgets/check_button.h"
#include "widgets/int_spin_box.h"
#include "widgets/status_button.h"

namespace {

// Dividing by 2.0 keeps the result in floating point, so an odd raw value such as 3 gives 1.5 and
// not 1.
double half(QObject *, quint32 raw)
{
    return raw / 2.0;
}

// The raw value is ignored, so a drawn -1 shows that this conversion was picked, whatever the
// history holds.
double minus_one(QObject *, quint32)
{
    return -1.0;
}

// Differs from half() for the values used here: raw 10 gives 11 and not 5, which tells the two
// apart when both go by the same name. The sum is a double, so the largest quint32 does not wrap
// to 0.
double plus_one(QObject *, quint32 raw)
{
    return raw + 1.0;
}

// The initializer is positional, so it depends on the field order of SQvChartAxisCfg. Only the
// range varies between callers.
SQvChartAxisCfg axis(double min, double max)
{
    return SQvChartAxisCfg{false, min, max, QStringLiteral("%g"), QString(), true, 0, true};
}

// Builds a chart description whose curves all get the same conversions and whose current mode
// equals its initial one. No history is set here; a test that draws points curves[0].history at
// its own list before it builds the panel.
SQvGraphChartInfo chart(const QString &name, const QStringList &curves, const QStringList &modes = {},
                        const QString &initial = QString(), const QList<SQvGraphConversion> &conversions = {})
{
    SQvGraphChartInfo info;
    info.name = name;
    info.count = curves.size();
    info.initial_mode = initial;
    info.current_mode = initial;
    info.y_axis = axis(-100, 100);
    info.mode_names = modes;
    for (const QString &curve : curves) {
        SQvGraphCurveInfo item;
        item.plot_item.name = curve;
        item.conversions = conversions;
        info.curves << item;
    }
    return info;
}

// A panel as an owner builds it, under a parent that serves as owner.
struct SPanel
{
    CQvLogRecorder log;
    // Declared after the log, so it is destroyed first and takes the panel with it while the
    // recorder still exists. The panel pointer is therefore plain and must not be deleted by a
    // test.
    std::unique_ptr<QWidget> owner = std::make_unique<QWidget>();
    CQvDataGraphModule *panel = nullptr;

    explicit SPanel(const QList<SQvGraphChartInfo> &charts, quint16 statistics_limit = 2, bool signed_display = false,
                    bool channel_column = true, bool all_curves = false, const QList<SQvGraphStatusInfo> &status = {},
                    quint16 data_bits = 32)
    {
        // The arguments are positional, and data_bits fills two of them, so both widths are the
        // same in every panel built here.
        panel = new CQvDataGraphModule(
            owner.get(), log.global(), QString(), charts, status, axis(-200, 0), data_bits, true, true,
            statistics_limit, true, true, data_bits, signed_display, channel_column, 0x06060606, 0x0606,
            QStringLiteral(":/image/Resource/Image/show.ico"), QStringLiteral(":/image/Resource/Image/hide.ico"),
            QStringLiteral("background-color:cyan"), QStringLiteral("background-color:lightgray"), all_curves, false,
            true);
        owner->resize(1200, 800);
    }

    // Entries keep the order of the chart list given to the constructor, so index 1 is the second
    // chart described.
    CQvChartGroup *group(int index) const { return panel->get_chart_entries().at(index).group; }
    CQvCheckButton *button(int index) const { return panel->get_chart_entries().at(index).button; }
    // Hands out the lines recorded since the last call. Tests also call it and drop the result, so
    // that a later comparison covers just the steps in between.
    QStringList lines() { return log.take(); }
};

// Counts lines and not occurrences: a line that holds the part twice still counts once.
int count_with(const QStringList &lines, const QString &part)
{
    int count = 0;
    for (const QString &line : lines)
        count += line.contains(part) ? 1 : 0;
    return count;
}

}  // namespace

// Qt Test runs each private slot as a test, except those ending in _data, which fill the table for
// the slot of the same name. Every test builds its own panel, so no state passes from one to the
// next.
class CQvDataGraphModuleTest : public QObject
{
    Q_OBJECT

private slots:
    // The expected values fit the smallest square that holds the charts: 4 fill 2 by 2, while 5
    // need 3 columns. With no chart there is still one column.
    void grid_columns_follow_the_chart_count_data()
    {
        QTest::addColumn<int>("charts");
        QTest::addColumn<int>("columns");
        QTest::newRow("no chart") << 0 << 1;
        QTest::newRow("one") << 1 << 1;
        QTest::newRow("four") << 4 << 2;
        QTest::newRow("five") << 5 << 3;
    }

    void grid_columns_follow_the_chart_count()
    {
        QFETCH(int, charts);
        QFETCH(int, columns);
        QList<SQvGraphChartInfo> infos;
        for (int i = 0; i < charts; ++i)
            infos << chart(QStringLiteral("C%1").arg(i), {QStringLiteral("a")});
        SPanel p(infos);
        QCOMPARE(int(p.panel->get_grid_columns()), columns);

        // All shown: chart k sits at row k / columns, column k % columns.
        p.panel->btn_select_all_on_clicked();
        QCOMPARE(p.panel->get_shown_charts().size(), charts);
        // With five charts and 3 columns, chart 4 is expected at row 4 / 3 = 1 and column 4 % 3 =
        // 1.
        for (int k = 0; k < charts; ++k) {
            const int at = p.panel->get_chart_grid()->indexOf(p.group(k));
            int row = -1, column = -1, row_span = 0, column_span = 0;
            p.panel->get_chart_grid()->getItemPosition(at, &row, &column, &row_span, &column_span);
            QCOMPARE(row, k / columns);
            QCOMPARE(column, k % columns);
        }

        // Without a chart Start does nothing.
        QSignalSpy updates(p.panel, &CQvDataGraphModule::m_emit_update_graph_regs);
        p.panel->btn_start_on_clicked();
        QCOMPARE(p.panel->is_active(), charts > 0);
        QCOMPARE(updates.size(), charts > 0 ? 1 : 0);
    }

    void every_control_shows_whole_on_a_small_screen_data()
    {
        // The page's share of a 1366x768 and of a 1400x900 window.
        QTest::addColumn<QSize>("page");
        QTest::newRow("1366x768") << QSize(1340, 360);
        QTest::newRow("1400x900") << QSize(1380, 490);
    }

    void every_control_shows_whole_on_a_small_screen()
    {
        QFETCH(QSize, page);
        SPanel p({chart(QStringLiteral("Channels"), {"CH0", "CH1", "CH2", "CH3", "Scan"}),
                  chart(QStringLiteral("Identity"), {"ID"})});
        // Replaces the 1200 by 800 size set by SPanel. The panel gets the size as well, so the
        // measurement does not depend on the owner passing its size on.
        p.owner->resize(page);
        p.panel->resize(page);
        // The owner has to be on screen, because isVisible() is false for a widget whose top-level
        // window is not shown.
        p.owner->show();
        p.panel->btn_select_all_on_clicked();
        // Showing and laying out widgets is partly done through posted events; without this the
        // positions below could be read before they are final.
        QCoreApplication::processEvents();

        // Each chart button reads whole where it stands, without scrolling.
        for (int k = 0; k < 2; ++k) {
            QWidget *button = p.button(k);
            QVERIFY(button->isVisible());
            // The button's parent is the scrolled widget, and that widget's parent is the
            // viewport. A further widget between them would make this the wrong ancestor and the
            // check meaningless.
            QWidget *viewport = button->parentWidget()->parentWidget();
            const QRect shown(button->mapTo(viewport, QPoint(0, 0)), button->size());
            QVERIFY2(viewport->rect().contains(shown), qPrintable(QStringLiteral("%1: button at %2,%3 %4x%5 in %6x%7")
                                                                      .arg(k)
                                                                      .arg(shown.x())
                                                                      .arg(shown.y())
                                                                      .arg(shown.width())
                                                                      .arg(shown.height())
                                                                      .arg(viewport->width())
                                                                      .arg(viewport->height())));
            // A button squeezed below its natural width could still lie inside the viewport with
            // its text cut, so the width is checked on its own.
            QVERIFY(button->width() >= button->sizeHint().width());
        }
        // Each shown chart lies wholly in the chart area's width.
        QWidget *charts = p.panel->get_chart_area()->viewport();
        for (int k = 0; k < 2; ++k) {
            QWidget *group = p.group(k);
            QVERIFY(group->isVisible());
            const QRect shown(group->mapTo(charts, QPoint(0, 0)), group->size());
            // Only the horizontal extent counts, so charts may still reach below the visible part.
            // QRect::right() is the last pixel inside the rectangle, so equality is allowed.
            QVERIFY2(shown.left() >= 0 && shown.right() <= charts->rect().right(),
                     qPrintable(QStringLiteral("%1: chart from %2 to %3 in %4")
                                    .arg(k)
                                    .arg(shown.left())
                                    .arg(shown.right())
                                    .arg(charts->width())));
        }
    }

    void statistics_only_up_to_the_limit()
    {
        // The limit is 2. The third chart shown makes the count 3 and takes the statistics from
        // every chart, including the two that had them; hiding one brings the count back to 2 and
        // restores them.
        SPanel p({chart("A", {"a"}), chart("B", {"b"}), chart("C", {"c"})}, 2);
        p.button(0)->click();
        p.button(1)->click();
        QVERIFY(p.group(0)->is_statistics_visible());
        QVERIFY(p.group(1)->is_statistics_visible());
        p.button(2)->click();
        for (int i = 0; i < 3; ++i)
            QVERIFY(!p.group(i)->is_statistics_visible());
        p.button(0)->click();
        // The list holds chart indexes, so hiding chart 0 leaves 1 and 2 without renumbering them.
        QCOMPARE(p.panel->get_shown_charts(), (QList<quint16>{1, 2}));
        QVERIFY(!p.group(0)->is_statistics_visible());
        QVERIFY(p.group(1)->is_statistics_visible());
        QVERIFY(p.group(2)->is_statistics_visible());
        QCOMPARE(p.lines(), (QStringList{"0|1|Show \"A\"", "0|1|Show \"B\"", "0|1|Show \"C\"", "0|1|Hide \"A\""}));
    }

    void raw_values_are_drawn_as_their_chart_says_data()
    {
        QTest::addColumn<bool>("with_modes");
        QTest::addColumn<bool>("signed_display");
        QTest::addColumn<double>("drawn");
        // 0xFFFF8000 is 4294934528, so HALF draws 2147467264. Without a mode it is drawn as it
        // stands, or, read as a signed 32-bit number, as 4294934528 - 4294967296 = -32768.
        QTest::newRow("conversion of the mode") << true << false << double(0xFFFF8000u) / 2;
        QTest::newRow("unsigned") << false << false << 4294934528.0;
        QTest::newRow("signed, 32 bits") << false << true << -32768.0;
    }

    void raw_values_are_drawn_as_their_chart_says()
    {
        QFETCH(bool, with_modes);
        QFETCH(bool, signed_display);
        QFETCH(double, drawn);
        // New values are appended, so the last one is the newest. The list is declared before the
        // panel because the curve keeps its address, and it must outlive the panel that reads it.
        QList<quint32> history{0, 0xFFFF8000u};
        SQvGraphChartInfo info =
            with_modes ? chart("A", {"a"}, {"HALF", "OTHER"}, "HALF", {{"HALF", &half}, {"OTHER", &minus_one}})
                       : chart("A", {"a"});
        info.curves[0].history = &history;
        SPanel p({info}, 2, signed_display);
        p.button(0)->click();
        p.panel->update_charts();
        const QVector<QPointF> points = p.group(0)->chart()->series_points(0);
        QCOMPARE(points.size(), 2);
        // The newest value comes first (largest x).
        QCOMPARE(points.first().y(), drawn);
    }

    // With one mode there is nothing to choose, so the chart's mode text stays empty and the name
    // goes to fixed_mode. The conversion still applies: raw 8 is drawn as 4.
    void a_single_mode_is_the_charts_fixed_mode()
    {
        QList<quint32> history{8};
        SQvGraphChartInfo info = chart("A", {"a"}, {"HALF"}, "HALF", {{"HALF", &half}});
        info.curves[0].history = &history;
        SPanel p({info});
        QCOMPARE(p.panel->get_chart_entries().at(0).fixed_mode, QStringLiteral("HALF"));
        QVERIFY(p.group(0)->mode_text().isEmpty());
        p.button(0)->click();
        p.panel->update_charts();
        QCOMPARE(p.group(0)->chart()->series_points(0).first().y(), 4.0);
    }

    void the_first_conversion_of_a_name_wins()
    {
        // Both histories hold 10, so a difference between the charts could come only from the
        // conversion.
        QList<quint32> first{10};
        QList<quint32> second{10};
        SQvGraphChartInfo a = chart("A", {"a"}, {"K", "L"}, "K", {{"K", &half}, {"L", &minus_one}});
        SQvGraphChartInfo b = chart("B", {"b"}, {"K", "L"}, "K", {{"K", &plus_one}, {"", &minus_one}});
        a.curves[0].history = &first;
        b.curves[0].history = &second;
        SPanel p({a, b});
        p.panel->btn_select_all_on_clicked();
        p.panel->update_charts();
        // Conversions are shared by name across the panel. Chart A comes first and ties K to
        // half(), so chart B also draws 5; its own plus_one() would give 11.
        QCOMPARE(p.group(0)->chart()->series_points(0).first().y(), 5.0);
        QCOMPARE(p.group(1)->chart()->series_points(0).first().y(), 5.0);
    }

    void paused_charts_keep_their_curves()
    {
        QList<quint32> history{1, 2};
        SQvGraphChartInfo info = chart("A", {"a"});
        info.curves[0].history = &history;
        SPanel p({info});
        p.button(0)->click();
        p.panel->update_charts();
        // findChild() returns the first check box it meets, and a chart has curve boxes too. The
        // text check below makes sure that the Pause box was found.
        QCheckBox *pause = p.group(0)->findChild<QCheckBox *>();
        QVERIFY(pause != nullptr);
        QCOMPARE(pause->text(), QStringLiteral("Pause"));
        pause->click();
        history << 3;
        p.panel->update_charts();
        // The history now holds 3 values, but the paused chart still has the 2 points from the
        // update before the pause.
        QCOMPARE(p.group(0)->chart()->series_points(0).size(), 2);
        // Clear empties every chart, paused or not, curve by curve.
        p.panel->clear_charts();
        QCOMPARE(p.group(0)->chart()->series_points(0).size(), 0);
    }

    void either_all_box_applies_the_channel_columns_state()
    {
        SPanel p({chart("A", {"x", "y"}), chart("B", {"y", "z"})}, 2, false, true, true);
        QCheckBox *column_all = p.panel->get_channels_all_box();
        QCheckBox *curves_all = p.panel->get_all_curves_box();
        QVERIFY(column_all != nullptr && curves_all != nullptr);
        // The charts name four curves, x, y, y and z, but a shared name gets one box, which leaves
        // three.
        QCOMPARE(p.panel->get_channel_boxes().size(), 3);
        QVERIFY(column_all->isChecked());

        column_all->click();
        for (int g = 0; g < 2; ++g)
            for (QCheckBox *box : p.group(g)->channel_check_boxes())
                QVERIFY(!box->isChecked());
        for (QCheckBox *box : p.panel->get_channel_boxes())
            QVERIFY(!box->isChecked());
        // The two "All" boxes are kept equal: unchecking the one in the channel column unchecks
        // the other as well.
        QVERIFY(!curves_all->isChecked());

        // The control bar's box is clicked on, yet the channel column's
        // state (off) is what the charts get.
        curves_all->click();
        for (int g = 0; g < 2; ++g)
            for (QCheckBox *box : p.group(g)->channel_check_boxes())
                QVERIFY(!box->isChecked());
        // The click itself checked this box, and the handler then set it back to match the column.
        // That is also why the second log line says "Deselect" again.
        QVERIFY(!curves_all->isChecked());
        QCOMPARE(p.lines(), (QStringList{"0|1|Deselect all curves.", "0|1|Deselect all curves."}));
    }

    void selection_handlers_are_not_reentered()
    {
        SPanel p({chart("A", {"x", "y"}), chart("B", {"y", "z"})}, 2, false, true, true);
        p.lines();

        // A panel channel box: one line, both charts' "y" boxes follow.
        QCheckBox *y = p.panel->get_channel_boxes().at(1);
        QCOMPARE(y->text(), QStringLiteral("y"));
        y->click();
        QStringList lines = p.lines();
        QCOMPARE(lines, (QStringList{"0|1|Deselect \"y\" curve."}));
        // The curve is matched by name and not by position: "y" is the second box of chart A and
        // the first of chart B.
        QVERIFY(!p.group(0)->channel_check_boxes().at(1)->isChecked());
        QVERIFY(!p.group(1)->channel_check_boxes().at(0)->isChecked());
        QVERIFY(!p.panel->get_channels_all_box()->isChecked());

        // A chart's own box: one line per handler connected to the charts.
        p.group(0)->channel_check_boxes().at(1)->click();
        lines = p.lines();
        QCOMPARE(count_with(lines, "A chart select \"y\" curve."), 2);
        QCOMPARE(lines.size(), 2);
        // "y" is checked in A only: the panel box stays off.
        QVERIFY(!y->isChecked());
        p.group(1)->channel_check_boxes().at(0)->click();
        lines = p.lines();
        QCOMPARE(lines.size(), 2);
        // A panel box is checked only when every chart holding that curve has it checked. Since x
        // and z were never touched, the return of "y" also turns both "All" boxes on again.
        QVERIFY(y->isChecked());
        QVERIFY(p.panel->get_channels_all_box()->isChecked());
        QVERIFY(p.panel->get_all_curves_box()->isChecked());

        // "All": one line, however many boxes change.
        p.panel->get_channels_all_box()->click();
        QCOMPARE(p.lines(), (QStringList{"0|1|Deselect all curves."}));

        // The Pause box is no curve.
        p.button(0)->click();
        // Drops the line written by showing the chart, so that any line found afterwards would
        // come from the Pause box.
        p.lines();
        for (QCheckBox *box : p.group(0)->findChildren<QCheckBox *>()) {
            if (box->text() == QLatin1String("Pause"))
                box->click();
        }
        QCOMPARE(p.lines(), QStringList());
    }

    void expand_all_writes_no_show_lines()
    {
        SPanel p({chart("A", {"a"}), chart("B", {"b"})});
        p.panel->get_expand_button()->click();
        QCOMPARE(p.panel->get_shown_charts(), (QList<quint16>{0, 1}));
        QVERIFY(p.button(0)->isChecked());
        p.panel->get_collapse_button()->click();
        QVERIFY(p.panel->get_shown_charts().isEmpty());
        // The buttons follow the panel's own changes. If B's button stayed checked here, the click
        // below would uncheck it and hide the chart instead of showing it.
        QVERIFY(!p.button(1)->isChecked());
        QCOMPARE(p.lines(), (QStringList{"0|1|Expand all charts", "0|1|Collapse all charts"}));
        // A click afterwards writes its line again.
        p.button(1)->click();
        QCOMPARE(p.lines(), (QStringList{"0|1|Show \"B\""}));
    }

    void panel_mode_reaches_shown_charts_only()
    {
        const QList<SQvGraphConversion> kinds{{"M1", &half}, {"M2", &minus_one}};
        SPanel p({chart("A", {"a"}, {"M1", "M2"}, "M1", kinds), chart("B", {"b"}, {"M1", "M2"}, "M1", kinds)});
        p.button(0)->click();
        p.lines();
        QComboBox *mode = p.panel->get_mode_combo();
        // Both charts offer M1 and M2; the panel's combo lists each name once.
        QCOMPARE(mode->count(), 2);
        mode->setCurrentText("M2");
        QCOMPARE(p.group(0)->mode_text(), QStringLiteral("M2"));
        QCOMPARE(p.group(1)->mode_text(), QStringLiteral("M1"));
        QCOMPARE(p.panel->get_chart_infos().at(0).current_mode, QStringLiteral("M2"));
        // The record of the hidden chart B changes too, while its widget keeps M1. A hidden
        // chart's record and widget can therefore differ, and one cannot stand in for the other.
        QCOMPARE(p.panel->get_chart_infos().at(1).current_mode, QStringLiteral("M2"));
        QCOMPARE(p.lines(),
                 (QStringList{"0|1|Graph module switch to \"M2\" mode", "0|1|A chart switch to \"M2\" mode"}));

        // A chart's own combo changes its own record only.
        p.group(1)->set_mode("M1");
        QVERIFY(p.group(0)->chart() != nullptr);
        QString text;
        QVERIFY(p.panel->get_chart_mode(1, text));
        QCOMPARE(text, QStringLiteral("M1"));
        // Two charts have the indexes 0 and 1, so 2 is just past the end and is reported by the
        // return value.
        QVERIFY(!p.panel->get_chart_mode(2, text));

        // Indexes and texts are paired by position. Index 7 names no chart and is passed over, and
        // the call still returns true with chart 1 changed.
        QVERIFY(p.panel->set_chart_modes({1, 7}, {"M2", "M1"}));
        QCOMPARE(p.group(1)->mode_text(), QStringLiteral("M2"));
        // A text that is not among the chart's modes makes the call return false.
        QVERIFY(!p.panel->set_chart_modes({0}, {"NONE"}));
        // Texts missing for a listed chart: that chart is left alone.
        QVERIFY(p.panel->set_chart_modes({0, 1}, {"M1"}));
        QCOMPARE(p.group(0)->mode_text(), QStringLiteral("M1"));
        QCOMPARE(p.group(1)->mode_text(), QStringLiteral("M2"));
    }

    void run_controls_toggle_and_signal()
    {
        SPanel p({chart("A", {"a"})});
        QSignalSpy updates(p.panel, &CQvDataGraphModule::m_emit_update_graph_regs);
        QSignalSpy closes(p.panel, &CQvDataGraphModule::m_emit_close_graph_module);
        QSignalSpy clears(p.panel, &CQvDataGraphModule::m_emit_clear_cache);
        QPushButton *start = p.panel->get_start_button();

        // Nothing has been started yet, so resuming must not ask for registers.
        p.panel->resume_refresh();
        QCOMPARE(updates.size(), 0);
        start->click();
        QVERIFY(p.panel->is_active() && p.panel->is_refreshing());
        QCOMPARE(start->text(), QStringLiteral("Stop"));
        QCOMPARE(updates.size(), 1);
        // Showing a chart while refreshing asks for the registers again.
        p.button(0)->click();
        QCOMPARE(updates.size(), 2);
        // Resuming while the refresh runs sends the request again, whereas set_refreshing(true)
        // below finds the state unchanged and sends nothing. The count goes 1, 2, 3 and stays at
        // 3.
        p.panel->resume_refresh();
        QCOMPARE(updates.size(), 3);
        p.panel->set_refreshing(true);
        QCOMPARE(updates.size(), 3);
        p.panel->set_refreshing(false);
        QVERIFY(!p.panel->is_refreshing());
        // Active and refreshing are separate states: stopping ends the refresh but leaves the
        // panel active.
        QVERIFY(p.panel->is_active());
        QCOMPARE(start->text(), QStringLiteral("Start"));
        QCOMPARE(closes.size(), 1);
        QCOMPARE(closes.first().first().toBool(), true);

        p.panel->get_clear_button()->click();
        QCOMPARE(clears.size(), 1);
        p.panel->set_run_controls_enabled(false);
        QVERIFY(!start->isEnabled() && !p.panel->get_clear_button()->isEnabled());
        // set_refreshing(false) writes the same kind of line as a click on the button, while the
        // calls to resume_refresh() leave no line.
        QCOMPARE(p.lines(), (QStringList{"0|1|Start refresh graph.", "0|1|Show \"A\"", "0|1|Stop refresh graph.",
                                         "0|1|Clear graph data"}));
    }

    void recording_switch_sets_and_clears_the_stamp()
    {
        SPanel p({chart("A", {"a"})});
        QSignalSpy records(p.panel, &CQvDataGraphModule::m_emit_record_clicked);
        p.panel->get_record_box()->click();
        // The stamp is eight digits, an underscore and six digits. The anchors reject any text
        // around it.
        QVERIFY(QRegularExpression("^\\d{8}_\\d{6}$").match(p.panel->get_record_time()).hasMatch());
        p.panel->set_record_label("./Record/x", "Black");
        QCOMPARE(p.panel->get_record_label()->text(), QStringLiteral("./Record/x"));
        QCOMPARE(p.panel->get_record_label()->styleSheet(), QStringLiteral("color: Black"));
        QCOMPARE(p.panel->get_record_label()->toolTip(), QStringLiteral("./Record/x"));
        p.panel->get_record_box()->click();
        // Switching off empties the stamp, the label text and the tool tip, so nothing of the
        // finished recording remains on display.
        QVERIFY(p.panel->get_record_time().isEmpty());
        QVERIFY(p.panel->get_record_label()->text().isEmpty());
        QVERIFY(p.panel->get_record_label()->toolTip().isEmpty());
        // The signal is sent for both clicks, on and off.
        QCOMPARE(records.size(), 2);
        QCOMPARE(p.lines(), (QStringList{"0|1|Record graph data.", "0|1|Cancel record graph data."}));
    }

    void save_bit_follows_its_box()
    {
        SPanel p({chart("A", {"a"})});
        QCOMPARE(p.panel->get_save_bit(), quint16(32));
        QVERIFY(p.panel->is_save_bit_shown());
        p.panel->get_save_bit_box()->setValue(24);
        QCOMPARE(p.panel->get_save_bit(), quint16(24));
        // The handler is called directly with a null sender; it must neither fail nor disturb the
        // value of 24.
        p.panel->spn_save_bit_on_changed(nullptr);
        QCOMPARE(p.panel->get_save_bit(), quint16(24));
    }

    void status_lamps_show_the_newest_value()
    {
        // The last element is the newest, so the first lamp should come to 1 and the second to 0.
        // The lists precede the panel, which holds their addresses.
        QList<quint32> on{0, 1};
        QList<quint32> off{1, 0};
        QList<quint32> empty;
        // Four histories meet two tips: lamps without a tip get an empty one. The last two
        // histories, an empty list and a null pointer, also have to pass through update_charts().
        SQvGraphStatusInfo status{"Touch", "T", {"first", "second"}, {&on, &off, &empty, nullptr}};
        SPanel p({chart("A", {"a"})}, 2, false, true, false, {status});
        QVERIFY(p.panel->get_status_box() != nullptr);
        QCOMPARE(int(p.panel->get_status_width()), 37 * 4 + 12);
        const SQvGraphStatusGroup &group = p.panel->get_status_groups().first();
        QCOMPARE(group.lamps.size(), 4);
        QCOMPARE(group.lamps.at(1)->toolTip(), QStringLiteral("second"));
        QVERIFY(group.lamps.at(2)->toolTip().isEmpty());

        p.panel->update_charts();
        // The newest value is already 1, but the status area is hidden and its lamps are not
        // updated until it is shown.
        QCOMPARE(group.lamps.at(0)->value(), 0u);
        p.panel->get_status_box()->click();
        QVERIFY(p.panel->is_status_shown());
        // The owner is never shown in this test, so isVisible() would be false; isVisibleTo() asks
        // whether the area would appear if the panel did.
        QVERIFY(p.panel->get_status_area()->isVisibleTo(p.panel));
        p.panel->update_charts();
        QCOMPARE(group.lamps.at(0)->value(), 1u);
        QCOMPARE(group.lamps.at(1)->value(), 0u);
        QCOMPARE(p.lines(), (QStringList{"0|1|Show status."}));
    }

    void wheel_is_kept_from_the_chart_area_over_a_shown_chart()
    {
        SPanel p({chart("A", {"a"}), chart("B", {"b"})});
        p.owner->show();
        p.button(0)->click();
        QWidget *viewport = p.panel->get_chart_area()->viewport();
        // The event is handed straight to eventFilter(), so the result shows the filter's decision
        // alone: false lets the event through to the viewport, true stops it.
        QWheelEvent wheel(QPointF(5, 5), QPointF(5, 5), QPoint(), QPoint(0, 120), Qt::NoButton, Qt::NoModifier,
                          Qt::NoScrollPhase, false);
        QVERIFY(!p.panel->eventFilter(viewport, &wheel));
        // The cursor over a hidden chart does not count.
        p.group(1)->chart()->set_mouse_inside(true);
        QVERIFY(!p.panel->eventFilter(viewport, &wheel));
        // Both conditions are now met: the chart is shown and the cursor is inside it.
        p.group(0)->chart()->set_mouse_inside(true);
        QVERIFY(p.panel->eventFilter(viewport, &wheel));
        // A new event starts out accepted, so this shows that the filter ignored the event as well
        // as holding it back.
        QVERIFY(!wheel.isAccepted());
        // Other events of the viewport pass.
        QEvent other(QEvent::Enter);
        QVERIFY(!p.panel->eventFilter(viewport, &other));
    }

    void panel_lines_pass_a_closed_logging_switch()
    {
        SPanel p({chart("A", {"a"})});
        // As while a quiet job runs.
        p.log.global()->log_enabled.store(false);
        // This line goes through the switch and must be missing below, which proves that the
        // switch is really closed while the panel's lines still arrive.
        p.log.global()->print_log("dropped", EQvLogType::Info, true);
        p.panel->get_start_button()->click();
        p.panel->get_clear_button()->click();
        QCOMPARE(p.lines(), (QStringList{"0|1|Start refresh graph.", "0|1|Clear graph data"}));
        // The panel must get its lines out without leaving the switch open for others.
        QVERIFY(!p.log.global()->log_enabled.load());
    }

    void without_global_services_nothing_is_logged()
    {
        // Declared before the panel, so the panel is destroyed first and leaves its parent. In the
        // other order the owner would delete a child that lives on the stack.
        QWidget owner;
        CQvDataGraphModule panel(&owner, nullptr, QString(), {chart("A", {"a"})}, {}, axis(-200, 0), 16, false, false,
                                 2, false, false, 16, false, false, 0x06060606, 0x0606, QString(), QString(), QString(),
                                 QString(), false, true, false);
        QCOMPARE(panel.get_name(), QStringLiteral("QvDefault"));
        // Start normally writes a log line; with null services the click must still start the
        // refresh.
        panel.get_start_button()->click();
        QVERIFY(panel.is_refreshing());
        // Built without the channel column, the panel has no "All" box there, so callers of this
        // getter must expect null.
        QVERIFY(panel.get_channels_all_box() == nullptr);
    }
};

// Supplies main() with the application object that widgets need. The moc file is included after
// the class because Q_OBJECT is used in a source file here, not in a header.
QTEST_MAIN(CQvDataGraphModuleTest)
#include "test_data_graph_module.moc"
