// Field writes and register synchronisation of a chip launcher, against the
// simulated bridge board: write jobs built from the segments of fields, the
// instant write of a field whose control changed, and synchronised reads
// that update registers and controls without writing back.

#include "chip_launch_fixture.h"

#include "widgets/value_control.h"

#include <QAtomicInt>

namespace {

constexpr quint16 k_dev = CQvChipLaunchFixture::k_dev_addr;

// Register writes the board received (command 10/11).
int board_writes(CQvSimBridgeBoard *board)
{
    // The two numbers compared below are hexadecimal. Requests flagged as boot are left out even
    // if their numbers match.
    int writes = 0;
    for (const SQvSimBridgeRequest &request : board->requests()) {
        if (!request.boot && request.command == 0x10 && request.sub_command == 0x11)
            ++writes;
    }
    return writes;
}

// Callback ends of the launcher's jobs.
QAtomicInt g_ends;
// The callbacks are plain functions that can capture nothing, so they count in globals. init()
// sets both back to zero for each test.
QAtomicInt g_errors;

bool count_end(void *, SQvCommRxParam *)
{
    g_ends.fetchAndAddOrdered(1);
    return true;
}

bool count_error(void *, SQvCommRxParam *)
{
    g_errors.fetchAndAddOrdered(1);
    return true;
}

}  // namespace

// Puts known values into the launcher's registers and the simulated board, starts a write or read
// job, and waits until the board, registers and controls agree. Jobs finish asynchronously, so
// results are polled with a time limit, and settle() comes before the checks that nothing more was
// sent. init() gives each test and data row a new linked pair of launcher and board, and counting
// the board's write requests shows whether a synchronisation set off a write of its own.
class TestFieldWrites : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void field_write_job_data();
    void field_write_job();
    void fields_without_segments_or_registers();
    void instant_write_data();
    void instant_write();
    void instant_write_of_a_field_whose_register_is_gone();
    void synchronised_read_updates_registers_and_controls();

private:
    // The register page shown, so that the fields have their controls.
    void show_pages();

    std::unique_ptr<CQvChipLaunchFixture> fixture;
    // cleanup() drops this after the fixture. Left to the destructor, the order would be the
    // reverse, since members are destroyed from last to first.
    std::unique_ptr<SQvSeamScript> seam;
    CTestAudioLaunch *launch = nullptr;
};

void TestFieldWrites::init()
{
    fixture = std::make_unique<CQvChipLaunchFixture>();
    seam = std::make_unique<SQvSeamScript>();
    // Installed before start(), so that the script is already in place while the launcher starts
    // up.
    seam->install();
    launch = fixture->start();
    QVERIFY(launch);
    g_ends = 0;
    g_errors = 0;
}

void TestFieldWrites::cleanup()
{
    fixture.reset();
    seam.reset();
    // The launcher was reached through the fixture, so the pointer must not outlive it.
    launch = nullptr;
}

// A failed check in here leaves only this helper, and the calling test goes on.
void TestFieldWrites::show_pages()
{
    QVERIFY(launch->build_register_page());
    QVERIFY(launch->init_splitter());
    launch->show();
    // The controls are not there at once after show(); the wait keeps the event loop running until
    // both fields have theirs.
    QTRY_VERIFY_WITH_TIMEOUT(fixture->field("LEVEL")->get_value_control() != nullptr, 10000);
    QTRY_VERIFY_WITH_TIMEOUT(fixture->field("SPLIT")->get_value_control() != nullptr, 10000);
}

