// Single equaliser band editor: registering the six controls, reading and
// writing controls of every known class, the signals each control's change
// emits and in which order, and the slope count.

#include "widgets/button_group.h"
#include "widgets/check_box.h"
#include "widgets/circle_box.h"
#include "widgets/combo_box.h"
#include "widgets/double_spin_slider_box.h"
#include "widgets/dsp_double_spin_box.h"
#include "widgets/line_edit.h"
#include "widgets/single_eq.h"

#include <QGroupBox>
#include <QLineEdit>
#include <QPushButton>
#include <QSignalSpy>
#include <QtTest>

#include <memory>

namespace {

// Entry values equal list positions here, so a type written as 1.0 selects LowPass at index 1. The
// rows of count_oct_nums_data rely on this numbering: reordering the list changes which filter
// they test.
const QvEntryList kTypes{{0, QStringLiteral("HighPass")}, {1, QStringLiteral("LowPass")},
                         {2, QStringLiteral("Peak")},     {3, QStringLiteral("HighShelf")},
                         {4, QStringLiteral("LowShelf")}, {5, QStringLiteral("AllPass")}};
// Value and text differ on purpose: writing 1.0 selects the entry with the text 24, and the
// expected slope count is 24, not 1.
const QvEntryList kSlopes{{0, QStringLiteral("12")}, {1, QStringLiteral("24")}, {2, QStringLiteral("36")}};

// A control of the given class; every one belongs to the parent widget.
QObject *make_control(const QString &kind, QWidget *parent)
{
    // Stays null for a name without a branch below, and the setParent call needs a real widget. A
    // new kind therefore needs its own branch here and one in change_by_user.
    QWidget *control = nullptr;
    if (kind == QLatin1String("CQvDspDoubleSpinBox")) {
        // Steps of 0.5 up to 100 leave room for the slopes 18.5 and 36.0 that count_oct_nums
        // writes into this box.
        control = new CQvDspDoubleSpinBox(nullptr, 0.5, 0, 100, 0);
    } else if (kind == QLatin1String("CQvComboBox")) {
        control = new CQvComboBox(nullptr, QStringLiteral("c"), QString(), false, false, true, 0, kTypes);
    } else if (kind == QLatin1String("CQvDoubleSpinSliderBox")) {
        // With steps of 0.5 from 0, the number 3.0 stands at slider position 6, which is what the
        // read-back row expects.
        control = new CQvDoubleSpinSliderBox(nullptr, 0.5, 0, 10, 0, QString(), true);
    } else if (kind == QLatin1String("CQvCircleBox")) {
        control = new CQvCircleBox(nullptr, 0, 100, 0.5, 0);
    } else if (kind == QLatin1String("CQvButtonGroup")) {
        control = new CQvButtonGroup(nullptr, {{QString(), QString(), QStringLiteral("A"), QString()},
                                               {QString(), QString(), QStringLiteral("B"), QString()},
                                               {QString(), QString(), QStringLiteral("C"), QString()}});
    } else if (kind == QLatin1String("QPushButton")) {
        auto *button = new QPushButton();
        // A plain QPushButton is not checkable: without this, click() would toggle nothing and a
        // written state would not stick.
        button->setCheckable(true);
        control = button;
    } else if (kind == QLatin1String("QLineEdit")) {
        control = new QLineEdit();
    } else if (kind == QLatin1String("QGroupBox")) {
        auto *group = new QGroupBox();
        group->setCheckable(true);
        // setCheckable(true) leaves a QGroupBox checked, so it is cleared here to make writing 1.0
        // a real change.
        group->setChecked(false);
        control = group;
    } else if (kind == QLatin1String("CQvCheckBox")) {
        control = new CQvCheckBox(nullptr, QStringLiteral("on"), 1, 0, QStringLiteral("c"));
    } else if (kind == QLatin1String("CQvLineEdit")) {
        control = new CQvLineEdit();
    }
    // The page deletes its child controls. The tests declare the page before the editor, so the
    // editor is destroyed first and its controls outlive it.
    control->setParent(parent);
    return control;
}

// Changes the control as its user would, so that its change signal fires.
void change_by_user(QObject *control)
{
    // qobject_cast also matches subclasses, so a class must be tried before any base class of it
    // in this chain. A null or unlisted object passes through unchanged.
    if (auto *box = qobject_cast<CQvDspDoubleSpinBox *>(control)) {
        box->setValue(box->value() + 1);
    } else if (auto *combo = qobject_cast<CQvComboBox *>(control)) {
        // The modulo wraps the last entry to the first, so the index differs whenever the list has
        // more than one entry; setting the same index again would emit no change.
        combo->setCurrentIndex((combo->currentIndex() + 1) % combo->count());
    } else if (auto *slider = qobject_cast<CQvDoubleSpinSliderBox *>(control)) {
        // value() is the slider position, not the number shown: after 3.0 was written this moves
        // from 6 to 7.
        slider->set_value(slider->value() + 1);
    } else if (auto *circle = qobject_cast<CQvCircleBox *>(control)) {
        circle->set_spin_value(circle->value() + 1);
    } else if (auto *group = qobject_cast<CQvButtonGroup *>(control)) {
        // Wraps as the combo box does: with three buttons, index 2 goes to (2 + 1) % 3 = 0.
        group->on_button_clicked((group->current_index() + 1) % group->item_count());
    } else if (auto *check = qobject_cast<CQvCheckBox *>(control)) {
        check->click();
    } else if (auto *button = qobject_cast<QPushButton *>(control)) {
        button->click();
    } else if (auto *edit = qobject_cast<QLineEdit *>(control)) {
        // setText emits textChanged but not textEdited, so an update expected from this step has
        // to come through textChanged.
        edit->setText(edit->text() + QLatin1Char('1'));
    } else if (auto *group_box = qobject_cast<QGroupBox *>(control)) {
        // QGroupBox has no click() and setChecked does not emit clicked, so a real mouse click
        // near the top left corner, aimed at the check mark, is used.
        QTest::mouseClick(group_box, Qt::LeftButton, Qt::NoModifier, QPoint(8, 8));
    }
}

// Records the editor's three signals in the order they come.
struct SSignalLog
{
    // The lambdas capture this, so a log must stay where it was built and must not be copied.
    explicit SSignalLog(CQvSingleEQ *eq)
    {
        QObject::connect(eq, &CQvSingleEQ::m_check_oct_nums_signal, &context, [this] { seen << "check"; });
        QObject::connect(eq, &CQvSingleEQ::m_type_signal, &context, [this] { seen << "type"; });
        QObject::connect(eq, &CQvSingleEQ::m_update_signal, &context, [this] { seen << "update"; });
    }
    QStringList seen;
    // Declared after seen, so it is destroyed first: that cuts the connections before the list
    // they append to is gone.
    QObject context;
};

}  // namespace

