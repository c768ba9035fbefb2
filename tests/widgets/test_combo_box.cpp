/*
 * Checks a CQvComboBox whose entries pair a raw value with a name, given as a list, computed from
 * a formula, or both. A raw value without an entry is shown through one extra item, "Reserved".
 * Long lists put only a window of items around the current entry into the combo box, so an item
 * index and an entry index can differ. Helpers build the box and read its items, and a
 * CQvControlRecorder attached after the setup gathers the reports that each test compares.
 */
#include "widgets/combo_box.h"

#include "control_recorder.h"
#include "support/stdout_capture.h"

#include <QLineEdit>
#include <QWheelEvent>
#include <QtTest>

namespace {

const QvEntryList kOffOn{{0, QStringLiteral("Off")}, {1, QStringLiteral("On")}};

// The box has no parent, so the caller owns it; the tests hold it in a QScopedPointer. It starts
// with the wheel off and reports on, which the tests of those two flags rely on.
CQvComboBox *make_box(const QvEntryList &entries, quint32 value = 0, bool editable = false)
{
    return new CQvComboBox(nullptr, QStringLiteral("box"), QString(), editable, false, true, value, entries);
}

// The start of the range is also passed as the initial raw value, so the box opens on the first
// computed entry.
CQvComboBox *make_formula_box(const QString &formula, quint16 start, quint16 end, bool is_signed = false,
                              quint8 bits = 16, const QString &unit = QString(),
                              const QvEntryList &given = QvEntryList())
{
    return new CQvComboBox(nullptr, QStringLiteral("box"), unit, false, false, true, start, given, formula, start, end,
                           is_signed, bits);
}

// Raw value, position and name agree in these lists: entry 7 has raw value 7 and the name e7. A
// wrong window offset therefore shows up at once in the item text.
QvEntryList numbered(int count)
{
    QvEntryList entries;
    for (int i = 0; i < count; ++i) {
        entries.append(qMakePair(quint32(i), QStringLiteral("e%1").arg(i)));
    }
    return entries;
}

// Reads the items that are really in the combo box. For a windowed list that is the window, not
// the full list.
QStringList item_texts(const QComboBox &box)
{
    QStringList texts;
    for (int i = 0; i < box.count(); ++i) {
        texts.append(box.itemText(i));
    }
    return texts;
}

void type_and_enter(CQvComboBox *box, const QString &text)
{
    // Selecting everything first makes the typed text replace the old name instead of extending
    // it.
    box->lineEdit()->selectAll();
    QTest::keyClicks(box, text);
    QTest::keyClick(box, Qt::Key_Return);
}

// The event goes straight to the widget and is handled before the call returns. A delta of 120 is
// one notch of a usual wheel, and a negative one moves to a later entry.
void send_wheel(QWidget *widget, int delta)
{
    const QPointF pos(widget->width() / 2, widget->height() / 2);
    QWheelEvent event(pos, widget->mapToGlobal(pos.toPoint()), QPoint(), QPoint(0, delta), Qt::NoButton, Qt::NoModifier,
                      Qt::NoScrollPhase, false);
    QApplication::sendEvent(widget, &event);
}

}  // namespace

class TestComboBox : public QObject
{
    Q_OBJECT

private slots:
    void construction();
    void set_value_and_reserved_entry();
    void set_value_of_recorded_value_does_nothing();
    void formula_entries_data();
    void formula_entries();
    void formula_with_given_entries();
    void unit_tooltip_and_names();
    void update_formula_checks();
    void formula_decimals();
    void windowed_long_list();
    void windowed_reserved_entry();
    void typed_names();
    void wheel_flag();
    void empty_box();
    void signal_flag_off();
    void set_items();
    void line_rule();
};

void TestComboBox::construction()
{
    QScopedPointer<CQvComboBox> box(make_box(kOffOn, 1));
    QCOMPARE(item_texts(*box), (QStringList{"Off", "On"}));
    QCOMPARE(box->currentText(), QStringLiteral("On"));
    QCOMPARE(box->value(), 1u);
    QCOMPARE(box->text(), QStringLiteral("On"));
    QCOMPARE(box->name(), QStringLiteral("box"));
    QVERIFY(box->toolTip().isEmpty());
    QCOMPARE(box->itemData(1).value<quint32>(), 1u);

    // An initial value without an entry is shown through the placeholder.
    QScopedPointer<CQvComboBox> reserved(make_box(kOffOn, 7));
    QCOMPARE(item_texts(*reserved), (QStringList{"Off", "On", "Reserved"}));
    QCOMPARE(reserved->value(), 7u);
    QCOMPARE(reserved->text(), QStringLiteral("Reserved"));
}

