// The generic start-up of a chip launcher, run on the audio launcher: log,
// communication object and plug detection, control and bar layouts, the
// register layout, the style sheet, the copy-right label, the status
// widgets and the welcome line; the register page and the field controls.

#include "chip_launch_fixture.h"

#include "registers/register_bar.h"
#include "scripts/quick_setting.h"
#include "widgets/combo_box.h"
#include "widgets/bar_builder.h"
#include "widgets/line_edit.h"
#include "widgets/tab.h"
#include "widgets/value_control.h"
#include "widgets/tool_bar.h"

#include <QApplication>
#include <QGridLayout>
#include <QImage>
#include <QRegularExpression>
#include <QLabel>
#include <QProgressBar>
#include <QToolButton>

namespace {

// The %1 takes the user mode handed to fixture.make() or start(), so in debug mode the expected
// line ends in "Release-Debug.".
const QString k_welcome = QStringLiteral("Welcome to start the application: Name-AMPLAB Version-1.2.3 Release-%1.");
const QString k_failed = QStringLiteral("Failed to start the application: ");

QString log_text(const CQvChipLaunch *launch)
{
    return launch->log_view->toPlainText();
}

// Waits until the log view shows the line (records reach it through the
// log writer's thread).
bool log_shows(const CQvChipLaunch *launch, const QString &line)
{
    // The match is on part of the log, so a line without its time stamp or just its beginning is
    // enough. Checks that a text is absent read log_text() directly; they belong after a
    // successful log_shows(), because before that the record could still be on its way through the
    // writer's thread.
    return CQvChipLaunchFixture::wait([&] { return log_text(launch).contains(line); }, 10000);
}

QString style_sheet_text()
{
    // Read from the compiled-in resources, not from disk. A file that cannot be opened gives an
    // empty string, so callers check for emptiness as well: two empty texts would compare equal.
    QFile file(QStringLiteral(":/qt/Resource/Qss/qt_stylesheet.qss"));
    return file.open(QIODevice::ReadOnly) ? QString::fromUtf8(file.readAll()) : QString();
}

}  // namespace

// Tests that need a launcher build a fixture of their own, so no launcher carries over from one to
// the next. What they do share is process-wide: the application's style sheet and the registered
// launcher resources. Whoever changes these must put them back.
class TestChipStartup : public QObject
{
    Q_OBJECT

private slots:
    void cleanup();

    void start_application_starts_a_chip_launcher();
    void a_missing_style_sheet_ends_the_start_up();
    void failing_steps_data();
    void failing_steps();
    void register_page_and_toggle();
    void style_sheet_pictures_load();
    void debug_mode_adds_the_quick_setting_page();
    void register_layout_progress_and_bar();
    void field_controls_reach_the_named_operations();
    void destruction_ends_the_communication_threads();
    void an_accepted_firmware_question_reaches_the_download();
};

void TestChipStartup::cleanup()
{
    // Qt Test runs this after each test function and each data row. The style sheet belongs to
    // qApp and outlives the launcher that set it; left in place, it would break the check for an
    // empty sheet in the test of the missing style sheet.
    qApp->setStyleSheet(QString());
}

