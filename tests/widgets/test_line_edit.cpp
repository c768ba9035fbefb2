#include "widgets/line_edit.h"

#include "control_recorder.h"
#include "input_method_typing.h"

#include <QFocusEvent>
#include <QSignalSpy>
#include <QValidator>
#include <QtTest>

namespace {

enum : qint32 { kNormal = 0, kFloat = 1, kDecimal = 2, kHex = 3, kBinary = 4, kSpinNormal = 6 };

// A register-field edit as the register pages make it: select all and
// prefix on, no extra range.
CQvLineEdit *make_edit(qint32 type, quint8 bits, bool is_signed, bool prefix = true, quint32 value = 0)
{
    return new CQvLineEdit(nullptr, QStringLiteral("field"), QStringLiteral("dB"), value, type, bits, is_signed, true,
                           prefix, false, 0, 0);
}

void type_text(CQvLineEdit *edit, const QString &text)
{
    edit->selectAll();
    QTest::keyClicks(edit, text);
}

void lose_focus(CQvLineEdit *edit)
{
    QFocusEvent event(QEvent::FocusOut, Qt::OtherFocusReason);
    QApplication::sendEvent(edit, &event);
}

}  // namespace

class TestLineEdit : public QObject
{
    Q_OBJECT

private slots:
    void set_value_data();
    void set_value();
    void commit_data();
    void commit();
    void typing_limits_data();
    void typing_limits();
    void decimal_digits_data();
    void decimal_digits();
    void empty_commit_restores_last_text();
    void repeated_commit_reports_nothing();
    void signal_flag_off();
    void given_range();
    void mouse_signals();
    void reset_format_reports_and_replaces_pattern();
    void shown_text_and_bounds();
    void a_lone_sign_commits_nothing_data();
    void a_lone_sign_commits_nothing();
    void a_value_beyond_the_given_range_stays_until_typed_data();
    void a_value_beyond_the_given_range_stays_until_typed();
    void a_whole_number_field_reads_the_digits_of_its_locale_data();
    void a_whole_number_field_reads_the_digits_of_its_locale();
    void a_whole_number_field_reads_its_locale_s_group_marks_data();
    void a_whole_number_field_reads_its_locale_s_group_marks();
    void a_whole_number_s_group_marks_count_only_in_their_places_data();
    void a_whole_number_s_group_marks_count_only_in_their_places();
    void a_context_menu_opened_mid_entry_commits_nothing();
    void a_signed_whole_number_field_takes_a_negative_number_data();
    void a_signed_whole_number_field_takes_a_negative_number();
    void an_undone_entry_leaves_a_value_beyond_the_range_data();
    void a_whole_number_field_reads_a_number_grouped_as_its_locale_writes_it_data();
    void a_whole_number_field_reads_a_number_grouped_as_its_locale_writes_it();
    void a_value_read_after_an_entry_is_taken_back_shows_and_is_not_overwritten_data();
    void a_value_read_after_an_entry_is_taken_back_shows_and_is_not_overwritten();
    void an_undone_entry_leaves_a_value_beyond_the_range();
    void an_entry_taken_back_after_a_reading_arrived_writes_nothing_data();
    void an_entry_taken_back_after_a_reading_arrived_writes_nothing();
};

void TestLineEdit::set_value_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("is_signed");
    QTest::addColumn<bool>("prefix");
    QTest::addColumn<uint>("value");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("shown");
    QTest::newRow("hex 8 bits") << int(kHex) << 8 << false << true << 255u << "0xFF"
                                << "0xFF";
    QTest::newRow("hex 12 bits") << int(kHex) << 12 << false << true << 31u << "0x001F"
                                 << "0x001F";
    QTest::newRow("hex no prefix") << int(kHex) << 8 << false << false << 10u << "0A"
                                   << "0A";
    // Above the maximum: the edit shows the value it holds.
    QTest::newRow("hex above range") << int(kHex) << 8 << false << true << 0x1FFu << "0x1FF"
                                     << "0x1FF";
    QTest::newRow("binary no zero fill") << int(kBinary) << 4 << false << true << 5u << "0b101"
                                         << "0b101";
    QTest::newRow("binary no prefix") << int(kBinary) << 4 << false << false << 5u << "101"
                                      << "101";
    QTest::newRow("decimal") << int(kDecimal) << 8 << false << true << 7u << "7"
                             << "7";
    QTest::newRow("decimal signed") << int(kDecimal) << 8 << true << true << 0xFBu << "-5"
                                    << "-5";
    QTest::newRow("decimal signed 32") << int(kDecimal) << 32 << true << true << 0x80000000u << "-2147483648"
                                       << "-2147483648";
    QTest::newRow("decimal unsigned 32") << int(kDecimal) << 32 << false << true << 4294967295u << "4294967295"
                                         << "4294967295";
    QTest::newRow("normal") << int(kNormal) << 8 << false << true << 300u << "300"
                            << "300";
}

