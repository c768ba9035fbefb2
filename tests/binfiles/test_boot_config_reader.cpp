// The bootloader configuration reader: the commented example layout file
// reads into templates and tables, and every kind of bad element refuses
// the whole configuration with a message that names it.
#include "binfiles/boot_config_reader.h"

#include <QtTest>

#include "support/test_paths.h"

namespace {

// The stubs do no work. The tests compare their addresses to see which function the reader stored,
// and do not call them.
bool note_a(void *, SQvCommRxParam *)
{
    return true;
}
bool error_a(void *, SQvCommRxParam *)
{
    return true;
}
bool end_a(void *, SQvCommRxParam *)
{
    return true;
}
bool check_a(void *, SQvCommRxParam *)
{
    return true;
}

// Each name is entered with the role it may play. The reader needs the role to tell a name it does
// not know from a known one used in the wrong place.
QvBootCallbackTable callbacks()
{
    QvBootCallbackTable table;
    table.insert("note_read", {EQvBootCallbackRole::Note, &note_a});
    table.insert("write_step_on_error", {EQvBootCallbackRole::Error, &error_a});
    table.insert("step_on_finished", {EQvBootCallbackRole::End, &end_a});
    table.insert("check_7", {EQvBootCallbackRole::End, &check_a});
    return table;
}

QByteArray document(const QByteArray &children)
{
    return "<?xml version=\"1.0\"?>\n<BootLoader>\n<Block><Title>T</Title></Block>\n" + children + "\n</BootLoader>\n";
}

}  // namespace

class TestBootConfigReader : public QObject
{
    Q_OBJECT

private slots:
    void example_layout_file();
    void good_elements_data();
    void good_elements();
    void bad_elements_data();
    void bad_elements();
    void bad_element_fills_nothing();
    void not_xml();
};

void TestBootConfigReader::example_layout_file()
{
    QFile file(qv_test_data_dir() + QStringLiteral("/boot_layout.xml"));
    QVERIFY(file.open(QIODevice::ReadOnly));
    // Every name the example uses, each in its place.
    QvBootCallbackTable table;
    // Names of one role share one stub, so the pointer checks below prove the role of a stored
    // callback but not which name was looked up.
    for (const char *name : {"note_single_read", "note_read", "note_single_write", "note_write_progress", "note_erase",
                             "note_erase_progress", "note_check_enable", "note_check_code"})
        table.insert(name, {EQvBootCallbackRole::Note, &note_a});
    for (const char *name :
         {"read_step_on_error", "write_step_on_error", "erase_sector_on_error", "erase_chip_on_error"})
        table.insert(name, {EQvBootCallbackRole::Error, &error_a});
    for (const char *name : {"step_on_finished", "check_1", "check_3", "check_5", "check_7", "check_9", "check_11",
                             "check_13", "check_17", "check_19"})
        table.insert(name, {EQvBootCallbackRole::End, &end_a});
    CQvBootConfigReader reader(table);
    SQvBootConfig config;
    // The reader's own message is printed on failure, since it names the element and line in the
    // layout file.
    QVERIFY2(reader.read_bytes(file.readAll(), &config), qPrintable(reader.error()));
    QVERIFY(reader.error().isEmpty());

    // The list has its full length however many templates the file gives, and the template id is
    // the index into it. That is why at(6) below needs no search.
    QCOMPARE(config.templates.size(), QV_BOOT_TEMPLATE_COUNT);
    const SQvBootJobTemplate &word = config.templates.at(6);
    QCOMPARE(word.operations.size(), 4);
    QCOMPARE(word.operations.at(0).address, 0x40020000u);
    QCOMPARE(word.operations.at(0).control_name, QString("addr"));
    QCOMPARE(word.operations.at(2).data, QList<quint32>{2});
    QCOMPARE(word.operations.at(3).kind, QV_STEP_READ_REGS);
    // The end and error handlers belong to the template as a whole, while an answer note belongs
    // to a single operation, as in template 1 below.
    QVERIFY(word.on_end == &end_a);
    // A template without an error handler holds a null pointer, so code that runs templates has to
    // test before calling.
    QVERIFY(word.on_error == nullptr);
    QVERIFY(!word.by_signal);
    QVERIFY(config.templates.at(0).on_error == &error_a);
    QVERIFY(config.templates.at(1).operations.at(1).on_answer == &note_a);
    QCOMPARE(config.templates.at(8).operations.at(0).control_type, QString("edit"));
    QVERIFY(config.templates.at(8).operations.at(1).from_value_table);

    QCOMPARE(config.regions.size(), 2);
    QCOMPARE(config.regions.at(0).name, QString("FLASH"));
    QCOMPARE(config.regions.at(0).end, 0x1FFFCu);
    QCOMPARE(config.regions.at(0).ranges.size(), 2);
    QCOMPARE(config.regions.at(0).ranges.at(1).name, QString("Firmware"));
    QCOMPARE(config.regions.at(0).ranges.at(1).start, 0x1000u);
    QCOMPARE(config.value_tables.size(), 1);
    QCOMPARE(config.value_tables.at(0).ranges.at(0).value, 3u);
    QCOMPARE(config.size_classes.size(), 2);
    // Size limits are signed, hence the plain literal, where region addresses are compared with
    // unsigned ones.
    QCOMPARE(config.size_classes.at(0).upper, 0x1000);
    // Start and expected addresses are two separate maps, both keyed by the kind of image. Equal
    // values here do not make them one setting.
    QCOMPARE(config.start_addresses.value("Firmware"), 0x1000);
    QCOMPARE(config.expected_addresses.value("Firmware"), 0x1000);
    QCOMPARE(config.boot_check, 0x5A5A0000u);
    // Without a base the page takes the "Boot" image area's.
    QVERIFY(!config.boot_check_base_set);
}

