// Plug detection: kernel device events read as datagrams, alone and through
// the detector on one end of a socket pair; a netlink socket read as the
// kernel's; the launchers' maker of detectors. No test here counts events
// of the machine.

#include <QtTest>

#include <cerrno>
#include <memory>

#include <linux/netlink.h>
#include <sys/socket.h>
#include <unistd.h>

#include "comm/device_plug_detect.h"
#include "comm/uevent_parser.h"
#include "support/comm/plug_feed.h"
#include "support/wait_until.h"

namespace {

QByteArray uevent(const QByteArray &action, const QByteArray &devpath, const QList<QByteArray> &variables)
{
    return CQvPlugFeed::uevent(action, devpath, variables);
}

// The interface and hidraw paths below are built under this one, so their events read as parts of
// one plugged USB device.
const QByteArray k_usb_path = "/devices/pci0000:00/0000:00:14.0/usb1/1-2";

QByteArray usb_device(const QByteArray &action)
{
    return CQvPlugFeed::usb_device_event(action);
}

// An interface carries SUBSYSTEM=usb just as a device does; of the two fields, only DEVTYPE tells
// them apart. One plugged board brings such events beside its device event, and counting them
// would report the board more than once.
QByteArray usb_interface(const QByteArray &action)
{
    return uevent(action, k_usb_path + "/1-2:1.0",
                  {"SUBSYSTEM=usb", "DEVTYPE=usb_interface", "PRODUCT=5d17/1001/1000", "INTERFACE=3/0/0"});
}

QByteArray hidraw(const QByteArray &action)
{
    return uevent(action, k_usb_path + "/1-2:1.0/0003:5D17:1001.0005/hidraw/hidraw2",
                  {"SUBSYSTEM=hidraw", "MAJOR=241", "MINOR=2", "DEVNAME=hidraw2"});
}

// A type of "partition" adds /sdb1 to the path and goes into DEVTYPE; the other variables are the
// same for a disk and a partition, so DEVNAME cannot be what tells the rows apart.
QByteArray block(const QByteArray &action, const QByteArray &type)
{
    return uevent(action, "/devices/virtual/block/sdb" + QByteArray(type == "partition" ? "/sdb1" : ""),
                  {"SUBSYSTEM=block", "DEVNAME=sdb", "DEVTYPE=" + type, "MAJOR=8", "MINOR=16"});
}

// Expected results as plain ints, so that they fit an int test column. A signal's bool is later
// compared with expected == k_arrival, and k_nothing stands for no signal at all.
enum EExpect { k_nothing = -1, k_removal = 0, k_arrival = 1 };

}  // namespace