void TestChipStartup::start_application_starts_a_chip_launcher()
{
    CQvChipLaunchFixture fixture;
    SQvSeamScript seam;
    // Installed before the launcher is made, so that a dialog raised at any step lands in
    // seam.asked; the last check of this test relies on that list being complete.
    seam.install();
    CTestAudioLaunch *launch = fixture.make();
    QVERIFY(!launch->started);
    QVERIFY(launch->start_application());
    QVERIFY(launch->started);
    QVERIFY(log_shows(launch, k_welcome.arg("User")));
    QVERIFY(!log_text(launch).contains(k_failed));

    QVERIFY(launch->plug_detect);
    QVERIFY(launch->comm);
    QVERIFY(launch->tool_bar && launch->tool_bar->is_loaded());
    QVERIFY(launch->bar_layout && launch->bar_layout->is_loaded());
    QVERIFY(launch->auto_layout);
    // This number is tied to the register map the fixture loads: a register added to that map has
    // to be counted here too.
    QCOMPARE(launch->auto_layout->get_registers().size(), 3);
    QCOMPARE(qApp->styleSheet(), style_sheet_text());
    QVERIFY(!qApp->styleSheet().isEmpty());
    // One null check covers two failures: no widget under that name, or a widget that is not a
    // QLabel.
    auto *copy_right = qobject_cast<QLabel *>(launch->bar_layout->status_widgets.value("lbl_copy_right"));
    QVERIFY(copy_right);
    QVERIFY(copy_right->text().startsWith(QStringLiteral("\u00a9") + launch->first_release_year));
    // Outside debug mode there is no quick-setting page.
    QVERIFY(!launch->quick_setting);

    // The status widgets are bound: the layout's progress maximum becomes
    // 100, the link and the device address come from the tool bar.
    QVERIFY(launch->lbl_comm_status && launch->lbl_firmware && launch->lbl_mode_status);
    QVERIFY(launch->progress_comm_status);
    QCOMPARE(launch->progress_comm_status->maximum(), 100);
    QVERIFY(launch->switch_connect);
    QCOMPARE(launch->link_name, QStringLiteral("IIC"));
    QCOMPARE(launch->link_kind, 0);
    QCOMPARE(launch->adb_type_name, QStringLiteral("MTK"));
    QCOMPARE(launch->adb_type, 0);
    // The quint16 is needed because QCOMPARE wants the same type on both sides. The address is the
    // first entry of device_addrs checked on the next line.
    QCOMPARE(launch->adapter_params.value("dev_addr"), quint16(0x34));
    QCOMPARE(launch->device_addrs, QStringList({"0x34", "0x2C", "0x35"}));
    QVERIFY(launch->txt_drv_path && !launch->txt_drv_path->isEnabled());
    QVERIFY(launch->txt_chip_path && !launch->txt_chip_path->isEnabled());
    QVERIFY(launch->txt_push_path && !launch->txt_push_path->isEnabled());
    // The frame size that goes with the IIC link; the debug mode test finds the same 42 in the
    // quick-setting page and sees it change with the link.
    QCOMPARE(launch->comm_limit, quint16(42));
    QCOMPARE(launch->comm->get_comm_type(), 0);
    // Nothing was asked of the user.
    QVERIFY(seam.asked.isEmpty());
}

void TestChipStartup::a_missing_style_sheet_ends_the_start_up()
{
    CQvChipLaunchFixture fixture;
    CTestAudioLaunch *launch = fixture.make();
    // The compiled-in style sheet goes away with the launcher's resources.
    Q_CLEANUP_RESOURCE(launcher);
    // The result is kept and checked only after the resources are registered again. A failing
    // QVERIFY returns from the function at once, and the tests that follow would then run without
    // the launcher's resources.
    const bool started = launch->start_application();
    Q_INIT_RESOURCE(launcher);
    QVERIFY(!started);
    QVERIFY(!launch->started);
    QVERIFY(log_shows(launch, k_failed + "set QSS style failed!"));
    QVERIFY(!log_text(launch).contains(QStringLiteral("Welcome to start the application")));
    QVERIFY(qApp->styleSheet().isEmpty());
    // The steps before it are not undone.
    QVERIFY(launch->auto_layout);
}

void TestChipStartup::failing_steps_data()
{
    // Each row fills the columns in this order. The first two name entries of the launcher's
    // digest table to drop or to falsify, reg_file is the only register map to load, and a row
    // without an error text expects the start-up to succeed.
    QTest::addColumn<QString>("remove_digest");
    QTest::addColumn<QString>("bad_digest");
    QTest::addColumn<QString>("reg_file");
    QTest::addColumn<QString>("user_mode");
    QTest::addColumn<QString>("error");

    QTest::newRow("control layout not listed") << "Layout/qv_control_layout.XML"
                                               << ""
                                               << "Config/amp.xml"
                                               << "User"
                                               << "missing configuration file in \"\".";
    QTest::newRow("bar layout changed") << ""
                                        << "Layout/qv_bar_layout.XML"
                                        << "Config/amp.xml"
                                        << "User"
                                        << "missing configuration file in \"Layout/qv_bar_layout.XML\".";
    QTest::newRow("register map changed") << ""
                                          << "Config/amp.xml"
                                          << "Config/amp.xml"
                                          << "User"
                                          << "missing configuration file in \"Config/amp.xml\".";
    // A missing map is reported in the same words as one whose digest does not match, so it is the
    // quoted path that ties the message to the file of the row.
    QTest::newRow("register map missing") << ""
                                          << ""
                                          << "Config/none.xml"
                                          << "User"
                                          << "missing configuration file in \"Config/none.xml\".";
    // The same false digest as in the bar layout row, with only the user mode changed: there it
    // ends the start-up, here it must not.
    QTest::newRow("debug mode checks no digest") << ""
                                                 << "Layout/qv_bar_layout.XML"
                                                 << "Config/amp.xml"
                                                 << "Debug"
                                                 << "";
}