void TestBootConfigReader::good_elements_data()
{
    QTest::addColumn<QByteArray>("children");
    // Picks the branch of checks in good_elements(). A word without a branch there would test no
    // more than that the read succeeds, so a new word needs a new branch.
    QTest::addColumn<QString>("what");

    // No setting is compulsory: a document holding just the title block reads without error.
    QTest::newRow("nothing configured") << QByteArray() << "empty";
    // Data words may be parted by commas, blanks or both, and each may have its own base: 0x1,
    // 0b11 and 7 give 1, 3 and 7.
    QTest::newRow("flags in any case, words with commas and blanks")
        << QByteArray("<Template id=\"19\" by_signal=\"true\" run_without_chip=\"False\">"
                      "<Op enabled=\"TRUE\" data=\"0x1, 0b11 7\"/></Template>")
        << "template";
    QTest::newRow("comments and text between elements")
        << QByteArray("<Template id=\"0\"><!-- status --><Op/>text</Template>") << "template";
    // Hexadecimal text is taken as a 32-bit pattern, so 0xFFFFFFFF is accepted for a signed field
    // and becomes -1. Decimal text may carry a minus sign, down to the lowest 32-bit value.
    QTest::newRow("negative decimal and full 32-bit hexadecimal")
        << QByteArray("<SizeClass kind=\"Boot\" lower=\"-2147483648\" upper=\"0xFFFFFFFF\"/>") << "size";
    // The inner template has an id out of range and would be refused if the reader went down into
    // elements it does not know.
    QTest::newRow("other root children are not looked at")
        << QByteArray("<Other anything=\"x\"><Template id=\"99\"/></Other>") << "empty";
    // A value table may be empty; its name is enough.
    QTest::newRow("an address range and a value table")
        << QByteArray("<AddressRange lower=\"0\" upper=\"0x10\" address=\"0x40\" data=\"0x2\"/>"
                      "<ValueTable name=\"erase\"/>")
        << "tables";
    QTest::newRow("boot check with its base")
        << QByteArray("<BootCheck value=\"0x10\" base=\"0xA5A5\"/>") << "boot base";
}