// Each test feeds a detector through a socket it holds the other end of, or through the parser
// directly, and watches m_device_plug, whose bool is true for an arrival and false for a removal.
// The socket pair tests close only fds[1]; fds[0] is left to the detector. Signals come while the
// event loop runs, so counts are awaited with the QTRY macros.
class CQvDevicePlugDetectTest : public QObject
{
    Q_OBJECT

private:
    // Not a slot, so Qt Test does not run it as a test. Two _data slots call it, which holds the
    // parser alone and the detector on a socket to the same rows.
    void datagram_table()
    {
        QTest::addColumn<QByteArray>("datagram");
        QTest::addColumn<int>("expected");

        const QByteArray add = usb_device("add");
        QTest::newRow("USB device arrives") << add << int(k_arrival);
        QTest::newRow("USB device goes") << usb_device("remove") << int(k_removal);
        QTest::newRow("USB interface arrives") << usb_interface("add") << int(k_nothing);
        QTest::newRow("USB interface goes") << usb_interface("remove") << int(k_nothing);
        QTest::newRow("hidraw node arrives") << hidraw("add") << int(k_nothing);
        QTest::newRow("disk arrives") << block("add", "disk") << int(k_arrival);
        QTest::newRow("disk goes") << block("remove", "disk") << int(k_removal);
        QTest::newRow("partition arrives") << block("add", "partition") << int(k_nothing);
        QTest::newRow("USB device changes") << usb_device("change") << int(k_nothing);
        QTest::newRow("USB device bound") << usb_device("bind") << int(k_nothing);
        QTest::newRow("USB device unbound") << usb_device("unbind") << int(k_nothing);

        // From here on the rows are damaged forms of a datagram that would count as an arrival, so
        // the damage alone accounts for k_nothing.
        QByteArray no_at = add;
        no_at.replace('@', '#');
        QTest::newRow("header without @") << no_at << int(k_nothing);
        // The header still says add@ while the variable says rem: the two have to agree. The
        // replacement has the same length, so nothing else in the datagram moves.
        QByteArray other_action = add;
        other_action.replace("ACTION=add", "ACTION=rem");
        QTest::newRow("action differs from the header") << other_action << int(k_nothing);
        QByteArray without_type = add;
        // The explicit 19 is 8 for "DEVTYPE=", 10 for "usb_device" and 1 for the zero byte.
        // Without a length the literal would end at its zero byte, and an empty field would stay
        // behind in the datagram.
        without_type.replace(QByteArray("DEVTYPE=usb_device\0", 19), QByteArray());
        QTest::newRow("no DEVTYPE") << without_type << int(k_nothing);
        // Keeps the 15 characters of "DEVTYPE=usb_dev" and drops the rest, so the value is cut in
        // the middle.
        const int cut = add.indexOf("DEVTYPE=usb_dev") + 15;
        QTest::newRow("cut inside DEVTYPE") << add.left(cut) << int(k_nothing);
        QTest::newRow("cut after DEVTYPE, before its end")
            << add.left(add.indexOf("DEVTYPE=usb_device") + 18) << int(k_nothing);
        // One byte more than the row before: 18 characters plus the closing zero byte. A value
        // counts only once its zero byte is there, and nothing after DEVTYPE is needed for an
        // arrival.
        QTest::newRow("cut after DEVTYPE's end") << add.left(add.indexOf("DEVTYPE=usb_device") + 19) << int(k_arrival);
        QTest::newRow("header only") << QByteArray("add@/devices/x\0", 15) << int(k_nothing);
        // The variables are complete and would make an arrival, but the datagram starts with a
        // zero byte, so there is no action@path to compare them with.
        QTest::newRow("empty header") << QByteArray("\0ACTION=add\0SUBSYSTEM=usb\0DEVTYPE=usb_device\0", 45)
                                      << int(k_nothing);
        // A whole valid kernel event follows the 12 byte prefix. It must not be found by searching
        // further in, or a device told of by both the kernel and udev would count twice.
        QTest::newRow("udev daemon's datagram") << QByteArray("libudev\0\xfe\xed\xca\xfe", 12) + add << int(k_nothing);
        QTest::newRow("one zero byte") << QByteArray(1, '\0') << int(k_nothing);
        QTest::newRow("text without zero bytes") << QByteArray("add@/devices/usb1 ACTION=add") << int(k_nothing);
    }

private slots:
    void plug_events_of_datagrams_data() { datagram_table(); }

