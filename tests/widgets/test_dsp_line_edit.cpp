// DSP line edit: yellow while the text differs from the reference (or
// there is none), green while they agree; plain set_text keeps the colour.

#include "support/program_style.h"
#include "widgets/dsp_line_edit.h"

#include <QtTest>

namespace {

// Asks the edit which palette role is its background instead of assuming one. This sees only the
// palette, not what a style sheet paints over it.
QColor background(const CQvDspLineEdit &edit)
{
    return edit.palette().brush(edit.backgroundRole()).color();
}

}  // namespace

// Qt Test runs each slot on its own and calls the slot with the _data suffix first to supply rows
// to its namesake. Every test builds a fresh edit, so no colour or reference carries over.
class TestDspLineEdit : public QObject
{
    Q_OBJECT

private slots:
    void construction_leaves_background_alone();
    void marking_follows_the_reference_data();
    void marking_follows_the_reference();
    void set_text_never_changes_the_colour();
    void marks_show_under_the_program_style_sheet();
};

void TestDspLineEdit::construction_leaves_background_alone()
{
    CQvDspLineEdit edit(nullptr, QStringLiteral("0x10"));
    QCOMPARE(edit.text(), QStringLiteral("0x10"));
    // "-1" is what the edit reports while no reference has been set.
    QCOMPARE(edit.reference_text(), QStringLiteral("-1"));
    QVERIFY(!edit.autoFillBackground());
    // The default palette is the yardstick: constructing with a text alone must neither fill nor
    // tint the edit.
    QCOMPARE(background(edit), QPalette().brush(edit.backgroundRole()).color());
}

void TestDspLineEdit::marking_follows_the_reference_data()
{
    QTest::addColumn<QString>("operation");
    QTest::addColumn<QString>("text");
    QTest::addColumn<bool>("marked");

    // Each row starts from an edit showing "0x10" whose reference is "0x10"
    // unless the operation replaces it.
    QTest::newRow("show_text without reference") << "show_no_reference"
                                                 << "0x10" << true;
    QTest::newRow("show_text equal to the reference") << "show"
                                                      << "0x10" << false;
    QTest::newRow("show_text different from the reference") << "show"
                                                            << "0x11" << true;
    // In the two "reference" rows the text column is the new reference, not the shown text, which
    // stays "0x10".
    QTest::newRow("reference equal to the shown text") << "reference"
                                                       << "0x10" << false;
    QTest::newRow("reference different from the shown text") << "reference"
                                                             << "0x20" << true;
    // "0x33" differs from the reference "0x10", yet the edit must stay green and report no mark.
    QTest::newRow("unmarked text") << "unmarked"
                                   << "0x33" << false;
}

void TestDspLineEdit::marking_follows_the_reference()
{
    QFETCH(QString, operation);
    QFETCH(QString, text);
    QFETCH(bool, marked);

    CQvDspLineEdit edit(nullptr, QStringLiteral("0x10"));
    if (operation == QLatin1String("show_no_reference")) {
        edit.show_text(text);
    } else if (operation == QLatin1String("show")) {
        // The reference has to be in place before show_text, which would otherwise find none and
        // mark even "0x10".
        edit.set_reference_text(QStringLiteral("0x10"));
        edit.show_text(text);
    } else if (operation == QLatin1String("reference")) {
        edit.set_reference_text(text);
    } else {
        edit.set_reference_text(QStringLiteral("0x10"));
        edit.set_text_unmarked(text);
    }
    QCOMPARE(edit.is_marked(), marked);
    // Without auto fill, Qt would not paint the palette's background colour for the widget.
    QVERIFY(edit.autoFillBackground());
    QCOMPARE(background(edit), QColor(marked ? Qt::yellow : Qt::green));
    // Every colour group carries the mark.
    QCOMPARE(edit.palette().brush(QPalette::Inactive, edit.backgroundRole()).color(), background(edit));
    QCOMPARE(edit.palette().brush(QPalette::Disabled, edit.backgroundRole()).color(), background(edit));
}

void TestDspLineEdit::set_text_never_changes_the_colour()
{
    CQvDspLineEdit edit(nullptr, QStringLiteral("1"));
    edit.show_text(QStringLiteral("1"));
    QCOMPARE(background(edit), QColor(Qt::yellow));
    edit.set_reference_text(QStringLiteral("1"));
    QCOMPARE(background(edit), QColor(Qt::green));
    // "2" now differs from the reference "1", but set_text makes no comparison, so the green from
    // the line before stays.
    edit.set_text(QStringLiteral("2"));
    QCOMPARE(edit.text(), QStringLiteral("2"));
    QCOMPARE(background(edit), QColor(Qt::green));

    edit.reset_reference_text();
    QCOMPARE(edit.reference_text(), QStringLiteral("-1"));
    edit.set_text(QStringLiteral("1"));
    QCOMPARE(background(edit), QColor(Qt::green));
    // The text is still "1"; only show_text notices that the reference is gone and turns the edit
    // yellow.
    edit.show_text(QStringLiteral("1"));
    QCOMPARE(background(edit), QColor(Qt::yellow));
}

void TestDspLineEdit::marks_show_under_the_program_style_sheet()
{
    // The style sheet paints line edits white; the mark must win on screen.
    CQvProgramStyle style;
    // If the style sheet failed to load, the colour checks below could pass without testing
    // anything.
    QVERIFY(style.loaded());
    CQvDspLineEdit edit(nullptr, QStringLiteral("0x10"));
    edit.show();
    edit.show_text(QStringLiteral("0x11"));
    // Checks the painted colour, because the palette could hold yellow while the style sheet still
    // drew white.
    QCOMPARE(qv_painted_background(&edit), QColor(Qt::yellow));
    // Changing the reference alone must repaint the edit: "0x11" now agrees with the text already
    // shown.
    edit.set_reference_text(QStringLiteral("0x11"));
    QCOMPARE(qv_painted_background(&edit), QColor(Qt::green));
}

QTEST_MAIN(TestDspLineEdit)
#include "test_dsp_line_edit.moc"
