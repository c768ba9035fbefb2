// DSP spin box: decimals and tool tip from the step, snapping of committed
// texts to the step grid, the double-click edit mode that gates the wheel
// and ends on Return, and the signal flag.

#include "spin_box_test_support.h"
#include "widgets/dsp_double_spin_box.h"

#include <QSignalSpy>
#include <QTabWidget>
#include <QtTest>

#include <memory>

namespace {

std::unique_ptr<CQvDspDoubleSpinBox> make_box(bool edit_mode_disabled = false)
{
    auto box = std::make_unique<CQvDspDoubleSpinBox>(nullptr, 0.5, 0, 10, 2, QStringLiteral(" dB"), edit_mode_disabled);
    box->show();
    return box;
}

QString background_of(QWidget *box)
{
    return text_field(box)->styleSheet();
}

}  // namespace

class TestDspDoubleSpinBox : public QObject
{
    Q_OBJECT

private slots:
    void decimals_from_step_data();
    void decimals_from_step();
    void construction_shows_value_and_range();
    void committed_text_snaps_to_grid_data();
    void committed_text_snaps_to_grid();
    void typed_text_snaps_on_return();
    void zero_step_has_no_grid();
    void wheel_only_in_edit_mode();
    void return_ends_edit_mode_and_still_reaches_the_box();
    void edit_mode_disabled_has_no_special_effect();
    void signal_flag_gates_reports();
    void range_and_step_setters();
    void steps_go_from_grid_value_to_grid_value_data();
    void steps_go_from_grid_value_to_grid_value();
    void a_commit_without_an_edit_keeps_a_value_off_the_grid_data();
    void a_commit_without_an_edit_keeps_a_value_off_the_grid();
    void steps_from_off_the_grid_go_to_the_next_grid_value_data();
    void steps_from_off_the_grid_go_to_the_next_grid_value();
    void a_typed_number_snaps_to_the_grid_value_a_step_shows_data();
    void a_typed_number_snaps_to_the_grid_value_a_step_shows();
    void a_typed_number_is_kept_in_the_range_data();
    void a_typed_number_is_kept_in_the_range();
    void typed_numbers_are_read_in_the_locale_shown();
    void a_step_at_an_end_takes_the_number_typed_data();
    void a_step_at_an_end_takes_the_number_typed();
    void numbers_typed_in_the_locale_form_snap_to_the_grid_data();
    void numbers_typed_in_the_locale_form_snap_to_the_grid();
    void a_box_hidden_while_typed_into_commits_as_focus_loss_does_data();
    void a_box_hidden_while_typed_into_commits_as_focus_loss_does();
    void every_character_typed_counts_in_the_commit_data();
    void every_character_typed_counts_in_the_commit();
    void a_context_menu_opened_mid_entry_commits_nothing();
};

void TestDspDoubleSpinBox::decimals_from_step_data()
{
    QTest::addColumn<double>("step");
    QTest::addColumn<int>("decimals");
    QTest::newRow("1e-05") << 1e-05 << 5;
    // Enough for every step to show: 0.000015, not 0.00002.
    QTest::newRow("1.5e-05") << 1.5e-05 << 6;
    QTest::newRow("0.25") << 0.25 << 2;
    QTest::newRow("2") << 2.0 << 0;
    QTest::newRow("1e+06") << 1e+06 << 0;
}

void TestDspDoubleSpinBox::decimals_from_step()
{
    QFETCH(double, step);
    QFETCH(int, decimals);
    QCOMPARE(CQvDspDoubleSpinBox::decimals_from_step(step), decimals);
    CQvDspDoubleSpinBox box(nullptr, step, 0, 100, 0);
    QCOMPARE(box.decimals(), decimals);
}

void TestDspDoubleSpinBox::construction_shows_value_and_range()
{
    CQvDspDoubleSpinBox box(nullptr, 0.5, 0, 10, 2, QStringLiteral(" dB"), false);
    QCOMPARE(box.decimals(), 1);
    QCOMPARE(box.toolTip(), QStringLiteral("[0.0, 10.0]"));
    QCOMPARE(box.range_tooltip(), QStringLiteral("[0.0, 10.0]"));
    QCOMPARE(box.text(), QStringLiteral("2.0 dB"));
    QCOMPARE(box.singleStep(), 0.5);
    QVERIFY(!box.keyboardTracking());
    QVERIFY(box.is_signal_enabled());
    QVERIFY(!box.is_edit_mode());
    QVERIFY(text_field(&box) != nullptr);
}