    void plug_events_of_datagrams()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(int, expected);
        // Any value other than Arrival and Removal falls to k_nothing.
        const EQvPlugEvent event = CQvUeventParser::plug_event(datagram);
        const int got = event == EQvPlugEvent::Arrival   ? k_arrival
                        : event == EQvPlugEvent::Removal ? k_removal
                                                         : k_nothing;
        QCOMPARE(got, expected);
    }

    void fields_of_a_device_event()
    {
        SQvUevent event;
        // An interface event parses well although it is no plug event: parse() only fills in the
        // fields, and plug_event() decides what counts.
        QVERIFY(CQvUeventParser::parse(usb_interface("add"), &event));
        QCOMPARE(event.action, QByteArray("add"));
        QCOMPARE(event.devpath, k_usb_path + "/1-2:1.0");
        QCOMPARE(event.subsystem, QByteArray("usb"));
        QCOMPARE(event.devtype, QByteArray("usb_interface"));
        // A null datagram is refused even with a length of 10 beside it, and so is a null place
        // for the result.
        QVERIFY(!CQvUeventParser::parse(nullptr, 10, &event));
        QVERIFY(!CQvUeventParser::parse(usb_device("add"), nullptr));
    }

    void one_signal_per_datagram_data() { datagram_table(); }

    void one_signal_per_datagram()
    {
        QFETCH(QByteArray, datagram);
        QFETCH(int, expected);
        int fds[2];
        // SOCK_SEQPACKET keeps the bounds and the order of the datagrams, so one send is one
        // event, and a marker sent last is read last.
        QVERIFY(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) == 0);
        CQvDevicePlugDetect detect(fds[0], nullptr);
        QVERIFY(detect.is_listening());
        QSignalSpy plugs(&detect, &CQvDevicePlugDetect::m_device_plug);

        QCOMPARE(::send(fds[1], datagram.constData(), size_t(datagram.size()), 0), ssize_t(datagram.size()));
        // A removal of a disk after it marks the end of what the datagram gave.
        const QByteArray marker = block("remove", "disk");
        QCOMPARE(::send(fds[1], marker.constData(), size_t(marker.size()), 0), ssize_t(marker.size()));
        // The marker gives one signal itself: 1 in all when the datagram gives nothing, 2 when it
        // is an arrival or a removal.
        QTRY_VERIFY_WITH_TIMEOUT(!plugs.isEmpty() && plugs.last().at(0).toBool() == false
                                     && plugs.size() == (expected == k_nothing ? 1 : 2),
                                 5000);
        if (expected != k_nothing)
            QCOMPARE(plugs.first().at(0).toBool(), expected == k_arrival);
        ::close(fds[1]);
    }

    void one_device_gives_one_event()
    {
        int fds[2];
        QVERIFY(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) == 0);
        CQvDevicePlugDetect detect(fds[0], nullptr);
        QSignalSpy plugs(&detect, &CQvDevicePlugDetect::m_device_plug);

        // What the kernel says when a bridge board is plugged, then pulled,
        // then two boards come at once.
        const QList<QByteArray> burst = {
            usb_device("add"), usb_interface("add"), hidraw("add"), usb_interface("bind"), usb_device("bind"),
            hidraw("remove"), usb_interface("unbind"), usb_interface("remove"), usb_device("unbind"),
            usb_device("remove"), usb_device("add"), usb_device("add"), usb_interface("add"), usb_interface("add"),
            // A disk's removal marks the end of the burst.
            block("remove", "disk")};
        for (const QByteArray &datagram : burst)
            QCOMPARE(::send(fds[1], datagram.constData(), size_t(datagram.size()), 0), ssize_t(datagram.size()));
        // Five of the fifteen datagrams count: the first add, its remove, the two adds of the
        // boards that come together, and the disk's removal.
        QTRY_COMPARE_WITH_TIMEOUT(plugs.size(), 5, 5000);
        QList<bool> seen;
        for (const QList<QVariant> &plug : plugs)
            seen << plug.at(0).toBool();
        QCOMPARE(seen, (QList<bool>{true, false, true, true, false}));
        ::close(fds[1]);
    }

    void a_socket_closed_by_its_peer_ends_the_listening()
    {
        int fds[2];
        QVERIFY(::socketpair(AF_UNIX, SOCK_SEQPACKET | SOCK_CLOEXEC, 0, fds) == 0);
        CQvDevicePlugDetect detect(fds[0], nullptr);
        QSignalSpy plugs(&detect, &CQvDevicePlugDetect::m_device_plug);
        const QByteArray add = usb_device("add");
        QCOMPARE(::send(fds[1], add.constData(), size_t(add.size()), 0), ssize_t(add.size()));
        ::close(fds[1]);
        // The add was queued before the close, so it is still delivered; the end of the connection
        // shows only after it.
        QTRY_COMPARE_WITH_TIMEOUT(plugs.size(), 1, 5000);
        // The closed end is read once and left alone: the event loop goes on
        // serving other events.
        QElapsedTimer clock;
        clock.start();
        int ticks = 0;
        QTimer timer;
        connect(&timer, &QTimer::timeout, [&ticks]() { ++ticks; });
        timer.start(5);
        QTRY_VERIFY_WITH_TIMEOUT(ticks >= 5, 5000);
        // The close itself is not reported as a removal.
        QCOMPARE(plugs.size(), 1);
    }

    // On a packet socket a read of 0 bytes may mean an empty datagram or a closed peer; both
    // socket types have to go on after the empty one.
    void an_empty_datagram_is_no_closed_peer_data()
    {
        QTest::addColumn<int>("type");
        QTest::newRow("packet socket") << int(SOCK_SEQPACKET);
        QTest::newRow("datagram socket") << int(SOCK_DGRAM);
    }

    // Zero bytes on a datagram or packet socket are an empty datagram: the
    // events after it still count.
    void an_empty_datagram_is_no_closed_peer()
    {
        QFETCH(int, type);
        int fds[2];
        QVERIFY(::socketpair(AF_UNIX, type | SOCK_CLOEXEC, 0, fds) == 0);
        CQvDevicePlugDetect detect(fds[0], nullptr);
        QSignalSpy plugs(&detect, &CQvDevicePlugDetect::m_device_plug);
        QCOMPARE(::send(fds[1], "", 0, 0), ssize_t(0));
        const QByteArray add = usb_device("add");
        QCOMPARE(::send(fds[1], add.constData(), size_t(add.size()), 0), ssize_t(add.size()));
        QTRY_COMPARE_WITH_TIMEOUT(plugs.size(), 1, 5000);
        QCOMPARE(plugs.first().at(0).toBool(), true);
        // Once more, with the empty datagram read in a turn of its own.
        QCOMPARE(::send(fds[1], "", 0, 0), ssize_t(0));
        char byte = 0;
        // The peek leaves the datagram for the detector. It returns 0 while the empty one is
        // queued and -1 once it has been taken, so the removal cannot be read in the same turn.
        QVERIFY(qv_wait_until([&] { return ::recv(fds[0], &byte, 1, MSG_PEEK | MSG_DONTWAIT) < 0; }, 5000));
        const QByteArray remove = usb_device("remove");
        QCOMPARE(::send(fds[1], remove.constData(), size_t(remove.size()), 0), ssize_t(remove.size()));
        QTRY_COMPARE_WITH_TIMEOUT(plugs.size(), 2, 5000);
        QCOMPARE(plugs.at(1).at(0).toBool(), false);
        ::close(fds[1]);
    }

    void the_default_detector_listens_to_the_kernel()
    {
        CQvDevicePlugDetect detect;
        QVERIFY(detect.is_listening());
        // A bound netlink socket has a port other than 0; a detector on a plain socket pair
        // reports 0.
        QVERIFY(detect.netlink_port() != 0);
    }

    void a_netlink_socket_takes_the_kernels_datagrams_only()
    {
        // A device-event socket in no group: the machine's events do not
        // reach it, datagrams sent to its port do.
        const int fd = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
        QVERIFY(fd >= 0);
        // Zeroed on purpose: nl_groups 0 joins no group, and nl_pid 0 lets the kernel choose a
        // free port at the bind.
        sockaddr_nl own{};
        own.nl_family = AF_NETLINK;
        QVERIFY(::bind(fd, reinterpret_cast<sockaddr *>(&own), sizeof(own)) == 0);
        CQvDevicePlugDetect detect(fd, nullptr);
        QVERIFY(detect.is_listening());
        QVERIFY(detect.netlink_port() != 0);
        QSignalSpy plugs(&detect, &CQvDevicePlugDetect::m_device_plug);

        // A process that sends a device event to the detector's port: the
        // kernel refuses it to processes without the right, and the
        // detector ignores it when it comes all the same.
        const int sender = ::socket(AF_NETLINK, SOCK_DGRAM | SOCK_CLOEXEC, NETLINK_KOBJECT_UEVENT);
        QVERIFY(sender >= 0);
        sockaddr_nl target{};
        target.nl_family = AF_NETLINK;
        target.nl_pid = detect.netlink_port();
        const QByteArray add = usb_device("add");
        const ssize_t sent = ::sendto(sender, add.constData(), size_t(add.size()), 0,
                                      reinterpret_cast<sockaddr *>(&target), sizeof(target));
        // Kept before close(), which may overwrite errno.
        const int error = errno;
        ::close(sender);
        // Without the right to send, the test ends here with EPERM; the dropping below is checked
        // only where the kernel lets the datagram through.
        if (sent < 0) {
            QCOMPARE(error, EPERM);
            return;
        }
        QCOMPARE(sent, ssize_t(add.size()));
        // Read (the socket is empty again) and dropped.
        char byte = 0;
        QVERIFY(qv_wait_until([fd, &byte] { return ::recv(fd, &byte, 1, MSG_PEEK | MSG_DONTWAIT) < 0; }, 5000));
        // One more turn of the event loop, so that a signal still on its way would be counted
        // below.
        QCoreApplication::processEvents();
        QCOMPARE(plugs.size(), 0);
    }

    void launchers_make_their_detector_through_the_installed_maker()
    {
        // Declared outside the block so that the detector outlives the feed that made it.
        std::unique_ptr<CQvDevicePlugDetect> fed;
        {
            CQvPlugFeed feed;
            fed.reset(CQvDevicePlugDetect::make());
            QCOMPARE(feed.detectors(), 1);
            QVERIFY(fed->is_listening());
            // Listening, yet without a netlink port: the detector is on the feed's socket and
            // hears nothing of the machine's devices.
            QCOMPARE(fed->netlink_port(), 0u);
            QSignalSpy plugs(fed.get(), &CQvDevicePlugDetect::m_device_plug);
            QVERIFY(feed.send(true));
            QVERIFY(feed.send(false));
            QTRY_COMPARE_WITH_TIMEOUT(plugs.size(), 2, 5000);
            QCOMPARE(plugs.at(0).at(0).toBool(), true);
            QCOMPARE(plugs.at(1).at(0).toBool(), false);
        }
        // The feed gone, the default maker is back.
        int made = 0;
        // The lambda holds made by reference, so it has to be taken out again before this test
        // returns. The descriptor -1 gives a detector that does not listen.
        const CQvDevicePlugDetect::FQvMaker previous = CQvDevicePlugDetect::set_maker([&made] {
            ++made;
            return new CQvDevicePlugDetect(-1, nullptr);
        });
        // An empty previous maker stands for the default one, which shows that the feed took its
        // own maker out when it was destroyed.
        QVERIFY(!previous);
        std::unique_ptr<CQvDevicePlugDetect> silent(CQvDevicePlugDetect::make());
        CQvDevicePlugDetect::set_maker(previous);
        QCOMPARE(made, 1);
        QVERIFY(!silent->is_listening());
    }
};

// Creates a QCoreApplication without a GUI; its event loop is what the detectors, timers and QTRY
// waits run on.
QTEST_GUILESS_MAIN(CQvDevicePlugDetectTest)
#include "test_device_plug_detect.moc"
