/*
 * Checks that a CQvCheckButton, built on a map from state to look, shows the look of its state and
 * reports changes. A CQvControlRecorder attached after construction gathers the reports, so its
 * list holds what the test itself caused and nothing from the constructor. Each test builds its
 * own button, so no state passes between them.
 */
#include "widgets/check_button.h"

#include "control_recorder.h"

#include <QtTest>

namespace {

QMap<quint8, SQvCheckLook> two_looks()
{
    QMap<quint8, SQvCheckLook> looks;
    looks.insert(0, SQvCheckLook{QStringLiteral("Show"), QString(), QStringLiteral("color:red")});
    looks.insert(1, SQvCheckLook{QStringLiteral("Hide"), QString(), QStringLiteral("color:blue")});
    return looks;
}

}  // namespace

class TestCheckButton : public QObject
{
    Q_OBJECT

private slots:
    void clicks_alternate();
    void set_checked_reports_always();
    void looks_data();
    void looks();
    void signal_flag_off();
};

void TestCheckButton::clicks_alternate()
{
    CQvCheckButton button(nullptr, QStringLiteral("b"), two_looks(), 0);
    QCOMPARE(button.text(), QStringLiteral("Show"));
    QCOMPARE(button.value(), 0u);
    QVERIFY(button.value_text().isEmpty());

    CQvControlRecorder recorder(&button);
    button.click();
    QCOMPARE(button.text(), QStringLiteral("Hide"));
    QCOMPARE(button.toolTip(), QStringLiteral("Hide"));
    QCOMPARE(button.styleSheet(), QStringLiteral("color:blue"));
    button.click();
    QCOMPARE(button.styleSheet(), QStringLiteral("color:red"));
    button.click();
    // Three clicks from state 0 give 1, 0, 1, with one report for each and in that order.
    QCOMPARE(recorder.seen, (CQvControlRecorder::Seen{seen(1, "1"), seen(0, "0"), seen(1, "1")}));
    QCOMPARE(button.is_checked(), quint8(1));
}

void TestCheckButton::set_checked_reports_always()
{
    CQvCheckButton button(nullptr, QStringLiteral("b"), two_looks(), 1);
    CQvControlRecorder recorder(&button);
    // The button already stands at 1, yet this call is reported too. Skipping unchanged states
    // would lose the first entry below.
    button.set_checked(1);
    button.set_checked(0);
    QCOMPARE(recorder.seen, (CQvControlRecorder::Seen{seen(1, "1"), seen(0, "0")}));
    QCOMPARE(button.text(), QStringLiteral("Show"));

    // Refreshing adds no report: the count stays at the two from set_checked.
    button.refresh();
    QCOMPARE(recorder.seen.size(), 2);
}

void TestCheckButton::looks_data()
{
    QTest::addColumn<bool>("empty_map");
    QTest::addColumn<int>("state");
    QTest::addColumn<QString>("text");
    // State 5 has no look in the two-entry map, so a default text stands in. With no looks at all
    // the text is empty.
    QTest::newRow("missing state") << false << 5 << "QvDefault";
    QTest::newRow("empty map") << true << 0 << "";
}

void TestCheckButton::looks()
{
    QFETCH(bool, empty_map);
    QFETCH(int, state);
    QFETCH(QString, text);
    CQvCheckButton button(nullptr, QStringLiteral("b"), empty_map ? QMap<quint8, SQvCheckLook>() : two_looks(),
                          quint8(state));
    QCOMPARE(button.text(), text);
    QVERIFY(button.styleSheet().isEmpty());
}

void TestCheckButton::signal_flag_off()
{
    CQvCheckButton button(nullptr, QStringLiteral("b"), two_looks(), 0);
    CQvControlRecorder recorder(&button);
    button.set_signal_enabled(false);
    QVERIFY(!button.is_signal_enabled());
    // The click still moves the state to 1; the flag holds back only the report.
    button.click();
    QCOMPARE(button.value(), 1u);
    QCOMPARE(button.value_text(), QStringLiteral("1"));
    QVERIFY(recorder.seen.isEmpty());
}

QTEST_MAIN(TestCheckButton)
#include "test_check_button.moc"
