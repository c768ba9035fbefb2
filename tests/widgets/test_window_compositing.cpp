/*
 * Checks that a window's translucency follows whether the screen is composited. The data-driven
 * test passes the answer in and so runs on any platform; the last test relies on the platform's
 * own answer and is skipped unless that platform is offscreen.
 */
#include "widgets/window_compositing.h"

#include <QGuiApplication>
#include <QWidget>
#include <QtTest>

class TestWindowCompositing : public QObject
{
    Q_OBJECT

private slots:
    void backgrounds_data();
    void backgrounds();
    void nothing_composites_offscreen();
};

void TestWindowCompositing::backgrounds_data()
{
    QTest::addColumn<bool>("composites");
    QTest::newRow("composited screen") << true;
    QTest::newRow("no compositor") << false;
}

// A window made translucent before (as the chip dialog was) ends opaque
// where nothing composites, and translucent where something does.
void TestWindowCompositing::backgrounds()
{
    QFETCH(bool, composites);
    QWidget window;
    // Qt sets WA_NoSystemBackground along with this attribute, so the opaque case has to clear
    // both.
    window.setAttribute(Qt::WA_TranslucentBackground);
    qv_set_translucent_background(&window, composites);
    QCOMPARE(window.testAttribute(Qt::WA_TranslucentBackground), composites);
    QCOMPARE(window.testAttribute(Qt::WA_NoSystemBackground), composites);
    // A second call undoes the first.
    qv_set_translucent_background(&window, !composites);
    QCOMPARE(window.testAttribute(Qt::WA_TranslucentBackground), !composites);
    // A null window must be accepted and do nothing that ends the test.
    qv_set_translucent_background(nullptr, composites);
}

void TestWindowCompositing::nothing_composites_offscreen()
{
    if (QGuiApplication::platformName() != QLatin1String("offscreen"))
        QSKIP("runs on the offscreen platform only");
    QVERIFY(!qv_platform_composites());
    QWidget window;
    // Without the second argument the window must come out opaque here, in line with the platform
    // check above.
    qv_set_translucent_background(&window);
    QVERIFY(!window.testAttribute(Qt::WA_TranslucentBackground));
    QVERIFY(!window.testAttribute(Qt::WA_NoSystemBackground));
}

QTEST_MAIN(TestWindowCompositing)
#include "test_window_compositing.moc"
