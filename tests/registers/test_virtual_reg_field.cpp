/*
 * Tests how a bit-field value moves between virtual registers, their fields and the sub-fields
 * that hold parts of those fields, and how the widgets built for them follow. A change reported by
 * a sub-field's control is cut into segments and written into the linked fields; a field that is
 * refreshed or committed spreads its bits back into its sub-fields. Current and last values are
 * kept apart, so many checks look at both before and after a commit. The tests that need objects
 * build their own rig, whose root object owns them and whose log record is compared with the
 * expected error text. Layouts have to be created before controls, captions or value edits can be
 * looked at.
 */
#include "core/global_consts.h"
#include "log_recorder.h"
#include "registers/virtual_reg.h"
#include "registers/virtual_reg_field.h"
#include "registers/virtual_reg_sub_field.h"
#include "widgets/check_box.h"
#include "widgets/combo_box.h"
#include "widgets/double_spin_box.h"
#include "widgets/int_spin_box.h"
#include "widgets/label.h"
#include "widgets/line_edit.h"
#include "widgets/status_button.h"

#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QIcon>
#include <QImage>
#include <QPointer>
#include <QTest>
#include <QToolButton>

#include <memory>

namespace {

using AttributeMap = QMap<QString, QString>;

// "k=v,k=v" as an attribute map.
AttributeMap attributes(const QString &text)
{
    AttributeMap map;
    // Skipping empty parts matters to field() below: its format string ends in a comma when no
    // extra text is given, and the empty last part would otherwise add an entry with an empty key.
    for (const QString &pair : text.split(QLatin1Char(','), Qt::SkipEmptyParts)) {
        // The key ends at the first '=' and the value is the whole rest. A key given twice keeps
        // its later value, so "default=4660,default=0x55" yields 0x55; field() relies on this to
        // let its extra text override what it sets itself.
        map.insert(pair.section(QLatin1Char('='), 0, 0), pair.section(QLatin1Char('='), 1));
    }
    return map;
}

// QIcon has no comparison of its own, so icons are rendered at one fixed size and compared as
// images.
QImage picture(const QIcon &icon)
{
    return icon.pixmap(16, 16).toImage();
}

// Virtual fields and sub-fields wired as the loader wires them, with a log
// record. Everything made here belongs to root.
struct SQvVirtualRig
{
    // Declared before root so that it is destroyed after it: the objects under root were given a
    // pointer to this log.
    CQvLogRecorder log;
    std::unique_ptr<QObject> root = std::make_unique<QObject>();

    // Makes a field whose current, default and last value are all the same number, so a test
    // starts with no pending change. The extra attributes come last in the text and win over the
    // ones set here.
    CQvVirtualRegField *field(const QString &name, quint32 value, quint16 width = 16, bool header = true,
                              const QString &extra = QString())
    {
        auto *made = new CQvVirtualRegField(root.get(), header, log.global());
        const AttributeMap map = attributes(
            QStringLiteral("name=%1,value=%2,default=%2,len=%3,%4").arg(name).arg(value).arg(width).arg(extra));
        made->parse_attributes(&map);
        // Length and width are separate properties of a field. The attribute text sets the length
        // and this call the width, here both to the same number.
        made->set_width(width);
        // Without this the last value would not match the current one, and checks such as "the
        // last value is still 0x1234" after a report would have no known starting point.
        made->set_last_value(value);
        return made;
    }

    // A sub-field from "k=v" attributes, with its "Fld" entries and "Det"
    // settings; linked to each field that an entry names.
    CQvVirtualRegSubField *sub(const QString &text, const QList<CQvVirtualRegField *> &fields,
                               const QStringList &segments, const QStringList &details = {})
    {
        auto *made = new CQvVirtualRegSubField(root.get(), log.global());
        const AttributeMap map = attributes(text);
        made->parse_attributes(&map);
        // Entry i belongs to field i, so the two lists must be in the same order. Entries beyond
        // the end of the field list are still added to the sub-field but stay without a link.
        for (int i = 0; i < segments.size(); ++i) {
            made->add_segment(attributes(segments.at(i)));
            if (i < fields.size()) {
                // The link is made in both directions: the sub-field needs the field to write its
                // reports into, and the field needs the sub-field to spread its own value.
                made->add_field(fields.at(i));
                fields.at(i)->add_sub_field(made);
            }
        }
        for (const QString &detail : details) {
            made->add_control_details(attributes(detail));
        }
        return made;
    }

    // Stands in for a control that reports a new value, so the path from sub-field to field can be
    // tested without building a layout. The signal is a local, valid only during the call.
    static void report(CQvVirtualRegSubField *sub_field, quint32 value)
    {
        SQvControlSignal signal;
        signal.value = value;
        sub_field->update_field(&signal);
    }
};

// The Active colour group is named so that the result does not depend on whether the widget is
// active or enabled at that moment.
QColor text_colour(const QWidget *widget)
{
    return widget->palette().color(QPalette::Active, QPalette::Text);
}

}  // namespace

// QtTest runs each slot that has a "_data" partner once per row of that partner, and the others
// once. Objects are made inside the test functions, so no state passes from one test or row to the
// next.
class CQvVirtualRegFieldTest : public QObject
{
    Q_OBJECT

private slots:
    void segments_data();
    void segments();
    void segment_masks_data();
    void segment_masks();
    void register_bytes_data();
    void register_bytes();
    void sub_field_into_one_field_data();
    void sub_field_into_one_field();
    void sub_field_into_two_fields();
    void field_into_sub_fields();
    void sub_field_controls_data();
    void sub_field_controls();
    void bit_labels_data();
    void bit_labels();
    void captions_follow_changes();
    void field_rows_and_header();
    void value_edit();
    void a_value_typed_stays_through_a_refresh_data();
    void a_value_typed_stays_through_a_refresh();
    void register_rows();
    void field_in_two_registers();
    void folding();
    void field_attributes();
};