void TestChipStartup::failing_steps()
{
    QFETCH(QString, remove_digest);
    QFETCH(QString, bad_digest);
    QFETCH(QString, reg_file);
    QFETCH(QString, user_mode);
    QFETCH(QString, error);

    CQvChipLaunchFixture fixture;
    SQvSeamScript seam;
    seam.install();
    CTestAudioLaunch *launch = fixture.make(user_mode);
    // The digest table and the list of register maps are changed between make() and
    // start_application(), since the start-up reads them. Changed later they would have no effect
    // on the result checked here.
    launch->file_digests.remove(remove_digest);
    if (!bad_digest.isEmpty())
        launch->file_digests.insert(bad_digest, QStringLiteral("0123456789abcdef0123456789abcdef"));
    launch->reg_cfg_files = QStringList{reg_file};
    const bool ok = launch->start_application();
    // One comparison serves both kinds of row: the start-up must succeed exactly when the row
    // names no error, and the started flag must agree with the value returned.
    QCOMPARE(ok, error.isEmpty());
    QCOMPARE(launch->started, ok);
    if (ok) {
        QVERIFY(log_shows(launch, k_welcome.arg(user_mode)));
        return;
    }
    QVERIFY(log_shows(launch, k_failed + error));
    QVERIFY(!log_text(launch).contains(QStringLiteral("Welcome to start the application")));
}

void TestChipStartup::register_page_and_toggle()
{
    CQvChipLaunchFixture fixture;
    CTestAudioLaunch *bare = fixture.make();
    // No register layout yet: no page.
    QVERIFY(!bare->build_register_page());
    QVERIFY(bare->central_pages.isEmpty());
    // The launcher that was never started is gone before the fixture starts the next one, so the
    // two do not exist side by side.
    delete bare;

    CTestAudioLaunch *launch = fixture.start();
    QVERIFY(launch);
    QVERIFY(launch->build_register_page());
    QCOMPARE(launch->central_pages.size(), 1);
    QCOMPARE(launch->central_pages.at(0).title, QStringLiteral("Registers"));
    QWidget *page = launch->central_pages.at(0).page;
    // The page is one grid row: the register bar in column 0, the narrow toggle in column 1, the
    // module tab in column 2. The casts below only give both sides of QCOMPARE the type QWidget *.
    auto *grid = qobject_cast<QGridLayout *>(page->layout());
    QVERIFY(grid);
    CQvRegisterBar *bar = launch->auto_layout->get_register_bar();
    QCOMPARE(grid->itemAtPosition(0, 0)->widget(), static_cast<QWidget *>(bar));
    QCOMPARE(grid->itemAtPosition(0, 1)->widget(), static_cast<QWidget *>(launch->reg_toggle));
    QCOMPARE(grid->itemAtPosition(0, 2)->widget(), static_cast<QWidget *>(launch->auto_layout->get_module_tab()));

    // isVisible() is true only when all parents are shown too, so the page has to be placed in the
    // splitter and the launcher shown before the toggle can be tested.
    QVERIFY(launch->init_splitter());
    launch->show();
    QVERIFY(bar->isVisible());
    launch->reg_toggle->click();
    QVERIFY(!bar->isVisible());
    QCOMPARE(launch->reg_toggle->text(), QStringLiteral(">"));
    launch->reg_toggle->click();
    QVERIFY(bar->isVisible());
    QCOMPARE(launch->reg_toggle->text(), QStringLiteral("<"));

    // Under the program's style sheet the 10-pixel toggle reads as its
    // glyph on the page, not as a filled button: few dark pixels, but some.
    const QImage image = page->grab(launch->reg_toggle->geometry()).toImage();
    int dark = 0;
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            if (qGray(image.pixel(x, y)) < 128)
                ++dark;
        }
    }
    QVERIFY2(dark > 0, "the toggle shows no glyph");
    // Less than a quarter of the pixels may be dark, written as a product to avoid integer
    // division. For a toggle of 10 by 200 pixels, 499 dark ones pass (1996 < 2000) and 500 fail.
    QVERIFY2(dark * 4 < image.width() * image.height(),
             qPrintable(QStringLiteral("%1 of %2 pixels dark").arg(dark).arg(image.width() * image.height())));
}