void TestComboBox::set_value_and_reserved_entry()
{
    QScopedPointer<CQvComboBox> box(make_box(kOffOn));
    CQvControlRecorder recorder(box.data());

    QVERIFY(box->set_value(1));
    QCOMPARE(box->currentText(), QStringLiteral("On"));
    QVERIFY(box->set_value(5));
    // No entry has raw value 5, so a placeholder is added at index 2 and carries the 5 as its item
    // data.
    QCOMPARE(item_texts(*box), (QStringList{"Off", "On", "Reserved"}));
    QCOMPARE(box->currentText(), QStringLiteral("Reserved"));
    QCOMPARE(box->itemData(2).value<quint32>(), 5u);

    // The placeholder is reused, and the new raw value is recorded and
    // reported although the shown item stays the same.
    QVERIFY(box->set_value(6));
    QCOMPARE(box->count(), 3);
    QCOMPARE(box->itemData(2).value<quint32>(), 6u);
    QCOMPARE(box->value(), 6u);

    // Going back to a known value leaves the placeholder in the list, still holding 6. The choice
    // of index 2 further down depends on that.
    QVERIFY(box->set_value(0));
    QCOMPARE(box->currentText(), QStringLiteral("Off"));
    QCOMPARE(recorder.seen,
             (CQvControlRecorder::Seen{seen(1, "On"), seen(5, "Reserved"), seen(6, "Reserved"), seen(0, "Off")}));

    // A user choice of the placeholder reports its current raw value.
    recorder.clear();
    box->setCurrentIndex(2);
    QCOMPARE(recorder.seen, CQvControlRecorder::Seen{seen(6, "Reserved")});
}

void TestComboBox::set_value_of_recorded_value_does_nothing()
{
    QScopedPointer<CQvComboBox> box(make_box(numbered(30), 3));
    CQvControlRecorder recorder(box.data());
    // The changed line serves as a marker. If set_value(3) applied the recorded value again, it
    // would write e3 back over e9.
    box->lineEdit()->setText(QStringLiteral("e9"));
    QVERIFY(box->set_value(3));
    QCOMPARE(box->lineEdit()->text(), QStringLiteral("e9"));
    QVERIFY(recorder.seen.isEmpty());
}

void TestComboBox::formula_entries_data()
{
    QTest::addColumn<QString>("formula");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("end");
    QTest::addColumn<bool>("is_signed");
    QTest::addColumn<int>("bits");
    QTest::addColumn<QStringList>("names");
    QTest::addColumn<QString>("tooltip");
    // All names get as many decimals as the longest result needs. 0.5 and 1.5 need one, so 0 and 1
    // are written as 0.0 and 1.0.
    QTest::newRow("halves") << "val/2" << 0 << 3 << false << 16 << QStringList{"0.0", "0.5", "1.0", "1.5"}
                            << "[0.0, 1.5]";
    QTest::newRow("whole") << "val*3" << 1 << 2 << false << 16 << QStringList{"3", "6"} << "[3, 6]";
    // Read as 8-bit two's complement, 254 is 254 - 256 = -2 and 255 is -1.
    QTest::newRow("signed") << "val" << 254 << 255 << true << 8 << QStringList{"-2", "-1"} << "[-2, -1]";
    // The sign is applied to val before the formula: 2 * -1 = -2, not 2 * 255. With a single entry
    // the tooltip shows one number instead of a pair.
    QTest::newRow("signed after operator") << "2*val" << 255 << 255 << true << 8 << QStringList{"-2"} << "[-2]";
    // With a width of 0 bits there is no sign bit to read, so 255 stays 255 although the range is
    // marked as signed.
    QTest::newRow("signed without bits") << "val" << 255 << 255 << true << 0 << QStringList{"255"} << "[255]";
    // Results this large must be written out in full, without an exponent. The range also ends at
    // the largest quint16, where a 16-bit counter stepping past the end would wrap to 0.
    QTest::newRow("results above 1e6") << "val*100" << 65534 << 65535 << false << 16
                                       << QStringList{"6553400", "6553500"} << "[6553400, 6553500]";
    QTest::newRow("mixed decimals") << "val/4" << 1 << 2 << false << 16 << QStringList{"0.25", "0.50"}
                                    << "[0.25, 0.50]";
}