// SPLIT is spread over two registers: of 0xAB, the low digit B goes to the upper half of the first
// and A to the lower half of the second, which gives 0xB0 and 0x0A. With both last values 0xFF the
// other halves stay set: 0xBF and 0xFA. LEVEL has bits 2 to 5, so 9 becomes 0x24, and over 0xFF
// the result is 0xC3 | 0x24 = 0xE7.
void TestFieldWrites::field_write_job_data()
{
    QTest::addColumn<QString>("field");
    QTest::addColumn<quint32>("value");
    QTest::addColumn<QList<quint32>>("last");
    QTest::addColumn<QList<quint32>>("written");
    QTest::addColumn<bool>("by_signal");

    QTest::newRow("two registers, last values cleared")
        << "SPLIT" << 0xABu << QList<quint32>{0x00, 0x00} << QList<quint32>{0xB0, 0x0A} << true;
    QTest::newRow("two registers, other bits kept")
        << "SPLIT" << 0xABu << QList<quint32>{0xFF, 0xFF} << QList<quint32>{0xBF, 0xFA} << true;
    QTest::newRow("two registers, through the queue's slot")
        << "SPLIT" << 0xABu << QList<quint32>{0x00, 0x00} << QList<quint32>{0xB0, 0x0A} << false;
    // Bit 8 of 0x1AB does not fit the field and is dropped, so the same bytes are written as for
    // 0xAB.
    QTest::newRow("value wider than the field")
        << "SPLIT" << 0x1ABu << QList<quint32>{0x00, 0x00} << QList<quint32>{0xB0, 0x0A} << true;
    QTest::newRow("one register, bits 2 to 5")
        << "LEVEL" << 0x9u << QList<quint32>{0xFF} << QList<quint32>{0xE7} << false;
    // 0x39 is cut to its low four bits, 9, and moved up by two to 0x24. Without the cut, bits 6
    // and 7 would be changed too.
    QTest::newRow("one register, value wider than the field")
        << "LEVEL" << 0x39u << QList<quint32>{0x00} << QList<quint32>{0x24} << true;
}

void TestFieldWrites::field_write_job()
{
    QFETCH(QString, field);
    QFETCH(quint32, value);
    QFETCH(QList<quint32>, last);
    QFETCH(QList<quint32>, written);
    QFETCH(bool, by_signal);

    QVERIFY(fixture->link());
    CQvChipRegField *target = fixture->field(field);
    const QList<CQvChipRegister *> registers = target->get_registers();
    // The row needs one last value for each register, because the loops below index both lists
    // together.
    QCOMPARE(registers.size(), last.size());
    // Page and committed value agree: a page that differs from the committed
    // value shows a change of its own, which a field write leaves standing.
    for (int i = 0; i < registers.size(); ++i) {
        registers.at(i)->set_value(last.at(i), false);
        registers.at(i)->set_last_value(last.at(i));
        // The board holds something other than the last values, which shows where the kept bits
        // come from. With a last value of 0 the first register must become 0xB0; bits taken from
        // the board would make it 0xB5.
        fixture->board()->set_register_value(k_dev, registers.at(i)->get_bus_addr(), 0x55);
    }
    target->set_value(value);

    QVERIFY(launch->build_field_write_job({target}, by_signal, true, &count_error, &count_end));
    // The last committed values move only when the chip took the steps.
    for (int i = 0; i < registers.size(); ++i)
        QCOMPARE(registers.at(i)->get_last_value(), last.at(i));
    QTRY_COMPARE_WITH_TIMEOUT(int(g_ends), 1, 10000);
    QCOMPARE(int(g_errors), 0);
    for (int i = 0; i < registers.size(); ++i)
        QCOMPARE(fixture->board()->register_value(k_dev, registers.at(i)->get_bus_addr()), written.at(i));
    // The synchronisation wrote the values into the registers.
    for (int i = 0; i < registers.size(); ++i) {
        // The end callback can come before the registers are updated, so this value is waited for,
        // while the board's was compared directly.
        QTRY_COMPARE_WITH_TIMEOUT(registers.at(i)->get_value(), written.at(i), 10000);
        QCOMPARE(registers.at(i)->get_last_value(), written.at(i));
    }
    // One request for each register and no more: the synchronisation must not send the values a
    // second time.
    QCOMPARE(board_writes(fixture->board()), written.size());
}