void TestDspDoubleSpinBox::committed_text_snaps_to_grid_data()
{
    QTest::addColumn<double>("start");
    QTest::addColumn<QString>("committed");
    QTest::addColumn<double>("expected");
    QTest::newRow("3.3 with unit goes up") << 2.0 << "3.3 dB" << 3.5;
    QTest::newRow("3.2 goes down") << 2.0 << "3.2" << 3.0;
    QTest::newRow("a tie goes to the lower point") << 2.0 << "3.25" << 3.0;
    QTest::newRow("on the grid the box keeps its own value") << 4.0 << "4" << 4.0;
    QTest::newRow("below the minimum gives the minimum") << 2.0 << "-0.8" << 0.0;
    QTest::newRow("above the maximum is clamped") << 2.0 << "12.3" << 10.0;
    QTest::newRow("empty text changes nothing") << 2.0 << "" << 2.0;
}

void TestDspDoubleSpinBox::committed_text_snaps_to_grid()
{
    QFETCH(double, start);
    QFETCH(QString, committed);
    QFETCH(double, expected);
    auto box = make_box();
    box->setValue(start);
    box->on_input_changed(committed);
    QCOMPARE(box->value(), expected);
}

void TestDspDoubleSpinBox::typed_text_snaps_on_return()
{
    auto box = make_box();
    QSignalSpy reports(box.get(), &CQvDspDoubleSpinBox::m_value_changed);
    type_and_return(box.get(), QStringLiteral("3.3"));
    QCOMPARE(box->value(), 3.5);
    QCOMPARE(box->text(), QStringLiteral("3.5 dB"));
    QVERIFY(!reports.isEmpty());
    QCOMPARE(reports.last().at(0).toDouble(), 3.5);
    // The field's record holds the snapped text, so the next commit of the
    // same text is no change.
    QCOMPARE(text_field(box.get())->value_text(), QStringLiteral("3.5 dB"));

    type_and_return(box.get(), QStringLiteral("4"));
    QCOMPARE(box->value(), 4.0);
}

void TestDspDoubleSpinBox::zero_step_has_no_grid()
{
    CQvDspDoubleSpinBox box(nullptr, 0, 0, 10, 2);
    box.on_input_changed(QStringLiteral("3.3"));
    QCOMPARE(box.value(), 2.0);
    box.on_input_changed(QStringLiteral("0"));
    QCOMPARE(box.value(), 2.0);
}

void TestDspDoubleSpinBox::wheel_only_in_edit_mode()
{
    auto box = make_box();
    turn_wheel(box.get(), 1);
    QCOMPARE(box->value(), 2.0);

    double_click_text(box.get());
    QVERIFY(box->is_edit_mode());
    QCOMPARE(background_of(box.get()), QStringLiteral("background-color: Yellow"));
    turn_wheel(box.get(), 1);
    QCOMPARE(box->value(), 2.5);

    double_click_text(box.get());
    QVERIFY(!box->is_edit_mode());
    QCOMPARE(background_of(box.get()), QStringLiteral("background-color: white"));
    turn_wheel(box.get(), 1);
    QCOMPARE(box->value(), 2.5);
}

void TestDspDoubleSpinBox::return_ends_edit_mode_and_still_reaches_the_box()
{
    auto box = make_box();
    double_click_text(box.get());
    QVERIFY(box->is_edit_mode());
    QSignalSpy finished(box.get(), &QAbstractSpinBox::editingFinished);
    QTest::keyClick(box.get(), Qt::Key_Return);
    QVERIFY(!box->is_edit_mode());
    QCOMPARE(background_of(box.get()), QStringLiteral("background-color: white"));
    QCOMPARE(finished.count(), 1);

    // The keypad's Enter ends it as well.
    double_click_text(box.get());
    QTest::keyClick(box.get(), Qt::Key_Enter);
    QVERIFY(!box->is_edit_mode());
}

void TestDspDoubleSpinBox::edit_mode_disabled_has_no_special_effect()
{
    auto box = make_box(true);
    const QString before = background_of(box.get());
    double_click_text(box.get());
    QVERIFY(!box->is_edit_mode());
    QCOMPARE(background_of(box.get()), before);
    turn_wheel(box.get(), 1);
    QCOMPARE(box->value(), 2.0);
    QTest::keyClick(box.get(), Qt::Key_Return);
    QVERIFY(!box->is_edit_mode());
    QCOMPARE(background_of(box.get()), before);
}