// Every picture the style sheet names (the arrows of spin boxes and combo
// boxes) is there and loads: without them the controls show broken glyphs.
void TestChipStartup::style_sheet_pictures_load()
{
    const QString text = style_sheet_text();
    QVERIFY(!text.isEmpty());
    // Captures what stands between "url(" and the next closing bracket, so url(:/a/up.png) gives
    // ":/a/up.png", a path QImage can open as it is. A path in quotes would keep them and fail to
    // load.
    const QRegularExpression url(QStringLiteral("url\\(([^)]+)\\)"));
    QStringList pictures;
    for (auto it = url.globalMatch(text); it.hasNext();)
        pictures << it.next().captured(1).trimmed();
    pictures.removeDuplicates();
    // Counted after duplicates are removed, so these are different pictures. Without a lower
    // bound, an expression that matches nothing would leave the loop below empty and the test
    // would pass.
    QVERIFY(pictures.size() >= 4);
    for (const QString &picture : qAsConst(pictures)) {
        const QImage image(picture);
        QVERIFY2(!image.isNull(), qPrintable(picture));
    }
}

void TestChipStartup::debug_mode_adds_the_quick_setting_page()
{
    CQvChipLaunchFixture fixture;
    SQvSeamScript seam;
    seam.install();
    CTestAudioLaunch *launch = fixture.start(QStringLiteral("Debug"));
    QVERIFY(launch);
    QVERIFY(launch->debug_mode);
    // A QPointer turns null when its object is destroyed, which is how the end of this test can
    // tell that the page went with the launcher.
    QPointer<CQvQuickSetting> page = launch->quick_setting.data();
    QVERIFY(page);
    // The page was made with the link's frame size; the tool bar's device
    // address is selected in it.
    QCOMPARE(page->frame_size, quint16(42));
    QCOMPARE(page->params().value("dev_addr"), quint16(0x34));

    QVERIFY(launch->build_register_page());
    QCOMPARE(launch->central_pages.size(), 2);
    QCOMPARE(launch->central_pages.at(0).title, QStringLiteral("Registers"));
    QCOMPARE(launch->central_pages.at(1).title, QStringLiteral("QuickSetting"));
    QCOMPARE(launch->central_pages.at(1).page, static_cast<QWidget *>(page.data()));

    // Link switches and device addresses reach the page at once.
    launch->cmb_comm_mode->setCurrentText("WIN");
    QCOMPARE(page->frame_size, quint16(800));
    launch->cmb_comm_mode->setCurrentText("IIC");
    // Switching back must bring back 42, which shows that the page follows the link chosen each
    // time and not just the first change.
    QCOMPARE(page->frame_size, quint16(42));
    launch->cmb_device_addr->setCurrentText("0x2C");
    QCOMPARE(page->params().value("dev_addr"), quint16(0x2C));
    QCOMPARE(page->combo_box("device_addr")->value(), quint32(0x2C));

    // The register widths of the map and the byte orders of the launcher.
    page->set_reg_addr_bytes(4);
    page->set_reg_data_bytes(2);
    launch->adapter_params.insert("addr_endian", 1);
    launch->adapter_params.insert("data_endian", 1);
    // The widths were set to 4 and 2 just before, so the 1 and 1 found afterwards can only come
    // from this call. The byte orders are taken from adapter_params, which is why they are
    // inserted first.
    launch->update_quick_setting_params();
    QCOMPARE(page->address_width(), quint8(1));
    QCOMPARE(page->data_width(), quint8(1));
    QCOMPARE(page->params().value("addr_endian"), quint16(1));
    QCOMPARE(page->params().value("data_endian"), quint16(1));

    // The page goes with the launcher, also once placed among its pages.
    QVERIFY(launch->init_splitter());
    delete launch;
    QVERIFY(page.isNull());
}

