/*
 * Checks how a CQvColorSelector takes a colour from a click on its wheel, from text or from code,
 * and how it reports the change. SReports listens to m_value_change and keeps a copy of each
 * reported colour for comparison with the selector's own. The wheel gets its place only after a
 * size is set and the widget is painted, so tests that press on it call resize and then grab,
 * which renders without a window on screen.
 */
#include "widgets/color_selector.h"

#include <QTest>

namespace {
// Records what m_value_change reports: the colour behind the pointer, and
// whether the pointer is the selector's own colour.
struct SReports
{
    // The lambda holds this, and the connection lasts as long as the selector. An SReports
    // therefore has to stay in place while the selector can still report.
    explicit SReports(CQvColorSelector *selector)
    {
        QObject::connect(selector, &CQvColorSelector::m_value_change, [this, selector](QColor *colour) {
            // The colour is copied because the pointer leads to the selector's own colour, which
            // later changes overwrite.
            colours.append(*colour);
            // Once a report differs from the selector's colour, this stays false for good.
            own_colour = own_colour && *colour == selector->color();
        });
    }
    int count() const { return colours.size(); }
    QList<QColor> colours;
    bool own_colour = true;
};

// Allows 12 per channel, since a pixel of a painted wheel seldom has the exact named colour. The
// first colour must also be fully opaque; the alpha of the second is not looked at.
bool near(const QColor &a, const QColor &b)
{
    const int tolerance = 12;
    return qAbs(a.red() - b.red()) <= tolerance && qAbs(a.green() - b.green()) <= tolerance
           && qAbs(a.blue() - b.blue()) <= tolerance && a.alpha() == 255;
}
}  // namespace

class TestColorSelector : public QObject
{
    Q_OBJECT

private slots:
    void wheel_geometry();
    void pick_data();
    void pick();
    void color_text_data();
    void color_text();
    void signals_switched_off();
    void reset_and_resize();
};

void TestColorSelector::wheel_geometry()
{
    CQvColorSelector selector;
    QVERIFY(selector.wheel_rect().isNull());
    QCOMPARE(selector.color(), QColor(0, 0, 0, 255));
    QCOMPARE(selector.cursor().shape(), Qt::CrossCursor);
    selector.resize(200, 100);
    selector.grab();
    // The square takes the shorter side less 5 pixels on each edge, 100 - 10 = 90, and is centred:
    // (200 - 90) / 2 = 55 from the left and 5 from the top.
    QCOMPARE(selector.wheel_rect(), QRect(55, 5, 90, 90));
}

void TestColorSelector::pick_data()
{
    QTest::addColumn<QPoint>("at");
    QTest::addColumn<bool>("picked");
    QTest::addColumn<QColor>("colour");

    // The disc is centred at (99, 49) with radius 45.
    QTest::newRow("right edge, angle 0") << QPoint(141, 49) << true << QColor(Qt::magenta);
    QTest::newRow("left edge, half a turn") << QPoint(57, 49) << true << QColor(Qt::green);
    // The hue falls by 90 degrees for each quarter turn: magenta is 300 at the right, this blue
    // about 210 at the top and green 120 at the left.
    QTest::newRow("top, a quarter turn") << QPoint(99, 9) << true << QColor(0, 127, 255);
    QTest::newRow("outside the disc") << QPoint(20, 49) << false << QColor();
    // The point lies inside the square (55, 5, 90, 90) but 42 left of and 41 above the centre,
    // about 59 away and so beyond the radius 45. Testing the square alone would accept it.
    QTest::newRow("corner of the wheel square") << QPoint(57, 8) << false << QColor();
}

void TestColorSelector::pick()
{
    QFETCH(QPoint, at);
    QFETCH(bool, picked);
    QFETCH(QColor, colour);

    CQvColorSelector selector;
    selector.resize(200, 100);
    selector.grab();
    SReports spy(&selector);
    QTest::mouseClick(&selector, Qt::LeftButton, Qt::NoModifier, at);

    QCOMPARE(spy.count(), picked ? 1 : 0);
    if (!picked) {
        QCOMPARE(selector.color(), QColor(0, 0, 0, 255));
        return;
    }
    QVERIFY2(near(selector.color(), colour), qPrintable(selector.color().name()));
    // The wheel colour is compared loosely above, but the reported colour must equal the stored
    // one exactly.
    QCOMPARE(spy.colours.at(0), selector.color());
    QVERIFY(spy.own_colour);
}