// Each row asks either to get a segment, shifted down to bit 0, or to clear it in place. A segment
// that passes the width must log one message and still give a result for the bits that exist.
void CQvVirtualRegFieldTest::segments_data()
{
    QTest::addColumn<bool>("get");
    QTest::addColumn<uint>("value");
    QTest::addColumn<int>("width");
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<uint>("expected");
    QTest::addColumn<QString>("message");

    // Bits 4 to 11 of 0xABCD: shifted right by 4 it is 0xABC, and the low eight bits of that are
    // 0xBC.
    QTest::newRow("get") << true << 0xABCDu << 16 << 4 << 8 << 0xBCu << "";
    // The mask of bits 4 to 11 is 0x0FF0; taking it out of 0xABCD leaves 0xA00D.
    QTest::newRow("clear") << false << 0xABCDu << 16 << 4 << 8 << 0xA00Du << "";
    // Beyond the width only the bits below it: 10..15.
    QTest::newRow("get beyond the width") << true << 0xABCDu << 16 << 10 << 8 << 0x2Au
                                          << "2|1|Failed to get segment of field \"F\": start(10) + len(8) > bits(16).";
    // Bits 10 to 15 are cleared and the ten bits below them stay: 0xABCD & 0x03FF is 0x03CD.
    QTest::newRow("clear beyond the width")
        << false << 0xABCDu << 16 << 10 << 8 << 0x03CDu
        << "2|1|Failed to clear segment of field \"F\": start(10) + len(8) > bits(16).";
    QTest::newRow("get nothing") << true << 0xABCDu << 16 << 4 << 0 << 0u << "";
    QTest::newRow("clear nothing") << false << 0xABCDu << 16 << 4 << 0 << 0xABCDu << "";
    QTest::newRow("get the whole word") << true << 0x89ABCDEFu << 32 << 0 << 32 << 0x89ABCDEFu << "";
    QTest::newRow("clear the whole word") << false << 0x89ABCDEFu << 32 << 0 << 32 << 0u << "";
    // 0 + 40 does not pass a width of 40, so no message is due, although the value itself has just
    // 32 bits.
    QTest::newRow("length above 32 takes every bit") << true << 0x89ABCDEFu << 40 << 0 << 40 << 0x89ABCDEFu << "";
    // Shifting a 32-bit value by 32 is undefined in C++, so a start of 32 cannot be left to a
    // plain shift. The expected results are 0 for a get and the unchanged value for a clear.
    QTest::newRow("start 32 selects nothing") << true << 0x89ABCDEFu << 64 << 32 << 8 << 0u << "";
    QTest::newRow("start 32 clears nothing") << false << 0x89ABCDEFu << 64 << 32 << 8 << 0x89ABCDEFu << "";
    // 28 + 8 is within the width of 64, so nothing is logged. Of the eight bits asked for, the
    // value has bits 28 to 31, which hold 8.
    QTest::newRow("start 28 keeps the top bits") << true << 0x89ABCDEFu << 64 << 28 << 8 << 0x8u << "";
    // Start 200 and length 50 still fit the 8-bit parameters, while a width of 300 needs the
    // 16-bit one.
    QTest::newRow("wide field") << true << 0xFFu << 300 << 200 << 50 << 0u << "";
}

void CQvVirtualRegFieldTest::segments()
{
    QFETCH(bool, get);
    QFETCH(uint, value);
    QFETCH(int, width);
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(uint, expected);
    QFETCH(QString, message);

    SQvVirtualRig rig;
    // The value under test is passed as an argument, so the field's own value of 0 plays no part;
    // the field lends its name "F" to the message.
    CQvVirtualRegField *field = rig.field(QStringLiteral("F"), 0);
    const quint32 result = get ? field->get_segment(value, quint16(width), quint8(start), quint8(length))
                               : field->clear_segment(value, quint16(width), quint8(start), quint8(length));
    QCOMPARE(result, expected);
    // The whole record is compared, so an unexpected extra message fails the row just as a missing
    // one does.
    QCOMPARE(rig.log.take(), message.isEmpty() ? QStringList() : QStringList{message});
}

// Setting gives ones inside the segment and zeros elsewhere; clearing gives the complement. The
// rows past bit 31 pin down that the mask is cut off at 32 bits and does not wrap round.
void CQvVirtualRegFieldTest::segment_masks_data()
{
    QTest::addColumn<int>("start");
    QTest::addColumn<int>("length");
    QTest::addColumn<bool>("set");
    QTest::addColumn<uint>("mask");

    // Eight ones are 0xFF; moved up by 4 they become 0xFF0.
    QTest::newRow("set") << 4 << 8 << true << 0xFF0u;
    QTest::newRow("clear") << 4 << 8 << false << ~0xFF0u;
    QTest::newRow("set nothing") << 0 << 0 << true << 0u;
    QTest::newRow("clear nothing") << 0 << 0 << false << 0xFFFFFFFFu;
    QTest::newRow("set all") << 0 << 32 << true << 0xFFFFFFFFu;
    QTest::newRow("set beyond 32") << 0 << 200 << true << 0xFFFFFFFFu;
    // The segment would cover bits 28 to 35; bits 32 to 35 do not exist, which leaves the top
    // four.
    QTest::newRow("set the top") << 28 << 8 << true << 0xF0000000u;
    QTest::newRow("start 32") << 32 << 4 << true << 0u;
    QTest::newRow("clear from 32") << 32 << 4 << false << 0xFFFFFFFFu;
}

void CQvVirtualRegFieldTest::segment_masks()
{
    QFETCH(int, start);
    QFETCH(int, length);
    QFETCH(bool, set);
    QFETCH(uint, mask);
    QCOMPARE(make_segment_mask(quint8(start), quint8(length), set), mask);
}

void CQvVirtualRegFieldTest::register_bytes_data()
{
    QTest::addColumn<QStringList>("fields");  // "order,len,value"
    QTest::addColumn<bool>("result");
    QTest::addColumn<QByteArray>("bytes");

    // Order 1 goes before order 2 although it was added later, so 0xAB comes first. The 16-bit
    // value follows with its low byte first: 34, then 12.
    QTest::newRow("by order") << QStringList{"2,16,0x1234", "1,8,0xAB"} << true << QByteArray::fromHex("AB3412");
    // Whole bytes are counted, 12 / 8 = 1, so just the low byte 0x34 of the value appears.
    QTest::newRow("len 12 gives one byte") << QStringList{"0,12,0x1234"} << true << QByteArray::fromHex("34");
    QTest::newRow("len 40 repeats the first byte")
        << QStringList{"0,40,0x11223344"} << true << QByteArray::fromHex("4433221144");
    QTest::newRow("len 0 gives nothing") << QStringList{"0,0,0x12", "1,8,0x34"} << true << QByteArray::fromHex("34");
    // The field of order 0 moves to the front, and the two of order 1 keep the sequence in which
    // they were added, 01 then 02. The sort by order therefore has to be a stable one.
    QTest::newRow("equal orders keep the list order")
        << QStringList{"1,8,0x01", "0,8,0x00", "1,8,0x02"} << true << QByteArray::fromHex("000102");
    // A register without fields reports failure, unlike one with a field of length 0, which
    // succeeds and just adds no bytes.
    QTest::newRow("no fields") << QStringList() << false << QByteArray();
}

