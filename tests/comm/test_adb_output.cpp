// Readers of adb and device shell output, and the rule for names that go
// into shell lines.

#include <QtTest>

#include "comm/adb_output.h"

// Runs the CQvAdbOutput functions over literal samples of adb and shell text, so no phone or adb
// process is needed. The slots come in pairs: Qt Test calls the slot ending in _data first to
// build a table, then runs its partner once for each row. The partner fetches the columns by name
// into locals of the same type and compares them with what the function returns. Rows share no
// state, so one can be added or removed without touching the others.
class CQvAdbOutputTest : public QObject
{
    Q_OBJECT

private slots:
    // The rows fix what counts as an item: a lower-case 0x, exactly two hex digits of either case,
    // then a comma. The whole column doesn't say that items were found. Plain error text gives no
    // bytes and still counts as whole, so a reader of the flag has to look at the bytes too.
    void read_items_data()
    {
        // Qt Test stores a bare string literal as a QString, so the QByteArray columns here and
        // below need their values built explicitly. A value whose type differs from its column
        // aborts the run.
        QTest::addColumn<QString>("output");
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("whole");
        QTest::newRow("node line") << "0x01,0x02,0x03,0x04,\n" << QByteArray::fromHex("01020304") << true;
        QTest::newRow("lower case, blanks and line ends") << "0xab, 0xCd,\r\n0x0f,\r\n"
                                                          << QByteArray::fromHex("abcd0f") << true;
        // The comma is the proof that an item arrived complete. 0x02 has none, so only 01 is
        // returned and the answer is not whole.
        QTest::newRow("item without a comma is not one") << "0x01,0x02" << QByteArray::fromHex("01") << false;
        QTest::newRow("three digits") << "0x123," << QByteArray() << false;
        // 0x1FF is dropped as a unit, not shortened to 1F or FF, and the good items on both sides
        // are kept.
        QTest::newRow("three digits between two items") << "0x5A,0x1FF,0x6B," << QByteArray::fromHex("5a6b") << false;
        QTest::newRow("one digit") << "0x5," << QByteArray() << false;
        QTest::newRow("a letter that is no digit") << "0x5A,0x6G," << QByteArray::fromHex("5a") << false;
        QTest::newRow("no digits") << "0x,0x01," << QByteArray::fromHex("01") << false;
        QTest::newRow("an item without its 0x") << "0x01,03,0x04," << QByteArray::fromHex("0104") << false;
        // The prefix is case-sensitive here, while the digits are not. The comparison in
        // written_data_matches is looser and takes 0X34.
        QTest::newRow("an item written 0X, apart") << "0x01, 0X02,\n" << QByteArray::fromHex("01") << false;
        // The same kind of text that is whole on its own makes the answer incomplete once it
        // stands beside an item.
        QTest::newRow("text among the items") << "0x01,\nread failed\n" << QByteArray::fromHex("01") << false;
        QTest::newRow("error text") << "cat: qvrw: No such file or directory\n" << QByteArray() << true;
        QTest::newRow("error text with a comma") << "read failed, no ack\n" << QByteArray() << true;
        // No bytes come back, as with error text, but the digit pairs with commas still look like
        // damaged items, so the flag must be false.
        QTest::newRow("items that lost their 0x") << "01,02,\n" << QByteArray() << false;
        QTest::newRow("nothing") << "" << QByteArray() << true;
    }

    void read_items()
    {
        QFETCH(QString, output);
        QFETCH(QByteArray, bytes);
        QFETCH(bool, whole);
        // Starts as the opposite of the expected value, so a call that never sets the flag fails
        // the row.
        bool all = !whole;
        QCOMPARE(CQvAdbOutput::read_items(output, &all), bytes);
        QCOMPARE(all, whole);
        // The flag is optional, and leaving it out must not change the bytes.
        QCOMPARE(CQvAdbOutput::read_items(output), bytes);
    }

