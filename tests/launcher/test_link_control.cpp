// Communication control of a chip launcher: link and device-address
// switches from the tool bar, the status widgets fed by the communication
// object, plugging and unplugging the simulated board, the connect switch
// and the message boxes the communication object asks for.

#include "chip_launch_fixture.h"

#include "comm/comm_adapter.h"
#include "registers/register_bar.h"
#include "support/comm/fake_adb_device.h"
#include "support/comm/fixed_ipv4_provider.h"
#include "widgets/line_edit.h"
#include "widgets/switch_button.h"
#include "widgets/tool_bar.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>
#include <QSignalSpy>

#include "support/test_paths.h"

namespace {

const QString k_no_device =
    QStringLiteral("No valid device is detected.\nPlease check whether the device is plugged in or reset the device.");

// Keeps the order of the list, so comparing the result checks the order and the number of the
// entries as well as their texts.
QStringList combo_texts(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

}  // namespace

// Every test gets a launcher of its own, started in init on the IIC link with no board plugged in.
// The launcher's fields change during the call that triggers them, while the communication object
// follows later; that is why some checks compare at once and others poll with a time limit.
class TestLinkControl : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void link_switch_data();
    void link_switch();
    void unregistered_link_changes_nothing();
    void refused_link_switch_goes_back_once();
    void controls_do_nothing_before_start_up();
    void device_address_switch_and_refusal();
    void status_widgets_show_what_they_are_told();
    void mode_label_by_link_data();
    void mode_label_by_link();
    void plugging_and_unplugging_the_board();
    void connect_switch();
    void connect_after_another_device_data();
    void connect_after_another_device();
    void message_requests_data();
    void message_requests();
    void a_request_during_an_open_box_comes_after_it();
    void adb_device_address_data();
    void adb_device_address();
    void adb_paths_fill_the_device_list();
    void adb_folders_after_a_switch_away_are_dropped();
    void wireless_adb_needs_the_adb_link();
    void wireless_adb_button();
    void wireless_check_data();
    void wireless_check();
    void wire_or_wireless_question();

private:
    // The link switched to adb; true once the communication object took it.
    bool switch_to_adb();
    // Runs connect_wireless_adb and turns the event loop until its line
    // was logged the expected number of times (or the time is up), then
    // drains the queue, so that a check too many would show.
    void check_wireless(QMessageBox *box, const QString &line, int times);

    std::unique_ptr<CQvChipLaunchFixture> fixture;
    // Stands in for the user at the dialogs. Tests queue button codes in answers, or set answer to
    // a function, before the dialog comes, and read from asked what was requested.
    std::unique_ptr<SQvSeamScript> seam;
    // An adb without devices, so that an adb link never reaches the
    // machine's.
    std::unique_ptr<CQvFakeAdbDevice> adb;
    // Handed out by the fixture in init and never deleted here.
    CTestAudioLaunch *launch = nullptr;
};

void TestLinkControl::init()
{
    // Made before the launcher starts and destroyed after it, so that the fake is there for as
    // long as a link may call adb.
    adb = std::make_unique<CQvFakeAdbDevice>(qv_fake_adb_dir());
    fixture = std::make_unique<CQvChipLaunchFixture>();
    // The board comes only when a test plugs it in: a board present at
    // start-up would be found by the start-up's search of the link, at a
    // time of its own.
    fixture->board()->unplug();
    // Installed before the start, so that a dialog during start-up goes to the script too.
    seam = std::make_unique<SQvSeamScript>();
    seam->install();
    launch = fixture->start();
    QVERIFY(launch);
    QVERIFY(launch->build_register_page());
    // The tests begin once the start-up's search of the link has ended.
    QVERIFY(fixture->settle());
    // Several tests compare the whole log, so the lines of the start-up must be gone.
    fixture->log.clear();
}

void TestLinkControl::cleanup()
{
    // The reverse of the order in init: the fixture goes while the dialog script and the fake adb
    // still exist. The launch pointer is no longer valid after that and is cleared.
    fixture.reset();
    seam.reset();
    adb.reset();
    launch = nullptr;
}

// kind is the link's number and limit the most bytes of one burst: 42 for IIC, SPI and MIPI, 800
// for ADB, UART and WIN. The kinds do not follow the order of the rows: MIPI is 3 and ADB is 2.
void TestLinkControl::link_switch_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("limit");

    QTest::newRow("IIC") << "IIC" << 0 << 42;
    QTest::newRow("SPI") << "SPI" << 1 << 42;
    QTest::newRow("MIPI") << "MIPI" << 3 << 42;
    QTest::newRow("ADB") << "ADB" << 2 << 800;
    QTest::newRow("UART") << "UART" << 4 << 800;
    QTest::newRow("WIN") << "WIN" << 5 << 800;
}