void CQvVirtualRegFieldTest::register_bytes()
{
    QFETCH(QStringList, fields);
    QFETCH(bool, result);
    QFETCH(QByteArray, bytes);

    SQvVirtualRig rig;
    auto *reg = new CQvVirtualReg(rig.root.get(), true, 3, rig.log.global());
    for (const QString &text : fields) {
        const QStringList parts = text.split(QLatin1Char(','));
        CQvVirtualRegField *field =
            rig.field(QStringLiteral("F"), 0, 16, true, QStringLiteral("order=%1").arg(parts.at(0)));
        // A second parse on the same field: it replaces length and value, and the order given by
        // the first parse has to survive, since this map does not mention it.
        const AttributeMap map = attributes(QStringLiteral("len=%1,value=%2").arg(parts.at(1), parts.at(2)));
        field->parse_attributes(&map);
        QVERIFY(reg->add_field(field));
    }
    // A null field is refused and must not count as an entry; the row without fields still expects
    // get_data_bytes to fail after this call.
    QVERIFY(!reg->add_field(nullptr));
    QList<uchar> out;
    QCOMPARE(reg->get_data_bytes(&out), result);
    QCOMPARE(reg->get_data_bytes(nullptr), false);
    QByteArray got;
    for (uchar byte : out) {
        got.append(char(byte));
    }
    // Compared as hex text so that a failure prints readable bytes.
    QCOMPARE(got.toHex(), bytes.toHex());
}

// The field starts at 0x1234 and the segment covers its bits 4 to 7. For 0x1A the low four bits,
// 0xA, replace the 3 there, giving 0x12A4; the 1 above them lies outside the segment and is
// dropped.
void CQvVirtualRegFieldTest::sub_field_into_one_field_data()
{
    QTest::addColumn<uint>("reported");
    QTest::addColumn<uint>("field");

    QTest::newRow("0xA") << 0xAu << 0x12A4u;
    QTest::newRow("0x1A keeps the neighbouring bits") << 0x1Au << 0x12A4u;
    QTest::newRow("0") << 0u << 0x1204u;
    QTest::newRow("all ones") << 0xFFFFFFFFu << 0x12F4u;
}

void CQvVirtualRegFieldTest::sub_field_into_one_field()
{
    QFETCH(uint, reported);
    QFETCH(uint, field);

    SQvVirtualRig rig;
    CQvVirtualRegField *target = rig.field(QStringLiteral("F"), 0x1234);
    // With a single linked field the segment is taken from bit 0 of the sub-field, and bitf=2 has
    // no effect: 0xA arrives as 0xA, not as 0xA >> 2. The start value 0x77 differs from each
    // reported value, so the first report always counts as a change.
    CQvVirtualRegSubField *sub =
        rig.sub(QStringLiteral("name=S,len=8,value=0x77"), {target}, {QStringLiteral("name=F,bitr=4,bitf=2,len=4")});
    SQvVirtualRig::report(sub, reported);
    // The sub-field keeps the reported number in full, even bits beyond the segment that the field
    // does not receive.
    QCOMPARE(sub->get_value(), reported);
    QCOMPARE(target->get_value(), field);
    // A report changes the current value and does not commit it.
    QCOMPARE(target->get_last_value(), 0x1234u);
    QCOMPARE(rig.log.take(), QStringList());

    // The same value again changes nothing.
    target->set_value(0x5555);
    SQvVirtualRig::report(sub, reported);
    QCOMPARE(target->get_value(), 0x5555u);
}

void CQvVirtualRegFieldTest::sub_field_into_two_fields()
{
    SQvVirtualRig rig;
    CQvVirtualRegField *a = rig.field(QStringLiteral("A"), 0x1234);
    CQvVirtualRegField *b = rig.field(QStringLiteral("B"), 0x1234);
    CQvVirtualRegSubField *sub =
        rig.sub(QStringLiteral("name=S,len=8"), {a, b},
                {QStringLiteral("name=A,bitr=0,bitf=0,len=4"), QStringLiteral("name=B,bitr=8,bitf=4,len=4")});
    // With two linked fields bitf selects the part for each. The low four bits of 0x5C, 0xC, go to
    // bits 0 to 3 of A: 0x123C. The upper four, 5, go to bits 8 to 11 of B: 0x1534.
    SQvVirtualRig::report(sub, 0x5C);
    QCOMPARE(a->get_value(), 0x123Cu);
    QCOMPARE(b->get_value(), 0x1534u);
    QCOMPARE(rig.log.take(), QStringList());

    // A segment beyond a field's width: the error names the field, and only
    // the field's own bits of the segment change (bits 6 and 7 take the
    // sub-field's bits 4 and 5); the field's other bits stay.
    CQvVirtualRegField *narrow = rig.field(QStringLiteral("N"), 0xFF, 8);
    CQvVirtualRegSubField *wide =
        rig.sub(QStringLiteral("name=W,len=8"), {a, narrow},
                {QStringLiteral("name=A,bitr=0,bitf=0,len=4"), QStringLiteral("name=N,bitr=6,bitf=4,len=4")});
    SQvVirtualRig::report(wide, 0x10);
    // Clearing bits 6 and 7 of 0xFF leaves 0x3F. The sub-field's upper four bits hold 1, which
    // lands on bit 6 as 0x40, so the result is 0x7F.
    QCOMPARE(narrow->get_value(), 0x7Fu);
    QCOMPARE(rig.log.take(), QStringList{"2|1|Failed to clear segment of field \"N\": start(6) + len(4) > bits(8)."});
}