void TestLineEdit::set_value()
{
    QFETCH(int, type);
    QFETCH(int, bits);
    QFETCH(bool, is_signed);
    QFETCH(bool, prefix);
    QFETCH(uint, value);
    QFETCH(QString, text);
    QFETCH(QString, shown);

    QScopedPointer<CQvLineEdit> edit(make_edit(type, quint8(bits), is_signed, prefix));
    CQvControlRecorder recorder(edit.data());
    QSignalSpy finished(edit.data(), &CQvLineEdit::m_edit_finished);

    QVERIFY(edit->set_value(value));
    QCOMPARE(edit->value(), quint32(value));
    QCOMPARE(edit->value_text(), text);
    QCOMPARE(edit->text(), shown);
    QCOMPARE(recorder.seen, CQvControlRecorder::Seen{seen(value, text)});
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toString(), text);
}

void TestLineEdit::commit_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("is_signed");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<uint>("value");
    QTest::newRow("hex") << int(kHex) << 8 << false << "1f"
                         << "0x1F" << 31u;
    QTest::newRow("hex upper") << int(kHex) << 16 << false << "aB"
                               << "0x00AB" << 0xABu;
    QTest::newRow("binary") << int(kBinary) << 4 << false << "1010"
                            << "0b1010" << 10u;
    QTest::newRow("decimal leading zeros") << int(kDecimal) << 8 << false << "007"
                                           << "7" << 7u;
    QTest::newRow("signed below minimum") << int(kDecimal) << 8 << true << "-200"
                                          << "-128" << 0x80u;
    QTest::newRow("signed far below minimum") << int(kDecimal) << 8 << true << "-1000"
                                              << "-128" << 0x80u;
    QTest::newRow("hex in its shown form") << int(kHex) << 8 << false << "0x2A"
                                           << "0x2A" << 0x2Au;
    QTest::newRow("binary in its shown form") << int(kBinary) << 4 << false << "0b110"
                                              << "0b110" << 6u;
    QTest::newRow("binary with an upper-case prefix") << int(kBinary) << 4 << false << "0B110"
                                                      << "0b110" << 6u;
    QTest::newRow("signed negative") << int(kDecimal) << 8 << true << "-5"
                                     << "-5" << 0xFBu;
    QTest::newRow("signed 32 negative") << int(kDecimal) << 32 << true << "-1"
                                        << "-1" << 0xFFFFFFFFu;
    QTest::newRow("float keeps value 0") << int(kFloat) << 8 << false << "12.5"
                                         << "12.5" << 0u;
    QTest::newRow("normal text") << int(kNormal) << 8 << false << "abc"
                                 << "abc" << 0u;
}

void TestLineEdit::commit()
{
    QFETCH(int, type);
    QFETCH(int, bits);
    QFETCH(bool, is_signed);
    QFETCH(QString, typed);
    QFETCH(QString, shown);
    QFETCH(uint, value);

    QScopedPointer<CQvLineEdit> edit(make_edit(type, quint8(bits), is_signed, true, 1));
    CQvControlRecorder recorder(edit.data());
    QSignalSpy finished(edit.data(), &CQvLineEdit::m_edit_finished);

    type_text(edit.data(), typed);
    QCOMPARE(edit->text(), typed);
    QVERIFY(recorder.seen.isEmpty());
    QTest::keyClick(edit.data(), Qt::Key_Return);

    QCOMPARE(edit->text(), shown);
    QCOMPARE(edit->value_text(), shown);
    QCOMPARE(edit->value(), quint32(value));
    // Enter and the editing-finished report both commit; the second finds
    // the text unchanged, so there is exactly one report.
    QCOMPARE(recorder.seen, CQvControlRecorder::Seen{seen(value, shown)});
    QCOMPARE(finished.count(), 1);
    QCOMPARE(finished.first().first().toString(), shown);
}