void TestComboBox::formula_entries()
{
    QFETCH(QString, formula);
    QFETCH(int, start);
    QFETCH(int, end);
    QFETCH(bool, is_signed);
    QFETCH(int, bits);
    QFETCH(QStringList, names);
    QFETCH(QString, tooltip);

    QScopedPointer<CQvComboBox> box(make_formula_box(formula, quint16(start), quint16(end), is_signed, quint8(bits)));
    QCOMPARE(item_texts(*box), names);
    QCOMPARE(box->toolTip(), tooltip);
    // Entries keep the raw value, not the two's complement reading.
    QCOMPARE(box->itemData(0).value<quint32>(), quint32(start));
    // The raw end value has to find the last entry, also in the signed rows, where its name shows
    // a negative number.
    QVERIFY(box->set_value(quint32(end)));
    QCOMPARE(box->text(), names.last());
}

void TestComboBox::formula_with_given_entries()
{
    QScopedPointer<CQvComboBox> named(make_formula_box(QStringLiteral("val"), 0, 1, false, 16, QString(),
                                                       QvEntryList{{100, QStringLiteral("Auto")}}));
    // Given entries come before the computed ones. Auto is not a number, so no range can be stated
    // and the tooltip stays empty.
    QCOMPARE(item_texts(*named), (QStringList{"Auto", "0", "1"}));
    QVERIFY(named->toolTip().isEmpty());

    QScopedPointer<CQvComboBox> numeric(
        make_formula_box(QStringLiteral("val"), 0, 1, false, 16, QString(), QvEntryList{{100, QStringLiteral("-5")}}));
    // The given name -5 reads as a number and joins the range, so the minimum is -5 and not the
    // computed 0.
    QCOMPARE(numeric->toolTip(), QStringLiteral("[-5, 1]"));
}

void TestComboBox::unit_tooltip_and_names()
{
    QScopedPointer<CQvComboBox> box(make_formula_box(QStringLiteral("val*2.5"), 0, 5, false, 16, QStringLiteral("dB")));
    // 5 * 2.5 = 12.5 needs one decimal, so the lower limit is 0.0. The unit follows each limit.
    QCOMPARE(box->toolTip(), QStringLiteral("[0.0dB, 12.5dB]"));
    QCOMPARE(box->unit(), QStringLiteral("dB"));

    // The unit is taken out of given names.
    QScopedPointer<CQvComboBox> given(
        new CQvComboBox(nullptr, QStringLiteral("g"), QStringLiteral("ms"), false, false, true, 0,
                        QvEntryList{{0, QStringLiteral("10ms")}, {1, QStringLiteral("20 ms")}}));
    // Only the unit itself is removed; the space in "20 ms" stays behind.
    QCOMPARE(item_texts(*given), (QStringList{"10", "20 "}));
    QVERIFY(given->minimumWidth() > 0);
}

void TestComboBox::update_formula_checks()
{
    QScopedPointer<CQvComboBox> box(make_formula_box(QStringLiteral("val"), 0, 2));
    CQvStdoutCapture capture;
    // A formula without val and an empty one are both refused. Each prints a message with no line
    // break after it, so the two texts run together in the capture, and the old entries stay.
    QVERIFY(!box->update_formula(QStringLiteral("x+1"), 0, 5));
    QVERIFY(!box->update_formula(QString(), 0, 5));
    QCOMPARE(capture.stop(), QStringLiteral("TypeError: Update 'formula' of control [box] with invalid value 'x+1'"
                                            "TypeError: Update 'formula' of control [box] with invalid value ''"));
    QCOMPARE(item_texts(*box), (QStringList{"0", "1", "2"}));

    // A start above the end is refused as well. The capture has already stopped, so only the
    // result and the unchanged list are checked.
    QVERIFY(!box->update_formula(QStringLiteral("val"), 5, 4));
    QCOMPARE(item_texts(*box), (QStringList{"0", "1", "2"}));

    box->setCurrentIndex(2);
    // Attached after the index was set, so the only report expected is the one caused by the new
    // formula.
    CQvControlRecorder recorder(box.data());
    QVERIFY(box->update_formula(QStringLiteral("val*10"), 0, 1));
    QCOMPARE(item_texts(*box), (QStringList{"0", "10"}));
    // The current entry lay beyond the new list: the last entry is taken.
    QCOMPARE(box->currentIndex(), 1);
    QCOMPARE(box->value(), 1u);
    QCOMPARE(recorder.seen, CQvControlRecorder::Seen{seen(1, "10")});
}

void TestComboBox::formula_decimals()
{
    QScopedPointer<CQvComboBox> box(make_formula_box(QStringLiteral("val/2"), 0, 3));
    box->set_formula_decimals(0);
    // The results 0, 0.5, 1 and 1.5 are rounded with halves going up. Rounding halves to the even
    // digit would give 0 for the second entry.
    QCOMPARE(item_texts(*box), (QStringList{"0", "1", "1", "2"}));
}