void CQvVirtualRegFieldTest::field_into_sub_fields()
{
    SQvVirtualRig rig;
    CQvVirtualRegField *a = rig.field(QStringLiteral("A"), 0x1234);
    CQvVirtualRegField *b = rig.field(QStringLiteral("B"), 0x0000);
    CQvVirtualRegSubField *single =
        rig.sub(QStringLiteral("name=ONE,len=4"), {a}, {QStringLiteral("name=A,bitr=4,bitf=3,len=4")});
    CQvVirtualRegSubField *shared =
        rig.sub(QStringLiteral("name=TWO,len=8,value=0xFF"), {a, b},
                {QStringLiteral("name=A,bitr=0,bitf=0,len=4"), QStringLiteral("name=B,bitr=8,bitf=4,len=4")});
    // This sub-field has no segment, so no bits of A can reach it. It keeps its 9 through the
    // commit, yet the commit still copies that 9 into its last value.
    auto *loose = new CQvVirtualRegSubField(rig.root.get(), rig.log.global());
    loose->set_value(9);
    a->add_sub_field(loose);
    // A null sub-field must not enter the list, hence the size of 3 below.
    a->add_sub_field(nullptr);
    QCOMPARE(a->get_sub_fields().size(), 3);

    // A commit spreads and commits.
    QVERIFY(a->commit_value(true));
    // Bits 4 to 7 of 0x1234 hold 3. As in the test above, a sub-field linked to one field ignores
    // its bitf, here 3, and the bits arrive at bit 0.
    QCOMPARE(single->get_value(), 0x3u);
    QCOMPARE(single->get_last_value(), 0x3u);
    // The sub-field started as 0xFF. A replaces the low four bits with 4, and the upper four stay
    // 0xF because B has not been committed yet.
    QCOMPARE(shared->get_value(), 0xF4u);  // bits 0-3 from A's bits 0-3
    QCOMPARE(loose->get_value(), 9u);
    QCOMPARE(loose->get_last_value(), 9u);

    // A typed value spreads without committing.
    SQvControlSignal signal;
    signal.value = 0xABCD;
    // 0xABCD has 0xC in bits 4 to 7 and 0xD in bits 0 to 3, so the single sub-field becomes 0xC
    // and the shared one 0xFD, while the last values stay where the commit left them.
    a->refresh_field(&signal);
    QCOMPARE(a->get_value(), 0xABCDu);
    QCOMPARE(a->get_last_value(), 0x1234u);
    QCOMPARE(single->get_value(), 0xCu);
    QCOMPARE(single->get_last_value(), 0x3u);
    QCOMPARE(shared->get_value(), 0xFDu);
    // A missing signal must be tolerated; the low four bits of the shared sub-field are still 0xD
    // in the check after it.
    a->refresh_field(nullptr);

    // The second field's share goes to bits 4-7 of the shared sub-field.
    b->set_value(0x0A00);
    // The spread also happens when the argument is false. Bits 8 to 11 of 0x0A00 hold 0xA, which
    // goes to the upper half of 0xFD and gives 0xAD.
    QVERIFY(b->commit_value(false));
    QCOMPARE(shared->get_value(), 0xADu);
    QCOMPARE(rig.log.take(), QStringList());

    // History of committed values, at most 200.
    a->set_history_on(true);
    for (int i = 0; i < 205; ++i) {
        a->set_value(quint32(i));
        a->commit_value(true);
    }
    QCOMPARE(a->get_history().size(), 200);
    QCOMPARE(a->get_history().first(), 5u);
}

// In the last column -1 means that create_layout must fail, 0 that it succeeds with an empty
// layout, and 2 stands for a caption row with a control row below it.
void CQvVirtualRegFieldTest::sub_field_controls_data()
{
    QTest::addColumn<QString>("type");
    QTest::addColumn<QStringList>("details");
    QTest::addColumn<QString>("widget");  // class of the control, "" for none
    QTest::addColumn<QString>("message");
    QTest::addColumn<int>("rows");  // rows of the sub-field's layout

    const QString illegal = QStringLiteral("1|1|Failed to create layout of subfield \"S\": illegal control type(%1).");
    QTest::newRow("memory") << "Memory" << QStringList() << ""
                            << "" << 0;
    QTest::newRow("flag") << "Flag" << QStringList() << "CQvCheckBox"
                          << "" << 2;
    QTest::newRow("combo") << "Combo" << QStringList{"name=a,value=1"} << "CQvComboBox"
                           << "" << 2;
    QTest::newRow("label with the unit") << "Label" << QStringList{"value_type=SIGNIFICANT,formula=val*2,end=15"}
                                         << "CQvLabel"
                                         << "" << 2;
    QTest::newRow("status without colours") << "Status" << QStringList{"on_color=red"} << "CQvStatusButton"
                                            << "" << 2;
    QTest::newRow("edit without max") << "Edit" << QStringList() << "CQvLineEdit"
                                      << "" << 2;
    QTest::newRow("spin") << "Spin" << QStringList() << "CQvIntSpinBox"
                          << "" << 2;
    // A fractional interval is what switches a spin control to the floating-point box; the slide
    // row below, with interval 2, stays with the integer one.
    QTest::newRow("spin with interval 0.5") << "Spin" << QStringList{"interval=0.5"} << "CQvDoubleSpinBox"
                                            << "" << 2;
    QTest::newRow("slide") << "Slide" << QStringList{"interval=2"} << "CQvIntSpinBox"
                           << "" << 2;
    // These two names have type numbers of their own, 9 and 10, but no control can be built for
    // them. A name that is not known at all gets 11 and fails in the same way.
    QTest::newRow("spin slider") << "SpinSlide" << QStringList() << "" << illegal.arg(9) << -1;
    QTest::newRow("radio group") << "RadioGroup" << QStringList{"name=a,value=1"} << "" << illegal.arg(10) << -1;
    QTest::newRow("unknown type") << "Dial" << QStringList() << "" << illegal.arg(11) << -1;
    QTest::newRow("no segments") << "Flag" << QStringList() << ""
                                 << "1|1|Failed to create layout of subfield \"S\": missing register description info."
                                 << -1;
}

void CQvVirtualRegFieldTest::sub_field_controls()
{
    QFETCH(QString, type);
    QFETCH(QStringList, details);
    QFETCH(QString, widget);
    QFETCH(QString, message);
    QFETCH(int, rows);

    SQvVirtualRig rig;
    CQvVirtualRegField *field = rig.field(QStringLiteral("F"), 0);
    // The expected message also steers the setup: a row whose message contains "missing" gets no
    // segments. Rewording that message in the data would change what the row tests.
    const QStringList segments =
        message.contains("missing") ? QStringList() : QStringList{QStringLiteral("name=F,bitr=0,len=4")};
    CQvVirtualRegSubField *sub =
        rig.sub(QStringLiteral("name=S,len=4,unit=mV,default=3,writable=TRUE,tooltip=tip,type=") + type, {field},
                segments, details);
    QCOMPARE(sub->create_layout(), rows >= 0);
    QCOMPARE(rig.log.take(), message.isEmpty() ? QStringList() : QStringList{message});
    // After a failure no half-built layout may remain.
    if (rows < 0) {
        QCOMPARE(sub->get_layout(), nullptr);
        return;
    }
    QCOMPARE(sub->get_layout()->rowCount(), rows);
    QWidget *control = sub->get_control();
    // The Memory type succeeds without a control, so there is nothing to push a value into and
    // set_control_value has to say so.
    if (widget.isEmpty()) {
        QCOMPARE(control, nullptr);
        QVERIFY(!sub->set_control_value());
        return;
    }
    QCOMPARE(QString::fromLatin1(control->metaObject()->className()), widget);
    QCOMPARE(control->toolTip(), QStringLiteral("tip"));
    // The attributes give a default of 3 and no value, and a new control starts from the default.
    QCOMPARE(dynamic_cast<CQvValueControl *>(control)->value(), 3u);
    // Not a test for spin boxes as such: the flag is true for each control in these rows, the
    // check box and the label included, except the floating-point spin box.
    QCOMPARE(sub->is_integer_spin(), widget != "CQvDoubleSpinBox");
    // Editing controls in the normal weight, captions in bold; heights free.
    if (widget != "CQvLabel" && widget != "CQvStatusButton") {
        QCOMPARE(control->font().weight(), int(QFont::Normal));
        QCOMPARE(control->font().pointSize(), 8);
    }
    QCOMPARE(sub->get_name_label()->font().weight(), int(QFont::Bold));
    QCOMPARE(sub->get_name_label()->text(), QStringLiteral("S (mV)"));
    QVERIFY(control->maximumHeight() != 25);
    if (widget == "CQvStatusButton") {
        // The lamp sits in a grid of its own.
        QGridLayout *lamp =
            qobject_cast<QGridLayout *>(sub->get_layout()->itemAt(1, QFormLayout::SpanningRole)->layout());
        QVERIFY(lamp != nullptr);
        QCOMPARE(lamp->itemAtPosition(0, 0)->widget(), control);
    } else {
        QCOMPARE(sub->get_layout()->itemAt(1, QFormLayout::SpanningRole)->widget(), control);
    }
    if (widget == "CQvLabel") {
        // The formula val*2 turns the default 3 into 6, and the unit is appended.
        QCOMPARE(qobject_cast<QLabel *>(control)->text(), QStringLiteral("6 mV"));
    }
    if (widget == "CQvLineEdit") {
        auto *edit = qobject_cast<CQvLineEdit *>(control);
        QCOMPARE(edit->minimum(), 0);
    }

    // The control shows the sub-field's value; its reports come back.
    sub->set_value(5);
    QVERIFY(sub->set_control_value());
    if (widget != "CQvComboBox" && widget != "CQvCheckBox") {
        QCOMPARE(dynamic_cast<CQvValueControl *>(control)->value(), 5u);
    }
}