void TestLineEdit::typing_limits_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("is_signed");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<QString>("shown");
    QTest::newRow("decimal above maximum") << int(kDecimal) << 8 << false << "300"
                                           << "255";
    QTest::newRow("signed above maximum") << int(kDecimal) << 8 << true << "200"
                                          << "127";
    QTest::newRow("signed below minimum kept while typing") << int(kDecimal) << 8 << true << "-200"
                                                            << "-200";
    // A number longer than the maximum is kept at the maximum, not cut to
    // the digits the maximum has.
    QTest::newRow("hex third digit keeps the maximum") << int(kHex) << 8 << false << "FFF"
                                                       << "ff";
    QTest::newRow("decimal fourth digit keeps the maximum") << int(kDecimal) << 8 << false << "1000"
                                                            << "255";
    QTest::newRow("hex with its prefix") << int(kHex) << 8 << false << "0x2A"
                                         << "0x2A";
    QTest::newRow("binary with its prefix") << int(kBinary) << 4 << false << "0b1010"
                                            << "0b1010";
    QTest::newRow("hex 10 bits above maximum") << int(kHex) << 10 << false << "FFF"
                                               << "3ff";
    QTest::newRow("binary fifth digit keeps the maximum") << int(kBinary) << 4 << false << "11111"
                                                          << "1111";
    QTest::newRow("binary digits only") << int(kBinary) << 4 << false << "1021"
                                        << "101";
    QTest::newRow("decimal letters refused") << int(kDecimal) << 8 << false << "1a2"
                                             << "12";
    QTest::newRow("unsigned minus refused") << int(kDecimal) << 8 << false << "-1"
                                            << "1";
    QTest::newRow("float") << int(kFloat) << 8 << false << "-1.5x"
                           << "-1.5";
    // Digits are ASCII digits: a full-width or Arabic-Indic digit typed (as
    // an input method types it) is refused like a letter.
    QTest::newRow("decimal full-width refused") << int(kDecimal) << 8 << false << QString::fromUtf16(u"1\uFF123")
                                                << "13";
    QTest::newRow("hex full-width refused") << int(kHex) << 8 << false << QString::fromUtf16(u"\uFF11f") << "f";
    QTest::newRow("binary Arabic-Indic refused") << int(kBinary) << 4 << false << QString::fromUtf16(u"1\u06601")
                                                 << "11";
    QTest::newRow("text takes a full-width digit") << int(kNormal) << 8 << false << QString::fromUtf16(u"a\uFF11")
                                                   << QString::fromUtf16(u"a\uFF11");
    QTest::newRow("float full-width refused") << int(kFloat) << 8 << false << QString::fromUtf16(u"2\uFF15") << "2";
}

void TestLineEdit::typing_limits()
{
    QFETCH(int, type);
    QFETCH(int, bits);
    QFETCH(bool, is_signed);
    QFETCH(QString, typed);
    QFETCH(QString, shown);

    QScopedPointer<CQvLineEdit> edit(make_edit(type, quint8(bits), is_signed));
    edit->clear();
    type_like_a_user(edit.data(), typed);
    QCOMPARE(edit->text(), shown);
}

void TestLineEdit::decimal_digits_data()
{
    QTest::addColumn<int>("bits");
    QTest::addColumn<bool>("is_signed");
    QTest::addColumn<int>("digits");
    QTest::newRow("8 bits") << 8 << false << 3;
    QTest::newRow("32 bits") << 32 << false << 10;
    QTest::newRow("20 bits") << 20 << false << 7;
    QTest::newRow("16 bits signed") << 16 << true << 5;
    QTest::newRow("32 bits signed") << 32 << true << 10;
}

void TestLineEdit::decimal_digits()
{
    QFETCH(int, bits);
    QFETCH(bool, is_signed);
    QFETCH(int, digits);

    QScopedPointer<CQvLineEdit> edit(make_edit(kDecimal, quint8(bits), is_signed));
    const QValidator *validator = edit->validator();
    QVERIFY(validator != nullptr);
    int pos = 0;
    QString longest(digits, QLatin1Char('1'));
    QCOMPARE(validator->validate(longest, pos), QValidator::Acceptable);
    // More digits than the maximum has: taken whole, for the commit to keep
    // in the range; more than the 64-bit range has: refused.
    QString longer(digits + 1, QLatin1Char('1'));
    QCOMPARE(validator->validate(longer, pos), QValidator::Acceptable);
    QString beyond_64_bits(21, QLatin1Char('1'));
    QCOMPARE(validator->validate(beyond_64_bits, pos), QValidator::Invalid);
    QString negative = QStringLiteral("-1");
    QCOMPARE(validator->validate(negative, pos), is_signed ? QValidator::Acceptable : QValidator::Invalid);
}

void TestLineEdit::empty_commit_restores_last_text()
{
    QScopedPointer<CQvLineEdit> edit(make_edit(kHex, 8, false, true, 0x12));
    CQvControlRecorder recorder(edit.data());
    QSignalSpy finished(edit.data(), &CQvLineEdit::m_edit_finished);
    edit->clear();
    lose_focus(edit.data());
    QCOMPARE(edit->text(), QStringLiteral("0x12"));
    QCOMPARE(edit->value(), 0x12u);
    QVERIFY(recorder.seen.isEmpty());
    QCOMPARE(finished.count(), 0);
}

void TestLineEdit::repeated_commit_reports_nothing()
{
    QScopedPointer<CQvLineEdit> edit(make_edit(kHex, 8, false, true, 0x1F));
    CQvControlRecorder recorder(edit.data());

    // The shown text again: nothing to report.
    lose_focus(edit.data());
    QTest::keyClick(edit.data(), Qt::Key_Return);
    QVERIFY(recorder.seen.isEmpty());

    // The same value typed differently is a new text, so it is reported.
    type_text(edit.data(), QStringLiteral("1f"));
    lose_focus(edit.data());
    QCOMPARE(recorder.seen, CQvControlRecorder::Seen{seen(31, QStringLiteral("0x1F"))});
    type_text(edit.data(), QStringLiteral("2"));
    lose_focus(edit.data());
    QCOMPARE(recorder.seen.size(), 2);
    // Every report passes the address of the one record.
    QCOMPARE(recorder.addresses.at(0), recorder.addresses.at(1));
}

