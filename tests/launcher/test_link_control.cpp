// Communication control of a chip launcher: link and device-address
// switches from the tool bar, the status widgets fed by the communication
// object, plugging and unplugging the simulated board, the connect switch
// and the message boxes the communication object asks for.

#include "chip_launch_fixture.h"

#include "comm/comm_adapter.h"
#include "registers/register_bar.h"
#include "support/comm/fake_adb_device.h"
#include "widgets/switch_button.h"
#include "widgets/tool_bar.h"

#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QProgressBar>

namespace {

const QString k_no_device =
    QStringLiteral("No valid device is detected.\nPlease check whether the device is plugged in or reset the device.");

QStringList combo_texts(const QComboBox *combo)
{
    QStringList texts;
    for (int i = 0; i < combo->count(); ++i)
        texts << combo->itemText(i);
    return texts;
}

} // namespace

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
    void message_requests_data();
    void message_requests();
    void a_request_during_an_open_box_is_dropped();

private:
    std::unique_ptr<CQvChipLaunchFixture> fixture;
    std::unique_ptr<SQvSeamScript> seam;
    // An adb without devices, so that an adb link never reaches the
    // machine's.
    std::unique_ptr<CQvFakeAdbDevice> adb;
    CTestAudioLaunch *launch = nullptr;
};

void TestLinkControl::init()
{
    adb = std::make_unique<CQvFakeAdbDevice>(QStringLiteral(QV_FAKE_ADB_DIR));
    fixture = std::make_unique<CQvChipLaunchFixture>();
    seam = std::make_unique<SQvSeamScript>();
    seam->install();
    launch = fixture->start();
    QVERIFY(launch);
    QVERIFY(launch->build_register_page());
}

void TestLinkControl::cleanup()
{
    fixture.reset();
    seam.reset();
    adb.reset();
    launch = nullptr;
}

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
    launch->cmb_comm_mode->setCurrentText(before);
    QCOMPARE(launch->link_name, before);
    fixture->log.clear();

    launch->cmb_comm_mode->setCurrentText(name);
    QCOMPARE(launch->link_name, name);
    QCOMPARE(launch->link_kind, kind);
    QCOMPARE(int(launch->comm_limit), limit);
    QCOMPARE(int(launch->auto_layout->get_register_bar()->get_max_burst_bytes()), limit);
    QCOMPARE(launch->links_switched.last(), kind);
    QCOMPARE(fixture->log.lines().first(),
             QStringLiteral("0 Switched communication from \"%1\" to \"%2\".").arg(before, name));
    QTRY_COMPARE_WITH_TIMEOUT(launch->comm->get_comm_type(), kind, 10000);
}

void TestLinkControl::unregistered_link_changes_nothing()
{
    launch->cmb_comm_mode->setCurrentText("XYZ");
    QCOMPARE(fixture->log.lines(),
             QStringList({"2 Failed to switch communication: unregistered communication \"XYZ\"."}));
    QCOMPARE(launch->link_name, QStringLiteral("IIC"));
    QCOMPARE(launch->link_kind, 0);
    QCOMPARE(launch->comm_limit, quint16(42));
    QVERIFY(launch->links_switched.isEmpty());
    QVERIFY(launch->link_switch_enabled);
}

void TestLinkControl::refused_link_switch_goes_back_once()
{
    launch->refuse_link = "a job is running";
    launch->cmb_comm_mode->setCurrentText("WIN");
    QCOMPARE(launch->cmb_comm_mode->currentText(), QStringLiteral("IIC"));
    QCOMPARE(fixture->log.lines(),
             QStringList({"1 Failed to switch communication \"WIN\": a job is running. Reset to the last "
                          "communication \"IIC\"."}));
    QCOMPARE(launch->link_kind, 0);
    QCOMPARE(launch->comm_limit, quint16(42));
    QVERIFY(launch->links_switched.isEmpty());
    QVERIFY(fixture->settle());
    QCOMPARE(launch->comm->get_comm_type(), 0);
}

void TestLinkControl::controls_do_nothing_before_start_up()
{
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
    launch->cmb_device_addr->setCurrentText("0x2C");
    QCOMPARE(launch->adapter_params.value("dev_addr"), quint16(0x2C));
    QCOMPARE(fixture->log.lines(), QStringList({"0 Switched device address from \"0x34\" to \"0x2C\"."}));
    QCOMPARE(launch->device_addr_switches, 1);

    fixture->log.clear();
    launch->refuse_device_addr = "the chip is busy";
    launch->cmb_device_addr->setCurrentText("0x35");
    QCOMPARE(launch->cmb_device_addr->currentText(), QStringLiteral("0x2C"));
    QCOMPARE(launch->adapter_params.value("dev_addr"), quint16(0x2C));
    QCOMPARE(fixture->log.lines(),
             QStringList({"1 Failed to switch device address \"0x35\": the chip is busy. Reset to the last device "
                          "address \"0x2C\"."}));
    QCOMPARE(launch->device_addr_switches, 1);
    QVERIFY(launch->device_addr_enabled);
}

