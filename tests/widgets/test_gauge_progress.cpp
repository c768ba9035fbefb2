// Round gauge: the value under the mouse (ring from the lower left,
// clockwise over 270 degrees, the gap at the bottom going to the nearer
// end), rounding to the precision, range clamping, and what it paints.

#include "widgets/gauge_progress.h"

#include <QSignalSpy>
#include <QtTest>

#include <cmath>

namespace {

// The point of the widget at an angle in degrees (counter-clockwise from
// three o'clock) and a distance from the centre.
QPoint at_angle(const QWidget &widget, double degrees, double radius)
{
    const double rad = degrees * 3.14159265358979323846 / 180.0;
    return QPoint(qRound(widget.width() / 2.0 + radius * std::cos(rad)),
                  qRound(widget.height() / 2.0 - radius * std::sin(rad)));
}

}  // namespace

class TestGaugeProgress : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();
    void pick_by_angle_data();
    void pick_by_angle();
    void drag_reports_each_change_once();
    void set_value_is_clamped_and_silent();
    void paints_progress_and_face();

private:
    CQvGaugeProgress *m_gauge = nullptr;
};

void TestGaugeProgress::init()
{
    m_gauge = new CQvGaugeProgress();
    m_gauge->setMinValue(0);
    m_gauge->setMaxValue(270);
    m_gauge->resize(200, 200);
    m_gauge->show();
    QVERIFY(QTest::qWaitForWindowExposed(m_gauge));
}

void TestGaugeProgress::cleanup()
{
    delete m_gauge;
    m_gauge = nullptr;
}

void TestGaugeProgress::pick_by_angle_data()
{
    QTest::addColumn<double>("angle");
    QTest::addColumn<int>("precision");
    QTest::addColumn<double>("expected");
    // With a range of 0 to 270 the value is the clockwise angle from the
    // start of the ring at 225 degrees.
    QTest::newRow("start") << 225.0 << 0 << 0.0;
    QTest::newRow("left") << 180.0 << 0 << 45.0;
    QTest::newRow("top") << 90.0 << 0 << 135.0;
    QTest::newRow("right") << 0.0 << 0 << 225.0;
    QTest::newRow("end") << -45.0 << 0 << 270.0;
    QTest::newRow("gap right of the bottom goes to the end") << -80.0 << 0 << 270.0;
    QTest::newRow("gap left of the bottom goes to the start") << -100.0 << 0 << 0.0;
    QTest::newRow("one decimal") << 100.0 << 1 << 125.0;
}

void TestGaugeProgress::pick_by_angle()
{
    QFETCH(double, angle);
    QFETCH(int, precision);
    QFETCH(double, expected);
    m_gauge->setPrecision(precision);
    m_gauge->setValue(10);
    QSignalSpy reports(m_gauge, &CQvGaugeProgress::valueChanged);
    QTest::mouseClick(m_gauge, Qt::LeftButton, Qt::NoModifier, at_angle(*m_gauge, angle, 90));
    // Whole pixels: within one pixel's angle (about 0.7 degrees at 90 px).
    QVERIFY2(std::fabs(m_gauge->getValue() - expected) <= 0.7, qPrintable(QString::number(m_gauge->getValue())));
    const double scaled = m_gauge->getValue() * std::pow(10.0, precision);
    QCOMPARE(scaled, std::round(scaled));
    QCOMPARE(reports.count(), 1);
    QCOMPARE(reports.at(0).at(0).toInt(), int(std::lround(m_gauge->getValue())));
}

void TestGaugeProgress::drag_reports_each_change_once()
{
    QSignalSpy reports(m_gauge, &CQvGaugeProgress::valueChanged);
    QTest::mousePress(m_gauge, Qt::LeftButton, Qt::NoModifier, at_angle(*m_gauge, 180, 90));
    QCOMPARE(m_gauge->getValue(), 45.0);
    // The same spot again changes nothing and reports nothing.
    QMouseEvent same(QEvent::MouseMove, at_angle(*m_gauge, 180, 60), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_gauge, &same);
    QCOMPARE(reports.count(), 1);
    QMouseEvent moved(QEvent::MouseMove, at_angle(*m_gauge, 90, 60), Qt::NoButton, Qt::LeftButton, Qt::NoModifier);
    QApplication::sendEvent(m_gauge, &moved);
    QCOMPARE(m_gauge->getValue(), 135.0);
    QCOMPARE(reports.count(), 2);
    // Without the button a move is no change.
    QMouseEvent hover(QEvent::MouseMove, at_angle(*m_gauge, 0, 60), Qt::NoButton, Qt::NoButton, Qt::NoModifier);
    QApplication::sendEvent(m_gauge, &hover);
    QCOMPARE(m_gauge->getValue(), 135.0);
    QCOMPARE(reports.count(), 2);
    QTest::mouseRelease(m_gauge, Qt::LeftButton, Qt::NoModifier, at_angle(*m_gauge, 90, 60));
}

void TestGaugeProgress::set_value_is_clamped_and_silent()
{
    QSignalSpy reports(m_gauge, &CQvGaugeProgress::valueChanged);
    m_gauge->setValue(300);
    QCOMPARE(m_gauge->getValue(), 270.0);
    m_gauge->setValue(-1);
    QCOMPARE(m_gauge->getValue(), 0.0);
    m_gauge->setValue(std::nan(""));
    QCOMPARE(m_gauge->getValue(), 0.0);
    m_gauge->setValue(100);
    m_gauge->setMaxValue(50);
    QCOMPARE(m_gauge->getValue(), 50.0);
    QCOMPARE(reports.count(), 0);
}

void TestGaugeProgress::paints_progress_and_face()
{
    m_gauge->setBgColor(QColor(1, 2, 3));
    m_gauge->setProgressColor(QColor(255, 0, 0));
    m_gauge->setProgressBgColor(QColor(0, 0, 255));
    m_gauge->setCircleColorStart(QColor(0, 255, 0));
    m_gauge->setCircleColorEnd(QColor(0, 255, 0));
    m_gauge->setValue(135);  // half the ring: the left half is filled
    const QImage image = m_gauge->grab().toImage();
    // The ring's middle runs about 10 px inside the edge of a 200 px gauge.
    QCOMPARE(image.pixelColor(at_angle(*m_gauge, 180, 88)), QColor(255, 0, 0));
    QCOMPARE(image.pixelColor(at_angle(*m_gauge, 0, 88)), QColor(0, 0, 255));
    QCOMPARE(image.pixelColor(100, 100), QColor(0, 255, 0));
    QCOMPARE(image.pixelColor(1, 1), QColor(1, 2, 3));
}

QTEST_MAIN(TestGaugeProgress)
#include "test_gauge_progress.moc"