void TestLineEdit::signal_flag_off()
{
    QScopedPointer<CQvLineEdit> edit(make_edit(kDecimal, 8, false));
    CQvControlRecorder recorder(edit.data());
    QSignalSpy finished(edit.data(), &CQvLineEdit::m_edit_finished);
    QSignalSpy double_clicked(edit.data(), &CQvLineEdit::m_double_clicked);

    edit->set_signal_enabled(false);
    QVERIFY(!edit->is_signal_enabled());
    QVERIFY(edit->set_value(9));
    type_text(edit.data(), QStringLiteral("42"));
    QTest::keyClick(edit.data(), Qt::Key_Return);
    QTest::mouseDClick(edit.data(), Qt::LeftButton);
    QCOMPARE(edit->value(), 42u);
    QCOMPARE(edit->value_text(), QStringLiteral("42"));
    QVERIFY(recorder.seen.isEmpty());
    QCOMPARE(finished.count(), 0);
    QCOMPARE(double_clicked.count(), 0);
    QVERIFY(!edit->emit_value());
    QVERIFY(recorder.seen.isEmpty());

    // Turned on again, emit_value reports what was committed meanwhile,
    // through m_value_changed only.
    edit->set_signal_enabled(true);
    QVERIFY(edit->emit_value());
    QCOMPARE(recorder.seen, CQvControlRecorder::Seen{seen(42, QStringLiteral("42"))});
    QCOMPARE(finished.count(), 0);
}

void TestLineEdit::given_range()
{
    // Minimum not below maximum: the given bounds are ignored.
    QScopedPointer<CQvLineEdit> ignored(
        new CQvLineEdit(nullptr, QString(), QString(), 0, kDecimal, 8, false, false, true, true, 10, 5));
    QCOMPARE(ignored->minimum(), 0);
    QCOMPARE(ignored->maximum(), 255);

    QScopedPointer<CQvLineEdit> edit(
        new CQvLineEdit(nullptr, QString(), QString(), 50, kDecimal, 8, false, false, true, true, 10, 100));
    QCOMPARE(edit->minimum(), 10);
    QCOMPARE(edit->maximum(), 100);
    edit->clear();
    QTest::keyClicks(edit.data(), QStringLiteral("200"));
    QCOMPARE(edit->text(), QStringLiteral("100"));
    edit->clear();
    QTest::keyClicks(edit.data(), QStringLiteral("5"));
    QCOMPARE(edit->text(), QStringLiteral("5"));
    QTest::keyClick(edit.data(), Qt::Key_Return);
    QCOMPARE(edit->text(), QStringLiteral("10"));
    QCOMPARE(edit->value(), 10u);

    // Wider than the type's range: the type's range stays.
    QScopedPointer<CQvLineEdit> wide(
        new CQvLineEdit(nullptr, QString(), QString(), 0, kHex, 8, false, false, true, true, -5, 1000));
    QCOMPARE(wide->minimum(), 0);
    QCOMPARE(wide->maximum(), 255);

    wide->set_maximum(-1);
    QCOMPARE(wide->maximum(), -1);
}

void TestLineEdit::mouse_signals()
{
    QScopedPointer<CQvLineEdit> edit(make_edit(kDecimal, 8, false, true, 123));
    QSignalSpy focus(edit.data(), &CQvLineEdit::m_set_focus);
    QSignalSpy double_clicked(edit.data(), &CQvLineEdit::m_double_clicked);

    edit->deselect();
    QTest::mouseClick(edit.data(), Qt::LeftButton);
    QCOMPARE(focus.count(), 1);
    QCOMPARE(edit->selectedText(), QStringLiteral("123"));

    QTest::mouseDClick(edit.data(), Qt::LeftButton);
    QCOMPARE(double_clicked.count(), 1);
    QCOMPARE(double_clicked.first().first().toBool(), true);

    edit->set_select_all(false);
    QVERIFY(!edit->is_select_all());
    edit->deselect();
    QTest::mouseClick(edit.data(), Qt::LeftButton);
    QCOMPARE(focus.count(), 2);
    QVERIFY(edit->selectedText().isEmpty());
}