void TestLinkControl::link_switch()
{
    QFETCH(QString, name);
    QFETCH(int, kind);
    QFETCH(int, limit);

    // Leave IIC first, so that every row is a change.
    const QString before = name == "UART" ? QStringLiteral("ADB") : QStringLiteral("UART");
    // The UART row starts from ADB, as choosing the current text again would be no change. The
    // switch is handled inside setCurrentText, so link_name can be compared straight after it.
    launch->cmb_comm_mode->setCurrentText(before);
    QCOMPARE(launch->link_name, before);
    fixture->log.clear();

    launch->cmb_comm_mode->setCurrentText(name);
    QCOMPARE(launch->link_name, name);
    QCOMPARE(launch->link_kind, kind);
    QCOMPARE(int(launch->comm_limit), limit);
    // The register bar must get the new limit as well, or it would go on building bursts for the
    // previous link.
    QCOMPARE(int(launch->auto_layout->get_register_bar()->get_max_burst_bytes()), limit);
    // The switch to the starting link was recorded too, so only the last entry belongs to this
    // row.
    QCOMPARE(launch->links_switched.last(), kind);
    QCOMPARE(fixture->log.lines().first(),
             QStringLiteral("0 Switched communication from \"%1\" to \"%2\".").arg(before, name));
    // The launcher's own fields are right at once, but the communication object takes the new type
    // later, so this is polled for up to 10 seconds.
    QTRY_COMPARE_WITH_TIMEOUT(launch->comm->get_comm_type(), kind, 10000);
}

void TestLinkControl::unregistered_link_changes_nothing()
{
    // The name is refused before anything changes: the link stays IIC with kind 0 and limit 42,
    // and no switch is recorded.
    launch->cmb_comm_mode->setCurrentText("XYZ");
    QCOMPARE(fixture->log.lines(),
             QStringList({"2 Failed to switch communication: unregistered communication \"XYZ\"."}));
    QCOMPARE(launch->link_name, QStringLiteral("IIC"));
    QCOMPARE(launch->link_kind, 0);
    QCOMPARE(launch->comm_limit, quint16(42));
    QVERIFY(launch->links_switched.isEmpty());
    // The refusal must not leave the switch blocked for the next choice.
    QVERIFY(launch->link_switch_enabled);
}

void TestLinkControl::refused_link_switch_goes_back_once()
{
    // A text set here makes the launcher refuse the switch and give the text as the reason in its
    // log line.
    launch->refuse_link = "a job is running";
    launch->cmb_comm_mode->setCurrentText("WIN");
    // Putting the list back to IIC is itself a change of its text. The single log line below shows
    // that this change is not handled as a second switch.
    QCOMPARE(launch->cmb_comm_mode->currentText(), QStringLiteral("IIC"));
    QCOMPARE(fixture->log.lines(),
             QStringList({"1 Failed to switch communication \"WIN\": a job is running. Reset to the last "
                          "communication \"IIC\"."}));
    QCOMPARE(launch->link_kind, 0);
    QCOMPARE(launch->comm_limit, quint16(42));
    QVERIFY(launch->links_switched.isEmpty());
    // Waits until queued work is done; a switch sent by mistake would then show in the type
    // compared next.
    QVERIFY(fixture->settle());
    QCOMPARE(launch->comm->get_comm_type(), 0);
}

void TestLinkControl::controls_do_nothing_before_start_up()
{
    // Without this flag the lists and the Connect handler still run, but they must leave no trace:
    // no parameter changes, no recorded click, no dialog and no log line.
    launch->started = false;
    launch->cmb_comm_mode->setCurrentText("SPI");
    launch->cmb_device_addr->setCurrentText("0x2C");
    launch->connect_on_clicked(true);
    QCOMPARE(launch->link_kind, 0);
    QCOMPARE(launch->adapter_params.value("dev_addr"), quint16(0x34));
    QVERIFY(launch->connects.isEmpty());
    QVERIFY(seam->asked.isEmpty());
    QVERIFY(fixture->log.lines().isEmpty());
}

void TestLinkControl::device_address_switch_and_refusal()
{
    // The text is read as a hexadecimal number and becomes the "dev_addr" of the jobs: "0x2C" is
    // stored as 0x2C, which is 44.
    launch->cmb_device_addr->setCurrentText("0x2C");
    QCOMPARE(launch->adapter_params.value("dev_addr"), quint16(0x2C));
    QCOMPARE(fixture->log.lines(), QStringList({"0 Switched device address from \"0x34\" to \"0x2C\"."}));
    QCOMPARE(launch->device_addr_switches, 1);

    fixture->log.clear();
    // The second half refuses the change from 0x2C to 0x35. Both the list and the parameter must
    // return to 0x2C, the last address accepted, and not to the 0x34 of the start.
    launch->refuse_device_addr = "the chip is busy";
    launch->cmb_device_addr->setCurrentText("0x35");
    QCOMPARE(launch->cmb_device_addr->currentText(), QStringLiteral("0x2C"));
    QCOMPARE(launch->adapter_params.value("dev_addr"), quint16(0x2C));
    QCOMPARE(fixture->log.lines(),
             QStringList({"1 Failed to switch device address \"0x35\": the chip is busy. Reset to the last device "
                          "address \"0x2C\"."}));
    // Still the one accepted switch: neither the refused choice nor the return to the old text
    // counts.
    QCOMPARE(launch->device_addr_switches, 1);
    QVERIFY(launch->device_addr_enabled);
}