void TestLinkControl::status_widgets_show_what_they_are_told()
{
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

    QTest::newRow("IIC") << "IIC" << "IIC";
    QTest::newRow("SPI") << "SPI" << "";
    QTest::newRow("MIPI") << "MIPI" << "";
    QTest::newRow("UART") << "UART" << "";
    QTest::newRow("WIN") << "WIN" << "WIN";
    QTest::newRow("ADB wired") << "ADB" << "ADB";
}

void TestLinkControl::mode_label_by_link()
{
    QFETCH(QString, name);
    QFETCH(QString, shown);

    if (name != "IIC")
        launch->cmb_comm_mode->setCurrentText(name);
    launch->update_mode_status(true);
    QCOMPARE(launch->lbl_mode_status->text(), shown);
    launch->update_mode_status(false);
    QCOMPARE(launch->lbl_mode_status->text(), QString());
}

void TestLinkControl::plugging_and_unplugging_the_board()
{
    // The device-address list was left with other texts.
    launch->device_addr_enabled = false;
    launch->cmb_device_addr->clear();
    launch->cmb_device_addr->addItems({"2-0034"});
    launch->device_addr_enabled = true;
    launch->txt_push_path->setEnabled(true);
    // Taking the tool bar's link at start-up starts it afresh (unplugged).
    QVERIFY(fixture->settle());
    QTRY_COMPARE_WITH_TIMEOUT(launch->device_changes, (QList<QPair<bool, quint16>>{{false, 0}}), 10000);
    launch->device_changes.clear();

    QVERIFY(fixture->link());
    QTRY_VERIFY_WITH_TIMEOUT(!launch->device_changes.isEmpty(), 10000);
    QCOMPARE(launch->device_changes.first().first, true);
    // The link's protocol becomes the jobs' protocol on IIC.
    QCOMPARE(launch->adapter_params.value("ui_protocol"), quint16(launch->device_changes.first().second));
    QCOMPARE(combo_texts(launch->cmb_device_addr), QStringList({"0x34", "0x2C", "0x35"}));
    QVERIFY(!launch->txt_push_path->isEnabled());
    QTRY_VERIFY_WITH_TIMEOUT(launch->lbl_firmware->text().startsWith("Fw: "), 10000);
    QTRY_VERIFY_WITH_TIMEOUT(!launch->lbl_comm_status->text().isEmpty(), 10000);

    launch->switch_connect->set_on(true);
    launch->update_mode_status(true);
    QCOMPARE(launch->lbl_mode_status->text(), QStringLiteral("IIC"));
    launch->comm_schedule_on_changed(80);

    fixture->board()->unplug();
    emit launch->plug_detect->m_device_plug(false);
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
    QCOMPARE(fixture->log.lines().first(), QStringLiteral("0 Clicked the \"Connect\" button."));
    QCOMPARE(launch->connects, QList<bool>({true}));

    QVERIFY(fixture->link());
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
    QCOMPARE(launch->connects, QList<bool>({true, true, false}));
}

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
    QObject::connect(launch, &CQvChipLaunch::m_message_changed, launch,
                     [&answers](EQvMessageValue answer, SQvCommRxParam *record) {
                         answers << qMakePair(int(answer), record);
                     });
    SQvCommRxParam record;
    auto *request = new SQvMessageParam;
    request->type = EQvMessageType(type);
    request->title = "Firmware";
    request->text = "Upgrade the bridge?";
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
        QCOMPARE(answers.first().second, &record);
    }
    QCOMPARE(launch->messages, QStringList({QStringLiteral("begin %1").arg(type),
                                            QStringLiteral("end %1 %2").arg(type).arg(value)}));
    QVERIFY(!launch->message_box_open);
}

void TestLinkControl::a_request_during_an_open_box_is_dropped()
{
    QObject::disconnect(launch, &CQvChipLaunch::m_message_changed, nullptr, nullptr);
    QList<int> answers;
    QObject::connect(launch, &CQvChipLaunch::m_message_changed, launch,
                     [&answers](EQvMessageValue answer, SQvCommRxParam *) { answers << int(answer); });
    seam->answer = [this](const CQvDialogSeam::SRequest &) {
        // Another request comes while the first box is open.
        auto *second = new SQvMessageParam;
        second->type = QV_MESSAGE_ERROR;
        second->title = "Error";
        second->text = "Second";
        launch->message_on_handled(second, nullptr);
        return QVariant(int(QMessageBox::Yes));
    };
    auto *first = new SQvMessageParam;
    first->type = QV_MESSAGE_QUESTION;
    first->title = "Tips";
    first->text = "First";
    SQvCommRxParam record;
    launch->message_on_handled(first, &record);

    QCOMPARE(seam->asked.size(), 1);
    QCOMPARE(seam->asked.first().text, QStringLiteral("First"));
    QCOMPARE(answers, QList<int>({int(QV_MESSAGE_ACCEPTED)}));
    QCOMPARE(launch->messages, QStringList({"begin 0", "end 0 0"}));
    QVERIFY(!launch->message_box_open);
}

QTEST_MAIN(TestLinkControl)
#include "test_link_control.moc"