void TestLineEdit::reset_format_reports_and_replaces_pattern()
{
    QScopedPointer<CQvLineEdit> edit(new CQvLineEdit());
    QCOMPARE(edit->text(), QStringLiteral("0"));
    CQvControlRecorder recorder(edit.data());

    edit->set_signal_enabled(false);
    edit->reset_format(QStringLiteral("gain"), QStringLiteral("dB"), 0xAB, kHex, 16, false, true, true, false, 0, 0);
    QVERIFY(edit->is_signal_enabled());
    QCOMPARE(edit->name(), QStringLiteral("gain"));
    QCOMPARE(edit->unit(), QStringLiteral("dB"));
    QCOMPARE(edit->text(), QStringLiteral("0x00AB"));
    QCOMPARE(recorder.seen, CQvControlRecorder::Seen{seen(0xAB, QStringLiteral("0x00AB"))});

    int pos = 0;
    QString hex = QStringLiteral("FFFF");
    QCOMPARE(edit->validator()->validate(hex, pos), QValidator::Acceptable);
    QString shown = edit->text();
    QCOMPARE(edit->validator()->validate(shown, pos), QValidator::Acceptable);
    QString letter = QStringLiteral("FG");
    QCOMPARE(edit->validator()->validate(letter, pos), QValidator::Invalid);
}

void TestLineEdit::shown_text_and_bounds()
{
    QScopedPointer<CQvLineEdit> edit(make_edit(kDecimal, 8, false, true, 3));
    CQvControlRecorder recorder(edit.data());
    edit->set_shown_text(QStringLiteral("---"));
    QCOMPARE(edit->text(), QStringLiteral("---"));
    QCOMPARE(edit->value_text(), QStringLiteral("---"));
    QCOMPARE(edit->value(), 3u);
    QVERIFY(recorder.seen.isEmpty());
    QVERIFY(edit->set_enabled(false));
    QVERIFY(!edit->isEnabled());
}

void TestLineEdit::a_lone_sign_commits_nothing_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("is_signed");
    // 0: a write's commit of typed text, 1: Return, 2: focus out.
    QTest::addColumn<int>("commit");

    const char *commits[] = {"write", "Return", "focus out"};
    for (int commit = 0; commit < 3; ++commit) {
        QTest::addRow("signed decimal, %s", commits[commit]) << int(kDecimal) << true << commit;
        QTest::addRow("float, %s", commits[commit]) << int(kFloat) << false << commit;
    }
}

// A field showing 20, its text replaced by a lone minus sign (a number half
// typed) and committed (a write takes it, the focus leaves): no number was
// typed, so the field shows 20 again and nothing is reported, as for an
// emptied field; not 0.
void TestLineEdit::a_lone_sign_commits_nothing()
{
    QFETCH(int, type);
    QFETCH(bool, is_signed);
    QFETCH(int, commit);

    CQvLineEdit edit(nullptr, QStringLiteral("E"), QString(), 20, type, 8, is_signed, false, true, false, 0, 255);
    const QString shown = edit.text();
    QSignalSpy reports(&edit, &CQvLineEdit::m_value_changed);
    edit.selectAll();
    QTest::keyClick(&edit, Qt::Key_Delete);
    QTest::keyClicks(&edit, QStringLiteral("-"));
    QCOMPARE(edit.text(), QStringLiteral("-"));
    if (commit == 0) {
        edit.commit_typed();
    } else if (commit == 1) {
        QTest::keyClick(&edit, Qt::Key_Return);
    } else {
        QFocusEvent out(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(&edit, &out);
    }
    QCOMPARE(edit.value(), 20u);
    QCOMPARE(reports.count(), 0);
    // Return leaves a text that is no number to be typed on.
    if (commit != 1)
        QCOMPARE(edit.text(), shown);
}

void TestLineEdit::a_value_beyond_the_given_range_stays_until_typed_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("is_signed");
    QTest::addColumn<qint64>("minimum");
    QTest::addColumn<qint64>("maximum");
    QTest::addColumn<uint>("held");
    QTest::addColumn<QString>("shown");
    QTest::newRow("decimal above") << int(kDecimal) << false << qint64(10) << qint64(100) << 200u << "200";
    QTest::newRow("decimal below") << int(kDecimal) << false << qint64(10) << qint64(100) << 5u << "5";
    QTest::newRow("hex above") << int(kHex) << false << qint64(0x10) << qint64(0x80) << 0xF0u << "0xF0";
    QTest::newRow("hex below") << int(kHex) << false << qint64(0x10) << qint64(0x80) << 0x05u << "0x05";
    QTest::newRow("signed below") << int(kDecimal) << true << qint64(-50) << qint64(50) << 0x9Cu << "-100";
}

// The chip holds a value beyond the bounds the edit was given (read back,
// set by another path): passing through the edit without typing commits
// nothing, and the edit shows the value it holds.
void TestLineEdit::a_value_beyond_the_given_range_stays_until_typed()
{
    QFETCH(int, type);
    QFETCH(bool, is_signed);
    QFETCH(qint64, minimum);
    QFETCH(qint64, maximum);
    QFETCH(uint, held);
    QFETCH(QString, shown);
    QScopedPointer<CQvLineEdit> edit(new CQvLineEdit(nullptr, QStringLiteral("field"), QString(), 0x20, type, 8,
                                                     is_signed, true, true, true, minimum, maximum));
    edit->set_value(held);
    QCOMPARE(edit->value(), held);

    QSignalSpy reports(edit.data(), &CQvLineEdit::m_value_changed);
    lose_focus(edit.data());
    QCOMPARE(reports.count(), 0);
    QCOMPARE(edit->value(), held);
    QCOMPARE(edit->text(), shown);
}