void TestComboBox::windowed_long_list()
{
    const QvEntryList entries = numbered(2000);
    QScopedPointer<CQvComboBox> box(make_box(entries, 500));
    QCOMPARE(box->count(), CQvComboBox::kWindowSize);
    // The window begins ten entries before the current one: 500 - 10 = 490, and its twenty items
    // end at 509. The current entry thus sits at index 10.
    QCOMPARE(box->itemText(0), QStringLiteral("e490"));
    QCOMPARE(box->itemText(19), QStringLiteral("e509"));
    QCOMPARE(box->currentIndex(), 10);
    QCOMPARE(box->value(), 500u);

    CQvControlRecorder recorder(box.data());
    QVERIFY(box->set_value(1995));
    // Near the end the window is cut short: it runs from 1995 - 10 = 1985 to the last entry, 1999,
    // which makes 15 items.
    QCOMPARE(box->count(), 15);
    QCOMPARE(box->itemText(0), QStringLiteral("e1985"));
    QCOMPARE(box->currentText(), QStringLiteral("e1995"));
    QVERIFY(box->set_value(5));
    // Ten before entry 5 would be below zero, so the window starts at entry 0 and the current
    // index is 5 instead of 10.
    QCOMPARE(box->itemText(0), QStringLiteral("e0"));
    QCOMPARE(box->currentIndex(), 5);
    QCOMPARE(recorder.seen, (CQvControlRecorder::Seen{seen(1995, "e1995"), seen(5, "e5")}));

    // Choosing an item of the window reports its entry.
    recorder.clear();
    box->setCurrentIndex(7);
    QCOMPARE(recorder.seen, CQvControlRecorder::Seen{seen(7, "e7")});

    // The line is writable for long lists; a typed name moves the window.
    recorder.clear();
    // e1500 is not among the items of the window, so the name has to be looked up in the full
    // list.
    type_and_enter(box.data(), QStringLiteral("e1500"));
    QCOMPARE(box->value(), 1500u);
    QCOMPARE(box->currentText(), QStringLiteral("e1500"));
    QCOMPARE(box->itemText(0), QStringLiteral("e1490"));
    // Only this report has to be among those seen; others on the way are allowed.
    QVERIFY(recorder.seen.contains(seen(1500, "e1500")));
}

void TestComboBox::windowed_reserved_entry()
{
    QScopedPointer<CQvComboBox> box(make_box(numbered(2000), 500));
    QVERIFY(box->set_value(70000));
    QCOMPARE(box->currentText(), QStringLiteral("Reserved"));
    QCOMPARE(box->value(), 70000u);
    // The placeholder follows the 2000 entries at position 2000. The window starts at 1990 and
    // ends with the placeholder, which makes 11 items.
    QCOMPARE(box->count(), 11);
    QVERIFY(box->set_value(70001));
    QCOMPARE(box->value(), 70001u);
    QCOMPARE(box->currentText(), QStringLiteral("Reserved"));
    QVERIFY(box->set_value(3));
    QCOMPARE(box->currentText(), QStringLiteral("e3"));

    // One placeholder more makes a list of 1024 entries a windowed one.
    QScopedPointer<CQvComboBox> edge(make_box(numbered(CQvComboBox::kWindowThreshold), 0));
    // Exactly at the threshold the list is still shown whole.
    QCOMPARE(edge->count(), CQvComboBox::kWindowThreshold);
    QVERIFY(edge->set_value(99999));
    // The placeholder is the last entry, so the window holds the entries leading up to it and the
    // placeholder itself.
    QCOMPARE(edge->count(), CQvComboBox::kWindowLead + 1);
    QCOMPARE(edge->currentText(), QStringLiteral("Reserved"));
    QCOMPARE(edge->value(), 99999u);
}

void TestComboBox::typed_names()
{
    QScopedPointer<CQvComboBox> box(make_box(kOffOn, 0, true));
    CQvControlRecorder recorder(box.data());

    type_and_enter(box.data(), QStringLiteral("nothing"));
    QCOMPARE(box->lineEdit()->text(), QStringLiteral("Off"));
    // An editable QComboBox by default adds an unknown text as a new item on Enter. Here the list
    // must keep its two entries, and the line goes back to the current name.
    QCOMPARE(box->count(), 2);
    QVERIFY(recorder.seen.isEmpty());

    type_and_enter(box.data(), QStringLiteral("On"));
    QCOMPARE(box->currentText(), QStringLiteral("On"));
    QCOMPARE(box->count(), 2);
    QCOMPARE(recorder.seen, CQvControlRecorder::Seen{seen(1, "On")});
}