// QtTest runs the private slots as tests; one with a partner of the same name ending in _data runs
// once per row of that partner, and QFETCH picks the columns up by name.
class TestSingleEq : public QObject
{
    Q_OBJECT

private slots:
    void ready_after_the_sixth_control();
    void control_kinds_read_write_and_connect_data();
    void control_kinds_read_write_and_connect();
    void unknown_class_is_left_alone();
    void set_value_on_line_edit_and_null();
    void change_signals_in_order_data();
    void change_signals_in_order();
    void signal_flag_gates_everything();
    void count_oct_nums_data();
    void count_oct_nums();
};

void TestSingleEq::ready_after_the_sixth_control()
{
    QWidget page;
    CQvSingleEQ eq(nullptr, QStringLiteral("band 1"));
    QCOMPARE(eq.name(), QStringLiteral("band 1"));
    QVERIFY(!eq.set_control_1(nullptr));
    QVERIFY(eq.set_control_1(make_control(QStringLiteral("CQvCheckBox"), &page)));
    QVERIFY(eq.set_control_2(make_control(QStringLiteral("CQvComboBox"), &page)));
    QVERIFY(eq.set_control_3(make_control(QStringLiteral("CQvDspDoubleSpinBox"), &page)));
    QVERIFY(eq.set_control_4(make_control(QStringLiteral("CQvDspDoubleSpinBox"), &page)));
    QVERIFY(eq.set_control_5(make_control(QStringLiteral("CQvCircleBox"), &page)));
    // Five controls are not enough, although each registration succeeded.
    QVERIFY(!eq.is_ready());
    // An arbitrary start value: the failing call must return false and leave it untouched.
    qint32 count = 77;
    QVERIFY(!eq.count_oct_nums(count));
    QCOMPARE(count, 77);
    QVERIFY(eq.set_control_6(make_control(QStringLiteral("CQvComboBox"), &page)));
    QVERIFY(eq.is_ready());
    QVERIFY(eq.count_oct_nums(count));
    // The call now succeeds with a count of 0, so callers must tell failure by the return value
    // and not by the number.
    QCOMPARE(count, 0);
}

