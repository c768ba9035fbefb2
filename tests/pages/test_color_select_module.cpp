// The colour page: palette picks and hexadecimal commits end in the same
// state (edit, palette, swatch, kept colour, one report per commit), the
// validator, the signal switch and the checked channel setter.

#include <QtTest>

#include <QFocusEvent>
#include <QLabel>
#include <QLineEdit>
#include <QSignalSpy>

#include "pages/color_select_module.h"
#include "widgets/color_selector.h"
#include "widgets/dialog_seam.h"

// The tests build a fresh colour page, drive it through child widgets found by object name or
// through its own setters, and compare the edit text, swatch style, palette colour, kept colour
// and reports. QSignalSpy stores the reported QColor pointer in a QVariant, so the pointer type
// has to be declared here and registered before a spy is used. Message boxes go to a handler that
// init() installs and cleanup() removes; it logs them in m_boxes, so a warning neither blocks the
// run nor goes unnoticed.
Q_DECLARE_METATYPE(QColor *)

class TestColorSelectModule : public QObject
{
    Q_OBJECT

private:
    // One entry per message box in the order shown, as "kind|title|text". init() empties it, so a
    // data row sees only its own boxes.
    QStringList m_boxes;

    // The object names here and in the two helpers below are part of what the tests rely on:
    // findChild returns null unless both name and type match.
    static QLineEdit *edit(CQvColorSelectModule &page)
    {
        return page.findChild<QLineEdit *>(QStringLiteral("edt_color_value"));
    }
    static QLabel *swatch(CQvColorSelectModule &page)
    {
        return page.findChild<QLabel *>(QStringLiteral("lbl_color_show"));
    }
    static CQvColorSelector *palette(CQvColorSelectModule &page)
    {
        return page.findChild<CQvColorSelector *>(QStringLiteral("color_selector"));
    }
    // Sends the event straight to the line edit, so the page need be neither shown nor focused.
    // sendEvent is synchronous: whatever the page does on leaving the field is finished on return.
    static void focus_out(QLineEdit *line)
    {
        QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
        QCoreApplication::sendEvent(line, &event);
    }

private slots:
    void init();
    void cleanup();
    void initial_state();
    void commit_by_focus_out_data();
    void commit_by_focus_out();
    void return_commits_twice();
    void text_the_validator_refuses_is_not_committed();
    void palette_pick();
    void signal_switch();
    void set_rgb_data();
    void set_rgb();
    void set_color_and_title_show_nothing();
};

void TestColorSelectModule::init()
{
    // Runs before each test function and each data row; registering the type again is harmless.
    qRegisterMetaType<QColor *>();
    m_boxes.clear();
    CQvDialogSeam::set_handler([this](const CQvDialogSeam::SRequest &request) -> QVariant {
        m_boxes << QStringLiteral("%1|%2|%3").arg(int(request.kind)).arg(request.title, request.text);
        // Answers as if the user had pressed OK.
        return int(QMessageBox::Ok);
    });
}

void TestColorSelectModule::cleanup()
{
    // The handler captures this test object, so it is taken out again after each test.
    CQvDialogSeam::set_handler(CQvDialogSeam::Handler());
}

void TestColorSelectModule::initial_state()
{
    CQvColorSelectModule page;
    QCOMPARE(page.objectName(), QStringLiteral("CQvColorSelectModule"));
    QCOMPARE(page.windowTitle(), QStringLiteral("Form"));
    QVERIFY(page.signal_enabled);
    // Until a first commit the kept colour is invalid, although the edit, swatch and palette
    // already show black.
    QVERIFY(!page.color().isValid());
    QCOMPARE(edit(page)->text(), QStringLiteral("000000"));
    // Style sheets are compared as exact text: the initial one has no semicolon before the brace,
    // the one set by a commit has.
    QCOMPARE(swatch(page)->styleSheet(), QStringLiteral("QLabel{background-color: #000000}"));
    QCOMPARE(palette(page)->color(), QColor(0, 0, 0));
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("lbl_select_color"))->text(), QStringLiteral("Select a color"));
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("lbl_hex_value"))->text(), QStringLiteral("Hex Value"));
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("lbl_color"))->text(), QStringLiteral("#"));
}

void TestColorSelectModule::commit_by_focus_out_data()
{
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("hex");

    // Short input counts as the low digits and is padded with zeros on the left: "abc" becomes
    // 000ABC, that is red 0x00, green 0x0A, blue 0xBC.
    QTest::newRow("three digits") << "abc"
                                  << "000ABC";
    QTest::newRow("two digits") << "ff"
                                << "0000FF";
    QTest::newRow("mixed case") << "FfEe0d"
                                << "FFEE0D";
    QTest::newRow("zero") << "0"
                          << "000000";
}