void TestColorSelector::color_text_data()
{
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("accepted");
    QTest::addColumn<QString>("text_after");
    QTest::addColumn<QColor>("colour");

    // The text is passed by reference and comes back with the missing # added. The other rows
    // return it unchanged, including its letter case.
    QTest::newRow("six digits") << "ff0000" << true << "#ff0000" << QColor(255, 0, 0);
    QTest::newRow("with #") << "#00ff00" << true << "#00ff00" << QColor(0, 255, 0);
    QTest::newRow("upper case") << "#0000FF" << true << "#0000FF" << QColor(0, 0, 255);
    QTest::newRow("five characters") << "12345" << false << "12345" << QColor(0, 0, 0);
    QTest::newRow("not hexadecimal") << "#12345G" << false << "#12345G" << QColor(0, 0, 0);
    QTest::newRow("seven, no #") << "x00ff00" << false << "x00ff00" << QColor(0, 0, 0);
    QTest::newRow("seven digits") << "1234567" << false << "1234567" << QColor(0, 0, 0);
    // This row and the next have the right length, but a number parser could take the prefix or
    // the sign as part of a number. Each character has to be a hexadecimal digit.
    QTest::newRow("number prefix") << "0x12ab" << false << "0x12ab" << QColor(0, 0, 0);
    QTest::newRow("sign") << "#-12345" << false << "#-12345" << QColor(0, 0, 0);
    QTest::newRow("empty") << "" << false << "" << QColor(0, 0, 0);
}

void TestColorSelector::color_text()
{
    QFETCH(QString, text);
    QFETCH(bool, accepted);
    QFETCH(QString, text_after);
    QFETCH(QColor, colour);

    CQvColorSelector selector;
    SReports spy(&selector);
    QCOMPARE(selector.set_color_text(text), accepted);
    QCOMPARE(text, text_after);
    QCOMPARE(selector.color(), colour);
    // Refused text must leave the old colour in place, not an invalid QColor made from that text.
    QVERIFY(selector.color().isValid());
    QCOMPARE(spy.count(), accepted ? 1 : 0);
}

void TestColorSelector::signals_switched_off()
{
    CQvColorSelector selector;
    SReports spy(&selector);
    selector.signals_enabled = false;
    QString text = "#123456";
    QVERIFY(selector.set_color_text(text));
    // With the flag off the colour still changes and the call still succeeds; only the report is
    // missing.
    QVERIFY(selector.set_color(Qt::cyan));
    QCOMPARE(selector.color(), QColor(Qt::cyan));
    QCOMPARE(spy.count(), 0);

    selector.signals_enabled = true;
    QVERIFY(selector.set_color(Qt::blue));
    QCOMPARE(spy.count(), 1);
}

void TestColorSelector::reset_and_resize()
{
    CQvColorSelector selector;
    selector.signals_enabled = false;
    selector.set_color(Qt::red);
    SReports spy(&selector);
    // Resetting restores opaque black and switches signals back on, but does not report that
    // change itself.
    selector.reset();
    QVERIFY(selector.signals_enabled);
    QCOMPARE(selector.color(), QColor(0, 0, 0, 255));
    QCOMPARE(spy.count(), 0);

    // A press inside, then a resize: the press point goes back to (0, 0),
    // which lies outside the new disc.
    selector.resize(200, 100);
    selector.grab();
    QTest::mousePress(&selector, Qt::LeftButton, Qt::NoModifier, QPoint(99, 49));
    QVERIFY(selector.is_in_wheel());
    selector.resize(300, 300);
    selector.grab();
    // By the same geometry the new disc has its centre near (149, 149) and a radius of 145, while
    // (0, 0) is about 211 away. A press point kept at (99, 49) would still count as inside.
    QVERIFY(!selector.is_in_wheel());
}

QTEST_MAIN(TestColorSelector)
#include "test_color_selector.moc"
