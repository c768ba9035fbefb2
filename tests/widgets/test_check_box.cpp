/*
 * Tests how a check box translates between a number and its check state, and when it reports a
 * change. A box has a checked value and an unchecked value; any other number either unchecks it
 * or, when other values are shown, leaves it partly checked. Most tests build a box, attach a
 * recorder to it, change the box by value or by click, and compare the recorded value and text
 * pairs. The recorder is attached after construction, so it sees only what the test itself causes.
 */
#include "widgets/check_box.h"

#include "control_recorder.h"

#include <QtTest>

class TestCheckBox : public QObject
{
    Q_OBJECT

private slots:
    void construction_reports_nothing();
    void set_value_data();
    void set_value();
    void click_reports_state_value();
    void signal_flag_off();
    void checked_value_and_settings();
};

void TestCheckBox::construction_reports_nothing()
{
    // The shorter constructor takes the checked value and then the initial value. The value text
    // stays empty because nothing has changed the state yet.
    CQvCheckBox box(nullptr, QStringLiteral("Enabled"), 1, 1, QStringLiteral("en"));
    QVERIFY(box.isChecked());
    QCOMPARE(box.text(), QStringLiteral("Enabled"));
    QCOMPARE(box.toolTip(), QStringLiteral("Enabled"));
    QCOMPARE(box.value(), 1u);
    QVERIFY(box.value_text().isEmpty());
    QCOMPARE(box.name(), QStringLiteral("en"));

    // Here the numbers are the checked value 3, the unchecked value 1 and the initial value 1, so
    // the box starts unchecked although its value is not zero.
    CQvCheckBox other(nullptr, QStringLiteral("x"), 3, 1, 1, QStringLiteral("n"));
    QVERIFY(!other.isChecked());
}

// Each row starts from an initial value, sets another and states the expected outcome. Checked is
// 1 and unchecked is 0 throughout, so 5 stands for neither.
void TestCheckBox::set_value_data()
{
    QTest::addColumn<bool>("show_other");
    QTest::addColumn<uint>("initial");
    QTest::addColumn<uint>("value");
    QTest::addColumn<int>("state");
    QTest::addColumn<uint>("recorded");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("reported");
    QTest::newRow("unchecked to checked") << false << 0u << 1u << int(Qt::Checked) << 1u << "1" << true;
    // Setting the value the box already has is no change: no report, and the text stays empty as
    // after construction.
    QTest::newRow("checked again") << false << 1u << 1u << int(Qt::Checked) << 1u << "" << false;
    // Neither value: a checked box is unchecked and records the unchecked value.
    QTest::newRow("checked, other value") << false << 1u << 5u << int(Qt::Unchecked) << 0u << "0" << true;
    // Neither value on an unchecked box: no change, the record stays.
    QTest::newRow("unchecked, other value") << false << 0u << 5u << int(Qt::Unchecked) << 0u << "" << false;
    // A box that shows other values: partly checked, the value recorded as
    // it stands, without a report.
    QTest::newRow("shown, checked, other value") << true << 1u << 5u << int(Qt::PartiallyChecked) << 5u << "5" << false;
    QTest::newRow("shown, unchecked, other value")
        << true << 0u << 5u << int(Qt::PartiallyChecked) << 5u << "5" << false;
    // Out of the partly checked state into either one: a change, reported.
    QTest::newRow("shown, other value to checked") << true << 5u << 1u << int(Qt::Checked) << 1u << "1" << true;
    QTest::newRow("shown, other value to unchecked") << true << 5u << 0u << int(Qt::Unchecked) << 0u << "0" << true;
}

// Runs one row on a fresh box. Showing other values is switched on before the recorder is
// attached, so only the set_value call can add a report.
void TestCheckBox::set_value()
{
    QFETCH(bool, show_other);
    QFETCH(uint, initial);
    QFETCH(uint, value);
    QFETCH(int, state);
    QFETCH(uint, recorded);
    QFETCH(QString, text);
    QFETCH(bool, reported);

    CQvCheckBox box(nullptr, QStringLiteral("Enabled"), 1, 0, initial, QStringLiteral("f"));
    box.set_show_other_values(show_other);
    CQvControlRecorder recorder(&box);
    // True in every row, even where the box does not change or does not report, so the result says
    // nothing about a change.
    QVERIFY(box.set_value(value));
    QCOMPARE(int(box.checkState()), state);
    QCOMPARE(box.value(), quint32(recorded));
    QCOMPARE(box.value_text(), text);
    QCOMPARE(recorder.seen.size(), reported ? 1 : 0);
    if (reported) {
        QCOMPARE(recorder.seen.first(), seen(recorded, text));
    }
}