void TestColorSelectModule::commit_by_focus_out()
{
    QFETCH(QString, typed);
    QFETCH(QString, hex);

    CQvColorSelectModule page;
    QSignalSpy spy(&page, &CQvColorSelectModule::m_value_change);
    QSignalSpy palette_spy(palette(page), &CQvColorSelector::m_value_change);
    edit(page)->setText(typed);
    focus_out(edit(page));

    QCOMPARE(spy.count(), 1);
    // QColor::name() gives lower case, while the edit and the swatch use upper case; hence
    // toLower() here only for colour names.
    QCOMPARE(spy.first().first().value<QColor *>()->name(), QLatin1Char('#') + hex.toLower());
    QCOMPARE(edit(page)->text(), hex);
    QCOMPARE(palette(page)->color().name(), QLatin1Char('#') + hex.toLower());
    QCOMPARE(page.color(), palette(page)->color());
    QCOMPARE(page.color().alpha(), 255);
    QCOMPARE(swatch(page)->styleSheet(), QStringLiteral("QLabel{background-color: #%1;}").arg(hex));
    // The palette was painted without reporting back, and its reports are
    // on again afterwards.
    QCOMPARE(palette_spy.count(), 0);
    QVERIFY(palette(page)->signals_enabled);
}

void TestColorSelectModule::return_commits_twice()
{
    CQvColorSelectModule page;
    QSignalSpy spy(&page, &CQvColorSelectModule::m_value_change);
    edit(page)->setText(QStringLiteral("123456"));
    QTest::keyClick(edit(page), Qt::Key_Return);
    // For one Return key QLineEdit emits both returnPressed and editingFinished, and two reports
    // are expected.
    QCOMPARE(spy.count(), 2);
    QCOMPARE(page.color(), QColor(0x12, 0x34, 0x56));
    // Both reports carry the same address, so a receiver that needs the value of one particular
    // report must copy it at once.
    QCOMPARE(spy.at(0).first().value<QColor *>(), spy.at(1).first().value<QColor *>());
}

void TestColorSelectModule::text_the_validator_refuses_is_not_committed()
{
    CQvColorSelectModule page;
    QSignalSpy spy(&page, &CQvColorSelectModule::m_value_change);
    // Typed keys outside the pattern are refused.
    edit(page)->clear();
    // The field had to be emptied first, as the initial 000000 already fills its six places. Of
    // these keys 1 and 2 go in, g is refused, 3 to 6 fill the field and 7 to 9 find no room.
    QTest::keyClicks(edit(page), QStringLiteral("12g3456789"));
    QCOMPARE(edit(page)->text(), QStringLiteral("123456"));
    // A text set past the validator commits nothing.
    edit(page)->setText(QStringLiteral("1234567"));
    // setText() bypasses the validator, but QLineEdit withholds its finishing signals while the
    // text is not acceptable. Seven digits and, below, an empty text must both leave the kept
    // colour invalid.
    QTest::keyClick(edit(page), Qt::Key_Return);
    focus_out(edit(page));
    edit(page)->setText(QString());
    focus_out(edit(page));
    QCOMPARE(spy.count(), 0);
    QVERIFY(!page.color().isValid());
}

void TestColorSelectModule::palette_pick()
{
    CQvColorSelectModule page;
    QSignalSpy spy(&page, &CQvColorSelectModule::m_value_change);
    palette(page)->set_color(QColor(255, 0, 0));
    QCOMPARE(spy.count(), 1);
    QCOMPARE(edit(page)->text(), QStringLiteral("FF0000"));
    QCOMPARE(swatch(page)->styleSheet(), QStringLiteral("QLabel{background-color: #FF0000;}"));
    QCOMPARE(page.color(), QColor(255, 0, 0));
    // Read before the next pick, since the spy holds a pointer and not a copy of the colour.
    QCOMPARE(*spy.first().first().value<QColor *>(), QColor(255, 0, 0));

    // A semi-transparent pick is kept opaque, as the palette holds it after
    // the hexadecimal text.
    palette(page)->set_color(QColor(1, 2, 3, 40));
    QCOMPARE(edit(page)->text(), QStringLiteral("010203"));
    QCOMPARE(page.color(), QColor(1, 2, 3));

    // A null colour is ignored: the count stays at 2, one for each pick above.
    page.color_on_changed(nullptr);
    QCOMPARE(spy.count(), 2);
}