void TestLineEdit::a_whole_number_field_reads_the_digits_of_its_locale_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<uint>("value");
    QTest::newRow("C") << "C"
                       << "12" << 12u;
    QTest::newRow("ar_EG") << "ar_EG" << QString::fromUtf16(u"\u0661\u0662") << 12u;
    QTest::newRow("ar_EG beyond the field") << "ar_EG" << QString::fromUtf16(u"\u0663\u0660\u0660") << 255u;
}

// A register field's edit of the spin boxes' number form takes a number
// typed in its locale's digits, as its pattern lets them be typed.
void TestLineEdit::a_whole_number_field_reads_the_digits_of_its_locale()
{
    QFETCH(QString, locale);
    QFETCH(QString, typed);
    QFETCH(uint, value);
    QScopedPointer<CQvLineEdit> edit(make_edit(kSpinNormal, 8, false, true, 1));
    edit->setLocale(QLocale(locale));
    edit->set_whole_numbers(true);
    QSignalSpy reports(edit.data(), &CQvLineEdit::m_value_changed);
    edit->selectAll();
    edit->insert(typed);
    QCOMPARE(edit->text(), typed);
    QTest::keyClick(edit.data(), Qt::Key_Return);
    QCOMPARE(edit->value(), quint32(value));
    QCOMPARE(reports.count(), 1);
}


void TestLineEdit::a_whole_number_field_reads_its_locale_s_group_marks_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<uint>("value");
    QTest::newRow("C") << "C" << 1234u;
    QTest::newRow("de_DE") << "de_DE" << 1234u;
    QTest::newRow("fr_FR") << "fr_FR" << 1234u;
    QTest::newRow("ar_EG") << "ar_EG" << 1234u;
    QTest::newRow("fa_IR") << "fa_IR" << 1234u;
}

// A register field's edit of the spin boxes' number form takes a number
// typed as its locale writes it, group marks and all (1.234 in de_DE).
void TestLineEdit::a_whole_number_field_reads_its_locale_s_group_marks()
{
    QFETCH(QString, locale);
    QFETCH(uint, value);
    QScopedPointer<CQvLineEdit> edit(make_edit(kSpinNormal, 16, false, true, 12));
    edit->setLocale(QLocale(locale));
    edit->set_whole_numbers(true);
    const QString typed = QLocale(locale).toString(value);
    edit->selectAll();
    edit->insert(typed);
    QCOMPARE(edit->text(), typed);
    QTest::keyClick(edit.data(), Qt::Key_Return);
    QCOMPARE(edit->value(), quint32(value));
}

void TestLineEdit::a_whole_number_s_group_marks_count_only_in_their_places_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("typed");
    // The value after Return: 7, the value held, where the text is no
    // whole number.
    QTest::addColumn<uint>("value");
    QTest::newRow("de_DE normal 1.234") << "de_DE" << int(kNormal) << "1.234" << 1234u;
    QTest::newRow("de_DE normal -1.234") << "de_DE" << int(kNormal) << "-1.234" << 0xFB2Eu;
    QTest::newRow("en_US normal 1,234") << "en_US" << int(kNormal) << "1,234" << 1234u;
    QTest::newRow("en_US normal 12,34 out of place") << "en_US" << int(kNormal) << "12,34" << 7u;
    QTest::newRow("de_DE spin form 1.2.34 out of place") << "de_DE" << int(kSpinNormal) << "1.2.34" << 7u;
    QTest::newRow("de_DE spin form 1.234,5 no whole number") << "de_DE" << int(kSpinNormal) << "1.234,5" << 7u;
    QTest::newRow("de_DE float 1.234, a point") << "de_DE" << int(kFloat) << "1.234" << 7u;
    // India writes 123456 as 1,23,456.
    QTest::newRow("hi_IN normal 123,456 out of place") << "hi_IN" << int(kNormal) << "123,456" << 7u;
    QTest::newRow("en_US normal +-5, two signs") << "en_US" << int(kNormal) << "+-5" << 7u;
}

// A 16-bit field (signed) holding 7: a whole number typed with the
// locale's group marks where the locale puts them is read whole; marks out
// of their places, or text that is no whole number, commit nothing.
void TestLineEdit::a_whole_number_s_group_marks_count_only_in_their_places()
{
    QFETCH(QString, locale);
    QFETCH(int, type);
    QFETCH(QString, typed);
    QFETCH(uint, value);
    QScopedPointer<CQvLineEdit> edit(make_edit(type, 16, true, true, 7));
    edit->setLocale(QLocale(locale));
    edit->set_whole_numbers(true);
    CQvControlRecorder reports(edit.data());
    type_text(edit.data(), typed);
    QTest::keyClick(edit.data(), Qt::Key_Return);
    QCOMPARE(edit->value(), quint32(value));
    QCOMPARE(reports.seen.size(), value == 7u ? 0 : 1);
}