void TestComboBox::wheel_flag()
{
    QScopedPointer<CQvComboBox> box(make_box(numbered(5), 2));
    box->show();
    QVERIFY(QTest::qWaitForWindowExposed(box.data()));
    send_wheel(box.data(), -120);
    // The wheel is off at first, so the same notch that moves the box to 3 further down has no
    // effect yet.
    QCOMPARE(box->value(), 2u);

    box->set_wheel_enabled(true);
    QVERIFY(box->is_wheel_enabled());
    send_wheel(box.data(), -120);
    QCOMPARE(box->value(), 3u);
}

void TestComboBox::empty_box()
{
    // Without entries not even the placeholder is made: the initial 4 is dropped and the value
    // reads 0.
    QScopedPointer<CQvComboBox> box(make_box(QvEntryList(), 4));
    CQvControlRecorder recorder(box.data());
    QCOMPARE(box->value(), 0u);
    QVERIFY(box->text().isEmpty());
    // The call answers true although nothing changes, so its result does not tell whether the
    // value was taken.
    QVERIFY(box->set_value(3));
    QCOMPARE(box->value(), 0u);
    QCOMPARE(box->count(), 0);
    QVERIFY(recorder.seen.isEmpty());
}

void TestComboBox::signal_flag_off()
{
    QScopedPointer<CQvComboBox> box(make_box(kOffOn));
    CQvControlRecorder recorder(box.data());
    box->set_signal_enabled(false);
    QVERIFY(!box->is_signal_enabled());
    // With the flag off, values set from code and through the index are still recorded. emit_value
    // then returns false and reports nothing.
    QVERIFY(box->set_value(1));
    box->setCurrentIndex(0);
    QCOMPARE(box->value(), 0u);
    QVERIFY(box->set_value(1));
    QVERIFY(!box->emit_value());
    QVERIFY(recorder.seen.isEmpty());

    // Switching reports back on does not deliver the earlier changes; the single report below
    // comes from emit_value.
    box->set_signal_enabled(true);
    QVERIFY(box->emit_value());
    QCOMPARE(recorder.seen, CQvControlRecorder::Seen{seen(1, "On")});
}

void TestComboBox::set_items()
{
    QScopedPointer<CQvComboBox> box(make_box(numbered(5), 4));
    // An empty list is refused and the five old entries stay.
    QVERIFY(!box->set_items(QvEntryList()));
    QCOMPARE(box->count(), 5);

    CQvControlRecorder recorder(box.data());
    // The current index 4 lies beyond the new list, so the last entry is taken and reported, just
    // as after update_formula.
    QVERIFY(box->set_items(kOffOn));
    QCOMPARE(item_texts(*box), (QStringList{"Off", "On"}));
    QCOMPARE(box->value(), 1u);
    QCOMPARE(box->currentText(), QStringLiteral("On"));
    QCOMPARE(recorder.seen, CQvControlRecorder::Seen{seen(1, "On")});

    // The second flag switches the wheel on. Raw value 9 has no entry among e0 to e2, so the
    // placeholder is added as the fourth item.
    box->set_items_with(false, true, false, 9, numbered(3));
    QVERIFY(box->is_wheel_enabled());
    QCOMPARE(item_texts(*box), (QStringList{"e0", "e1", "e2", "Reserved"}));
    QCOMPARE(box->value(), 9u);
    QCOMPARE(box->text(), QStringLiteral("Reserved"));
}

void TestComboBox::line_rule()
{
    // At exactly the threshold the line is still read-only. One entry more makes it writable, even
    // without the editable flag.
    QScopedPointer<CQvComboBox> short_list(make_box(numbered(CQvComboBox::kWritableThreshold)));
    QVERIFY(short_list->lineEdit()->isReadOnly());

    QScopedPointer<CQvComboBox> editable(make_box(numbered(3), 0, true));
    QVERIFY(!editable->lineEdit()->isReadOnly());

    QScopedPointer<CQvComboBox> long_list(make_box(numbered(CQvComboBox::kWritableThreshold + 1)));
    QVERIFY(!long_list->lineEdit()->isReadOnly());
    // The call returns true while it disables the box, so the result is not the new enabled state.
    QVERIFY(long_list->set_enabled(false));
    QVERIFY(!long_list->isEnabled());
}

QTEST_MAIN(TestComboBox)
#include "test_combo_box.moc"