void TestCheckBox::click_reports_state_value()
{
    // Checked is 3 and unchecked is 1, so the reports show that the value follows these numbers
    // while the text is the plain state, 1 or 0.
    CQvCheckBox box(nullptr, QStringLiteral("Mode"), 0x3, 0x1, 0x1, QStringLiteral("mode"));
    CQvControlRecorder recorder(&box);
    box.click();
    box.click();
    QCOMPARE(recorder.seen, (CQvControlRecorder::Seen{seen(3, "1"), seen(1, "0")}));
    // From the partly checked state a click checks the box; the user has
    // the two states only.
    box.set_show_other_values(true);
    // 2 is neither value, so the box becomes partly checked silently; that is why the list below
    // grows only by the two clicks after it.
    QVERIFY(box.set_value(2));
    QCOMPARE(box.checkState(), Qt::PartiallyChecked);
    box.click();
    QCOMPARE(box.checkState(), Qt::Checked);
    box.click();
    QCOMPARE(box.checkState(), Qt::Unchecked);
    QCOMPARE(recorder.seen, (CQvControlRecorder::Seen{seen(3, "1"), seen(1, "0"), seen(3, "1"), seen(1, "0")}));
    // The first two reports share one address although their contents differ, so a receiver has to
    // copy what it wants to keep.
    QCOMPARE(recorder.addresses.at(0), recorder.addresses.at(1));
}

// With signals off a click still changes the state and the value, and even an explicit emit_value
// is refused with false. Nothing is made up for later: after switching on, the only report is the
// one that emit_value sends.
void TestCheckBox::signal_flag_off()
{
    CQvCheckBox box(nullptr, QStringLiteral("Enabled"), 1, 0, QStringLiteral("f"));
    CQvControlRecorder recorder(&box);
    box.set_signal_enabled(false);
    QVERIFY(!box.is_signal_enabled());
    box.click();
    QVERIFY(box.isChecked());
    QCOMPARE(box.value(), 1u);
    QVERIFY(!box.emit_value());
    QVERIFY(recorder.seen.isEmpty());

    box.set_signal_enabled(true);
    QVERIFY(box.emit_value());
    QCOMPARE(recorder.seen, CQvControlRecorder::Seen{seen(1, "1")});
}

void TestCheckBox::checked_value_and_settings()
{
    // The initial value 2 differs from the checked value 1, so the box starts unchecked.
    CQvCheckBox box(nullptr, QStringLiteral("Enabled"), 1, 2, QStringLiteral("f"));
    QVERIFY(!box.isChecked());
    CQvControlRecorder recorder(&box);
    // Makes the current value the checked one. The box is judged anew, becomes checked and reports
    // the change.
    box.set_checked_value(2);
    QVERIFY(box.isChecked());
    QCOMPARE(recorder.seen, CQvControlRecorder::Seen{seen(2, "1")});

    box.set_signal_enabled(false);
    // reset switches the signals on again and takes over the new name and values, but the label
    // keeps its old text; set_text changes that.
    box.reset(QStringLiteral("Other"), 7, 6, 7, QStringLiteral("g"));
    QVERIFY(box.is_signal_enabled());
    QCOMPARE(box.text(), QStringLiteral("Enabled"));
    QCOMPARE(box.name(), QStringLiteral("g"));
    // After the reset 7 is the checked value and 6 the unchecked one, so this unchecks the box.
    // Only the last report is compared, which leaves open whether reset itself reports.
    QVERIFY(box.set_value(6));
    QVERIFY(!box.isChecked());
    QCOMPARE(recorder.seen.last(), seen(6, "0"));

    box.set_text(QStringLiteral("Shown"));
    QCOMPARE(box.text(), QStringLiteral("Shown"));
}

QTEST_MAIN(TestCheckBox)
#include "test_check_box.moc"