// The engineer has typed the first digit of 150 and right-clicks to paste
// the rest: the menu taking the focus ends no entry (a half-typed 1 must not
// be committed); the entry is committed whole on Return.
void TestLineEdit::a_context_menu_opened_mid_entry_commits_nothing()
{
    QScopedPointer<CQvLineEdit> edit(make_edit(kDecimal, 8, false, true, 50));
    CQvControlRecorder reports(edit.data());
    type_text(edit.data(), QStringLiteral("1"));
    QFocusEvent to_menu(QEvent::FocusOut, Qt::PopupFocusReason);
    QApplication::sendEvent(edit.data(), &to_menu);
    QCOMPARE(reports.seen, CQvControlRecorder::Seen());
    QCOMPARE(edit->value(), 50u);
    edit->end(false);
    edit->insert(QStringLiteral("50"));
    QTest::keyClick(edit.data(), Qt::Key_Return);
    QCOMPARE(reports.seen, (CQvControlRecorder::Seen{seen(150, QStringLiteral("150"))}));
}

void TestLineEdit::a_signed_whole_number_field_takes_a_negative_number_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<uint>("value");
    QTest::addColumn<QString>("shown");
    QTest::newRow("normal -5") << int(kNormal) << "-5" << 0xFBu << "-5";
    QTest::newRow("normal -128") << int(kNormal) << "-128" << 0x80u << "-128";
    QTest::newRow("normal -200, nearer end") << int(kNormal) << "-200" << 0x80u << "-128";
    QTest::newRow("normal 200, nearer end") << int(kNormal) << "200" << 0x7Fu << "127";
    QTest::newRow("spin form -5") << int(kSpinNormal) << "-5" << 0xFBu << "-5";
    QTest::newRow("spin form, de_DE grouped -1.000, nearer end") << int(kSpinNormal) << "-1.000" << 0x80u << "-128";
}

// An 8-bit field the layout calls signed, edited in a form without a number
// base: a negative number in its range reaches the field as its two's
// complement (one beyond it as the nearer end), never as 0, and shows it
// signed, as it shows a value held (0xFB set on it shows -5).
void TestLineEdit::a_signed_whole_number_field_takes_a_negative_number()
{
    QFETCH(int, type);
    QFETCH(QString, typed);
    QFETCH(uint, value);
    QFETCH(QString, shown);
    QScopedPointer<CQvLineEdit> edit(make_edit(type, 8, true, true, 0xFB));
    edit->setLocale(QLocale(QStringLiteral("de_DE")));
    edit->set_whole_numbers(true);
    QCOMPARE(edit->text(), QStringLiteral("-5"));
    edit->set_value(0x10);
    type_text(edit.data(), typed);
    QTest::keyClick(edit.data(), Qt::Key_Return);
    QCOMPARE(edit->value(), quint32(value));
    QCOMPARE(edit->text(), shown);
    edit->set_value(value);
    QCOMPARE(edit->text(), shown);
}

void TestLineEdit::an_undone_entry_leaves_a_value_beyond_the_range_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<qint64>("minimum");
    QTest::addColumn<qint64>("maximum");
    QTest::addColumn<uint>("held");
    QTest::addColumn<QString>("shown");
    QTest::addColumn<bool>("by_return");
    QTest::newRow("decimal, focus out") << int(kDecimal) << qint64(10) << qint64(100) << 200u << "200" << false;
    QTest::newRow("decimal, Return") << int(kDecimal) << qint64(10) << qint64(100) << 200u << "200" << true;
    QTest::newRow("hex, focus out") << int(kHex) << qint64(0x10) << qint64(0x80) << 0xF0u << "0xF0" << false;
    QTest::newRow("hex, Return") << int(kHex) << qint64(0x10) << qint64(0x80) << 0xF0u << "0xF0" << true;
}