void TestColorSelectModule::signal_switch()
{
    CQvColorSelectModule page;
    QSignalSpy spy(&page, &CQvColorSelectModule::m_value_change);
    // The switch mutes only the page's report; edit, swatch and kept colour still follow both the
    // pick and the typed text.
    page.signal_enabled = false;
    palette(page)->set_color(QColor(0, 128, 0));
    edit(page)->setText(QStringLiteral("a0b0c0"));
    focus_out(edit(page));
    QCOMPARE(spy.count(), 0);
    QCOMPARE(edit(page)->text(), QStringLiteral("A0B0C0"));
    QCOMPARE(swatch(page)->styleSheet(), QStringLiteral("QLabel{background-color: #A0B0C0;}"));
    QCOMPARE(page.color(), QColor(0xA0, 0xB0, 0xC0));

    page.enable_signal();
    QVERIFY(page.signal_enabled);
    edit(page)->setText(QStringLiteral("a0b0c1"));
    focus_out(edit(page));
    // Only the new commit is counted; the muted ones are not delivered later.
    QCOMPARE(spy.count(), 1);
    QCOMPARE(page.color(), QColor(0xA0, 0xB0, 0xC1));
}

void TestColorSelectModule::set_rgb_data()
{
    QTest::addColumn<quint32>("red");
    QTest::addColumn<quint32>("green");
    QTest::addColumn<quint32>("blue");
    QTest::addColumn<QColor>("color");
    QTest::addColumn<QStringList>("warnings");

    // The u suffix matters: QTest requires the streamed type to match the quint32 column.
    QTest::newRow("all valid") << 10u << 20u << 30u << QColor(10, 20, 30) << QStringList();
    // A refused channel ends as 0 while the valid ones are still taken: 300, 10, 20 gives (0, 10,
    // 20).
    QTest::newRow("red out of range") << 300u << 10u << 20u << QColor(0, 10, 20)
                                      << QStringList{"Set red color out of range!"};
    // 255 is the last value accepted, 256 the first refused.
    QTest::newRow("blue at the edge") << 255u << 0u << 256u << QColor(255, 0, 0)
                                      << QStringList{"Set blue color out of range!"};
    // With no valid channel the colour stays invalid, which differs from black, and the warnings
    // come in the order red, green, blue.
    QTest::newRow("all out of range") << 256u << 1000u << 4294967295u << QColor()
                                      << QStringList{"Set red color out of range!", "Set green color out of range!",
                                                     "Set blue color out of range!"};
}

void TestColorSelectModule::set_rgb()
{
    QFETCH(quint32, red);
    QFETCH(quint32, green);
    QFETCH(quint32, blue);
    QFETCH(QColor, color);
    QFETCH(QStringList, warnings);

    CQvColorSelectModule page;
    QSignalSpy spy(&page, &CQvColorSelectModule::m_value_change);
    page.set_rgb(red, green, blue);
    QCOMPARE(page.color(), color);
    QStringList expected;
    for (const QString &text : warnings) {
        // Same layout as the entries the handler in init() writes.
        expected << QStringLiteral("%1|Warning|%2").arg(int(CQvDialogSeam::EKind::Warning)).arg(text);
    }
    QCOMPARE(m_boxes, expected);
    // set_rgb() changes the kept colour alone: no report, and the edit keeps its text.
    QCOMPARE(spy.count(), 0);
    QCOMPARE(edit(page)->text(), QStringLiteral("000000"));
}

void TestColorSelectModule::set_color_and_title_show_nothing()
{
    CQvColorSelectModule page;
    QSignalSpy spy(&page, &CQvColorSelectModule::m_value_change);
    // Unlike a pick on the palette, the page's own setter stores the colour without updating the
    // widgets or reporting.
    page.set_color(QColor(1, 2, 3));
    QCOMPARE(page.color(), QColor(1, 2, 3));
    QCOMPARE(edit(page)->text(), QStringLiteral("000000"));
    QCOMPARE(palette(page)->color(), QColor(0, 0, 0));
    QCOMPARE(spy.count(), 0);

    page.set_title(QStringLiteral("Line colour"));
    QCOMPARE(page.findChild<QLabel *>(QStringLiteral("lbl_select_color"))->text(), QStringLiteral("Line colour"));
}

QTEST_MAIN(TestColorSelectModule)
#include "test_color_select_module.moc"