// The label joins the start as it is written and the computed end, start + len - 1. Bits 4 with
// length 4 give "Bit4-7", and length 0 at bit 3 gives 3 + 0 - 1 = 2. One number is shown when both
// read the same; "03" and "3" do not.
void CQvVirtualRegFieldTest::bit_labels_data()
{
    QTest::addColumn<QString>("segment");
    QTest::addColumn<bool>("bit_label");
    QTest::addColumn<QString>("text");

    QTest::newRow("leading zero") << "bitr=03,len=1" << true << "Bit03-3";
    QTest::newRow("length 0") << "bitr=3,len=0" << true << "Bit3-2";
    QTest::newRow("one bit") << "bitr=4,len=1" << true << "Bit4";
    QTest::newRow("range") << "bitr=4,len=4" << true << "Bit4-7";
    QTest::newRow("off") << "bitr=4,len=4" << false << "";
}

void CQvVirtualRegFieldTest::bit_labels()
{
    QFETCH(QString, segment);
    QFETCH(bool, bit_label);
    QFETCH(QString, text);

    SQvVirtualRig rig;
    CQvVirtualRegField *field = rig.field(QStringLiteral("F"), 0);
    CQvVirtualRegSubField *sub =
        rig.sub(QStringLiteral("name=S,len=4,type=Flag"), {field}, {QStringLiteral("name=F,") + segment});
    // Has to come before create_layout, which decides there whether the label is made.
    sub->set_bit_label(bit_label);
    QVERIFY(sub->create_layout());
    auto *row = qobject_cast<QGridLayout *>(sub->get_layout()->itemAt(0, QFormLayout::SpanningRole)->layout());
    QVERIFY(row != nullptr);
    // Without the bit label the name moves up to column 0, so no empty column is left in front of
    // it.
    if (!bit_label) {
        QCOMPARE(sub->get_bit_label(), nullptr);
        QCOMPARE(row->itemAtPosition(0, 0)->widget(), sub->get_name_label());
        return;
    }
    CQvLabel *label = sub->get_bit_label();
    QCOMPARE(label->text(), text);
    QCOMPARE(label->styleSheet(), QStringLiteral("color:Green"));
    QCOMPARE(row->itemAtPosition(0, 0)->widget(), label);
    QCOMPARE(row->itemAtPosition(0, 1)->widget(), sub->get_name_label());
    QCOMPARE(row->columnStretch(0), 1);
    QCOMPARE(row->columnStretch(1), 1);
    // The wide third column takes up most of the spare width, which keeps both captions at the
    // left.
    QCOMPARE(row->columnStretch(2), 10);
}

void CQvVirtualRegFieldTest::captions_follow_changes()
{
    SQvVirtualRig rig;
    CQvVirtualRegField *field = rig.field(QStringLiteral("F"), 0x1234);
    // Value, last value and default are all 3, and bits 4 to 7 of the field's 0x1234 are 3 too, so
    // field and sub-field agree before the first change.
    CQvVirtualRegSubField *sub =
        rig.sub(QStringLiteral("name=S,len=4,type=Spin,writable=TRUE,default=3,value=3,last_value=3"), {field},
                {QStringLiteral("name=F,bitr=4,len=4")}, {QStringLiteral("max=15")});
    // Creating the field's layout also creates those of its sub-fields, so the spin box exists
    // after this call.
    QVERIFY(field->create_layout());
    auto *spin = qobject_cast<CQvIntSpinBox *>(sub->get_control());
    QVERIFY(spin != nullptr);
    QVERIFY(spin->isEnabled());
    QCOMPARE(sub->get_name_label()->toolTip(), QStringLiteral("Current: 3\nLast: 3\nDefault: 3"));

    // A change of the control reaches the field and turns the caption red.
    QVERIFY(spin->set_value(10));
    QCOMPARE(sub->get_value(), 10u);
    QCOMPARE(field->get_value(), 0x12A4u);
    QCOMPARE(text_colour(sub->get_name_label()), QColor(Qt::red));
    // QLabel paints its text with the WindowText role, so this is the colour that is seen; Text is
    // checked beside it because both are set.
    QCOMPARE(sub->get_name_label()->palette().color(QPalette::WindowText), QColor(Qt::red));
    QCOMPARE(sub->get_name_label()->toolTip(), QStringLiteral("Current: 10\nLast: 3\nDefault: 3"));
    // The field shows the new value, in yellow until committed.
    QCOMPARE(field->get_value_edit()->text(), QStringLiteral("0x12A4"));
    QCOMPARE(field->get_value_edit()->palette().color(QPalette::Base), QColor(Qt::yellow));

    // A commit of the field makes both black and grey again.
    QVERIFY(field->commit_value(true));
    QCOMPARE(sub->get_last_value(), 10u);
    QCOMPARE(text_colour(sub->get_name_label()), QColor(Qt::black));
    QCOMPARE(field->get_value_edit()->palette().color(QPalette::Base), QColor(Qt::lightGray));
    QCOMPARE(spin->value(), 10u);
    QCOMPARE(rig.log.take(), QStringList());
}