// The chip holds a value beyond the edit's bounds. The engineer deletes a
// digit and takes it back with Ctrl+Z: the edit shows what it held again,
// and leaving it commits nothing (no end of the range reaches the chip).
void TestLineEdit::an_undone_entry_leaves_a_value_beyond_the_range()
{
    QFETCH(int, type);
    QFETCH(qint64, minimum);
    QFETCH(qint64, maximum);
    QFETCH(uint, held);
    QFETCH(QString, shown);
    QFETCH(bool, by_return);
    QScopedPointer<CQvLineEdit> edit(new CQvLineEdit(nullptr, QStringLiteral("field"), QString(), 0x20, type, 8, false,
                                                     true, true, true, minimum, maximum));
    edit->set_value(held);
    CQvControlRecorder reports(edit.data());
    edit->end(false);
    QTest::keyClick(edit.data(), Qt::Key_Backspace);
    QTest::keyClick(edit.data(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(edit->text(), shown);
    if (by_return) {
        QTest::keyClick(edit.data(), Qt::Key_Return);
    } else {
        lose_focus(edit.data());
    }
    QCOMPARE(reports.seen, CQvControlRecorder::Seen());
    QCOMPARE(edit->value(), held);
    QCOMPARE(edit->text(), shown);
}

void TestLineEdit::a_whole_number_field_reads_a_number_grouped_as_its_locale_writes_it_data()
{
    QTest::addColumn<QString>("locale");
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("is_signed");
    QTest::addColumn<qint64>("number");
    QTest::newRow("de_DE normal 1.234.567") << "de_DE" << int(kNormal) << false << qint64(1234567);
    QTest::newRow("hi_IN normal 1,00,000") << "hi_IN" << int(kNormal) << false << qint64(100000);
    QTest::newRow("hi_IN spin form 12,34,567") << "hi_IN" << int(kSpinNormal) << false << qint64(1234567);
    QTest::newRow("hi_IN signed normal -12,34,567") << "hi_IN" << int(kNormal) << true << qint64(-1234567);
}

// A 32-bit field holding 7: a number typed as the locale itself writes it
// (India groups by two above the thousands: 1,00,000) reaches the field.
void TestLineEdit::a_whole_number_field_reads_a_number_grouped_as_its_locale_writes_it()
{
    QFETCH(QString, locale);
    QFETCH(int, type);
    QFETCH(bool, is_signed);
    QFETCH(qint64, number);
    QScopedPointer<CQvLineEdit> edit(make_edit(type, 32, is_signed, true, 7));
    edit->setLocale(QLocale(locale));
    edit->set_whole_numbers(true);
    CQvControlRecorder reports(edit.data());
    const QString typed = QLocale(locale).toString(number);
    type_text(edit.data(), typed);
    QCOMPARE(edit->text(), typed);
    QTest::keyClick(edit.data(), Qt::Key_Return);
    QCOMPARE(edit->value(), quint32(quint64(number) & 0xFFFFFFFFu));
    QCOMPARE(reports.seen.size(), 1);
}

void TestLineEdit::a_value_read_after_an_entry_is_taken_back_shows_and_is_not_overwritten_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<bool>("whole_numbers");
    QTest::newRow("decimal") << int(kDecimal) << false;
    QTest::newRow("hex") << int(kHex) << false;
    QTest::newRow("whole number") << int(kNormal) << true;
}

// An 8-bit field holding 0x32. The engineer deletes a digit and takes it
// back with Ctrl+Z: no entry is left. A reading then brings 0x46 from the
// chip: the edit shows it, and leaving the edit reports nothing (the old
// 0x32 must not go back to the chip).
void TestLineEdit::a_value_read_after_an_entry_is_taken_back_shows_and_is_not_overwritten()
{
    QFETCH(int, type);
    QFETCH(bool, whole_numbers);
    QScopedPointer<CQvLineEdit> edit(make_edit(type, 8, false, true, 0x32));
    edit->set_whole_numbers(whole_numbers);
    const QString held = edit->text();
    CQvControlRecorder reports(edit.data());
    edit->end(false);
    QTest::keyClick(edit.data(), Qt::Key_Backspace);
    QTest::keyClick(edit.data(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(edit->text(), held);
    edit->hold_value(0x46);
    reports.clear();
    lose_focus(edit.data());
    QCOMPARE(reports.seen, CQvControlRecorder::Seen());
    QCOMPARE(edit->value(), 0x46u);
    QCOMPARE(edit->text(), edit->value_text());
}

void TestLineEdit::an_entry_taken_back_after_a_reading_arrived_writes_nothing_data()
{
    a_value_read_after_an_entry_is_taken_back_shows_and_is_not_overwritten_data();
}

// An 8-bit field holding 0x32. The engineer deletes a digit; while the
// entry is open a reading brings 0x46 from the chip (held behind the
// entry). The engineer then takes the entry back with Ctrl+Z: the text is
// the old 0x32 again, which nobody typed. Leaving the edit must send
// nothing (0x32 back to the chip would undo what the chip holds) and show
// the 0x46 held.
void TestLineEdit::an_entry_taken_back_after_a_reading_arrived_writes_nothing()
{
    QFETCH(int, type);
    QFETCH(bool, whole_numbers);
    QScopedPointer<CQvLineEdit> edit(make_edit(type, 8, false, true, 0x32));
    edit->set_whole_numbers(whole_numbers);
    const QString old_text = edit->text();
    CQvControlRecorder reports(edit.data());
    edit->end(false);
    QTest::keyClick(edit.data(), Qt::Key_Backspace);
    edit->hold_value(0x46);
    QTest::keyClick(edit.data(), Qt::Key_Z, Qt::ControlModifier);
    QCOMPARE(edit->text(), old_text);
    reports.clear();
    lose_focus(edit.data());
    QCOMPARE(edit->value(), 0x46u);
    QCOMPARE(reports.seen, CQvControlRecorder::Seen());
}

QTEST_MAIN(TestLineEdit)
#include "test_line_edit.moc"