void TestSingleEq::control_kinds_read_write_and_connect_data()
{
    QTest::addColumn<QString>("kind");
    QTest::addColumn<double>("written");
    QTest::addColumn<double>("read");

    QTest::newRow("DSP spin box") << "CQvDspDoubleSpinBox" << 2.5 << 2.5;
    // A fraction is cut, not rounded: 3.9 selects index 3.
    QTest::newRow("combo box, whole part") << "CQvComboBox" << 3.9 << 3.0;
    QTest::newRow("spin-slider reads the slider position") << "CQvDoubleSpinSliderBox" << 3.0 << 6.0;
    QTest::newRow("circle box") << "CQvCircleBox" << 4.5 << 4.5;
    QTest::newRow("button group") << "CQvButtonGroup" << 2.0 << 2.0;
    // Anything but zero checks the button, so 0.5 reads back as 1.0 instead of being cut to 0.
    QTest::newRow("push button checked") << "QPushButton" << 0.5 << 1.0;
    QTest::newRow("push button unchecked") << "QPushButton" << 0.0 << 0.0;
    // The text keeps six significant digits: 1234567 becomes 1.23457e+06, which reads back as
    // 1234570.
    QTest::newRow("line edit") << "QLineEdit" << 1234567.0 << 1234570.0;
    QTest::newRow("group box") << "QGroupBox" << 1.0 << 1.0;
    QTest::newRow("check box") << "CQvCheckBox" << 1.0 << 1.0;
}

void TestSingleEq::control_kinds_read_write_and_connect()
{
    QFETCH(QString, kind);
    QFETCH(double, written);
    QFETCH(double, read);

    QWidget page;
    page.show();
    QObject *control = make_control(kind, &page);
    // Kinds are looked up by the exact class name from the meta object, so renaming a control
    // class without updating the table fails here.
    QCOMPARE(g_eq_control_kinds.contains(QString::fromLatin1(control->metaObject()->className())), true);

    CQvSingleEQ eq(nullptr, QStringLiteral("band"));
    QVERIFY(eq.set_control_4(control));
    QVERIFY(eq.set_value_4(written));
    QCOMPARE(CQvSingleEQ::control_value(control), read);
    QCOMPARE(eq.value_4(), read);

    // Attached after the write, so that signals from set_value_4 do not count; the user's change
    // alone must give one update.
    QSignalSpy updates(&eq, &CQvSingleEQ::m_update_signal);
    change_by_user(control);
    QCOMPARE(updates.count(), 1);
}

void TestSingleEq::unknown_class_is_left_alone()
{
    QWidget page;
    auto *edit = qobject_cast<CQvLineEdit *>(make_control(QStringLiteral("CQvLineEdit"), &page));
    QVERIFY(!g_eq_control_kinds.contains(QStringLiteral("CQvLineEdit")));
    edit->setText(QStringLiteral("7"));

    CQvSingleEQ eq(nullptr, QStringLiteral("band"));
    // Registration accepts a class the table does not know, yet reading gives 0.0, writing returns
    // true without touching the text, and changes emit nothing.
    QVERIFY(eq.set_control_3(edit));
    QCOMPARE(eq.value_3(), 0.0);
    QVERIFY(eq.set_value_3(5.0));
    QCOMPARE(edit->text(), QStringLiteral("7"));

    QSignalSpy updates(&eq, &CQvSingleEQ::m_update_signal);
    edit->setText(QStringLiteral("8"));
    QCOMPARE(updates.count(), 0);
}

void TestSingleEq::set_value_on_line_edit_and_null()
{
    QWidget page;
    auto *edit = qobject_cast<QLineEdit *>(make_control(QStringLiteral("QLineEdit"), &page));
    CQvSingleEQ eq(nullptr, QStringLiteral("band"));
    QVERIFY(!eq.set_value_3(1.0));  // nothing registered yet
    QVERIFY(eq.set_control_3(edit));
    QVERIFY(eq.set_value_3(2.5));
    QCOMPARE(edit->text(), QStringLiteral("2.5"));
    QCOMPARE(eq.value_3(), 2.5);
    edit->setText(QStringLiteral("x"));
    // Text that is no number reads as 0.0, the same as an empty slot, so the value alone cannot
    // tell the two apart.
    QCOMPARE(eq.value_3(), 0.0);

    QVERIFY(!eq.set_value_5(9.0));
    QCOMPARE(eq.value_5(), 0.0);
    QVERIFY(!CQvSingleEQ::set_control_value(nullptr, 1.0));
    QCOMPARE(CQvSingleEQ::control_value(nullptr), 0.0);
}

void TestSingleEq::change_signals_in_order_data()
{
    QTest::addColumn<int>("control");
    QTest::addColumn<QStringList>("expected");
    // Controls 1, 2 and 6 are the ones count_oct_nums varies, and a change to them emits the check
    // signal first. The update signal comes last in all rows, with the type signal between them
    // for control 2.
    QTest::newRow("1 switch") << 1 << QStringList{"check", "update"};
    QTest::newRow("2 type") << 2 << QStringList{"check", "type", "update"};
    QTest::newRow("3") << 3 << QStringList{"update"};
    QTest::newRow("4") << 4 << QStringList{"update"};
    QTest::newRow("5") << 5 << QStringList{"update"};
    QTest::newRow("6 slope") << 6 << QStringList{"check", "update"};
}