void TestDspDoubleSpinBox::signal_flag_gates_reports()
{
    auto box = std::make_unique<CQvDspDoubleSpinBox>(nullptr, 0.5, 0, 10, 2, QString(), false);
    QSignalSpy reports(box.get(), &CQvDspDoubleSpinBox::m_value_changed);

    box->set_signal_enabled(false);
    QVERIFY(!box->is_signal_enabled());
    box->setValue(3);
    QCOMPARE(reports.count(), 0);

    box->set_signal_enabled(true);
    box->configure(0.25, -5, 5, 1.25, QStringLiteral(" V"), false);
    QCOMPARE(reports.count(), 1);
    QCOMPARE(reports.at(0).at(0).toDouble(), 1.25);
    QCOMPARE(box->decimals(), 2);
    QCOMPARE(box->toolTip(), QStringLiteral("[-5.00, 5.00]"));
    QCOMPARE(box->suffix(), QStringLiteral(" V"));
}

void TestDspDoubleSpinBox::range_and_step_setters()
{
    auto box = make_box();
    box->set_range(1, 8.04);
    // The bounds are read back as the box keeps them, with its decimals.
    QCOMPARE(box->toolTip(), QStringLiteral("[1.0, 8.0]"));
    QCOMPARE(box->maximum(), 8.0);

    box->set_step(0.25);
    QCOMPARE(box->singleStep(), 0.25);
    QCOMPARE(box->decimals(), 1);

    box->set_values(0.01, 0, 1, 0.5);
    QCOMPARE(box->decimals(), 2);
    QCOMPARE(box->value(), 0.5);
    QCOMPARE(box->toolTip(), QStringLiteral("[0.00, 1.00]"));
    // The box keeps its own text field.
    QCOMPARE(box->findChildren<CQvLineEdit *>().size(), 1);
}

void TestDspDoubleSpinBox::steps_go_from_grid_value_to_grid_value_data()
{
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("minimum");
    QTest::addColumn<double>("maximum");
    QTest::addColumn<qint64>("first");

    // The first value is set, so the box holds it rounded to its decimals
    // (1/2048 as 0.000488281, below the grid value).
    QTest::newRow("1/2048") << 0.00048828125 << 0.0 << 1.0 << qint64(1);
    QTest::newRow("0.1234567") << 0.1234567 << 0.0 << 100.0 << qint64(1);
    QTest::newRow("0.333333333 from -1") << 0.333333333 << -1.0 << 100.0 << qint64(1);
    QTest::newRow("1/32768 near the top of 32 bits")
        << 0.000030517578125 << -65536.0 << 65535.999969482421875 << qint64(4294965296LL);
}

// Stepped up and down from a value it was set to, the box shows the grid
// values minimum + k * step, not sums that carry the first value's rounding.
void TestDspDoubleSpinBox::steps_go_from_grid_value_to_grid_value()
{
    QFETCH(double, step);
    QFETCH(double, minimum);
    QFETCH(double, maximum);
    QFETCH(qint64, first);

    CQvDspDoubleSpinBox box(nullptr, step, minimum, maximum, minimum + double(first) * step);
    QStringList wrong;
    auto check = [&](qint64 k) {
        // As the box holds a number it is given: rounded to its decimals.
        const double grid_value = minimum + double(k) * step;
        const QString grid = box.textFromValue(QString::number(grid_value, 'f', box.decimals()).toDouble());
        if (box.text() != grid)
            wrong << QStringLiteral("step %1 shows %2 for %3").arg(k).arg(box.text(), grid);
    };
    for (qint64 k = first + 1; k <= first + 80; ++k) {
        QTest::keyClick(&box, Qt::Key_Up);
        check(k);
    }
    for (qint64 k = first + 80; k-- > first;) {
        QTest::keyClick(&box, Qt::Key_Down);
        check(k);
    }
    QVERIFY2(wrong.isEmpty(), qPrintable(QStringLiteral("%1 wrong, first: %2").arg(wrong.size()).arg(wrong.value(0))));
}