void TestLinkControl::status_widgets_show_what_they_are_told()
{
    // The handlers are called directly, without a link, so every text here comes from the test.
    // The launcher adds a space before the status text and "Fw: " before the firmware version.
    launch->comm_status_on_changed(true, "Link established");
    QCOMPARE(launch->lbl_comm_status->text(), QStringLiteral(" Link established"));
    QCOMPARE(launch->lbl_comm_status->styleSheet(), QStringLiteral("color:Green"));
    launch->comm_status_on_changed(false, "Communication failed");
    QCOMPARE(launch->lbl_comm_status->text(), QStringLiteral(" Communication failed"));
    QCOMPARE(launch->lbl_comm_status->styleSheet(), QStringLiteral("color:Red"));
    launch->firmware_on_changed("V2.1");
    QCOMPARE(launch->lbl_firmware->text(), QStringLiteral("Fw: V2.1"));
    launch->comm_schedule_on_changed(57);
    QCOMPARE(launch->progress_comm_status->value(), 57);
}

void TestLinkControl::mode_label_by_link_data()
{
    QTest::addColumn<QString>("name");
    QTest::addColumn<QString>("shown");

    QTest::newRow("IIC") << "IIC"
                         << "IIC";
    // SPI, MIPI and UART have no mode text, so their label stays empty even while connected.
    QTest::newRow("SPI") << "SPI"
                         << "";
    QTest::newRow("MIPI") << "MIPI"
                          << "";
    QTest::newRow("UART") << "UART"
                          << "";
    QTest::newRow("WIN") << "WIN"
                         << "WIN";
    QTest::newRow("ADB wired") << "ADB"
                               << "ADB";
}

void TestLinkControl::mode_label_by_link()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);

    // The launcher already starts on IIC, so that row needs no switch.
    if (name != "IIC")
        launch->cmb_comm_mode->setCurrentText(name);
    launch->update_mode_status(true);
    QCOMPARE(launch->lbl_mode_status->text(), shown);
    // Passing false clears the label whatever the link is.
    launch->update_mode_status(false);
    QCOMPARE(launch->lbl_mode_status->text(), QString());
}

