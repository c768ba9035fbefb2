/*
 * Checks the status lamp, a button that displays a value and takes no presses: it is checked when
 * its value is 1 and unchecked for the other values tried. Each test builds its own lamp and
 * drives it mostly through set_value, reading reports through a recorder attached beforehand. The
 * drawing test instead paints the lamp into an image and samples pixels. No state is shared
 * between tests, so they can run in any order.
 */
#include "widgets/status_button.h"

#include "control_recorder.h"

#include <QImage>
#include <QtTest>

namespace {

// The lamp gets no parent, so the caller owns it; the tests hold it in a QScopedPointer.
CQvStatusButton *make_lamp(quint32 value = 0, qint32 size = 25)
{
    return new CQvStatusButton(nullptr, QStringLiteral("lamp"), size, 1, value, QStringLiteral("status"), 0, 32, 255);
}

QImage render(QWidget *widget)
{
    QImage image(widget->size(), QImage::Format_ARGB32);
    // A new QImage has undefined pixels, and the later counts depend on alpha, so unpainted areas
    // must start transparent. The empty RenderFlags serve the same end by leaving out the window
    // background.
    image.fill(Qt::transparent);
    widget->render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
    return image;
}

// With horizontal set, fixed is a row (y); otherwise it is a column (x). Pixels are counted
// whether or not they touch, so the result equals a width only for a shape without gaps. The alpha
// limit drops faint edge pixels.
int opaque_run(const QImage &image, bool horizontal, int fixed)
{
    int count = 0;
    const int length = horizontal ? image.width() : image.height();
    for (int i = 0; i < length; ++i) {
        const QRgb pixel = horizontal ? image.pixel(i, fixed) : image.pixel(fixed, i);
        if (qAlpha(pixel) > 128) {
            ++count;
        }
    }
    return count;
}

}  // namespace

class TestStatusButton : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void counting_data();
    void counting();
    void set_value_reports_every_time();
    void signal_flag_off();
    void reset();
    void presses_are_ignored();
    void drawing();
};

void TestStatusButton::construction()
{
    QScopedPointer<CQvStatusButton> lamp(make_lamp(1));
    QVERIFY(lamp->isCheckable());
    QVERIFY(lamp->isChecked());
    QVERIFY(!lamp->isEnabled());
    QCOMPARE(lamp->minimumSize(), QSize(25, 25));
    QCOMPARE(lamp->value(), 1u);
    QCOMPARE(lamp->name(), QStringLiteral("lamp"));
    QVERIFY(!lamp->is_counting());
    QCOMPARE(lamp->toggle_count(), 0u);

    // The start value here is 3, which is not 1, so the lamp begins unchecked.
    CQvStatusButton coloured(nullptr, QStringLiteral("c"), 30, 4, Qt::red, Qt::darkRed, Qt::gray, Qt::black, 3,
                             QStringLiteral("status"), 0, 32, 255);
    QVERIFY(!coloured.isChecked());
    QCOMPARE(coloured.minimumSize(), QSize(30, 30));
}

// Only a change to 1 from another value counts. In 0, 1, 1, 0, 1 the second 1 is a repeat, which
// leaves two turns; 2 and 3 never count.
void TestStatusButton::counting_data()
{
    QTest::addColumn<QList<uint>>("values");
    QTest::addColumn<uint>("count");
    QTest::newRow("two turns on") << QList<uint>{0, 1, 1, 0, 1} << 2u;
    QTest::newRow("staying on") << QList<uint>{1, 1, 1} << 1u;
    QTest::newRow("other values") << QList<uint>{2, 3, 0} << 0u;
}

void TestStatusButton::counting()
{
    QFETCH(QList<uint>, values);
    QFETCH(uint, count);
    QScopedPointer<CQvStatusButton> lamp(make_lamp(0));
    QVERIFY(lamp->set_counting(true));
    QVERIFY(lamp->is_counting());
    for (uint value : values) {
        QVERIFY(lamp->set_value(value));
        QCOMPARE(lamp->isChecked(), value == 1u);
    }
    QCOMPARE(lamp->toggle_count(), quint32(count));
    QVERIFY(lamp->set_counting(false));
    // Switching counting off also clears the count, so it must be read before this call.
    QCOMPARE(lamp->toggle_count(), 0u);
}