void TestDspDoubleSpinBox::numbers_typed_in_the_locale_form_snap_to_the_grid_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("shown");

    QTest::newRow("0,7 goes down") << QStringLiteral("de_DE") << QStringLiteral("0,7") << 0.5 << QStringLiteral("0,5 dB");
    QTest::newRow("1,2 goes down") << QStringLiteral("de_DE") << QStringLiteral("1,2") << 1.0 << QStringLiteral("1,0 dB");
    QTest::newRow("3,3 goes up") << QStringLiteral("de_DE") << QStringLiteral("3,3") << 3.5 << QStringLiteral("3,5 dB");
    QTest::newRow("on the grid") << QStringLiteral("fr_FR") << QStringLiteral("4,5") << 4.5 << QStringLiteral("4,5 dB");
    QTest::newRow("C locale") << QStringLiteral("C") << QStringLiteral("3.3") << 3.5 << QStringLiteral("3.5 dB");
}

// 0 to 10 in half steps: a number typed as the locale writes it is read
// as that number, snapped to the grid and reported once.
void TestDspDoubleSpinBox::numbers_typed_in_the_locale_form_snap_to_the_grid()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(double, value);
    QFETCH(QString, shown);

    const CQvDefaultLocale in(locale);
    auto box = make_box();
    QSignalSpy reports(box.get(), &CQvDspDoubleSpinBox::m_value_changed);
    type_and_return(box.get(), typed);
    QCOMPARE(box->value(), value);
    QCOMPARE(box->text(), shown);
    QCOMPARE(reports.count(), 1);
    QCOMPARE(reports.last().at(0).toDouble(), value);
}

void TestDspDoubleSpinBox::a_commit_without_an_edit_keeps_a_value_off_the_grid_data()
{
    QTest::addColumn<bool>("focus_out");
    QTest::newRow("Return") << false;
    QTest::newRow("focus out") << true;
}

// A value set off the grid (a number read from the chip, through a formula)
// stays on Return or focus loss without an edit; nothing is reported.
void TestDspDoubleSpinBox::a_commit_without_an_edit_keeps_a_value_off_the_grid()
{
    QFETCH(bool, focus_out);
    auto box = make_box();
    box->setValue(3.3);
    QSignalSpy reports(box.get(), &CQvDspDoubleSpinBox::m_value_changed);
    finish_edit(box.get(), focus_out);
    QCOMPARE(box->value(), 3.3);
    QCOMPARE(reports.count(), 0);
}

void TestDspDoubleSpinBox::steps_from_off_the_grid_go_to_the_next_grid_value_data()
{
    QTest::addColumn<double>("step");
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("key");
    QTest::addColumn<double>("stepped");

    QTest::newRow("up from a value set") << 0.5 << 3.3 << QString() << int(Qt::Key_Up) << 3.5;
    QTest::newRow("down from a value set") << 0.5 << 3.3 << QString() << int(Qt::Key_Down) << 3.0;
    // 0 to 10 in steps of 0.3: the maximum is no grid value.
    QTest::newRow("down from the maximum") << 0.3 << 10.0 << QString() << int(Qt::Key_Down) << 9.9;
    // A number typed and not committed is snapped first, as a commit would.
    QTest::newRow("up from a number typed") << 0.5 << 2.0 << QStringLiteral("3.3") << int(Qt::Key_Up) << 4.0;
}

void TestDspDoubleSpinBox::steps_from_off_the_grid_go_to_the_next_grid_value()
{
    QFETCH(double, step);
    QFETCH(double, value);
    QFETCH(QString, typed);
    QFETCH(int, key);
    QFETCH(double, stepped);

    CQvDspDoubleSpinBox box(nullptr, step, 0, 10, value);
    if (!typed.isEmpty()) {
        text_field(&box)->selectAll();
        type_like_a_user(&box, typed);
    }
    QTest::keyClick(&box, Qt::Key(key));
    QCOMPARE(box.value(), stepped);
}

void TestDspDoubleSpinBox::a_typed_number_snaps_to_the_grid_value_a_step_shows_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<int>("k");

    // 635 * 0.1234567 = 78.3950045 lies half way between two shown numbers:
    // a grid value worked out another way rounds the other way.
    QTest::newRow("78.34") << QStringLiteral("78.34") << 635;
    QTest::newRow("29") << QStringLiteral("29") << 235;
}