void TestChipStartup::register_layout_progress_and_bar()
{
    CQvChipLaunchFixture fixture;
    CTestAudioLaunch *launch = fixture.start();
    QVERIFY(launch);
    QVERIFY(!launch->progress.isEmpty());
    QCOMPARE(launch->progress.last(), qlonglong(100));

    // The bar's signal is emitted by hand in place of a finished bar operation. The results are
    // checked without waiting, so the launcher has to handle the signal within the emit; bar_ends
    // counts successes and failures alike.
    emit launch->auto_layout->get_register_bar()->m_value_changed(true);
    QCOMPARE(launch->register_bar_ok, true);
    emit launch->auto_layout->get_register_bar()->m_value_changed(false);
    QCOMPARE(launch->register_bar_ok, false);
    QCOMPARE(launch->bar_ends, 2);
}

void TestChipStartup::field_controls_reach_the_named_operations()
{
    CQvChipLaunchFixture fixture;
    CTestAudioLaunch *launch = fixture.make();
    // Before the start-up there is no register layout to look fields up in, so nothing can be
    // connected.
    QVERIFY(!launch->connect_field_controls());
    // The cast turns a member of the derived class into the base class's slot type. That is valid
    // as long as the slot is called on a CTestAudioLaunch, which this launcher is.
    launch->field_slots.insert("LEVEL", static_cast<CQvChipLaunch::field_slot>(&CTestAudioLaunch::field_reported));
    launch->field_slots.insert("NO_SUCH_FIELD",
                               static_cast<CQvChipLaunch::field_slot>(&CTestAudioLaunch::field_reported));
    QVERIFY(launch->start_application());
    // Succeeds although NO_SUCH_FIELD matches no field, and before LEVEL has a control: the
    // connection has to take hold when the control is made later.
    QVERIFY(launch->connect_field_controls());

    // The control is made when its page is first shown.
    QVERIFY(launch->build_register_page());
    QVERIFY(launch->init_splitter());
    launch->show();
    QTRY_VERIFY_WITH_TIMEOUT(fixture.field("LEVEL")->get_value_control() != nullptr, 10000);
    fixture.field("LEVEL")->get_value_control()->set_value(9);
    QCOMPARE(launch->field_reports, QList<quint32>({9}));
    // Another field's control reaches nothing.
    QTRY_VERIFY_WITH_TIMEOUT(fixture.field("SPLIT")->get_value_control() != nullptr, 10000);
    fixture.field("SPLIT")->get_value_control()->set_value(3);
    // SPLIT has no entry in field_slots, so the list must still hold the single 9 from LEVEL.
    QCOMPARE(launch->field_reports, QList<quint32>({9}));
}

void TestChipStartup::destruction_ends_the_communication_threads()
{
    CQvChipLaunchFixture fixture;
    CTestAudioLaunch *launch = fixture.start();
    QVERIFY(launch);
    QVERIFY(fixture.link());
    QPointer<CQvCommOperate> comm = launch->comm;
    QThread *comm_thread = comm->thread();
    // Taken while the communication object still lives, as its thread cannot be asked for
    // afterwards. After the deletion the thread may be destroyed or merely finished; the check
    // accepts both and looks at isFinished() only if the object still exists.
    QPointer<QThread> guard(comm_thread);
    QElapsedTimer timer;
    timer.start();
    delete launch;
    QVERIFY(comm.isNull());
    QVERIFY(guard.isNull() || guard->isFinished());
    // The bound catches a destructor that waits too long for a thread; the timer starts right
    // before the delete, so linking is not counted.
    QVERIFY(timer.elapsed() < 10000);
}