void TestBootConfigReader::good_elements()
{
    QFETCH(QByteArray, children);
    QFETCH(QString, what);
    CQvBootConfigReader reader(callbacks());
    SQvBootConfig config;
    QVERIFY2(reader.read_bytes(document(children), &config), qPrintable(reader.error()));
    if (what == "empty") {
        // An unused template is still present in the list, so being empty means having no
        // operations.
        for (const SQvBootJobTemplate &job : config.templates)
            QVERIFY(job.operations.isEmpty());
        QVERIFY(config.regions.isEmpty());
    } else if (what == "template") {
        // The id is found again from the text of the row, which works for 0 and 19 only. A row
        // with another id would be checked against template 0.
        const int id = children.contains("\"19\"") ? 19 : 0;
        const SQvBootJobTemplate &job = config.templates.at(id);
        QCOMPARE(job.operations.size(), 1);
        if (id == 19) {
            QVERIFY(job.by_signal);
            QVERIFY(!job.run_without_chip);
            QCOMPARE(job.operations.at(0).data, (QList<quint32>{1, 3, 7}));
        }
    } else if (what == "size") {
        // The limit is used because C++ has no int literal for this value: 2147483648 does not fit
        // an int before the minus is applied.
        QCOMPARE(config.size_classes.at(0).lower, std::numeric_limits<qint32>::min());
        QCOMPARE(config.size_classes.at(0).upper, -1);
    } else if (what == "boot base") {
        QCOMPARE(config.boot_check, 0x10u);
        // The flag tells a base that was given from one left out, which the base value could not
        // do if 0 were given.
        QVERIFY(config.boot_check_base_set);
        QCOMPARE(config.boot_check_base, 0xA5A5u);
    } else if (what == "tables") {
        QCOMPARE(config.address_ranges.size(), 1);
        QCOMPARE(config.address_ranges.at(0).address, 0x40u);
        QCOMPARE(config.value_tables.at(0).name, QString("erase"));
    }
}

