/*
 * Checks how CQvPushButton turns its enabled text into a state and what value and text each click
 * hands to a CQvControlRecorder, for plain and for checkable buttons.
 */
#include "widgets/push_button.h"

#include "control_recorder.h"

#include <QtTest>

class TestPushButton : public QObject
{
    Q_OBJECT

private slots:
    void enabled_text_data();
    void enabled_text();
    void clicks_report_one();
    void checkable_button();
};

void TestPushButton::enabled_text_data()
{
    QTest::addColumn<QString>("enabled_text");
    QTest::addColumn<bool>("enabled");
    // Letter case does not matter, but nothing else is tolerated: "1", "yes" and a leading blank
    // leave the button disabled.
    QTest::newRow("lower") << "true" << true;
    QTest::newRow("mixed") << "True" << true;
    QTest::newRow("one") << "1" << false;
    QTest::newRow("yes") << "yes" << false;
    QTest::newRow("empty") << "" << false;
    QTest::newRow("blank before") << " true" << false;
}

void TestPushButton::enabled_text()
{
    QFETCH(QString, enabled_text);
    QFETCH(bool, enabled);
    CQvPushButton button(nullptr, QStringLiteral("btn"), QStringLiteral("Run"), QStringLiteral("tip"), enabled_text);
    QCOMPARE(button.isEnabled(), enabled);
    QCOMPARE(button.text(), QStringLiteral("Run"));
    QCOMPARE(button.QPushButton::text(), QStringLiteral("Run"));
    QCOMPARE(button.toolTip(), QStringLiteral("tip"));
    QCOMPARE(button.name(), QStringLiteral("btn"));
}

void TestPushButton::clicks_report_one()
{
    // "TRUE" has to enable the button, or the mouse clicks below would have no effect.
    CQvPushButton button(nullptr, QStringLiteral("btn"), QStringLiteral("Run"), QString(), QStringLiteral("TRUE"));
    QCOMPARE(button.value(), 0u);
    QVERIFY(button.value_text().isEmpty());
    CQvControlRecorder recorder(&button);
    QTest::mouseClick(&button, Qt::LeftButton);
    QTest::mouseClick(&button, Qt::LeftButton);
    // The second click leaves the value at 1 and is reported all the same.
    QCOMPARE(recorder.seen, (CQvControlRecorder::Seen{seen(1, "1"), seen(1, "1")}));

    button.set_signal_enabled(false);
    QVERIFY(!button.is_signal_enabled());
    button.click();
    QCOMPARE(recorder.seen.size(), 2);
    QCOMPARE(button.value(), 1u);

    button.set_enabled(false);
    QVERIFY(!button.isEnabled());
}

void TestPushButton::checkable_button()
{
    CQvPushButton button(nullptr, QStringLiteral("btn"), QStringLiteral("Run"), QString(), QStringLiteral("true"));
    button.setCheckable(true);
    CQvControlRecorder recorder(&button);
    // The first click checks the button and reports 0, the second releases it and reports 1: the
    // value is the reverse of the checked state.
    button.click();
    button.click();
    QCOMPARE(recorder.seen, (CQvControlRecorder::Seen{seen(0, "0"), seen(1, "1")}));
}

QTEST_MAIN(TestPushButton)
#include "test_push_button.moc"