void TestFieldWrites::fields_without_segments_or_registers()
{
    QVERIFY(fixture->link());
    // An empty list makes no job and returns false, and null callbacks are accepted for it.
    QVERIFY(!launch->build_field_write_job({}, true, false, nullptr, nullptr));

    // A field without segments is skipped; alone it makes no job.
    CQvChipRegField bare(nullptr, launch->global_function);
    // The field has a register but no segment, so there is no bit range to write.
    bare.add_register(fixture->reg(0x10));
    QVERIFY(!launch->build_field_write_job({&bare}, true, false, nullptr, nullptr));

    // More registers than segments: only the segments are walked.
    CQvChipRegField short_field(nullptr, launch->global_function);
    short_field.set_len(8);
    short_field.add_segment({{"name", "SPLIT_LO"}, {"bitr", "0"}, {"bitf", "0"}, {"len", "8"}});
    short_field.add_register(fixture->reg(0x10));
    short_field.add_register(fixture->reg(0x11));
    short_field.set_value(0x5C);
    // A marker for the second register, which has no segment. If the job walked registers instead
    // of segments, this value would not survive.
    fixture->reg(0x11)->set_last_value(0x77);
    // The bare field stands first, to show that skipping it does not end the walk over the fields
    // after it.
    QVERIFY(launch->build_field_write_job({&bare, &short_field}, true, false, &count_error, &count_end));
    QTRY_COMPARE_WITH_TIMEOUT(int(g_ends), 1, 10000);
    QCOMPARE(fixture->board()->register_value(k_dev, 0x10), 0x5Cu);
    QCOMPARE(fixture->reg(0x11)->get_last_value(), 0x77u);
    QCOMPARE(board_writes(fixture->board()), 1);
}

// The first row meets all three conditions and each other row takes one away, so each is shown to
// be needed by itself.
void TestFieldWrites::instant_write_data()
{
    QTest::addColumn<bool>("started");
    QTest::addColumn<bool>("linked");
    QTest::addColumn<bool>("flagged");

    QTest::newRow("started, linked and flagged") << true << true << true;
    QTest::newRow("not started") << false << true << true;
    QTest::newRow("not linked") << true << false << true;
    QTest::newRow("not flagged") << true << true << false;
}

void TestFieldWrites::instant_write()
{
    QFETCH(bool, started);
    QFETCH(bool, linked);
    QFETCH(bool, flagged);

    show_pages();
    // The board is there: the link comes up at start-up; reset takes it
    // down again.
    QVERIFY(fixture->link());
    if (!linked) {
        launch->comm->reset();
        // The reset takes effect later, and a change made before the link is down could still be
        // written.
        QTRY_VERIFY_WITH_TIMEOUT(!launch->comm->is_link_established(), 10000);
    }
    QVERIFY(fixture->settle());
    // Drops the requests of the start-up, so that board_writes() counts only what the change below
    // causes.
    fixture->board()->clear_history();
    fixture->board()->set_register_value(k_dev, 0x12, 0x03);
    // Board, register and controls all start from 3, which is bits 0 and 1 and so lies outside
    // LEVEL. These bits have to come through the write unchanged.
    fixture->reg(0x12)->set_value(0x03, false);
    fixture->reg(0x12)->refresh_fields(true);
    fixture->log.clear();
    // Both switches are set after the register is prepared, so that they apply to the control's
    // change and not to the preparation.
    launch->started = started;
    fixture->field("LEVEL")->set_instant_write(flagged);

    // The user turns the gain to 9: bits 2 to 5 of the register.
    fixture->field("LEVEL")->get_value_control()->set_value(9);
    // 9 moved up by two is 0x24, and with the kept 0x03 this gives 0x27.
    const quint32 expected = 0x03 | (9u << 2);
    // The register on the page follows the control in every row, also where nothing is sent to the
    // chip.
    QCOMPARE(fixture->reg(0x12)->get_value(), expected);
    const bool writes = started && linked && flagged;
    if (writes) {
        QTRY_COMPARE_WITH_TIMEOUT(fixture->board()->register_value(k_dev, 0x12), expected, 10000);
        QTRY_COMPARE_WITH_TIMEOUT(launch->synchronised.size(), 1, 10000);
        // The record names one register at hexadecimal address 12. It ends in a space because a
        // write brings back no data, unlike the read in the last test.
        QCOMPARE(launch->synchronised.first(), QStringLiteral("1 1 12 "));
        // Committed by the synchronisation, with the controls silent: no
        // second write.
        QTRY_COMPARE_WITH_TIMEOUT(fixture->reg(0x12)->get_last_value(), expected, 10000);
    }
    QVERIFY(fixture->settle());
    // Counted after settle(), so that a late second write would be seen.
    QCOMPARE(board_writes(fixture->board()), writes ? 1 : 0);
    if (!writes) {
        QCOMPARE(fixture->board()->register_value(k_dev, 0x12), 0x03u);
        // Only the register's own line of the change.
        // Nothing was posted, so nothing was refused either.
        for (const QString &line : fixture->log.lines())
            QVERIFY2(!line.contains("communication", Qt::CaseInsensitive), qPrintable(line));
    }
}