void TestBootConfigReader::bad_elements_data()
{
    QTest::addColumn<QByteArray>("children");
    // The full text expected: element, line, then the complaint. The element named is the one at
    // fault, which may be a child of the one being read.
    QTest::addColumn<QString>("message");

    QTest::newRow("template without id") << QByteArray("<Template/>")
                                         << "Template (line 4): the attribute \"id\" is missing";
    // The first id past the end of the template list.
    QTest::newRow("template id 20") << QByteArray("<Template id=\"20\"/>")
                                    << "Template (line 4): the id must be 0 to 19";
    QTest::newRow("template twice") << QByteArray("<Template id=\"3\"/>\n<Template id=\"0x3\"/>")
                                    << "Template (line 5): template 3 is given twice";
    // Refusing names it does not know keeps a misspelt attribute from silently leaving a template
    // without its error handler.
    QTest::newRow("unknown attribute") << QByteArray("<Template id=\"1\" on_eror=\"\"/>")
                                       << "Template (line 4): unknown attribute \"on_eror\"";
    QTest::newRow("flag that is no flag") << QByteArray("<Template id=\"1\" by_signal=\"yes\"/>")
                                          << "Template (line 4): \"by_signal\" must be TRUE or FALSE, not \"yes\"";
    // Reported under the child's own name and line, not those of the template around it.
    QTest::newRow("other child of a template")
        << QByteArray("<Template id=\"1\">\n<Step/></Template>") << "Step (line 5): a template holds Op elements only";
    // This is 2 to the power 32, one more than the largest 32-bit value.
    QTest::newRow("address above 32 bits") << QByteArray("<Template id=\"1\"><Op address=\"0x100000000\"/></Template>")
                                           << "Op (line 4): \"address\" is no 32-bit number: \"0x100000000\"";
    // Addresses take no sign, unlike the limits of a size class.
    QTest::newRow("signed address text") << QByteArray("<Template id=\"1\"><Op address=\"-4\"/></Template>")
                                         << "Op (line 4): \"address\" is no 32-bit number: \"-4\"";
    QTest::newRow("step kind 6") << QByteArray("<Template id=\"1\"><Op kind=\"6\"/></Template>")
                                 << "Op (line 4): the step kind must be 0 to 5";
    // Words are checked one at a time and the message quotes the bad one, not the whole attribute.
    QTest::newRow("bad data word") << QByteArray("<Template id=\"1\"><Op data=\"1 0xZZ\"/></Template>")
                                   << "Op (line 4): \"data\" holds no 32-bit number: \"0xZZ\"";
    // Control types must match in case, while flags may be written in any case.
    QTest::newRow("control type") << QByteArray("<Template id=\"1\"><Op control_type=\"Edit\"/></Template>")
                                  << "Op (line 4): the control type must be \"edit\" or \"spin\"";
    QTest::newRow("unknown note") << QByteArray("<Template id=\"1\"><Op on_answer=\"note_reed\"/></Template>")
                                  << "Op (line 4): \"on_answer\" names no answer note: \"note_reed\"";
    // The name is in the table but with another role, so the message gives both roles. The unknown
    // name in the row before gets a different text.
    QTest::newRow("end handler as a note") << QByteArray("<Template id=\"1\"><Op on_answer=\"check_7\"/></Template>")
                                           << "Op (line 4): \"check_7\" is no answer note but an end handler";
    QTest::newRow("note as an error handler")
        << QByteArray("<Template id=\"1\" on_error=\"note_read\"/>")
        << "Template (line 4): \"note_read\" is no error handler but an answer note";
    QTest::newRow("error handler as an end handler")
        << QByteArray("<Template id=\"1\" on_end=\"write_step_on_error\"/>")
        << "Template (line 4): \"write_step_on_error\" is no end handler but an error handler";
    QTest::newRow("op with children") << QByteArray("<Template id=\"1\"><Op>\n<Op/></Op></Template>")
                                      << "Op (line 5): Op holds no elements";
    QTest::newRow("region without name") << QByteArray("<Region start=\"0\" end=\"4\"/>")
                                         << "Region (line 4): the attribute \"name\" is missing";
    // An empty name is told apart from a missing one, and neither is accepted.
    QTest::newRow("region with an empty name") << QByteArray("<Region name=\"\" start=\"0\" end=\"4\"/>")
                                               << "Region (line 4): the attribute \"name\" is empty";
    QTest::newRow("range without end") << QByteArray("<Region name=\"FLASH\" start=\"0\" end=\"4\">\n"
                                                     "<Range name=\"Boot\" start=\"0\"/></Region>")
                                       << "Range (line 5): the attribute \"end\" is missing";
    // Range has different rules depending on its parent: inside a value table it needs a value,
    // inside a region a start and an end.
    QTest::newRow("value table range without value")
        << QByteArray("<ValueTable name=\"erase\"><Range lower=\"0\" upper=\"1\"/></ValueTable>")
        << "Range (line 4): the attribute \"value\" is missing";
    QTest::newRow("address range with a letter")
        << QByteArray("<AddressRange lower=\"0\" upper=\"1\" address=\"x\" data=\"0\"/>")
        << "AddressRange (line 4): \"address\" is no 32-bit number: \"x\"";
    // One below the lowest signed 32-bit value; the row in good_elements_data() has the lowest
    // itself.
    QTest::newRow("size below the signed range")
        << QByteArray("<SizeClass kind=\"Boot\" lower=\"-2147483649\" upper=\"0\"/>")
        << "SizeClass (line 4): \"lower\" is no signed 32-bit number: \"-2147483649\"";
    // A minus sign goes with decimal digits only. The pattern for -1 has to be written as
    // 0xFFFFFFFF.
    QTest::newRow("negative hexadecimal") << QByteArray("<SizeClass kind=\"Boot\" lower=\"-0x1\" upper=\"0\"/>")
                                          << "SizeClass (line 4): \"lower\" is no signed 32-bit number: \"-0x1\"";
    // Numbers are ASCII digits.
    QTest::newRow("full-width address")
        << QByteArray("<Template id=\"1\"><Op address=\"0x\xEF\xBC\x91\xEF\xBC\x90\"/></Template>")
        << QString::fromUtf16(u"Op (line 4): \"address\" is no 32-bit number: \"0x\uFF11\uFF10\"");
    // The bytes D9 A1 are UTF-8 for U+0661, which Qt's QChar::isDigit() counts as a digit. A check
    // built on that call would let it through.
    QTest::newRow("Arabic-Indic signed size")
        << QByteArray("<SizeClass kind=\"Boot\" lower=\"-\xD9\xA1\" upper=\"0\"/>")
        << QString::fromUtf16(u"SizeClass (line 4): \"lower\" is no signed 32-bit number: \"-\u0661\"");
    // The first word is good and the second is U+00B2, so the message has to quote the second. The
    // expected text uses escapes to stay independent of the encoding of the source.
    QTest::newRow("superscript data word") << QByteArray("<Template id=\"1\"><Op data=\"1 \xC2\xB2\"/></Template>")
                                           << QString::fromUtf16(u"Op (line 4): \"data\" holds no 32-bit number: \"\u00B2\"");
    // The kind is the key of a map, so without this refusal the later value would silently replace
    // the earlier one.
    QTest::newRow("start address twice") << QByteArray("<StartAddress kind=\"Boot\" value=\"0\"/>\n"
                                                       "<StartAddress kind=\"Boot\" value=\"4\"/>")
                                         << "StartAddress (line 5): the kind \"Boot\" is given twice";
    // A prefix without digits is an error and is not read as 0.
    QTest::newRow("boot check base that is no number") << QByteArray("<BootCheck value=\"1\" base=\"0x\"/>")
                                                       << "BootCheck (line 4): \"base\" is no 32-bit number: \"0x\"";
    QTest::newRow("boot check twice") << QByteArray("<BootCheck value=\"1\"/>\n<BootCheck value=\"2\"/>")
                                      << "BootCheck (line 5): the boot check value is given twice";
    QTest::newRow("expected address with a child")
        << QByteArray("<ExpectedAddress kind=\"Boot\" value=\"0\">\n<X/></ExpectedAddress>")
        << "X (line 5): ExpectedAddress holds no elements";
}