void TestSingleEq::change_signals_in_order()
{
    QFETCH(int, control);
    QFETCH(QStringList, expected);

    QWidget page;
    QList<QObject *> controls;
    for (int i = 0; i < 6; ++i) {
        // The same class in all six places shows that the signals depend on the place a control is
        // registered in, not on its class.
        controls << make_control(QStringLiteral("CQvDspDoubleSpinBox"), &page);
    }
    CQvSingleEQ eq(nullptr, QStringLiteral("band"));
    eq.set_control_1(controls[0]);
    eq.set_control_2(controls[1]);
    eq.set_control_3(controls[2]);
    eq.set_control_4(controls[3]);
    eq.set_control_5(controls[4]);
    eq.set_control_6(controls[5]);

    SSignalLog log(&eq);
    change_by_user(controls[control - 1]);
    QCOMPARE(log.seen, expected);
}

void TestSingleEq::signal_flag_gates_everything()
{
    QWidget page;
    QObject *type = make_control(QStringLiteral("CQvComboBox"), &page);
    CQvSingleEQ eq(nullptr, QStringLiteral("band"));
    eq.set_control_2(type);
    SSignalLog log(&eq);
    eq.set_signal_enabled(false);
    QVERIFY(!eq.is_signal_enabled());
    // The combo box itself still changes; the editor merely stays silent. The final comparison
    // also shows that this change is not sent later, once the flag is on again.
    change_by_user(type);
    QVERIFY(log.seen.isEmpty());
    eq.set_signal_enabled(true);
    change_by_user(type);
    QCOMPARE(log.seen, (QStringList{"check", "type", "update"}));
}

void TestSingleEq::count_oct_nums_data()
{
    QTest::addColumn<double>("on");
    QTest::addColumn<double>("type");
    QTest::addColumn<QString>("slope_kind");
    QTest::addColumn<double>("slope");
    QTest::addColumn<qint32>("count");

    QTest::newRow("band off") << 0.0 << 1.0 << "CQvComboBox" << 1.0 << 0;
    // Peak gives 12 although the slope combo shows 24; the all-pass row likewise ignores its 36.
    QTest::newRow("peak") << 1.0 << 2.0 << "CQvComboBox" << 1.0 << 12;
    QTest::newRow("all-pass") << 1.0 << 5.0 << "CQvDspDoubleSpinBox" << 36.0 << 12;
    QTest::newRow("low-pass, combo showing 24") << 1.0 << 1.0 << "CQvComboBox" << 1.0 << 24;
    QTest::newRow("high-pass, DSP spin 36.0") << 1.0 << 0.0 << "CQvDspDoubleSpinBox" << 36.0 << 36;
    QTest::newRow("high-pass, DSP spin 18.5 truncated") << 1.0 << 0.0 << "CQvDspDoubleSpinBox" << 18.5 << 18;
    // A line edit can be registered and written as the slope control, but its 36 is not taken as a
    // slope and the count is 0.
    QTest::newRow("high-pass, slope in a QLineEdit") << 1.0 << 0.0 << "QLineEdit" << 36.0 << 0;
}

void TestSingleEq::count_oct_nums()
{
    QFETCH(double, on);
    QFETCH(double, type);
    QFETCH(QString, slope_kind);
    QFETCH(double, slope);
    QFETCH(qint32, count);

    QWidget page;
    CQvSingleEQ eq(nullptr, QStringLiteral("band"));
    eq.set_control_1(make_control(QStringLiteral("CQvCheckBox"), &page));
    eq.set_control_2(make_control(QStringLiteral("CQvComboBox"), &page));
    eq.set_control_3(make_control(QStringLiteral("CQvDspDoubleSpinBox"), &page));
    eq.set_control_4(make_control(QStringLiteral("CQvDspDoubleSpinBox"), &page));
    eq.set_control_5(make_control(QStringLiteral("CQvDspDoubleSpinBox"), &page));
    QObject *slope_control = make_control(slope_kind, &page);
    if (auto *combo = qobject_cast<CQvComboBox *>(slope_control)) {
        // Replaces the filter names before the slope is written, so that index 1 shows 24 rather
        // than LowPass.
        combo->set_items(kSlopes);
    }
    eq.set_control_6(slope_control);

    QVERIFY(eq.set_value_1(on));
    QVERIFY(eq.set_value_2(type));
    QVERIFY(eq.set_value_6(slope));
    // No row expects -1, so a call that returned true without setting the count would fail the
    // comparison.
    qint32 result = -1;
    QVERIFY(eq.count_oct_nums(result));
    QCOMPARE(result, count);
}

// Supplies main(). The .moc include after it is needed because the Q_OBJECT class is defined in
// this source file and not in a header.
QTEST_MAIN(TestSingleEq)
#include "test_single_eq.moc"