// Steps of 0.1234567 from 0: a typed number goes to the grid value k and
// shows it as a step onto k does.
void TestDspDoubleSpinBox::a_typed_number_snaps_to_the_grid_value_a_step_shows()
{
    QFETCH(QString, typed);
    QFETCH(int, k);

    const double step = 0.1234567;
    CQvDspDoubleSpinBox box(nullptr, step, 0, 100, (k - 1) * step);
    QTest::keyClick(&box, Qt::Key_Up);
    const QString stepped = box.text();
    box.setValue(0);
    type_and_return(&box, typed);
    QCOMPARE(box.text(), stepped);
}

enum class EDspFinish { Return, Enter, FocusOut, Up, Down };

Q_DECLARE_METATYPE(EDspFinish)

void TestDspDoubleSpinBox::a_typed_number_is_kept_in_the_range_data()
{
    // In the C form; typed in the locale's.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<EDspFinish>("finish");
    QTest::addColumn<double>("value");

    for (const char *locale : {"C", "de_DE", "fr_FR", "ar_EG"}) {
        auto row = [locale](const char *name) -> QTestData & { return QTest::addRow("%s, %s", name, locale); };
        // On the grid and beyond the range.
        row("12, Return") << "12" << EDspFinish::Return << 10.0;
        row("10.5, keypad Enter") << "10.5" << EDspFinish::Enter << 10.0;
        row("-10.5, focus out") << "-10.5" << EDspFinish::FocusOut << -10.0;
        row("12, Down") << "12" << EDspFinish::Down << 9.5;
        row("-12, Up") << "-12" << EDspFinish::Up << -9.5;
        // Off the grid and beyond it.
        row("12.3, Return") << "12.3" << EDspFinish::Return << 10.0;
        row("12.3, Down") << "12.3" << EDspFinish::Down << 9.5;
        // No number: the value held stays.
        row("a lone minus, Return") << "-" << EDspFinish::Return << 2.0;
        row("a lone minus, Down") << "-" << EDspFinish::Down << 1.5;
    }
}

// -10 to 10 in half steps at 2.0: a number typed beyond the range, on the
// grid or off it, commits the nearer end of the range, reported once, and
// a step goes on from there.
void TestDspDoubleSpinBox::a_typed_number_is_kept_in_the_range()
{
    QFETCH(QString, typed);
    QFETCH(EDspFinish, finish);
    QFETCH(double, value);

    const CQvDefaultLocale in(QString::fromLatin1(QTest::currentDataTag()).section(QStringLiteral(", "), -1));
    CQvDspDoubleSpinBox box(nullptr, 0.5, -10, 10, 2, QString(), false);
    box.show();
    QSignalSpy reports(&box, &CQvDspDoubleSpinBox::m_value_changed);
    text_field(&box)->selectAll();
    type_like_a_user(&box, in_locale_form(typed, QLocale()));
    switch (finish) {
    case EDspFinish::Return: QTest::keyClick(&box, Qt::Key_Return); break;
    case EDspFinish::Enter: QTest::keyClick(&box, Qt::Key_Enter, Qt::KeypadModifier); break;
    case EDspFinish::FocusOut: finish_edit(&box, true); break;
    case EDspFinish::Up: QTest::keyClick(&box, Qt::Key_Up); break;
    case EDspFinish::Down: QTest::keyClick(&box, Qt::Key_Down); break;
    }
    QCOMPARE(box.value(), value);
    QCOMPARE(box.text(), QLocale().toString(value, 'f', 1));
    if (value == 2.0) {
        QCOMPARE(reports.count(), 0);
    } else {
        QCOMPARE(reports.count(), 1);
        QCOMPARE(reports.last().at(0).toDouble(), value);
    }
}

// A box given another locale after it was made shows numbers in it and
// reads typed numbers in it too.
void TestDspDoubleSpinBox::typed_numbers_are_read_in_the_locale_shown()
{
    const CQvDefaultLocale in(QStringLiteral("C"));
    CQvDspDoubleSpinBox box(nullptr, 0.1, 0, 20, 2, QString(), false);
    box.show();
    box.setLocale(QLocale(QStringLiteral("de_DE")));
    box.setValue(12.5);
    QCOMPARE(box.text(), QStringLiteral("12,5"));
    QSignalSpy reports(&box, &CQvDspDoubleSpinBox::m_value_changed);
    type_and_return(&box, QStringLiteral("0,7"));
    QCOMPARE(box.value(), 0.7);
    QCOMPARE(box.text(), QStringLiteral("0,7"));
    QCOMPARE(reports.count(), 1);
}

enum class EDspStep { Up, PageUp, WheelUp, Down, PageDown, WheelDown };