void TestFieldWrites::instant_write_of_a_field_whose_register_is_gone()
{
    QVERIFY(fixture->link());
    auto *gone = new CQvChipRegister(nullptr, launch->global_function, false, QString(), QString());
    CQvChipRegField field(nullptr, launch->global_function);
    field.add_segment({{"name", "GONE"}, {"bitr", "0"}, {"bitf", "0"}, {"len", "4"}});
    field.add_register(fixture->reg(0x10));
    field.add_register(gone);
    // Deleted after it was added, so the field was given two registers and one of them no longer
    // exists.
    delete gone;
    field.set_instant_write(true);
    SQvControlSignal signal;
    signal.value = 3;
    fixture->log.clear();
    // Called directly, because this field has no control that could send the signal.
    launch->instant_writing_operation(&field, &signal);
    // The whole log is compared, so the refusal must be the only line.
    QCOMPARE(fixture->log.lines(), QStringList({"2 Communication failure, number of registers does not match."}));
    QVERIFY(fixture->settle());
    QCOMPARE(board_writes(fixture->board()), 0);
}

void TestFieldWrites::synchronised_read_updates_registers_and_controls()
{
    show_pages();
    QVERIFY(fixture->link());
    QVERIFY(fixture->settle());
    // With instant write on, a control that reported its update would cause a write. The count of
    // zero at the end therefore shows that the read kept the controls silent.
    fixture->field("LEVEL")->set_instant_write(true);
    fixture->field("SPLIT")->set_instant_write(true);
    // The three values put together are 0xAB for SPLIT, from B0 and 0A, and 9 for LEVEL, from 0x24
    // moved down by two.
    fixture->board()->set_register_value(k_dev, 0x10, 0xB0);
    fixture->board()->set_register_value(k_dev, 0x11, 0x0A);
    fixture->board()->set_register_value(k_dev, 0x12, 0x24);
    fixture->board()->clear_history();

    SQvCommStep step;
    QVERIFY(launch->make_write_step(step, QV_STEP_READ_REGS, 0x10, 0));
    // The step is made for address 0x10 and then widened to three registers, 0x10 to 0x12, so one
    // record covers both fields.
    step.count = 3;
    QVERIFY(step.data.isEmpty());
    // Handed over with the signal below; the test neither reads nor deletes it afterwards.
    auto *job = new SQvCommQueueParam;
    job->parent = QV_PARENT_LAUNCHER;
    job->sync_regs = true;
    // This flag goes with the register synchronisation: the controls take the new values without
    // passing the change on.
    job->mute_field_signals = true;
    job->owner = launch;
    job->adapter_params = launch->adapter_params;
    job->steps = {step};
    emit launch->m_start_comm(job, true);

    QTRY_COMPARE_WITH_TIMEOUT(launch->synchronised.size(), 1, 10000);
    QCOMPARE(launch->synchronised.first(), QStringLiteral("0 3 10 b0,a,24"));
    QCOMPARE(fixture->reg(0x10)->get_value(), 0xB0u);
    QCOMPARE(fixture->reg(0x11)->get_value(), 0x0Au);
    QCOMPARE(fixture->reg(0x12)->get_value(), 0x24u);
    QCOMPARE(fixture->reg(0x12)->get_last_value(), 0x24u);
    QCOMPARE(fixture->field("SPLIT")->get_value(), 0xABu);
    QCOMPARE(fixture->field("LEVEL")->get_value(), 0x9u);
    QCOMPARE(fixture->field("LEVEL")->get_value_control()->value(), 0x9u);
    QCOMPARE(fixture->field("SPLIT")->get_value_control()->value(), 0xABu);
    QVERIFY(fixture->settle());
    QCOMPARE(board_writes(fixture->board()), 0);
    // Still one record after everything has settled, so updating the controls started no further
    // job.
    QCOMPARE(launch->synchronised.size(), 1);
    // The window paints again once the records are applied.
    QVERIFY(launch->updatesEnabled());
    QVERIFY(launch->auto_layout->get_module_tab()->updatesEnabled());
}

QTEST_MAIN(TestFieldWrites)
#include "test_field_writes.moc"