    void written_data_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QByteArray>("written");
        QTest::addColumn<bool>("matches");
        QTest::newRow("echoed items") << "0x34,0x56,\n" << QByteArray::fromHex("3456") << true;
        // Case is ignored in both prefix and digits, and items spread over several lines are
        // joined: 0X34 and 0xaB match the bytes 34 ab.
        QTest::newRow("case and CR LF") << "0X34,\r\n0xaB,\r\n" << QByteArray::fromHex("34ab") << true;
        QTest::newRow("other bytes") << "0x34,0x57,\n" << QByteArray::fromHex("3456") << false;
        // A missing echo does not confirm a write.
        QTest::newRow("silent") << "" << QByteArray::fromHex("3456") << false;
        // Comparing empty with empty would give equal, so this row pins the special case: with no
        // bytes written there is nothing to confirm.
        QTest::newRow("nothing written") << "\n" << QByteArray() << false;
    }

    void written_data()
    {
        QFETCH(QString, output);
        QFETCH(QByteArray, written);
        QFETCH(bool, matches);
        QCOMPARE(CQvAdbOutput::written_data_matches(output, written), matches);
    }

    void devices_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("serials");
        QTest::newRow("header only") << "List of devices attached\n\n" << QStringList();
        QTest::newRow("wireless device") << "List of devices attached\n192.168.1.7:5555\tdevice\n\n"
                                         << QStringList{"192.168.1.7:5555"};
        QTest::newRow("CR LF, two devices") << "List of devices attached\r\nR58M\tdevice\r\nA1B2\tdevice\r\n"
                                            << QStringList{"R58M", "A1B2"};
        // Only the state "device" makes a serial usable; the other states are left out although
        // the serial itself is well formed.
        QTest::newRow("offline and unauthorized") << "List of devices attached\nR58M\toffline\nA1B2\tunauthorized\n"
                                                  << QStringList();
        // The state is "device", yet the serial is expected to be skipped because of its hyphen.
        // Widening the accepted serial characters would change this row.
        QTest::newRow("hyphenated serial") << "List of devices attached\nemulator-5554\tdevice\n" << QStringList();
        // Start-up lines can come before the header, and no word of them may be taken for a
        // serial.
        QTest::newRow("daemon start lines") << "* daemon not running; starting now at tcp:5037\n"
                                               "* daemon started successfully\nList of devices attached\n"
                                               "R58M\tdevice\n"
                                            << QStringList{"R58M"};
    }

    void devices()
    {
        QFETCH(QString, output);
        QFETCH(QStringList, serials);
        // Comparing the lists checks order as well as content, so serials must come back in the
        // order adb printed them.
        QCOMPARE(CQvAdbOutput::devices(output), serials);
    }

    void wireless_serials_data()
    {
        QTest::addColumn<QString>("serial");
        QTest::addColumn<bool>("wireless");
        QTest::newRow("address and port") << "192.168.1.7:5555" << true;
        QTest::newRow("USB serial") << "R58M" << false;
        QTest::newRow("no port") << "192.168.1.7" << false;
        // Exactly four port digits are accepted: 5555 passes and 55555 does not.
        QTest::newRow("five-digit port") << "192.168.1.7:55555" << false;
    }

    void wireless_serials()
    {
        QFETCH(QString, serial);
        QFETCH(bool, wireless);
        QCOMPARE(CQvAdbOutput::is_wireless_serial(serial), wireless);
    }

    void phone_addresses_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("addresses");
        // Only the address after "inet addr:" is wanted; the broadcast address and the mask on the
        // same line must not appear in the list.
        QTest::newRow("ifconfig") << "wlan0     Link encap:Ethernet  HWaddr 02:00:00:00:00:00\n"
                                     "          inet addr:192.168.3.20  Bcast:192.168.3.255  Mask:255.255.255.0\n"
                                  << QStringList{"192.168.3.20"};
        // The same field that is found in the indented line above is not found when it opens the
        // line.
        QTest::newRow("line starting with the address") << "inet addr:192.168.3.20\n" << QStringList();
        QTest::newRow("other layout") << "    inet 192.168.3.20/24 brd 192.168.3.255\n" << QStringList();
        QTest::newRow("no wifi") << "ifconfig: wlan0: No such device\n" << QStringList();
    }

    void phone_addresses()
    {
        QFETCH(QString, output);
        QFETCH(QStringList, addresses);
        QCOMPARE(CQvAdbOutput::phone_addresses(output), addresses);
    }

    void shared_network_data()
    {
        QTest::addColumn<QStringList>("phone");
        QTest::addColumn<QStringList>("pc");
        QTest::addColumn<QString>("chosen");
        QTest::newRow("second PC address")
            << QStringList{"192.168.3.20"} << QStringList{"10.0.0.5", "192.168.3.9"} << "192.168.3.20";
        // The first two numbers agree and the third differs (3 against 4), which is enough to
        // count as different networks. No match is reported as an empty string.
        QTest::newRow("different networks") << QStringList{"192.168.3.20"} << QStringList{"192.168.4.9"} << "";
        QTest::newRow("last sharing phone address") << QStringList{"10.0.0.7", "192.168.3.20", "172.16.0.2"}
                                                    << QStringList{"192.168.3.9", "10.0.0.5"} << "192.168.3.20";
    }

    void shared_network()
    {
        QFETCH(QStringList, phone);
        QFETCH(QStringList, pc);
        QFETCH(QString, chosen);
        QCOMPARE(CQvAdbOutput::shared_network_address(phone, pc), chosen);
    }

    void device_folders_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<QStringList>("folders");
        // Driver folders also hold control entries such as bind and uevent; only names made of a
        // number, a hyphen and four hex digits are kept.
        QTest::newRow("listing") << "2-0034\n3-0050\nbind\nmodule\nuevent\n" << QStringList{"2-0034", "3-0050"};
        QTest::newRow("hexadecimal address") << "10-004a\n" << QStringList{"10-004a"};
        QTest::newRow("no device folder") << "bind\nunbind\n" << QStringList();
        // The whole name is dropped, with no attempt to return the part before or after the bar.
        QTest::newRow("bar in a name is left out") << "2-00|34\n3-0050\n" << QStringList{"3-0050"};
    }

    void device_folders()
    {
        QFETCH(QString, output);
        QFETCH(QStringList, folders);
        QCOMPARE(CQvAdbOutput::device_folders(output), folders);
    }

    // The command under test is always number 7. Its output runs from after the last owed marker
    // that came up to its own marker, whose line also carries the exit status. While that marker
    // is outstanding, ended is false, status is -1 and output holds what has arrived so far.
    void command_output_data()
    {
        QTest::addColumn<QByteArray>("printed");
        QTest::addColumn<QList<int>>("owed");  // earlier commands still waited for
        QTest::addColumn<QByteArray>("output");
        QTest::addColumn<bool>("ended");
        QTest::addColumn<int>("status");
        QTest::addColumn<QList<int>>("seen");  // owed markers that came
        // Gives the empty lists the exact type QList<int> that the owed and seen columns demand.
        const QList<int> none;
        QTest::newRow("answer and its marker")
            << QByteArray("0x11,0x22,\nqv_cmd_end_7 0\n") << none << QByteArray("0x11,0x22,\n") << true << 0 << none;
        QTest::newRow("a command that failed")
            << QByteArray("qv_cmd_end_7 1\n") << none << QByteArray() << true << 1 << none;
        QTest::newRow("an unknown command")
            << QByteArray("qv_cmd_end_7 127\n") << none << QByteArray() << true << 127 << none;
        QTest::newRow("an earlier command's late answer first")
            << QByteArray("0xaa,0xbb,\nqv_cmd_end_6 0\n0x11,0x22,\nqv_cmd_end_7 0\n") << QList<int>{6}
            << QByteArray("0x11,0x22,\n") << true << 0 << QList<int>{6};
        // The 0 belongs to command 6. Taking the first status in the text would turn the failure
        // of command 7 into a success.
        QTest::newRow("an earlier command's status is not this one's")
            << QByteArray("0xaa,\nqv_cmd_end_6 0\nqv_cmd_end_7 1\n") << QList<int>{6} << QByteArray() << true << 1
            << QList<int>{6};
        QTest::newRow("answers of two earlier commands")
            << QByteArray("0x34,\nqv_cmd_end_5 0\n0xaa,\nqv_cmd_end_6 1\n0x11,\nqv_cmd_end_7 0\n") << QList<int>{5, 6}
            << QByteArray("0x11,\n") << true << 0 << QList<int>{5, 6};
        // Marker 5 never came, so seen lists only 6 and the caller can tell that 5 is still owed.
        QTest::newRow("one of two owed markers came")
            << QByteArray("0xaa,\nqv_cmd_end_6 0\n0x11,\nqv_cmd_end_7 0\n") << QList<int>{5, 6} << QByteArray("0x11,\n")
            << true << 0 << QList<int>{6};
        // The late answer is already cut off and its marker reported, even though command 7 has
        // not finished.
        QTest::newRow("marker not there yet") << QByteArray("qv_cmd_end_6 0\n0x11,") << QList<int>{6}
                                              << QByteArray("0x11,") << false << -1 << QList<int>{6};
        // Without the line end the status may be incomplete: a 1 could be the start of 127. The
        // marker therefore doesn't count yet and stays in the output.
        QTest::newRow("marker line not ended yet") << QByteArray("0x11,\nqv_cmd_end_7 0") << none
                                                   << QByteArray("0x11,\nqv_cmd_end_7 0") << false << -1 << none;
        // The text for 71 begins with the marker for 7, so a plain prefix search would end the
        // command too early.
        QTest::newRow("marker of a longer number")
            << QByteArray("0x11,\nqv_cmd_end_71 0\n0x22,\n") << none << QByteArray("0x11,\nqv_cmd_end_71 0\n0x22,\n")
            << false << -1 << none;
        // A node may print no line end, which puts the marker on the same line as the data. The
        // data before it must survive, and the CR must not spoil the status.
        QTest::newRow("output without a line end, CR LF")
            << QByteArray("0x11,qv_cmd_end_7 0\r\n") << none << QByteArray("0x11,") << true << 0 << none;
        // The command has ended but its status is unknown, so -1 alone does not mean that it is
        // still running.
        QTest::newRow("marker without a status")
            << QByteArray("0x11,\nqv_cmd_end_7\n") << none << QByteArray("0x11,\n") << true << -1 << none;
        // Until marker 6 arrives nothing separates the late text from the new answer, so it is
        // returned as output with ended false.
        QTest::newRow("only an earlier command's output")
            << QByteArray("0xaa,\n") << QList<int>{6} << QByteArray("0xaa,\n") << false << -1 << none;
        // Lines of the node's answer that look like markers of commands not
        // waited for are part of the answer.
        QTest::newRow("a line like the marker of a command that ended")
            << QByteArray("0xaa,0xbb,\nqv_cmd_end_6 0\n0x5a,0x6b,\nqv_cmd_end_7 0\n") << none
            << QByteArray("0xaa,0xbb,\nqv_cmd_end_6 0\n0x5a,0x6b,\n") << true << 0 << none;
        QTest::newRow("a line like the marker of a later command")
            << QByteArray("0xaa,0xbb,\nqv_cmd_end_8 0\n0x5a,0x6b,\nqv_cmd_end_7 0\n") << QList<int>{6}
            << QByteArray("0xaa,0xbb,\nqv_cmd_end_8 0\n0x5a,0x6b,\n") << true << 0 << none;
        // An owed marker is used up by its first appearance. The second line with the same text is
        // part of the answer and stays in the output.
        QTest::newRow("an owed marker's line a second time")
            << QByteArray("0xaa,\nqv_cmd_end_6 0\n0x11,\nqv_cmd_end_6 0\n0x22,\nqv_cmd_end_7 0\n") << QList<int>{6}
            << QByteArray("0x11,\nqv_cmd_end_6 0\n0x22,\n") << true << 0 << QList<int>{6};
    }

    void command_output()
    {
        QFETCH(QByteArray, printed);
        QFETCH(QList<int>, owed);
        QFETCH(QByteArray, output);
        QFETCH(bool, ended);
        QFETCH(int, status);
        QFETCH(QList<int>, seen);
        // The rows hold plain numbers; end_marker turns them into the text to look for, so its
        // result must agree with the marker lines spelled out in the rows.
        QList<QByteArray> owed_markers;
        for (int n : owed)
            owed_markers << CQvAdbOutput::end_marker(quint64(n));
        QList<QByteArray> seen_markers;
        for (int n : seen)
            seen_markers << CQvAdbOutput::end_marker(quint64(n));
        // The three results start with values no row expects: the opposite flag, a status of 99
        // and a leftover marker. A result that is not set, or a list that is added to without
        // being cleared, fails the row.
        bool found = !ended;
        int code = 99;
        QList<QByteArray> came{"stale"};
        QCOMPARE(CQvAdbOutput::command_output(printed, CQvAdbOutput::end_marker(7), owed_markers, &found, &code, &came),
                 output);
        QCOMPARE(found, ended);
        QCOMPARE(code, status);
        QCOMPARE(came, seen_markers);
    }

    // Each output goes through both checks, although a real run would pass it to only one. The
    // tcpip column is false just for the rows with an adb error line, so a refused connection
    // still reads true there.
    void wireless_steps_data()
    {
        QTest::addColumn<QString>("output");
        QTest::addColumn<bool>("tcpip");
        QTest::addColumn<bool>("connected");
        QTest::newRow("restarted") << "restarting in TCP mode port: 5555\n" << true << false;
        // The daemon lines must neither hide the answer nor be taken for an error.
        QTest::newRow("server started first")
            << "* daemon not running; starting now at tcp:5037\n* daemon started successfully\n"
               "restarting in TCP mode port: 5555\n"
            << true << false;
        QTest::newRow("no device") << "error: no devices/emulators found\n" << false << false;
        QTest::newRow("adb's own error") << "adb: error: closed\r\n" << false << false;
        QTest::newRow("connected") << "connected to 192.168.3.20:5555\n" << true << true;
        QTest::newRow("already connected") << "already connected to 192.168.3.20:5555\r\n" << true << true;
        QTest::newRow("refused") << "failed to connect to '192.168.3.20:5555': Connection refused\n" << true << false;
        QTest::newRow("unable") << "unable to connect to 192.168.3.20:5555: Connection refused\n" << true << false;
        QTest::newRow("another device") << "connected to 192.168.3.21:5555\n" << true << false;
        // The expected serial ends in 5555 and this one in 55550, so finding the serial as a mere
        // part of the line is not enough.
        QTest::newRow("a longer serial") << "connected to 192.168.3.20:55550\n" << true << false;
    }

    void wireless_steps()
    {
        QFETCH(QString, output);
        QFETCH(bool, tcpip);
        QFETCH(bool, connected);
        QCOMPARE(CQvAdbOutput::tcpip_accepted(output), tcpip);
        QCOMPARE(CQvAdbOutput::connected(output, QStringLiteral("192.168.3.20:5555")), connected);
    }

    void safe_names_data()
    {
        QTest::addColumn<QString>("name");
        QTest::addColumn<bool>("safe");
        QTest::newRow("driver folder") << "sys/bus/i2c/drivers" << true;
        QTest::newRow("device folder") << "2-0034" << true;
        QTest::newRow("absolute folder") << "/data/local/tmp" << true;
        QTest::newRow("file") << "qv_bridge_v1.2+b.bin" << true;
        QTest::newRow("empty") << "" << false;
        QTest::newRow("blank") << "qv chip" << false;
        QTest::newRow("semicolon") << "sys;reboot" << false;
        // Single quotes around the name in a shell line would not help, since the name's own quote
        // closes them and $(id) would then run.
        QTest::newRow("quote") << "2-0034'$(id)'" << false;
        QTest::newRow("parent folder") << "../../etc" << false;
        // Two dots in a row are refused anywhere, not only as a whole path part; single dots, as
        // in qv_bridge_v1.2+b.bin, are accepted.
        QTest::newRow("two dots inside") << "a..b" << false;
        // A leading hyphen would make a command read the name as options. Inside a name, as in
        // 2-0034, it is accepted.
        QTest::newRow("option") << "-rf" << false;
        QTest::newRow("line break") << "a\nb" << false;
        // In many regular expressions $ also matches just before a final line break, so a check
        // that relies on it would let this name through.
        QTest::newRow("trailing line break") << "qvchip\n" << false;
        // The bytes c3 af are one letter outside ASCII, which a Unicode-aware letter test would
        // accept; the rule is limited to ASCII.
        QTest::newRow("non-ASCII letter") << QString::fromUtf8("ch\xc3\xafp") << false;
    }

    void safe_names()
    {
        QFETCH(QString, name);
        QFETCH(bool, safe);
        QCOMPARE(CQvAdbOutput::is_safe_name(name), safe);
    }
};

// Creates a QCoreApplication only, so the tests run without a display. The moc include after it is
// needed because the Q_OBJECT class is declared in a .cpp file.
QTEST_GUILESS_MAIN(CQvAdbOutputTest)
#include "test_adb_output.moc"