Q_DECLARE_METATYPE(EDspStep)

void TestDspDoubleSpinBox::a_step_at_an_end_takes_the_number_typed_data()
{
    QTest::addColumn<double>("held");
    // In the C form; typed in the locale's.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<EDspStep>("step");
    QTest::addColumn<double>("value");

    for (const char *locale : {"C", "de_DE", "fr_FR", "ar_EG"}) {
        auto row = [locale](const char *name) -> QTestData & { return QTest::addRow("%s, %s", name, locale); };
        row("at 10, 3, Up") << 10.0 << "3" << EDspStep::Up << 3.5;
        row("at 10, 3, Page Up") << 10.0 << "3" << EDspStep::PageUp << 8.0;
        row("at 10, 3, wheel up") << 10.0 << "3" << EDspStep::WheelUp << 3.5;
        row("at -10, 3, Down") << -10.0 << "3" << EDspStep::Down << 2.5;
        row("at -10, 3, Page Down") << -10.0 << "3" << EDspStep::PageDown << -2.0;
        row("at -10, 3, wheel down") << -10.0 << "3" << EDspStep::WheelDown << 2.5;
        row("at 10, -12, Up") << 10.0 << "-12" << EDspStep::Up << -9.5;
        // Inside the range alike.
        row("at 2, 3, wheel up") << 2.0 << "3" << EDspStep::WheelUp << 3.5;
        row("at 2, 3, Down") << 2.0 << "3" << EDspStep::Down << 2.5;
    }
}

// -10 to 10 in half steps, held at an end: a number typed and then a step
// away from the end commits the number and steps on from it, as it does
// anywhere else in the range.
void TestDspDoubleSpinBox::a_step_at_an_end_takes_the_number_typed()
{
    QFETCH(double, held);
    QFETCH(QString, typed);
    QFETCH(EDspStep, step);
    QFETCH(double, value);

    const CQvDefaultLocale in(QString::fromLatin1(QTest::currentDataTag()).section(QStringLiteral(", "), -1));
    CQvDspDoubleSpinBox box(nullptr, 0.5, -10, 10, held, QString(), false);
    box.show();
    QSignalSpy reports(&box, &CQvDspDoubleSpinBox::m_value_changed);
    if (step == EDspStep::WheelUp || step == EDspStep::WheelDown)
        double_click_text(&box);
    text_field(&box)->selectAll();
    type_like_a_user(&box, in_locale_form(typed, QLocale()));
    switch (step) {
    case EDspStep::Up: QTest::keyClick(&box, Qt::Key_Up); break;
    case EDspStep::PageUp: QTest::keyClick(&box, Qt::Key_PageUp); break;
    case EDspStep::WheelUp: turn_wheel(&box, 1); break;
    case EDspStep::Down: QTest::keyClick(&box, Qt::Key_Down); break;
    case EDspStep::PageDown: QTest::keyClick(&box, Qt::Key_PageDown); break;
    case EDspStep::WheelDown: turn_wheel(&box, -1); break;
    }
    QCOMPARE(box.value(), value);
    QCOMPARE(box.text(), QLocale().toString(value, 'f', 1));
    QCOMPARE(reports.count(), 1);
}

void TestDspDoubleSpinBox::a_box_hidden_while_typed_into_commits_as_focus_loss_does_data()
{
    // In the C form; typed in the locale's.
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("value");

    for (const char *locale : {"C", "de_DE", "fr_FR", "ar_EG"}) {
        auto row = [locale](const char *name) -> QTestData & { return QTest::addRow("%s, %s", name, locale); };
        row("3.3 nearer 3.5") << "3.3" << 3.5;
        row("3.2 nearer 3") << "3.2" << 3.0;
        row("12 on the grid beyond the range") << "12" << 10.0;
        row("12.3 off the grid beyond the range") << "12.3" << 10.0;
        row("-10.5 below the range") << "-10.5" << -10.0;
        row("a lone minus") << "-" << 2.0;
    }
}