void TestBootConfigReader::bad_elements()
{
    QFETCH(QByteArray, children);
    QFETCH(QString, message);
    CQvBootConfigReader reader(callbacks());
    SQvBootConfig config;
    QVERIFY(!reader.read_bytes(document(children), &config));
    // The whole message is compared, so rewording one in the reader means changing its row as
    // well.
    QCOMPARE(reader.error(), message);
}

void TestBootConfigReader::bad_element_fills_nothing()
{
    CQvBootConfigReader reader(callbacks());
    SQvBootConfig config;
    // Marker values, put in before the read. Anything the reader writes despite its refusal would
    // change them.
    config.boot_check = 7;
    config.regions.append(SQvBootRegion{"kept", 0, 4, {}});
    // Good elements first, the bad one last: nothing of the file is taken.
    const QByteArray children = "<Template id=\"6\" on_end=\"check_7\"><Op enabled=\"TRUE\"/></Template>"
                                "<Region name=\"FLASH\" start=\"0\" end=\"0x7FFC\"/>"
                                "<BootCheck value=\"0x10\"/>"
                                "<SizeClass kind=\"Boot\" lower=\"0\"/>";
    // The size class lacks its upper limit, and the three elements before it are good. The reader
    // therefore has to gather its results apart from the caller's configuration and hand them over
    // after the last element has passed.
    QVERIFY(!reader.read_bytes(document(children), &config));
    QCOMPARE(config.boot_check, 7u);
    QCOMPARE(config.regions.size(), 1);
    QCOMPARE(config.regions.at(0).name, QString("kept"));
    // Template 6 came first and was good by itself, yet its operation must not show up here.
    QVERIFY(config.templates.at(6).operations.isEmpty());

    // A good read afterwards clears the message.
    QVERIFY(reader.read_bytes(document("<BootCheck value=\"0x10\"/>"), &config));
    QVERIFY(reader.error().isEmpty());
    QCOMPARE(config.boot_check, 0x10u);
    // A successful read replaces the configuration and does not merge into it: the region kept
    // through the failed read is gone, as the new document has none.
    QVERIFY(config.regions.isEmpty());
}

void TestBootConfigReader::not_xml()
{
    CQvBootConfigReader reader(callbacks());
    SQvBootConfig config;
    // The input bypasses document() because its tags are never closed. A file that does not parse
    // gets one general message, with no element or line.
    QVERIFY(!reader.read_bytes("<BootLoader><Template id=\"1\">", &config));
    QCOMPARE(reader.error(), QString("the file is no XML document"));
}

// Runs with a QCoreApplication but without a GUI, so no display is needed.
QTEST_GUILESS_MAIN(TestBootConfigReader)
#include "test_boot_config_reader.moc"
