// Connect and reset sequences of the sensor configuration file: the
// elements of a sequence and the communication step each one becomes.

#include <QtTest>

#include "comm/comm_types.h"
#include "core/text_cipher.h"
#include "core/xml_operate.h"
#include "sensor/sensor_sequence.h"

namespace {

// The tests use only the address of this function and of check_other: they are registered as
// handlers and compared with the pointer a step ends up holding. The return values play no part in
// any result here.
bool check_id(void *, SQvCommRxParam *)
{
    return true;
}

bool check_other(void *, SQvCommRxParam *)
{
    return false;
}

// A file in the folder holding text.
QString write_file(const QTemporaryDir &folder, const QString &name, const QByteArray &text)
{
    // Gives the full path, or an empty string when the file can't be opened or takes fewer bytes
    // than asked. Truncate lets a test write the same name again and replace the whole content,
    // which the_file_is_read_once relies on. The file is closed when this function returns, so its
    // text is on disk before a caller loads it.
    const QString path = folder.filePath(name);
    QFile file(path);
    if (!file.open(QIODevice::WriteOnly | QIODevice::Truncate) || file.write(text) != text.size())
        return QString();
    return path;
}

// The element <Step .../> with the given attribute text, as the first child
// of a "Connect" element.
QDomElement element_of(QDomDocument &document, const QString &attributes)
{
    // The document belongs to the caller because the returned element is a node of it and must not
    // outlive it. Empty attribute text gives a bare Step element, which is how the "no name" row
    // is made.
    document.setContent(QStringLiteral("<Root><Connect><Step %1/></Connect></Root>").arg(attributes));
    return document.documentElement().firstChildElement().firstChildElement();
}

}  // namespace

// Lets a list of numbers be a test column, since addColumn and QFETCH carry values through Qt's
// meta-type system. It has to stand at global scope, outside the unnamed namespace.
Q_DECLARE_METATYPE(QList<quint32>)

class CQvSensorSequenceTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs the function of the same name without "_data" once per row, and QFETCH finds
    // the columns by name, so a renamed column must change in both. The rows take keywords from
    // different families: a number can repeat between them, as 3 does for BY_V2 and SOFT_IIC.
    void keyword_map_numbers_data()
    {
        QTest::addColumn<QString>("keyword");
        QTest::addColumn<int>("number");
        QTest::newRow("frame protocol") << "BY_V2" << 3;
        QTest::newRow("device protocol") << "BY_SOC" << 1;
        QTest::newRow("bus") << "SOFT_IIC" << 3;
        QTest::newRow("byte order") << "BIG_ENDIAN" << 1;
        QTest::newRow("acknowledge") << "ACK_ENABLE" << 1;
        QTest::newRow("step kind") << "CONTROL_GLOBAL" << 4;
        QTest::newRow("test item field") << "UT_STATE" << 2;
    }

    void keyword_map_numbers()
    {
        QFETCH(QString, keyword);
        QFETCH(int, number);
        const QMap<QString, qint32> &map = CQvSensorSequence::keyword_map();
        // Pins the size of the whole map, so a keyword added or removed fails here even when no
        // row names it.
        QCOMPARE(map.size(), 22);
        // Asked separately because value() returns 0 for a missing keyword, which would hide the
        // real cause of a failure.
        QVERIFY(map.contains(keyword));
        QCOMPARE(map.value(keyword), number);
    }

    void step_from_element_data()
    {
        QTest::addColumn<QString>("attributes");
        // What build_step returns. The other columns are checked for refused steps too, so
        // build_step must fill the step before it turns it down.
        QTest::addColumn<bool>("kept");
        QTest::addColumn<quint32>("kind");
        QTest::addColumn<quint32>("address");
        QTest::addColumn<quint32>("count");
        QTest::addColumn<QList<quint32>>("data");
        QTest::addColumn<int>("delay");
        QTest::newRow("write of two registers")
            << R"(comm_type="WRITE_REGS" init_position="0x10" offset_num="2" comm_data_lst="0x1,0x2" delay="5")" << true
            << 1u << 0x10u << 2u << QList<quint32>{1, 2} << 5;
        // A missing comm_data_lst becomes a single word 0, which is enough for a count of 1.
        QTest::newRow("read of one register needs no data")
            << R"(comm_type="READ_REGS" init_position="0x20" offset_num="1")" << true << 0u << 0x20u << 1u
            << QList<quint32>{0} << 0;
        // The same single 0 is one word against three registers, so the step is refused while its
        // address and count are still filled in.
        QTest::newRow("read of three registers without data is dropped")
            << R"(comm_type="READ_REGS" init_position="0x20" offset_num="3")" << false << 0u << 0x20u << 3u
            << QList<quint32>{0} << 0;
        // A missing offset_num is a count of 0, which any data list satisfies.
        QTest::newRow("no register count")
            << R"(comm_type="READ_REGS" init_position="0x20")" << true << 0u << 0x20u << 0u << QList<quint32>{0} << 0;
        // One map serves all keyword families, so SPI is found and its number 4 becomes the step's
        // kind, the same number CONTROL_GLOBAL has.
        QTest::newRow("a keyword of another family")
            << R"(comm_type="SPI")" << true << 4u << 0u << 0u << QList<quint32>{0} << 0;
        // A keyword the map lacks gives kind 0, the same as READ_REGS; the step is kept because
        // its count is 0.
        QTest::newRow("keywords are case-sensitive")
            << R"(comm_type="spi")" << true << 0u << 0u << 0u << QList<quint32>{0} << 0;
        QTest::newRow("unknown keyword") << R"(comm_type="WRITE")" << true << 0u << 0u << 0u << QList<quint32>{0} << 0;
        // An empty item keeps its place in the list: "1,,2" is three words, 1, 0 and 2, and so
        // meets the count of 3.
        QTest::newRow("empty data items give 0") << R"(comm_type="WRITE_REGS" offset_num="3" comm_data_lst="1,,2")"
                                                 << true << 1u << 0u << 3u << QList<quint32>{1, 0, 2} << 0;
        // Only too few words refuse a step. Three words for one register are all kept, and the
        // count stays 1. The items also show the number forms read: b101 is 5 and 0X1F is 31.
        QTest::newRow("more data words than registers")
            << R"(comm_type="CONTROL_GLOBAL" offset_num="1" comm_data_lst="b101,0X1F,7")" << true << 4u << 0u << 1u
            << QList<quint32>{5, 0x1F, 7} << 0;
        // 0x12345 & 0xFFFF = 0x2345.
        QTest::newRow("delay keeps its low 16 bits")
            << R"(delay="0x12345")" << true << 0u << 0u << 0u << QList<quint32>{0} << 0x2345;
        // The count must be compared as unsigned: as a signed 32-bit number 0xFFFFFFFF is -1,
        // which two words would satisfy.
        QTest::newRow("count larger than any list")
            << R"(comm_type="WRITE_REGS" offset_num="0xFFFFFFFF" comm_data_lst="1,2")" << false << 1u << 0u
            << 0xFFFFFFFFu << QList<quint32>{1, 2} << 0;
    }

    void step_from_element()
    {
        QFETCH(QString, attributes);
        QFETCH(bool, kept);
        QFETCH(quint32, kind);
        QFETCH(quint32, address);
        QFETCH(quint32, count);
        QFETCH(QList<quint32>, data);
        QFETCH(int, delay);

        QDomDocument document;
        const QDomElement element = element_of(document, attributes);
        // Guards the row itself: attribute text that is not well-formed XML would otherwise show
        // up as a puzzling mismatch further down.
        QVERIFY(!element.isNull());
        CQvSensorSequence::SContext context;
        // The two widths differ so that a mix-up between them when they are copied into the step
        // is caught below.
        context.addr_bytes = 2;
        context.data_bytes = 4;
        SQvCommStep step;
        QCOMPARE(CQvSensorSequence::build_step(element, context, &step), kept);
        QCOMPARE(step.kind, kind);
        QCOMPARE(step.address, address);
        QCOMPARE(step.count, count);
        QCOMPARE(step.data, data);
        // Cast because the column is an int and QCOMPARE wants both sides of one type.
        QCOMPARE(int(step.delay), delay);
        QCOMPARE(int(step.addr_bytes), 2);
        QCOMPARE(int(step.data_bytes), 4);
        // Everything else as a new step has it.
        QVERIFY(step.word_mode);
        QCOMPARE(step.global_param.ui_protocol, quint16(3));
        QCOMPARE(step.global_param.timeout, quint16(500));
        QCOMPARE(step.boot_command, quint16(0));
        QVERIFY(step.expected.isEmpty());
    }

    void answer_checks_by_name_data()
    {
        QTest::addColumn<QString>("attributes");
        // Rows hold a number instead of a function pointer; the test turns it back into the
        // expected handler.
        QTest::addColumn<int>("which");  // 0 none, 1 check_id, 2 check_other
        QTest::newRow("known name") << R"(rx_handler="id")" << 1;
        QTest::newRow("another name") << R"(rx_handler="other")" << 2;
        // The lookup is case-sensitive: "id" is registered, "ID" is not.
        QTest::newRow("unknown name") << R"(rx_handler="ID")" << 0;
        QTest::newRow("empty name") << R"(rx_handler="")" << 0;
        QTest::newRow("no name") << QString() << 0;
    }

    void answer_checks_by_name()
    {
        QFETCH(QString, attributes);
        QFETCH(int, which);
        QDomDocument document;
        CQvSensorSequence::SContext context;
        context.rx_handlers.insert(QStringLiteral("id"), &check_id);
        context.rx_handlers.insert(QStringLiteral("other"), &check_other);
        // A handler under the empty name is never taken for a missing one.
        context.rx_handlers.insert(QString(), &check_other);
        SQvCommStep step;
        // Returns true in every row: an unknown handler name leaves the step without a check but
        // does not drop it.
        QVERIFY(CQvSensorSequence::build_step(element_of(document, attributes), context, &step));
        const FQvCommHandler expected = which == 1 ? &check_id : which == 2 ? &check_other : nullptr;
        QVERIFY(step.check_answer == expected);
    }

    void sequences_from_the_file()
    {
        QTemporaryDir folder;
        QVERIFY(folder.isValid());
        // Five children are expected from the two top-level Connect elements: Step, comment and
        // Step from the first, two Steps from the second. The last two differ only in address and
        // data list, to show what an absent list and a list of empty items do.
        const QString path = write_file(folder, QStringLiteral("cfg.xml"), R"(<?xml version="1.0"?>
<Sensor>
  <Connect>
    <Step comm_type="WRITE_REGS" init_position="0x10" offset_num="1" comm_data_lst="0xA5"/>
    <!-- wake the chip -->
    <Step comm_type="READ_REGS" init_position="0x00" offset_num="1">
      <Nested comm_type="WRITE_REGS" init_position="0x99"/>
    </Step>
  </Connect>
  <Reset>
    <Step comm_type="WRITE_REGS" init_position="0x04" offset_num="1" comm_data_lst="1"/>
  </Reset>
  <Group><Connect><Step init_position="0x77"/></Connect></Group>
  <Connect>
    <Step comm_type="READ_REGS" init_position="0x30" offset_num="2"/>
    <Step comm_type="READ_REGS" init_position="0x40" offset_num="2" comm_data_lst=","/>
  </Connect>
</Sensor>
)");
        QVERIFY(!path.isEmpty());
        CQvXmlOperate file(path);
        QVERIFY(file.load_xml());
        const QList<QDomElement> connect = CQvSensorSequence::get_sequence_elements(&file, QStringLiteral("Connect"));
        // Both top-level elements, joined; the comment is an element of its
        // own (null); nested and deeper "Connect" elements are not read.
        QCOMPARE(connect.size(), 5);
        QVERIFY(connect.at(1).isNull());

        CQvSensorSequence::SContext context;
        const QList<SQvCommStep> steps = CQvSensorSequence::build_steps(connect, context);
        // The kept steps come from elements 0, 1, 2 and 4, so from here on the indexes of steps
        // and connect no longer match.
        QCOMPARE(steps.size(), 4);  // the read of two registers without data is dropped
        QCOMPARE(steps.at(0).address, 0x10u);
        QCOMPARE(steps.at(0).data, QList<quint32>{0xA5});
        // The comment is a read of nothing at address 0.
        QCOMPARE(steps.at(1).kind, QV_STEP_READ_REGS);
        QCOMPARE(steps.at(1).address, 0u);
        QCOMPARE(steps.at(1).count, 0u);
        QCOMPARE(steps.at(1).data, QList<quint32>{0});
        // Address 0 is also what the comment gave; the count of 1 below is what tells this step
        // apart from it.
        QCOMPARE(steps.at(2).address, 0u);
        QCOMPARE(steps.at(2).count, 1u);
        QCOMPARE(steps.at(3).address, 0x40u);
        // "," splits into two empty items, each read as 0, which is enough for two registers; the
        // step at 0x30 had no list and was dropped. The extra parentheses keep the macro from
        // splitting its arguments at the comma inside the braces.
        QCOMPARE(steps.at(3).data, (QList<quint32>{0, 0}));

        const QList<SQvCommStep> reset = CQvSensorSequence::build_steps(
            CQvSensorSequence::get_sequence_elements(&file, QStringLiteral("Reset")), context);
        QCOMPARE(reset.size(), 1);
        QCOMPARE(reset.at(0).address, 4u);
        // A name the file lacks gives an empty list, the same answer as for a file that was never
        // loaded.
        QVERIFY(CQvSensorSequence::get_sequence_elements(&file, QStringLiteral("Missing")).isEmpty());
    }

    void the_file_is_read_once()
    {
        QTemporaryDir folder;
        const QString path =
            write_file(folder, QStringLiteral("cfg.xml"), "<S><Connect><Step init_position=\"1\"/></Connect></S>");
        CQvXmlOperate file(path);
        // A document never loaded has no sequences.
        QVERIFY(CQvSensorSequence::get_sequence_elements(&file, QStringLiteral("Connect")).isEmpty());
        QVERIFY(file.load_xml());
        QCOMPARE(CQvSensorSequence::get_sequence_elements(&file, QStringLiteral("Connect")).size(), 1);
        // The file changed or gone after the load: the sequences loaded.
        write_file(folder, QStringLiteral("cfg.xml"),
                   "<S><Connect><Step init_position=\"1\"/><Step init_position=\"2\"/></Connect></S>");
        // Reading the file again would give 2 here.
        QCOMPARE(CQvSensorSequence::get_sequence_elements(&file, QStringLiteral("Connect")).size(), 1);
        // Cut off mid-element, so a fresh parse would fail; the count of 1 must come from the
        // document already in memory.
        write_file(folder, QStringLiteral("cfg.xml"), "<S><Connect>");
        QCOMPARE(CQvSensorSequence::get_sequence_elements(&file, QStringLiteral("Connect")).size(), 1);
        QFile::remove(path);
        QCOMPARE(CQvSensorSequence::get_sequence_elements(&file, QStringLiteral("Connect")).size(), 1);
        // A null file is allowed and gives no elements.
        QVERIFY(CQvSensorSequence::get_sequence_elements(nullptr, QStringLiteral("Connect")).isEmpty());
    }

    void an_enciphered_file_gives_the_same_steps()
    {
        QTemporaryDir folder;
        const QString text =
            QStringLiteral("<S><Connect><Step comm_type=\"WRITE_REGS\" offset_num=\"1\" comm_data_lst=\"7\"/>"
                           "</Connect></S>");
        QString enciphered;
        // Nothing tells the loader that the text is enciphered; load_xml has to recognise and
        // decipher it by itself.
        cipher_text(true, text, enciphered);
        // toLatin1 keeps the text intact only while every enciphered character is within Latin-1;
        // others would be replaced and the load would fail or differ.
        CQvXmlOperate file(write_file(folder, QStringLiteral("cfg.xml"), enciphered.toLatin1()));
        QVERIFY(file.load_xml());
        const QList<SQvCommStep> steps = CQvSensorSequence::build_steps(
            CQvSensorSequence::get_sequence_elements(&file, QStringLiteral("Connect")), {});
        QCOMPARE(steps.size(), 1);
        QCOMPARE(steps.at(0).kind, QV_STEP_WRITE_REGS);
        QCOMPARE(steps.at(0).data, QList<quint32>{7});
    }

    void runs_of_registers_end_within_the_address_data()
    {
        QTest::addColumn<QString>("attributes");
        QTest::addColumn<int>("addr_bytes");
        QTest::addColumn<int>("addr_step");
        // The exact text width_problem returns, empty when the run fits. In these rows it repeats
        // address and count as the attribute spells them, such as 0xFE or 0.
        QTest::addColumn<QString>("problem");
        // Three data words cover every count used up to 3, so build_step accepts the step and only
        // the address range decides the result.
        const QString write = QStringLiteral(R"(comm_type="WRITE_REGS" init_position="%1" offset_num="%2" )"
                                             R"(comm_data_lst="1,2,3")");
        const QString read = QStringLiteral(R"(comm_type="READ_REGS" init_position="%1" offset_num="%2" )"
                                            R"(comm_data_lst="0,0,0")");
        // The last address is start + (count - 1) * step: 0xFE + 1 = 0xFF, the highest one byte
        // holds.
        QTest::newRow("write ends at 0xFF") << write.arg("0xFE", "2") << 1 << 1 << QString();
        QTest::newRow("write one at 0xFF") << write.arg("0xFF", "1") << 1 << 1 << QString();
        // A run of no registers has no last address, so it fits anywhere.
        QTest::newRow("read of nothing at 0xFF") << read.arg("0xFF", "0") << 1 << 1 << QString();
        QTest::newRow("write of two from 0xFF")
            << write.arg("0xFF", "2") << 1 << 1 << "writes 2 registers from 0xFF, which do not fit 1 address bytes";
        QTest::newRow("read of three from 0xFE")
            << read.arg("0xFE", "3") << 1 << 1 << "reads 3 registers from 0xFE, which do not fit 1 address bytes";
        // 0xFE + 1 * 2 = 0x100, one past the byte, though the same run fits with a step of 1.
        QTest::newRow("address step 2 from 0xFE")
            << write.arg("0xFE", "2") << 1 << 2 << "writes 2 registers from 0xFE, which do not fit 1 address bytes";
        QTest::newRow("address step 2 ends at 0xFE") << write.arg("0xFC", "2") << 1 << 2 << QString();
        QTest::newRow("2 bytes end at 0xFFFF") << write.arg("0xFFFD", "3") << 2 << 1 << QString();
        QTest::newRow("2 bytes past 0xFFFF")
            << write.arg("0xFFFF", "2") << 2 << 1 << "writes 2 registers from 0xFFFF, which do not fit 2 address bytes";
        QTest::newRow("3 bytes past 0xFFFFFF")
            << read.arg("0xFFFFFF", "2") << 3 << 1
            << "reads 2 registers from 0xFFFFFF, which do not fit 3 address bytes";
        // The sum needs more than 32 bits: 0xFFFFFFFF + 1 would wrap to 0 and seem to fit.
        QTest::newRow("4 bytes past 32 bits")
            << read.arg("0xFFFFFFFF", "2") << 4 << 1
            << "reads 2 registers from 0xFFFFFFFF, which do not fit 4 address bytes";
        // With an address width of 0 the limit is 32 bits, so 0xFFFF + 1 = 0x10000 passes here but
        // not with 2 bytes.
        QTest::newRow("width not known yet, within 32 bits") << read.arg("0xFFFF", "2") << 0 << 1 << QString();
        QTest::newRow("width not known yet, past 32 bits")
            << read.arg("0xFFFFFFFE", "3") << 0 << 1
            << "reads 3 registers from 0xFFFFFFFE, which do not fit 32 bits";
        // Whatever its numbers, a step in addresses wider than a request's
        // 32-bit number is refused for that, not as more than one request
        // could carry.
        const QString wider = QStringLiteral("an address of %1 bytes is wider than the 4 bytes of its number");
        QTest::newRow("5 address bytes, read")
            << read.arg("0x10", "2") << 5 << 1 << "reads 2 registers from 0x10: " + wider.arg(5);
        QTest::newRow("8 address bytes, write")
            << write.arg("0x10", "1") << 8 << 1 << "writes 1 registers from 0x10: " + wider.arg(8);
        // 0x100000000 does not fit the step's 32-bit count, so the problem can't be seen from the
        // step alone; width_problem is given the element as well.
        QTest::newRow("count beyond 32 bits")
            << read.arg("0", "0x100000000") << 4 << 1
            << "reads 0x100000000 registers from 0, which do not fit 4 address bytes";
        // The range rule covers register reads and writes only. As a write, these numbers would
        // reach 0x100 and be refused.
        QTest::newRow("no register step") << R"(comm_type="CONTROL_SOC" init_position="0xFF" offset_num="2" )"
                                             R"(comm_data_lst="1,2")"
                                          << 1 << 1 << QString();
    }

    // A step's run of registers: its last address is carried in the
    // address bytes as well, or the sequence is refused and says why.
    void runs_of_registers_end_within_the_address()
    {
        QFETCH(QString, attributes);
        QFETCH(int, addr_bytes);
        QFETCH(int, addr_step);
        QFETCH(QString, problem);
        QDomDocument document;
        CQvSensorSequence::SContext context;
        context.addr_bytes = quint8(addr_bytes);
        context.data_bytes = 2;
        context.addr_step = quint8(addr_step);
        const QDomElement element = element_of(document, attributes);
        SQvCommStep step;
        // Succeeds even for runs that don't fit: build_step checks the data list, and the address
        // range is judged separately by width_problem.
        QVERIFY(CQvSensorSequence::build_step(element, context, &step));
        QCOMPARE(CQvSensorSequence::width_problem(element, step, context), problem);
        QString error;
        const QList<SQvCommStep> steps = CQvSensorSequence::build_steps({element}, context, &error);
        QCOMPARE(steps.size(), problem.isEmpty() ? 1 : 0);
        // build_steps puts the element's position, counted from 1, in front of the same problem
        // text.
        QCOMPARE(error, problem.isEmpty() ? QString() : QStringLiteral("step 1 ") + problem);
    }

    void long_sequences_keep_every_element()
    {
        QTemporaryDir folder;
        QByteArray text = "<S><Connect>";
        // 300 elements go past 255, so a position or count held in one byte would show. Address i
        // and data i * 3 differ for each element, which exposes one that is lost, repeated or out
        // of order.
        for (int i = 0; i < 300; ++i)
            text += QStringLiteral("<Step comm_type=\"WRITE_REGS\" init_position=\"%1\" offset_num=\"1\" "
                                   "comm_data_lst=\"%2\"/>")
                        .arg(i)
                        .arg(i * 3)
                        .toUtf8();
        text += "</Connect></S>";
        CQvXmlOperate file(write_file(folder, QStringLiteral("cfg.xml"), text));
        QVERIFY(file.load_xml());
        const QList<SQvCommStep> steps = CQvSensorSequence::build_steps(
            CQvSensorSequence::get_sequence_elements(&file, QStringLiteral("Connect")), {});
        QCOMPARE(steps.size(), 300);
        for (int i = 0; i < 300; ++i) {
            QCOMPARE(steps.at(i).address, quint32(i));
            QCOMPARE(steps.at(i).data, QList<quint32>{quint32(i * 3)});
        }
    }
};

// Runs with a QCoreApplication, so these tests need no display; a test that creates widgets would
// need QTEST_MAIN instead.
QTEST_GUILESS_MAIN(CQvSensorSequenceTest)
#include "test_sensor_sequence.moc"