void TestStatusButton::set_value_reports_every_time()
{
    QScopedPointer<CQvStatusButton> lamp(make_lamp(0));
    CQvControlRecorder recorder(lamp.data());
    lamp->set_value(1);
    lamp->set_value(1);
    QCOMPARE(recorder.seen, (CQvControlRecorder::Seen{seen(1, ""), seen(1, "")}));
    // emit_value succeeds but adds no record: the two seen so far both came from set_value.
    QVERIFY(lamp->emit_value());
    QCOMPARE(recorder.seen.size(), 2);
}

void TestStatusButton::signal_flag_off()
{
    QScopedPointer<CQvStatusButton> lamp(make_lamp(0));
    CQvControlRecorder recorder(lamp.data());
    lamp->set_signal_enabled(false);
    lamp->set_value(1);
    // The flag silences only the report; value and checked state still follow.
    QVERIFY(lamp->isChecked());
    QCOMPARE(lamp->value(), 1u);
    QVERIFY(recorder.seen.isEmpty());
}

void TestStatusButton::reset()
{
    QScopedPointer<CQvStatusButton> lamp(make_lamp(0));
    lamp->set_counting(true);
    lamp->set_value(1);
    // Signals are switched off here so that the single report after reset() proves that reset()
    // switched them on again.
    lamp->set_signal_enabled(false);
    lamp->reset();
    QVERIFY(!lamp->is_counting());
    QCOMPARE(lamp->toggle_count(), 0u);
    QCOMPARE(lamp->value(), 0u);
    // The drawing follows only at the next set_value.
    QVERIFY(lamp->isChecked());
    CQvControlRecorder recorder(lamp.data());
    lamp->set_value(0);
    QCOMPARE(recorder.seen.size(), 1);
    QVERIFY(!lamp->isChecked());
}

void TestStatusButton::presses_are_ignored()
{
    QScopedPointer<CQvStatusButton> lamp(make_lamp(0));
    // A lamp is built disabled, and a disabled widget would ignore the click anyway. Enabling it
    // makes the check depend on the lamp's own handling.
    QVERIFY(lamp->set_enabled(true));
    QVERIFY(lamp->isEnabled());
    lamp->resize(40, 40);
    QTest::mouseClick(lamp.data(), Qt::LeftButton);
    QVERIFY(!lamp->isChecked());
    QCOMPARE(lamp->value(), 0u);
}

void TestStatusButton::drawing()
{
    QScopedPointer<CQvStatusButton> lamp(make_lamp(1, 10));
    lamp->resize(40, 20);
    QCOMPARE(lamp->size(), QSize(40, 20));

    QImage image = render(lamp.data());
    // A square of side 20 centred at (20, 10); the rim disc has radius 8.
    QCOMPARE(opaque_run(image, true, 10), 16);
    // Equal runs across and down show that the disc stays round in a 40 by 20 widget. Radius 8
    // around x = 20 covers columns 12 to 27, which is 16 pixels.
    QCOMPARE(opaque_run(image, false, 20), 16);
    const QColor centre = image.pixelColor(20, 10);
    QVERIFY2(centre.green() > 200 && centre.red() < 60, qPrintable(centre.name()));
    // Column 12 is the outermost pixel of the disc and column 13 the next one in, so these two
    // samples tell the rim from the ring inside it. The tolerances allow for smoothing and
    // gradients.
    const QColor rim = image.pixelColor(12, 10);
    QVERIFY2(qAbs(rim.red() - 100) < 30 && qAbs(rim.green() - 100) < 30, qPrintable(rim.name()));
    const QColor ring = image.pixelColor(13, 10);
    QVERIFY2(qAbs(ring.red() - 140) < 30, qPrintable(ring.name()));

    lamp->set_value(0);
    image = render(lamp.data());
    QVERIFY(image.pixelColor(20, 10).green() < 30);

    // Both off colours are set to the same blue, so a gradient between them cannot affect the
    // sample.
    lamp->set_off_centre_color(QColor(0, 0, 255));
    lamp->set_off_edge_color(QColor(0, 0, 255));
    image = render(lamp.data());
    QVERIFY(image.pixelColor(20, 10).blue() > 200);
}

// Supplies main() with the application object that widgets need. The moc include below is required
// because the Q_OBJECT class is defined in a .cpp file.
QTEST_MAIN(TestStatusButton)
#include "test_status_button.moc"