// Seven sub-fields are offered, and five get a place, three to a row. D fails to build, and the
// stranger names another field; neither may leave a gap, so E follows C directly and opens the
// second row.
void CQvVirtualRegFieldTest::field_rows_and_header()
{
    SQvVirtualRig rig;
    CQvVirtualRegField *field = rig.field(QStringLiteral("F"), 0, 16, true, QStringLiteral("writable=TRUE"));
    QList<CQvVirtualRegSubField *> subs;
    subs << rig.sub(QStringLiteral("name=A,type=Flag,writable=TRUE"), {field}, {QStringLiteral("name=F,bitr=0,len=1")});
    subs << rig.sub(QStringLiteral("name=B,type=Flag"), {field}, {QStringLiteral("name=F,bitr=1,len=1")});
    subs << rig.sub(QStringLiteral("name=C,type=Memory"), {field}, {QStringLiteral("name=F,bitr=2,len=1")});
    subs << rig.sub(QStringLiteral("name=D,type=SpinSlide"), {field}, {QStringLiteral("name=F,bitr=3,len=1")});
    subs << rig.sub(QStringLiteral("name=E,type=Flag,writable=TRUE"), {field}, {QStringLiteral("name=F,bitr=4,len=1")});
    // A sub-field naming no existing field joins the field its first entry
    // names; one naming another field does not.
    auto *loose = new CQvVirtualRegSubField(rig.root.get(), rig.log.global());
    const AttributeMap loose_map = attributes(QStringLiteral("name=L,type=Flag"));
    loose->parse_attributes(&loose_map);
    loose->add_segment(attributes(QStringLiteral("name=F,bitr=5,len=1")));
    field->add_sub_field(loose);
    auto *stranger = new CQvVirtualRegSubField(rig.root.get(), rig.log.global());
    stranger->parse_attributes(&loose_map);
    stranger->add_segment(attributes(QStringLiteral("name=G,bitr=5,len=1")));
    field->add_sub_field(stranger);

    QVERIFY(field->create_layout());
    // Discards the messages of the build, where the control type of D is refused.
    rig.log.take();
    QFormLayout *body = field->get_body_layout();
    // A, B, C (Memory takes a column) | E, L.
    QCOMPARE(body->rowCount(), 2);
    auto *first = qobject_cast<QGridLayout *>(body->itemAt(0, QFormLayout::SpanningRole)->layout());
    auto *second = qobject_cast<QGridLayout *>(body->itemAt(1, QFormLayout::SpanningRole)->layout());
    QCOMPARE(first->count(), 3);
    QCOMPARE(second->count(), 2);
    QCOMPARE(second->itemAtPosition(0, 0)->layout(), subs.at(4)->get_layout());
    QCOMPARE(second->itemAtPosition(0, 1)->layout(), loose->get_layout());
    for (int c = 0; c < 3; ++c) {
        QCOMPARE(first->columnStretch(c), 1);
    }
    QCOMPARE(subs.at(0)->get_placed_in(), body);
    QCOMPARE(stranger->get_layout(), nullptr);
    // Enabled only when the field and the sub-field are writable.
    QVERIFY(subs.at(0)->get_control()->isEnabled());
    // B and L do not ask to be writable, so they stay disabled although the field itself is
    // writable.
    QVERIFY(!subs.at(1)->get_control()->isEnabled());
    QVERIFY(!loose->get_control()->isEnabled());

    // The group box: header row, line, body.
    QGroupBox *box = field->get_group_box();
    QCOMPARE(field->get_placed_widget(), box);
    auto *grid = qobject_cast<QGridLayout *>(box->layout());
    auto *header = qobject_cast<QGridLayout *>(grid->itemAtPosition(0, 0)->layout());
    QVERIFY(header != nullptr);
    QVERIFY(qobject_cast<QToolButton *>(header->itemAtPosition(0, 0)->widget()) != nullptr);
    QCOMPARE(header->itemAtPosition(0, 1)->widget(), field->get_name_label());
    QCOMPARE(header->itemAtPosition(0, 2)->widget(), field->get_value_edit());
    QCOMPARE(field->get_name_label()->text(), QStringLiteral("F"));
    QCOMPARE(field->get_name_label()->font().pointSize(), 10);
    QCOMPARE(qobject_cast<QFrame *>(grid->itemAtPosition(1, 0)->widget())->frameShape(), QFrame::HLine);
    int row = -1;
    int column = -1;
    int rows = -1;
    int columns = -1;
    grid->getItemPosition(grid->indexOf(field->get_body()), &row, &column, &rows, &columns);
    // The four numbers are joined into one text so that a failure shows the whole position: row 2,
    // column 0, spanning 98 rows and 1 column.
    QCOMPARE(QStringLiteral("%1,%2 %3x%4").arg(row).arg(column).arg(rows).arg(columns), QStringLiteral("2,0 98x1"));

    // Without the header there is no group box and no value edit.
    CQvVirtualRegField *bare = rig.field(QStringLiteral("H"), 7, 16, false);
    rig.sub(QStringLiteral("name=X,type=Flag"), {bare}, {QStringLiteral("name=H,bitr=0,len=1")});
    QVERIFY(bare->create_layout());
    QCOMPARE(bare->get_value_edit(), nullptr);
    QCOMPARE(bare->get_group_box(), nullptr);
    QCOMPARE(bare->get_placed_widget(), bare->get_body());
    // Refreshing must also succeed when there is no value edit to write to.
    QVERIFY(bare->refresh_display(true));

    // Without sub-fields nothing is built.
    CQvVirtualRegField *empty = rig.field(QStringLiteral("I"), 0);
    QVERIFY(!empty->create_layout());
    QCOMPARE(empty->get_body(), nullptr);
}

void CQvVirtualRegFieldTest::value_edit()
{
    for (const bool editable : {false, true}) {
        SQvVirtualRig rig;
        // The default 0x55 replaces the one field() sets, so the edit's first text can be told
        // apart from the current value 0x1234.
        CQvVirtualRegField *field = rig.field(QStringLiteral("F"), 0x1234, 16, true, QStringLiteral("default=0x55"));
        // Decides whether the value edit will be read-only, so it is set before the layout is
        // built.
        field->set_detail(editable);
        CQvVirtualRegSubField *sub =
            rig.sub(QStringLiteral("name=S,len=4,type=Label"), {field}, {QStringLiteral("name=F,bitr=4,len=4")});
        QVERIFY(field->create_layout());
        CQvLineEdit *edit = field->get_value_edit();
        // The edit shows the default until the first refresh.
        QCOMPARE(edit->text(), QStringLiteral("0x0055"));
        QCOMPARE(edit->isReadOnly(), !editable);
        QCOMPARE(edit->font().weight(), editable ? int(QFont::Normal) : int(QFont::Bold));
        QCOMPARE(edit->palette().color(QPalette::Base), QColor(Qt::lightGray));
        QVERIFY(field->refresh_display(true));
        QCOMPARE(edit->text(), QStringLiteral("0x1234"));

        // A typed value spreads into the sub-fields when the edit is
        // editable.
        QVERIFY(edit->set_value(0x00F0));
        QCOMPARE(field->get_value(), editable ? 0xF0u : 0x1234u);
        // 0xF0 has 0xF in bits 4 to 7. In the read-only case the sub-field is still 0, although
        // the field holds 3 in those bits: refresh_display updates the field's own display and
        // does not spread the value.
        QCOMPARE(sub->get_value(), editable ? 0xFu : 0u);
        QCOMPARE(edit->palette().color(QPalette::Base), editable ? QColor(Qt::yellow) : QColor(Qt::lightGray));
    }
}