// -10 to 10 in half steps at 2.0, on a page of a tab widget: a number typed
// and not committed when the page is left (the tab takes no focus) ends
// the edit as a focus loss ends it, snapped to the grid and kept in the
// range, reported once; text that is no number changes nothing.
void TestDspDoubleSpinBox::a_box_hidden_while_typed_into_commits_as_focus_loss_does()
{
    QFETCH(QString, typed);
    QFETCH(double, value);

    const CQvDefaultLocale in(QString::fromLatin1(QTest::currentDataTag()).section(QStringLiteral(", "), -1));
    QTabWidget tabs;
    auto *box = new CQvDspDoubleSpinBox(nullptr, 0.5, -10, 10, 2, QString(), false);
    tabs.addTab(box, QStringLiteral("box"));
    tabs.addTab(new QWidget, QStringLiteral("other"));
    tabs.show();
    box->setFocus();
    QSignalSpy reports(box, &CQvDspDoubleSpinBox::m_value_changed);
    text_field(box)->selectAll();
    type_like_a_user(box, in_locale_form(typed, QLocale()));
    tabs.setCurrentIndex(1);
    QCOMPARE(box->value(), value);
    QCOMPARE(box->text(), QLocale().toString(value, 'f', 1));
    if (value == 2.0) {
        QCOMPARE(reports.count(), 0);
    } else {
        QCOMPARE(reports.count(), 1);
        QCOMPARE(reports.last().at(0).toDouble(), value);
    }
}

void TestDspDoubleSpinBox::every_character_typed_counts_in_the_commit_data()
{
    QTest::addColumn<QString>("locale");
    // As typed (the locale's own digits and marks where it has them).
    QTest::addColumn<QString>("typed");
    QTest::addColumn<double>("value");

    // A fraction typed without its leading zero, in the locale's own form.
    QTest::newRow("C, .5") << "C" << ".5" << 0.5;
    QTest::newRow("de_DE, ,5") << "de_DE" << ",5" << 0.5;
    QTest::newRow("fr_FR, ,5") << "fr_FR" << ",5" << 0.5;
    QTest::newRow("ar_EG, .5 in its own form") << "ar_EG" << QString::fromUtf8("\u066b\u0665") << 0.5;
    QTest::newRow("C, 1.5") << "C" << "1.5" << 1.5;
    QTest::newRow("de_DE, 1,5") << "de_DE" << "1,5" << 1.5;
    // A decimal mark of another locale makes no number here: the value held
    // before the typing stays (not 1.5 read as 15).
    QTest::newRow("de_DE, 1.5") << "de_DE" << "1.5" << 4.0;
    QTest::newRow("fr_FR, 1.5") << "fr_FR" << "1.5" << 4.0;
    QTest::newRow("ar_EG, 1.5") << "ar_EG" << "1.5" << 4.0;
}

// 0 to 100 in half steps at 4.0: the number committed on Return is the one
// typed, every character of it; text that is no number in the box's locale
// commits nothing.
void TestDspDoubleSpinBox::every_character_typed_counts_in_the_commit()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(double, value);

    const CQvDefaultLocale in(locale);
    CQvDspDoubleSpinBox box(nullptr, 0.5, 0, 100, 4, QString(), false);
    box.show();
    QSignalSpy reports(&box, &CQvDspDoubleSpinBox::m_value_changed);
    text_field(&box)->selectAll();
    type_like_a_user(&box, typed);
    const QString field = text_field(&box)->text();
    QTest::keyClick(&box, Qt::Key_Return);
    QVERIFY2(box.value() == value, qPrintable(QStringLiteral("typed \"%1\", the field held \"%2\", committed %3")
                                                  .arg(typed, field, box.text())));
    QCOMPARE(reports.count(), value == 4.0 ? 0 : 1);
}

// The engineer has typed the first digit of 7.5 and right-clicks the box:
// the menu taking the focus ends no entry (a half-typed 7 must not reach
// the chip); the entry is committed whole on Return.
void TestDspDoubleSpinBox::a_context_menu_opened_mid_entry_commits_nothing()
{
    auto box = make_box();
    QSignalSpy reports(box.get(), &CQvDspDoubleSpinBox::m_value_changed);
    text_field(box.get())->selectAll();
    type_like_a_user(box.get(), QStringLiteral("7"));
    QFocusEvent to_menu(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(box.get(), &to_menu);
    QCOMPARE(reports.count(), 0);
    QCOMPARE(box->value(), 2.0);
    text_field(box.get())->end(false);
    type_like_a_user(box.get(), QStringLiteral(".5"));
    QTest::keyClick(box.get(), Qt::Key_Return);
    QCOMPARE(box->value(), 7.5);
}

QTEST_MAIN(TestDspDoubleSpinBox)
#include "test_dsp_double_spin_box.moc"
