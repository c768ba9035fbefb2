/*
 * Checks a two-picture switch that flips on a mouse click and reports the new state through two
 * signals. initTestCase writes a green "on" and a red "off" picture to a temporary folder, and the
 * tests recognise the visible state by the colour of the label's pixmap. They also separate the
 * shown state, is_on(), from the stored value(), which a click updates but set_on() does not.
 */
#include "widgets/switch_button.h"

#include "control_recorder.h"

#include <QImage>
#include <QSignalSpy>
#include <QTemporaryDir>
#include <QtTest>

class TestSwitchButton : public QObject
{
    Q_OBJECT

private slots:
    void initTestCase();
    void construction();
    void click_flips_and_reports();
    void set_on_is_silent();
    void signal_flag_off();
    void missing_picture();

private:
    CQvSwitchButton *make_switch(bool on, const QString &off_picture = QString());
    QColor shown_colour(const CQvSwitchButton &button) const;

    // The folder and its pictures are removed when this object is destroyed, so they last for the
    // whole run.
    QTemporaryDir m_dir;
    QString m_on_path;
    QString m_off_path;
};

void TestSwitchButton::initTestCase()
{
    QVERIFY(m_dir.isValid());
    m_on_path = m_dir.filePath(QStringLiteral("on.png"));
    m_off_path = m_dir.filePath(QStringLiteral("off.png"));
    // Each picture is one flat colour and PNG is lossless, so a single pixel identifies it
    // exactly.
    QImage picture(8, 4, QImage::Format_RGB32);
    picture.fill(Qt::green);
    QVERIFY(picture.save(m_on_path));
    picture.fill(Qt::red);
    QVERIFY(picture.save(m_off_path));
}

// An empty off_picture selects the red default; missing_picture() passes a path instead. The
// switch has no parent, so the caller must delete it.
CQvSwitchButton *TestSwitchButton::make_switch(bool on, const QString &off_picture)
{
    return new CQvSwitchButton(nullptr, QStringLiteral("switch_connect"), on, true, 60, 30, m_on_path,
                               off_picture.isEmpty() ? m_off_path : off_picture);
}

// Returns an invalid colour when the label has no pixmap, which lets a test tell a missing picture
// from a wrong one.
QColor TestSwitchButton::shown_colour(const CQvSwitchButton &button) const
{
    const QPixmap pixmap = button.pixmap(Qt::ReturnByValue);
    if (pixmap.isNull()) {
        return QColor();
    }
    return pixmap.toImage().pixelColor(0, 0);
}

void TestSwitchButton::construction()
{
    QScopedPointer<CQvSwitchButton> button(make_switch(false));
    QCOMPARE(shown_colour(*button), QColor(Qt::red));
    QCOMPARE(button->size(), QSize(60, 30));
    QCOMPARE(button->minimumSize(), QSize(60, 30));
    QCOMPARE(button->maximumSize(), QSize(60, 30));
    QVERIFY(button->hasScaledContents());
    QCOMPARE(button->alignment(), Qt::AlignHCenter | Qt::AlignVCenter);
    QVERIFY(!button->is_on());
    // Before any click the value is 0 and its text empty; the text becomes "0" or "1" only once a
    // click has stored a state.
    QCOMPARE(button->value(), 0u);
    QVERIFY(button->value_text().isEmpty());

    CQvSwitchButton disabled(nullptr, QStringLiteral("s"), true, false, 10, 10, m_on_path, m_off_path);
    QVERIFY(!disabled.isEnabled());
    QCOMPARE(shown_colour(disabled), QColor(Qt::green));
}

void TestSwitchButton::click_flips_and_reports()
{
    QScopedPointer<CQvSwitchButton> button(make_switch(false));
    QStringList order;
    // Both handlers append to one list, so the test can check the order between the two signals:
    // the value record comes before the click. The record's fields are copied into text at once,
    // so no pointer is kept.
    connect(button.data(), &CQvSwitchButton::m_value_changed, this, [&order](SQvControlSignal *record) {
        order.append(QStringLiteral("value %1 %2").arg(record->value).arg(record->text));
    });
    connect(button.data(), &CQvSwitchButton::m_clicked, this,
            [&order](bool on) { order.append(QStringLiteral("clicked %1").arg(on)); });

    QTest::mouseClick(button.data(), Qt::LeftButton);
    QVERIFY(button->is_on());
    QCOMPARE(shown_colour(*button), QColor(Qt::green));
    QCOMPARE(order, (QStringList{"value 1 1", "clicked 1"}));

    // Any mouse button flips it.
    QTest::mouseClick(button.data(), Qt::RightButton);
    QVERIFY(!button->is_on());
    QCOMPARE(order.mid(2), (QStringList{"value 0 0", "clicked 0"}));
}

void TestSwitchButton::set_on_is_silent()
{
    QScopedPointer<CQvSwitchButton> button(make_switch(false));
    // The click brings the switch to on with value 1, before the recorder and spy are attached, so
    // they see only what set_on() does.
    QTest::mouseClick(button.data(), Qt::LeftButton);
    CQvControlRecorder recorder(button.data());
    QSignalSpy clicked(button.data(), &CQvSwitchButton::m_clicked);
    button->set_on(false);
    QVERIFY(!button->is_on());
    QCOMPARE(shown_colour(*button), QColor(Qt::red));
    // value() keeps the 1 from the click although the switch now shows off. Code that needs the
    // visible state must ask is_on().
    QCOMPARE(button->value(), 1u);
    QVERIFY(recorder.seen.isEmpty());
    QCOMPARE(clicked.count(), 0);
}

void TestSwitchButton::signal_flag_off()
{
    QScopedPointer<CQvSwitchButton> button(make_switch(true));
    CQvControlRecorder recorder(button.data());
    QSignalSpy clicked(button.data(), &CQvSwitchButton::m_clicked);
    button->set_signal_enabled(false);
    QVERIFY(!button->is_signal_enabled());
    QTest::mouseClick(button.data(), Qt::LeftButton);
    QVERIFY(!button->is_on());
    QCOMPARE(button->value(), 0u);
    // A value of 0 alone would prove little, as a switch built off has it too. The text "0" shows
    // that the click was stored even with signals disabled.
    QCOMPARE(button->value_text(), QStringLiteral("0"));
    QVERIFY(recorder.seen.isEmpty());
    QCOMPARE(clicked.count(), 0);
}

void TestSwitchButton::missing_picture()
{
    QScopedPointer<CQvSwitchButton> button(make_switch(false, m_dir.filePath(QStringLiteral("missing.png"))));
    QVERIFY(!shown_colour(*button).isValid());
    CQvControlRecorder recorder(button.data());
    // Only the off picture is missing, so the click must still flip the state, show green and send
    // its report.
    QTest::mouseClick(button.data(), Qt::LeftButton);
    QVERIFY(button->is_on());
    QCOMPARE(shown_colour(*button), QColor(Qt::green));
    QCOMPARE(recorder.seen, CQvControlRecorder::Seen{seen(1, "1")});
}

QTEST_MAIN(TestSwitchButton)
#include "test_switch_button.moc"