void CQvVirtualRegFieldTest::a_value_typed_stays_through_a_refresh_data()
{
    QTest::addColumn<bool>("in_sub_field");
    QTest::addColumn<QString>("typed");
    // The field's value after the commit.
    QTest::addColumn<quint32>("committed");

    QTest::newRow("field's value edit") << false << "ABCD" << 0xABCDu;
    // The typed number equals the one the field held before the refresh. It still has to win over
    // 0x5678, so the commit must not be dropped as "nothing changed" by comparing with the old
    // value.
    QTest::newRow("field's value edit, the value held before typed again") << false << "1234" << 0x1234u;
    // The sub-field covers bits 4 to 7, so its 9 replaces the 7 of 0x5678, the value that arrived
    // in the meantime, and the rest of that value stays.
    QTest::newRow("sub-field edit") << true << "9" << 0x5698u;
    QTest::newRow("sub-field edit, the value held before typed again") << true << "3" << 0x5638u;
}

// A number typed into the field's editable value edit or into a sub-field's
// edit, not committed; meanwhile the field takes 0x5678 from the chip and
// shows it. The typed text stays, and its commit is what the field then
// holds.
void CQvVirtualRegFieldTest::a_value_typed_stays_through_a_refresh()
{
    QFETCH(bool, in_sub_field);
    QFETCH(QString, typed);
    QFETCH(quint32, committed);
    SQvVirtualRig rig;
    CQvVirtualRegField *field = rig.field(QStringLiteral("F"), 0x1234);
    field->set_detail(true);
    CQvVirtualRegSubField *sub = rig.sub(QStringLiteral("name=S,len=4,type=Edit"), {field},
                                         {QStringLiteral("name=F,bitr=4,len=4")}, {QStringLiteral("value_type=DECIMAL")});
    QVERIFY(field->create_layout());
    // This builds the sub-field's widgets a second time. The control is fetched further down,
    // after this call, because the sub-field keeps the one built last.
    QVERIFY(sub->create_layout());
    QVERIFY(field->refresh_display(true));
    QVERIFY(field->update_sub_fields(true));
    auto *edit = in_sub_field ? qobject_cast<QLineEdit *>(sub->get_control()) : field->get_value_edit();
    QVERIFY(edit != nullptr);
    // Selects the present text so that the typed keys replace it instead of being added to it.
    edit->selectAll();
    // Real key presses are needed: they leave the edit with typed text that is not committed,
    // which a call of set_value would not do.
    QTest::keyClicks(edit, typed);
    QVERIFY(field->set_value(0x5678));
    QVERIFY(field->refresh_display(true));
    QVERIFY(field->update_sub_fields(true));
    QCOMPARE(edit->text(), typed);
    // Return is what commits the typed text; up to here the field holds 0x5678.
    QTest::keyClick(edit, Qt::Key_Return);
    QCOMPARE(field->get_value(), committed);
}

void CQvVirtualRegFieldTest::register_rows()
{
    SQvVirtualRig rig;
    auto *reg = new CQvVirtualReg(rig.root.get(), true, 2, rig.log.global());
    const AttributeMap name = attributes(QStringLiteral("name=R"));
    QVERIFY(reg->parse_attributes(&name));
    QVERIFY(!reg->parse_attributes(nullptr));
    QCOMPARE(reg->get_name(), QStringLiteral("R"));
    // A register without fields has nothing to lay out and reports failure.
    QVERIFY(!reg->create_layout());
    QList<CQvVirtualRegField *> fields;
    for (int i = 0; i < 6; ++i) {
        CQvVirtualRegField *field = rig.field(QStringLiteral("F%1").arg(i), 0);
        // The fourth field has no sub-fields and takes no column.
        if (i != 3) {
            rig.sub(QStringLiteral("name=S,type=Flag"), {field}, {QStringLiteral("name=F%1,bitr=0,len=1").arg(i)});
        }
        reg->add_field(field);
        fields << field;
    }
    QVERIFY(reg->create_layout());
    QFormLayout *layout = reg->get_layout();
    QCOMPARE(layout->rowCount(), 3);
    QList<int> counts;
    for (int r = 0; r < layout->rowCount(); ++r) {
        auto *grid = qobject_cast<QGridLayout *>(layout->itemAt(r, QFormLayout::SpanningRole)->layout());
        counts << grid->count();
        QCOMPARE(grid->columnStretch(0), 1);
        QCOMPARE(grid->columnStretch(1), 1);
        QCOMPARE(grid->horizontalSpacing(), 2);
    }
    // Six fields in two columns, one of them without a place: F0 and F1, F2 and F4, then F5 alone.
    // Both columns keep a stretch of 1 even in the last row, so F5 does not spread over the full
    // width.
    QCOMPARE(counts, (QList<int>{2, 2, 1}));
    auto *last = qobject_cast<QGridLayout *>(layout->itemAt(2, QFormLayout::SpanningRole)->layout());
    QCOMPARE(last->itemAtPosition(0, 0)->widget(), fields.at(5)->get_group_box());

    // No columns count as one.
    auto *single = new CQvVirtualReg(rig.root.get(), false, 0, rig.log.global());
    // These fields already have widgets from the first register; being laid out again is allowed
    // and builds new ones.
    single->add_field(fields.at(0));
    single->add_field(fields.at(1));
    QVERIFY(single->create_layout());
    QCOMPARE(single->get_layout()->rowCount(), 2);
}