// The board's firmware is older than the launcher's table: the question the
// communication object asks goes through the launcher's box, and the answer
// record it sends back with "Yes" starts the download.
void TestChipStartup::an_accepted_firmware_question_reaches_the_download()
{
    CQvChipLaunchFixture fixture;
    SQvSeamScript seam;
    seam.install();
    CQvSimBridgeBoard *board = fixture.board();
    // The length is given because the bytes contain zeros: without it the array would end after
    // the second byte. The 12 in the identity below likewise counts the closing zero after the 11
    // characters.
    const QByteArray prefix("\x02\x01\x00\x00", 4);
    board->set_identity(prefix, QByteArray("QV32F1 V1.2\0", 12));
    QByteArray image;
    // The bytes run 3, 10, 17 and so on, wrapping past 255 (i = 37 gives 262, stored as 6). All
    // 100 differ, so a block written to the wrong place shows up in the flash comparison at the
    // end.
    for (int i = 0; i < 100; ++i)
        image.append(char(i * 7 + 3));
    const quint32 checksum = CQvSimBridgeBoard::image_checksum(image);
    QByteArray file = image + QByteArray(4, '\xA5');
    // The checksum goes in with its lowest byte first: 0x11223344 is stored as 44 33 22 11. It
    // covers the image alone, and the file ends up as 100 + 4 + 4 + 4 = 112 bytes.
    for (int i = 0; i < 4; ++i)
        file.append(char((checksum >> (8 * i)) & 0xFF));
    file += QByteArray(4, '\x5A');
    QFile out(fixture.work_path() + QStringLiteral("/fw20.bin"));
    QVERIFY(out.open(QIODevice::WriteOnly));
    QCOMPARE(out.write(file), qint64(file.size()));
    // Closed before the launcher gets the path, so that buffered bytes are on disk when the file
    // is read.
    out.close();

    CTestAudioLaunch *launch = fixture.make();
    // The entry is keyed by the name at the start of the board's identity and holds version, path
    // and MD5. Unlike the checksum, the MD5 is taken over the whole file, markers included. It is
    // added before the start-up and the plug event that leads to the version comparison.
    launch->comm_list << qMakePair(
        QStringLiteral("QV32F1"),
        QList<SQvFirmwareEntry>{
            {QStringLiteral("QV32F1 V2.0"), out.fileName(),
             QString::fromLatin1(QCryptographicHash::hash(file, QCryptographicHash::Md5).toHex())}});
    QVERIFY(launch->start_application());
    // The board's re-enumerations reach the plug detector's listeners.
    QObject::connect(board, &CQvSimBridgeBoard::m_device_plug, launch->plug_detect, &CQvDevicePlugDetect::m_device_plug,
                     Qt::QueuedConnection);
    seam.answer = [board, &prefix](const CQvDialogSeam::SRequest &request) {
        // Other boxes are simply acknowledged, so they cannot hold up the download, and the board
        // changes its version only for the question.
        if (request.kind != CQvDialogSeam::EKind::Question)
            return QVariant(int(QMessageBox::Ok));
        // The new firmware reports its version once it runs.
        board->set_identity(prefix, QByteArray("QV32F1 V2.0\0", 12));
        return QVariant(int(QMessageBox::Yes));
    };
    emit launch->plug_detect->m_device_plug(true);

    QTRY_COMPARE_WITH_TIMEOUT(launch->lbl_firmware->text(), QStringLiteral("Fw: QV32F1 V2.0"), 20000);
    QTRY_VERIFY_WITH_TIMEOUT(launch->comm->is_link_established(), 20000);
    // Exactly one: after the download the board reports V2.0, which matches the table, so linking
    // again must not ask a second time.
    QCOMPARE(seam.asked.size(), 1);
    QCOMPARE(int(seam.asked.first().kind), int(CQvDialogSeam::EKind::Question));
    QCOMPARE(seam.asked.first().text,
             QStringLiteral("The current firmware \"QV32F1 V2.0\" does not match, do you want to upgrade the "
                            "firmware?"));
    QCOMPARE(launch->messages, QStringList({"begin 0", "end 0 0"}));
    QCOMPARE(launch->booting, 1);
    // Only the image is compared; the markers and the checksum behind it in the file are left out.
    QCOMPARE(board->flash().left(100), image);
}

// Creates the QApplication that the widgets and qApp need, then runs the private slots. The moc
// file is included below because the Q_OBJECT class is defined in this source file and not in a
// header.
QTEST_MAIN(TestChipStartup)
#include "test_chip_startup.moc"