void TestLinkControl::plugging_and_unplugging_the_board()
{
    // The device-address list was left with other texts.
    launch->device_addr_enabled = false;
    // Both calls change the current text. The flag is off around them so that the change is not
    // taken for a choice of a device address.
    launch->cmb_device_addr->clear();
    launch->cmb_device_addr->addItems({"2-0034"});
    launch->device_addr_enabled = true;
    // Enabled on purpose: the plug has to disable it again, and the check further down would prove
    // nothing if it were disabled already.
    launch->txt_push_path->setEnabled(true);
    // Taking the tool bar's link at start-up starts it afresh (unplugged).
    QCOMPARE(launch->device_changes, (QList<QPair<bool, quint16>>{{false, 0}}));
    launch->device_changes.clear();

    fixture->board()->plug();
    QVERIFY(fixture->link());
    // Each entry of device_changes is a pair: whether a device is there, and its protocol, which
    // is 0 when there is none.
    QTRY_VERIFY_WITH_TIMEOUT(!launch->device_changes.isEmpty(), 10000);
    QCOMPARE(launch->device_changes.first().first, true);
    // The link's protocol becomes the jobs' protocol on IIC.
    QCOMPARE(launch->adapter_params.value("ui_protocol"), quint16(launch->device_changes.first().second));
    // The entry "2-0034" put in above is gone, which shows that the plug fills the list afresh and
    // does not just add to it.
    QCOMPARE(combo_texts(launch->cmb_device_addr), QStringList({"0x34", "0x2C", "0x35"}));
    QVERIFY(!launch->txt_push_path->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(launch->lbl_firmware->text().startsWith("Fw: "), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!launch->lbl_comm_status->text().isEmpty(), 10000);

    // The switch, the mode label and the progress bar are given values other than their idle ones,
    // so that the checks after the unplug see a real change.
    launch->switch_connect->set_on(true);
    launch->update_mode_status(true);
    QCOMPARE(launch->lbl_mode_status->text(), QStringLiteral("IIC"));
    launch->comm_schedule_on_changed(80);

    fixture->board()->unplug();
    // The detector's signal is sent by hand, and only after the board is gone; in the other order
    // the launcher could still find the board.
    emit launch->plug_detect->m_device_plug(false);
    // The first entry is the plug from above, the second this unplug. The other resets are
    // compared directly once it has been recorded.
    QTRY_COMPARE_WITH_TIMEOUT(launch->device_changes.size(), 2, 10000);
    QCOMPARE(launch->device_changes.last(), qMakePair(false, quint16(0)));
    QCOMPARE(launch->lbl_firmware->text(), QString());
    QCOMPARE(launch->lbl_mode_status->text(), QString());
    QCOMPARE(launch->progress_comm_status->value(), 0);
    QVERIFY(!launch->switch_connect->is_on());
}

void TestLinkControl::connect_switch()
{
    // No board linked yet: a warning.
    launch->connect_on_clicked(true);
    QCOMPARE(seam->asked.size(), 1);
    QCOMPARE(int(seam->asked.first().kind), int(CQvDialogSeam::EKind::Warning));
    QCOMPARE(seam->asked.first().title, QStringLiteral("Tips"));
    QCOMPARE(seam->asked.first().text, k_no_device);
    // The click is logged and recorded even though no device was there to connect to.
    QCOMPARE(fixture->log.lines().first(), QStringLiteral("0 Clicked the \"Connect\" button."));
    QCOMPARE(launch->connects, QList<bool>({true}));

    fixture->board()->plug();
    QVERIFY(fixture->link());
    // Drops the warning of the first part, so that an empty list below means that this click asked
    // nothing.
    seam->asked.clear();
    fixture->log.clear();
    launch->connect_on_clicked(true);
    QVERIFY(seam->asked.isEmpty());
    QCOMPARE(launch->lbl_mode_status->text(), QStringLiteral("IIC"));
    launch->connect_on_clicked(false);
    QVERIFY(seam->asked.isEmpty());
    QCOMPARE(launch->lbl_mode_status->text(), QString());
    QCOMPARE(fixture->log.lines(),
             QStringList({"0 Clicked the \"Connect\" button.", "0 Clicked the \"Disconnect\" button."}));
    // The list covers the whole test: the click without a board, the one with it and the
    // disconnect.
    QCOMPARE(launch->connects, QList<bool>({true, true, false}));
}

void TestLinkControl::connect_after_another_device_data()
{
    QTest::addColumn<bool>("bridge_stays");
    QTest::newRow("a stick pulled while the bridge stays") << true;
    QTest::newRow("a mouse plugged while the bridge is gone") << false;
}

// The plug detector tells of any USB device or disk; Connect warns only
// when the bridge itself is not there.
void TestLinkControl::connect_after_another_device()
{
    QFETCH(bool, bridge_stays);
    // Both rows start from an established link, so the row without the bridge really loses one.
    QVERIFY(fixture->link());
    if (!bridge_stays) {
        fixture->board()->unplug();
        // Unplugging the simulated board is not enough; the plug feed has to tell of it. The wait
        // makes sure that the loss has been handled before the other device's event is sent.
        QVERIFY(fixture->plugs.send(false));
        QVERIFY(fixture->wait([this] { return !launch->comm->is_link_established(); }));
    }
    // Kernel event texts for a device that is not the bridge: a disk that goes, or a mouse that
    // comes. The first must not end the link and the second must not bring it back.
    const QByteArray other_device =
        bridge_stays ? CQvPlugFeed::uevent("remove", "/devices/pci0000:00/0000:00:14.0/usb1/1-2/1-2:1.0/host6/"
                                                     "target6:0:0/6:0:0:0/block/sdb",
                                           {"SUBSYSTEM=block", "DEVNAME=sdb", "DEVTYPE=disk"})
                     : CQvPlugFeed::uevent("add", "/devices/pci0000:00/0000:00:14.0/usb1/1-3",
                                           {"SUBSYSTEM=usb", "DEVNAME=bus/usb/001/009", "DEVTYPE=usb_device",
                                            "PRODUCT=46d/c077/7200", "BUSNUM=001", "DEVNUM=009"});
    // The spy is there before the event is sent, so that the signal cannot be missed.
    QSignalSpy events(launch->plug_detect, &CQvDevicePlugDetect::m_device_plug);
    QVERIFY(fixture->plugs.send(other_device));
    QVERIFY(fixture->wait([&events] { return events.size() == 1; }));
    // The launcher's reaction to the event may still be queued; the state is read only after it is
    // done.
    QVERIFY(fixture->settle());
    QCOMPARE(launch->comm->is_link_established(), bridge_stays);
    // What the graph loop reads to end on a failed reading.
    QCOMPARE(launch->comm->is_device_absent(), !bridge_stays);
    seam->asked.clear();
    launch->connect_on_clicked(true);
    // One warning if the bridge is gone, none if it is still linked.
    QCOMPARE(seam->asked.size(), bridge_stays ? 0 : 1);
    if (!bridge_stays)
        QCOMPARE(seam->asked.first().text, k_no_device);
}

// kind is the dialog expected, value the answer written to the launcher's record, and emitted
// tells whether m_message_changed is sent. Only questions send an answer; errors and information
// end with QV_MESSAGE_NO_ANSWER.
void TestLinkControl::message_requests_data()
{
    QTest::addColumn<int>("type");
    QTest::addColumn<int>("button");
    QTest::addColumn<int>("kind");
    QTest::addColumn<int>("value");
    QTest::addColumn<bool>("emitted");

    QTest::newRow("question, yes") << int(QV_MESSAGE_QUESTION) << int(QMessageBox::Yes)
                                   << int(CQvDialogSeam::EKind::Question) << int(QV_MESSAGE_ACCEPTED) << true;
    QTest::newRow("question, no") << int(QV_MESSAGE_QUESTION) << int(QMessageBox::No)
                                  << int(CQvDialogSeam::EKind::Question) << int(QV_MESSAGE_DECLINED) << true;
    // The code 0 is no button at all, as when the box is closed. It counts as a refusal, the same
    // as No.
    QTest::newRow("question, closed") << int(QV_MESSAGE_QUESTION) << 0 << int(CQvDialogSeam::EKind::Question)
                                      << int(QV_MESSAGE_DECLINED) << true;
    QTest::newRow("error") << int(QV_MESSAGE_ERROR) << int(QMessageBox::Ok) << int(CQvDialogSeam::EKind::Critical)
                           << int(QV_MESSAGE_NO_ANSWER) << false;
    QTest::newRow("information") << int(QV_MESSAGE_INFORMATION) << int(QMessageBox::Ok)
                                 << int(CQvDialogSeam::EKind::Information) << int(QV_MESSAGE_NO_ANSWER) << false;
}

void TestLinkControl::message_requests()
{
    QFETCH(int, type);
    QFETCH(int, button);
    QFETCH(int, kind);
    QFETCH(int, value);
    QFETCH(bool, emitted);

    // The answer goes to the communication object's firmware download,
    // which must not act on a made-up record: listen without it.
    QObject::disconnect(launch, &CQvChipLaunch::m_message_changed, nullptr, nullptr);
    QList<QPair<int, SQvCommRxParam *>> answers;
    QObject::connect(
        launch, &CQvChipLaunch::m_message_changed, launch,
        [&answers](EQvMessageValue answer, SQvCommRxParam *record) { answers << qMakePair(int(answer), record); });
    SQvCommRxParam record;
    auto *request = new SQvMessageParam;
    request->type = EQvMessageType(type);
    request->title = "Firmware";
    request->text = "Upgrade the bridge?";
    // The answer must be queued before the call, because the box is asked for during it.
    seam->answers << button;
    launch->message_on_handled(request, &record);

    QCOMPARE(seam->asked.size(), 1);
    QCOMPARE(int(seam->asked.first().kind), kind);
    QCOMPARE(seam->asked.first().title, QStringLiteral("Firmware"));
    QCOMPARE(seam->asked.first().text, QStringLiteral("Upgrade the bridge?"));
    if (type == QV_MESSAGE_QUESTION)
        QCOMPARE(seam->asked.first().buttons, int(QMessageBox::Yes | QMessageBox::No));
    QCOMPARE(answers.size(), emitted ? 1 : 0);
    if (emitted) {
        QCOMPARE(answers.first().first, value);
        // The record goes back as the same pointer, so that the receiver knows which question was
        // answered.
        QCOMPARE(answers.first().second, &record);
    }
    // One line before the box and one after it, with the type and the value. For "question, no"
    // that is "begin 0" and "end 0 1".
    QCOMPARE(launch->messages,
             QStringList({QStringLiteral("begin %1").arg(type), QStringLiteral("end %1 %2").arg(type).arg(value)}));
    // Were this flag left set, later requests would wait for a box that is no longer open.
    QVERIFY(!launch->message_box_open);
}

void TestLinkControl::a_request_during_an_open_box_comes_after_it()
{
    QObject::disconnect(launch, &CQvChipLaunch::m_message_changed, nullptr, nullptr);
    QList<QPair<int, quint64>> answers;
    QObject::connect(launch, &CQvChipLaunch::m_message_changed, launch,
                     [&answers](EQvMessageValue answer, SQvCommRxParam *record) {
                         // Takes the number out of the record while the signal is handled, as the
                         // record need not outlive it. A null record counts as 0.
                         answers << qMakePair(int(answer), record != nullptr ? record->question : 0);
                     });
    // While the first box is open, an error and another question come (the
    // question with its record, which is gone once its signal was handled).
    QList<int> buttons{int(QMessageBox::Yes), int(QMessageBox::Ok), int(QMessageBox::No)};
    // Plays the user and the communication object at once. Three buttons are left only during the
    // first box, so the two further requests are sent once; later boxes find two and then one left
    // and only answer.
    seam->answer = [this, &buttons](const CQvDialogSeam::SRequest &) {
        if (buttons.size() == 3) {
            launch->message_on_handled(new SQvMessageParam{QV_MESSAGE_ERROR, "Error", "Second"}, nullptr);
            // This record ends with its block, before the third box is asked for. The launcher
            // therefore needs a copy of its own, and the number 7 in the answers below proves that
            // it has one.
            SQvCommRxParam record;
            record.question = 7;
            launch->message_on_handled(new SQvMessageParam{QV_MESSAGE_QUESTION, "Tips", "Third"}, &record);
        }
        return QVariant(buttons.takeFirst());
    };
    SQvCommRxParam record;
    record.question = 6;
    launch->message_on_handled(new SQvMessageParam{QV_MESSAGE_QUESTION, "Tips", "First"}, &record);

    QStringList texts;
    for (const CQvDialogSeam::SRequest &asked : seam->asked)
        texts << asked.text;
    QCOMPARE(texts, QStringList({"First", "Second", "Third"}));
    // The error has no entry here. The questions keep their own numbers: 6 was answered Yes and 7
    // No.
    QCOMPARE(answers, (QList<QPair<int, quint64>>{{int(QV_MESSAGE_ACCEPTED), 6}, {int(QV_MESSAGE_DECLINED), 7}}));
    // Each box ends before the next begins, so the requests were queued and not nested. Type 0 is
    // the question and 1 the error; the last number is 0 for accepted, 1 for declined and 2 for no
    // answer.
    QCOMPARE(launch->messages, QStringList({"begin 0", "end 0 0", "begin 1", "end 1 2", "begin 0", "end 0 1"}));
    QVERIFY(!launch->message_box_open);
}

// Returns a bool for the caller to verify, because a QVERIFY in here would only leave this
// function and the test would go on.
bool TestLinkControl::switch_to_adb()
{
    launch->cmb_comm_mode->setCurrentText("ADB");
    // Checked in the order in which the switch goes on: the launcher at once, then the
    // communication object within 10 seconds, then the work still queued. The first failure skips
    // the rest.
    return launch->link_kind == 2
           && CQvChipLaunchFixture::wait([this] { return launch->comm->get_comm_type() == 2; }, 10000)
           && fixture->settle();
}

void TestLinkControl::adb_device_address_data()
{
    QTest::addColumn<int>("adb_type");
    QTest::addColumn<QString>("text");
    QTest::addColumn<QString>("line");
    QTest::addColumn<bool>("accepted");

    // MTK: the text is the device folder, which needs a matched device.
    QTest::newRow("MTK, no device") << 0 << "2-0034"
                                    << "2 Invalid device address: 2-0034." << false;
    // QCom: the text is the command word of the node.
    QTest::newRow("QCom, command word") << 1 << "qvcmd"
                                        << "0 Set adb access device address to: qvcmd." << true;
    // In a shell the semicolon would end one command and begin another, so the word is refused.
    QTest::newRow("QCom, not a safe word") << 1 << "a;reboot"
                                           << "2 Invalid adb command word: a;reboot." << false;
}

void TestLinkControl::adb_device_address()
{
    QFETCH(int, adb_type);
    QFETCH(QString, text);
    QFETCH(QString, line);
    QFETCH(bool, accepted);

    QVERIFY(switch_to_adb());
    // Set after the switch, so that the row's type is the one in force when the address is
    // handled.
    launch->adb_type = adb_type;
    fixture->log.clear();
    launch->device_addr_on_changed(text);
    // The launcher counts the switch in the refused rows too; whether the address is valid is only
    // seen in the log line that follows.
    QTRY_COMPARE_WITH_TIMEOUT(launch->device_addr_switches, 1, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(fixture->log.has(line), 10000);
    // The success line must be there for an accepted address and missing for a refused one.
    QCOMPARE(fixture->log.has(QStringLiteral("0 Set adb access device address to: %1.").arg(text)), accepted);
    // The jobs' device address is the bridge's, untouched by adb.
    QCOMPARE(launch->adapter_params.value("dev_addr"), quint16(0x34));
    QVERIFY(launch->device_addr_enabled);
}

void TestLinkControl::adb_paths_fill_the_device_list()
{
    // A line as "adb devices" prints it: the serial number, a tab and the state.
    adb->set_devices({QStringLiteral("R58M\tdevice")});
    adb->set_option(QStringLiteral("rw_flag"), QStringLiteral("1"));
    // The last two folders are what the test uses: "qvchip" is the chip path and "2-0034" below it
    // the entry expected in the device list.
    adb->add_node(QStringLiteral("sys/bus/i2c/drivers/qvchip/2-0034"));
    QVERIFY(switch_to_adb());
    // The folders can only be read once the link has found the device.
    QTRY_VERIFY_WITH_TIMEOUT(launch->comm->is_link_established(), 10000);
    // The switch sends the paths of the tool bar; the chip's folders become
    // the device list, and only the driver and chip paths can be edited.
    launch->update_device_addr_list(true);
    QTRY_COMPARE_WITH_TIMEOUT(combo_texts(launch->cmb_device_addr), QStringList({"2-0034"}), 10000);
    QVERIFY(launch->txt_drv_path->isEnabled());
    QVERIFY(launch->txt_chip_path->isEnabled());
    QVERIFY(!launch->txt_push_path->isEnabled());

    fixture->log.clear();
    launch->device_addr_on_changed(QStringLiteral("2-0034"));
    QTRY_VERIFY_WITH_TIMEOUT(fixture->log.has("0 Set adb access device address to: 2-0034."), 10000);

    // A chip path the device lacks is refused: the device list empties.
    launch->chip_path_on_changed(QStringLiteral("nochip"));
    // Waiting for the empty list first makes the next check meaningful: by then the refusal was
    // handled, and a success line would have been logged.
    QTRY_VERIFY_WITH_TIMEOUT(launch->cmb_device_addr->count() == 0, 10000);
    QVERIFY(!fixture->log.has("0 Set adb access chip path to: nochip."));
    // The right path brings the folder back, so a refused path does no lasting harm.
    launch->chip_path_on_changed(QStringLiteral("qvchip"));
    QTRY_VERIFY_WITH_TIMEOUT(fixture->log.has("0 Set adb access chip path to: qvchip."), 10000);
    QTRY_COMPARE_WITH_TIMEOUT(combo_texts(launch->cmb_device_addr), QStringList({"2-0034"}), 10000);

    // Back on the bridge the layout's addresses return, no path editable.
    launch->cmb_comm_mode->setCurrentText("IIC");
    QCOMPARE(combo_texts(launch->cmb_device_addr), QStringList({"0x34", "0x2C", "0x35"}));
    QVERIFY(!launch->txt_drv_path->isEnabled());
    QVERIFY(!launch->txt_chip_path->isEnabled());
}

// The adb link's chip folders come from the communication thread after its
// log-in: a list that arrives once the engineer chose another link is not
// that link's.
void TestLinkControl::adb_folders_after_a_switch_away_are_dropped()
{
    adb->set_devices({QStringLiteral("R58M\tdevice")});
    adb->set_option(QStringLiteral("rw_flag"), QStringLiteral("1"));
    adb->add_node(QStringLiteral("sys/bus/i2c/drivers/qvchip/2-0034"));
    // The two switches follow each other without the event loop turning in between, so the
    // launcher is already on IIC when it gets to handle any answer of the adb link.
    launch->cmb_comm_mode->setCurrentText("ADB");
    launch->cmb_comm_mode->setCurrentText("IIC");
    QCOMPARE(launch->link_kind, 0);
    // Lets late answers arrive before the checks; without it they could pass only because nothing
    // had come yet.
    QVERIFY(fixture->settle());
    QCOMPARE(launch->comm->get_comm_type(), 0);
    QCOMPARE(combo_texts(launch->cmb_device_addr), QStringList({"0x34", "0x2C", "0x35"}));
    QVERIFY(!launch->txt_drv_path->isEnabled());
    QVERIFY(!launch->txt_chip_path->isEnabled());
    // Nor does the adb link's plug answer, which came after the switch too,
    // give the bridge link a device.
    QVERIFY(launch->comm->is_device_absent());
}

void TestLinkControl::wireless_adb_needs_the_adb_link()
{
    // The launcher is still on IIC here. The click is logged, then refused without a dialog, and
    // wifi_connecting must not stay set.
    launch->wifi_on_clicked(true);
    QCOMPARE(fixture->log.lines(), QStringList({"0 Clicked the \"Wireless ADB\" button.",
                                                "1 Failed to connect to wireless ADB: unsupported communication "
                                                "mode."}));
    QVERIFY(!launch->wifi_connecting);
    QVERIFY(seam->asked.isEmpty());
}

void TestLinkControl::wireless_adb_button()
{
    // The second of the PC's two addresses is in the phone's network, as given by the ifconfig
    // text below; the first is not.
    CQvFixedIpv4Provider pc({QStringLiteral("10.0.0.5"), QStringLiteral("192.168.3.9")});
    adb->set_devices({QStringLiteral("R58M\tdevice")});
    adb->set_option(QStringLiteral("rw_flag"), QStringLiteral("1"));
    adb->add_node(QStringLiteral("sys/bus/i2c/drivers/qvchip/2-0034"));
    adb->set_ifconfig(QStringLiteral("          inet addr:192.168.3.20  Bcast:192.168.3.255\n"));
    QVERIFY(switch_to_adb());
    // The phone has to be linked by cable first, since its own address is asked for over that
    // link.
    QTRY_VERIFY_WITH_TIMEOUT(launch->comm->is_link_established(), 10000);
    fixture->log.clear();

    // The phone goes wireless; the user is told to pull the cable (Yes),
    // has not yet (both listed: Retry offered) and gives up (Cancel).
    seam->answers << int(QMessageBox::Yes) << int(QMessageBox::Cancel);
    launch->wifi_on_clicked(true);
    // The click returns while the work is still going on; the flag stays set until the last dialog
    // is answered.
    QVERIFY(launch->wifi_connecting);
    QTRY_COMPARE_WITH_TIMEOUT(seam->asked.size(), 2, 15000);
    QTRY_VERIFY_WITH_TIMEOUT(!launch->wifi_connecting, 10000);
    QVERIFY(adb->commands().contains(QStringLiteral("connect 192.168.3.20:5555")));
    QCOMPARE(seam->asked.at(0).title, QStringLiteral("Tips"));
    QCOMPARE(seam->asked.at(0).text, QStringLiteral("Please unplug the USB cable for wireless debugging."));
    // The first dialog has one button only, while the second lets the user try again or give up.
    QCOMPARE(seam->asked.at(0).buttons, int(QMessageBox::Yes));
    QCOMPARE(seam->asked.at(1).title, QStringLiteral("Error"));
    QCOMPARE(seam->asked.at(1).buttons, int(QMessageBox::Retry | QMessageBox::Cancel));
    QCOMPARE(fixture->log.lines().first(), QStringLiteral("0 Clicked the \"Wireless ADB\" button."));
    // Mode 1 is wireless: the second click below is turned away for that reason.
    QTRY_COMPARE_WITH_TIMEOUT(launch->comm->adapter()->get_adb_mode(), 1, 10000);

    // A second click finds the phone wireless already.
    fixture->log.clear();
    // This refusal is complete when the call returns, so the log is compared without waiting.
    launch->wifi_on_clicked(true);
    QCOMPARE(fixture->log.lines(), QStringList({"0 Clicked the \"Wireless ADB\" button.",
                                                "1 It is already wireless ADB mode. Wifi click invalid."}));
    QVERIFY(!launch->wifi_connecting);
}

void TestLinkControl::check_wireless(QMessageBox *box, const QString &line, int times)
{
    launch->connect_wireless_adb(box);
    // Waits for at least the expected number, so that one check too many does not end in a
    // timeout; the caller then compares the exact count. On failure the whole log is printed.
    QVERIFY2(CQvChipLaunchFixture::wait([&] { return fixture->log.count(line) >= times; }, 15000),
             qPrintable(fixture->log.lines().join(QLatin1Char('|'))));
    // A check more than expected would have been asked for by now.
    QVERIFY(fixture->settle());
}

// answers holds the buttons pressed in the error box and checks how often the outcome line must be
// logged. Without a box there is nobody to ask, so a failure ends after one check.
void TestLinkControl::wireless_check_data()
{
    QTest::addColumn<QStringList>("devices");
    QTest::addColumn<bool>("with_box");
    QTest::addColumn<QList<int>>("answers");
    QTest::addColumn<QString>("line");
    QTest::addColumn<int>("checks");

    // A plain serial number is a phone on the cable; an address with a port is one connected over
    // the network.
    const QStringList both = {"R58M\tdevice", "192.168.3.20:5555\tdevice"};
    const QString more = QStringLiteral("2 Failed to connect to wireless ADB: ADB more devices.\n"
                                        "Please unplug the USB cable for wireless debugging.");
    const QString wired = QStringLiteral("2 Failed to connect to wireless ADB: it is now in wired ADB mode.");
    QTest::newRow("wireless only") << QStringList{"192.168.3.20:5555\tdevice"} << true << QList<int>{}
                                   << "0 Wireless ADB connection successful." << 1;
    QTest::newRow("both, no box: one check") << both << false << QList<int>{} << more << 1;
    // The first and second failure are answered with Retry and the third with Cancel, which makes
    // three checks and three boxes.
    QTest::newRow("both, retried until Cancel")
        << both << true << QList<int>{int(QMessageBox::Retry), int(QMessageBox::Retry), int(QMessageBox::Cancel)}
        << more << 3;
    // A box closed without a button ends the checks just as Cancel does.
    QTest::newRow("both, box closed") << both << true << QList<int>{0} << more << 1;
    QTest::newRow("wired: no retry") << QStringList{"R58M\tdevice"} << true << QList<int>{int(QMessageBox::Ok)} << wired
                                     << 1;
}

void TestLinkControl::wireless_check()
{
    QFETCH(QStringList, devices);
    QFETCH(bool, with_box);
    QFETCH(QList<int>, answers);
    QFETCH(QString, line);
    QFETCH(int, checks);

    QVERIFY(switch_to_adb());
    // Set after the switch, so the link itself came up without a device and only the check sees
    // this list.
    adb->set_devices(devices);
    fixture->log.clear();
    for (int answer : answers)
        seam->answers << answer;
    // Made with Ok alone; the Retry and Cancel expected below for two listed devices must
    // therefore be set by the check itself.
    QMessageBox box(QMessageBox::Critical, QStringLiteral("Error"), QString(), QMessageBox::Ok);
    check_wireless(with_box ? &box : nullptr, line, checks);

    // Every check logs its outcome once.
    QCOMPARE(fixture->log.count(line), checks);
    // Every queued answer was used by exactly one box; a successful check asks nothing.
    QCOMPARE(seam->asked.size(), answers.size());
    for (const CQvDialogSeam::SRequest &request : qAsConst(seam->asked)) {
        QCOMPARE(request.title, QStringLiteral("Error"));
        // Drops the level digit and the space after it, so that "2 Failed to connect" is compared
        // as "Failed to connect".
        QCOMPARE(request.text, line.mid(2));
    }
    // A failure that retrying cannot mend offers no retry.
    if (line.contains("wired ADB mode"))
        QCOMPARE(seam->asked.first().buttons, int(QMessageBox::Ok));
    else if (!seam->asked.isEmpty())
        QCOMPARE(seam->asked.first().buttons, int(QMessageBox::Retry | QMessageBox::Cancel));
}

void TestLinkControl::wire_or_wireless_question()
{
    QVERIFY(switch_to_adb());
    // While the Wireless ADB button is handled the question waits.
    launch->wifi_connecting = true;
    // With the button still being handled, the call only notes that a choice is due and opens no
    // dialog.
    launch->slot_wire_enter_in_wireless_mode();
    QVERIFY(launch->wire_choice_pending);
    QVERIFY(seam->asked.isEmpty());
    // Both flags are put back by hand, so that the next call asks at once and no earlier question
    // is left over.
    launch->wifi_connecting = false;
    launch->wire_choice_pending = false;

    // "Wire": the wired device is taken again.
    adb->set_devices({QStringLiteral("R58M\tdevice")});
    fixture->log.clear();
    // Yes stands for "Wire" and No for "Wireless" in this question.
    seam->answers << int(QMessageBox::Yes);
    launch->slot_wire_enter_in_wireless_mode();
    QCOMPARE(seam->asked.size(), 1);
    QCOMPARE(seam->asked.first().title, QStringLiteral("Tips"));
    QCOMPARE(seam->asked.first().text, QStringLiteral("Wire and wireless both detected.\nPlease select ADB mode."));
    // The box for wireless errors is not needed on this path and must not be left behind.
    QVERIFY(!launch->wireless_box);
    // What the link ran, from its log: the fake adb records a command only
    // once it runs, which on a busy machine may come after the link's
    // 500 ms for "adb disconnect" have passed and the fake was killed.
    QTRY_VERIFY_WITH_TIMEOUT(fixture->log.has(QStringLiteral("3 tx:adb disconnect")), 30000);
    QTRY_COMPARE_WITH_TIMEOUT(launch->lbl_mode_status->text(), QStringLiteral("ADB"), 30000);

    // "Wireless": the wireless check, with an error box for its failures.
    fixture->log.clear();
    // Removes the first question, so that the count at the end covers the second one alone.
    seam->asked.clear();
    adb->set_devices({QStringLiteral("192.168.3.20:5555\tdevice")});
    seam->answers << int(QMessageBox::No);
    launch->slot_wire_enter_in_wireless_mode();
    QTRY_VERIFY_WITH_TIMEOUT(fixture->log.has("0 Wireless ADB connection successful."), 10000);
    // Only the question itself: the check succeeded, so no error box followed.
    QCOMPARE(seam->asked.size(), 1);
}

// The launcher is made of widgets, so the tests need the QApplication that this macro creates.
QTEST_MAIN(TestLinkControl)
#include "test_link_control.moc"