void CQvVirtualRegFieldTest::field_in_two_registers()
{
    SQvVirtualRig rig;
    CQvVirtualRegField *field = rig.field(QStringLiteral("F"), 0x1234);
    CQvVirtualRegSubField *sub = rig.sub(QStringLiteral("name=S,len=4,type=Spin,writable=TRUE"), {field},
                                         {QStringLiteral("name=F,bitr=4,len=4")}, {QStringLiteral("max=15")});
    QWidget first_page;
    QWidget second_page;
    auto *first = new CQvVirtualReg(rig.root.get(), true, 1, rig.log.global());
    auto *second = new CQvVirtualReg(rig.root.get(), true, 1, rig.log.global());
    first->add_field(field);
    second->add_field(field);
    QVERIFY(first->create_layout());
    // Done before the second build: setting the layout makes the page the parent of the widgets,
    // so they have an owner once the field moves on to new ones.
    first_page.setLayout(first->get_layout());
    // QPointer turns null when its object is deleted, which is how the checks below tell a widget
    // that lives on from one that is gone.
    QPointer<QGroupBox> first_box = field->get_group_box();
    QPointer<QWidget> first_control = sub->get_control();
    QVERIFY(second->create_layout());
    second_page.setLayout(second->get_layout());
    // The field and the sub-field keep the widgets built last; the earlier
    // ones stay on the first page.
    QVERIFY(!first_box.isNull());
    QVERIFY(first_page.isAncestorOf(first_box));
    QVERIFY(second_page.isAncestorOf(field->get_group_box()));
    QVERIFY(first_control != sub->get_control());
    QVERIFY(second_page.isAncestorOf(sub->get_control()));
    // Only the last widgets follow a new value.
    field->set_value(0x1254);
    QVERIFY(field->commit_value(true));
    QCOMPARE(qobject_cast<CQvIntSpinBox *>(sub->get_control())->value(), 5u);
    QCOMPARE(qobject_cast<CQvIntSpinBox *>(first_control.data())->value(), 0u);
    // The earlier control still writes into the field.
    QVERIFY(qobject_cast<CQvIntSpinBox *>(first_control.data())->set_value(7));
    QCOMPARE(field->get_value(), 0x1274u);

    // Destroying the field takes its last widgets off the page.
    QPointer<QGroupBox> second_box = field->get_group_box();
    // Deleting the field by hand is allowed although root owns it, since a QObject leaves its
    // parent's list when it is destroyed and root will not delete it again.
    delete field;
    QVERIFY(second_box.isNull());
    QVERIFY(!first_box.isNull());
}

void CQvVirtualRegFieldTest::folding()
{
    SQvVirtualRig rig;
    CQvVirtualRegField *field = rig.field(QStringLiteral("F"), 0);
    rig.sub(QStringLiteral("name=S,type=Flag"), {field}, {QStringLiteral("name=F,bitr=0,len=1")});
    QVERIFY(field->create_layout());
    QWidget page;
    auto *layout = new QFormLayout(&page);
    layout->addRow(field->get_group_box());
    // isVisible is true for a widget only if its ancestors are shown as well, so without this the
    // visibility checks on the body could not pass.
    page.show();

    auto *fold = qobject_cast<QToolButton *>(field->get_header_button(QStringLiteral("fold")));
    QVERIFY(fold != nullptr);
    QCOMPARE(fold->toolTip(), QStringLiteral("Collapse/Expand"));
    QCOMPARE(fold->size(), QSize(20, 20));
    const QImage shown = picture(QIcon(g_icon_fold));
    const QImage hidden = picture(QIcon(g_icon_unfold));
    // Guards the icon checks below: if a picture failed to load or both were the same, comparing
    // with them would prove nothing.
    QVERIFY(!shown.isNull() && shown != hidden);
    QCOMPARE(picture(fold->icon()), shown);
    QVERIFY(field->get_body()->isVisible());
    fold->click();
    QVERIFY(field->is_folded());
    QVERIFY(!field->get_body()->isVisible());
    QCOMPARE(picture(fold->icon()), hidden);
    fold->click();
    QVERIFY(!field->is_folded());
    QVERIFY(field->get_body()->isVisible());
    QCOMPARE(picture(fold->icon()), shown);
    QCOMPARE(virtual_field_header_buttons.size(), 1);
    // The key is the folded state: a folded field shows the icon for unfolding.
    QCOMPARE(virtual_field_fold_icons.value(true), g_icon_unfold);
}

void CQvVirtualRegFieldTest::field_attributes()
{
    SQvVirtualRig rig;
    auto *field = new CQvVirtualRegField(rig.root.get(), true, rig.log.global());
    QVERIFY(!field->parse_attributes(nullptr));
    // Before any attributes are read, a field is readable and writable and 8 bits wide.
    QVERIFY(field->is_readable());
    QVERIFY(field->is_writable());
    QCOMPARE(field->get_width(), quint16(8));
    const AttributeMap map =
        attributes(QStringLiteral("name=F,len=70000,order=x,readable=true,writable=FALSE,value=0b101,default=0x10"));
    QVERIFY(field->parse_attributes(&map));
    // The length is cut to 16 bits: 70000 - 65536 = 4464.
    QCOMPARE(field->get_len(), quint16(70000 & 0xFFFF));
    // Text that is not a number counts as 0.
    QCOMPARE(field->get_order(), quint16(0));
    // The two flags are written in different case, "true" and "FALSE", and both must be
    // understood.
    QVERIFY(field->is_readable());
    QVERIFY(!field->is_writable());
    QCOMPARE(field->get_value(), 5u);
    QCOMPARE(field->get_default(), 16u);

    auto *sub = new CQvVirtualRegSubField(rig.root.get(), rig.log.global());
    QVERIFY(!sub->parse_attributes(nullptr));
    const AttributeMap sub_map = attributes(QStringLiteral(
        "name=S,unit=V,enable=TRUE,readable=TRUE,writable=true,default=0x12,last_value=3,value=b11,len=0x104,"
        "type=Edit,tooltip=t"));
    QVERIFY(sub->parse_attributes(&sub_map));
    // The length of a sub-field has 8 bits, so 0x104 becomes 4.
    QCOMPARE(sub->get_len(), quint8(4));
    QCOMPARE(sub->get_type(), 7);
    // "b11" is read as binary, with or without the leading 0 that the field's "0b101" has.
    QCOMPARE(sub->get_value(), 3u);
    QCOMPARE(sub->get_default(), 0x12u);
    QCOMPARE(sub->get_last_value(), 3u);
    QVERIFY(sub->is_enable() && sub->is_readable() && sub->is_writable());
    QCOMPARE(sub->caption_text(), QStringLiteral("S (V)"));

    // History when refreshed with history on.
    sub->set_history_on(true);
    sub->set_history_capacity(2);
    for (quint32 v : {1u, 2u, 3u}) {
        sub->set_value(v);
        QVERIFY(sub->refresh());
    }
    // Three refreshes with room for two: the oldest value, 1, is dropped.
    QCOMPARE(sub->get_history(), (QList<quint32>{2, 3}));
    sub->set_history_capacity(0);
    // With no room at all nothing can be stored, and the call reports that.
    QVERIFY(!sub->store_history());
    // No layout was created for this sub-field, so there is neither a caption nor a control to
    // update, and both calls return false.
    QVERIFY(!sub->refresh_caption());
    QVERIFY(!sub->set_control_tooltip());
}

// Provides the QApplication that widgets need. The moc include after it is required because a
// class with Q_OBJECT is defined in this source file and not in a header.
QTEST_MAIN(CQvVirtualRegFieldTest)
#include "test_virtual_reg_field.moc"
