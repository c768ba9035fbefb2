#include "widgets/scroll_area.h"
#include "widgets/scrolllabel.h"

#include <QFocusEvent>
#include <QImage>
#include <QTest>
#include <QTimer>

namespace {
const QString k_text = QStringLiteral("Hello ticker text");

QImage snapshot(CQvScrolllabel &label)
{
    QImage image(label.size(), QImage::Format_ARGB32);
    image.fill(Qt::white);
    label.render(&image);
    return image;
}

// Leftmost column with ink, -1 when the label is blank.
int ink_left(const QImage &image)
{
    for (int x = 0; x < image.width(); ++x) {
        for (int y = 0; y < image.height(); ++y) {
            if (qGray(image.pixel(x, y)) < 128)
                return x;
        }
    }
    return -1;
}

// Ticks (1-based) after which the picture did not move: the wraps, where
// the next copy takes the place of the one that ran out. The leftmost
// columns are left out: the last glyph of the copy that runs out may reach
// a few pixels past its advance.
QList<int> still_ticks(CQvScrolllabel &label, int ticks)
{
    const auto picture = [&label] {
        const QImage image = snapshot(label);
        return image.copy(10, 0, image.width() - 10, image.height());
    };
    QList<int> still;
    QImage before = picture();
    for (int n = 1; n <= ticks; ++n) {
        label.scroll_on_timeout();
        QImage after = picture();
        if (after == before)
            still.append(n);
        before = after;
    }
    return still;
}
}  // namespace

class TestScrolllabel : public QObject
{
    Q_OBJECT

private slots:
    void about_label_geometry();
    void gap_data();
    void gap();
    void wrap_schedule();
    void scroll_area_focus();
};

void TestScrolllabel::about_label_geometry()
{
    CQvScrolllabel label(nullptr, k_text, Qt::black, 12, 400, 30, 1);
    QCOMPARE(label.size(), QSize(400, 36));
    QCOMPARE(label.minimumSize(), label.maximumSize());
    QCOMPARE(int(label.baseline()), 30);
    QCOMPARE(int(label.gap()), 300);
    QVERIFY(label.timer()->isActive());
    QCOMPARE(label.timer()->interval(), 30);
    label.timer()->stop();

    // The first pass enters from the middle of the label.
    const int left = ink_left(snapshot(label));
    QVERIFY2(left >= 200 && left <= 203, qPrintable(QString::number(left)));
}

void TestScrolllabel::gap_data()
{
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("gap");
    QTest::newRow("80 wide") << 80 << 20;
    QTest::newRow("100 wide") << 100 << 0;
    QTest::newRow("400 wide") << 400 << 300;
}

// After the first pass the next copy starts gap pixels in from the left.
void TestScrolllabel::gap()
{
    QFETCH(int, width);
    QFETCH(int, gap);

    CQvScrolllabel label(nullptr, k_text, Qt::black, 12, quint16(width), 30, 1);
    label.timer()->stop();
    QCOMPARE(int(label.gap()), gap);
    QVERIFY(label.text_width() > 100);

    const int first_wrap = width / 2 + label.text_width() + 1;
    QCOMPARE(still_ticks(label, first_wrap), QList<int>({first_wrap}));
    const int left = ink_left(snapshot(label));
    QVERIFY2(left >= gap && left <= gap + 3, qPrintable(QString::number(left)));
}

void TestScrolllabel::wrap_schedule()
{
    CQvScrolllabel label(nullptr, k_text, Qt::black, 12, 400, 30, 1);
    label.timer()->stop();
    const int text_width = label.text_width();
    // First pass: the counter grows from -200 until it reaches the text
    // width; from then on it runs from 0 until it reaches gap + text width.
    const int first = 200 + text_width + 1;
    const int loop = 300 + text_width + 1;
    QCOMPARE(still_ticks(label, first + 2 * loop), QList<int>({first, first + loop, first + 2 * loop}));
}

void TestScrolllabel::scroll_area_focus()
{
    CQvScrollArea area;
    QVERIFY(!area.has_focus());
    QFocusEvent in(QEvent::FocusIn, Qt::TabFocusReason);
    QApplication::sendEvent(&area, &in);
    QVERIFY(area.has_focus());
    QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
    QApplication::sendEvent(&area, &out);
    QVERIFY(!area.has_focus());

    QApplication::sendEvent(&area, &in);
    area.reset_focus();
    QVERIFY(!area.has_focus());
}

QTEST_MAIN(TestScrolllabel)
#include "test_scrolllabel.moc"
