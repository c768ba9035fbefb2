// What the register pages keep against what the simulated bridge board
// holds: a field write that the chip did not take commits nothing, an
// instant write made while a read is under way reaches the chip after the
// read, and a spin-slider keeps the value the chip holds also outside its
// range, so that the reload after a configuration load writes that value.

#include "chip_config_fixture.h"

#include "registers/chip_fld_block.h"
#include "registers/chip_reg_group.h"
#include "widgets/double_spin_box.h"
#include "widgets/double_spin_slider_box.h"
#include "widgets/line_edit.h"
#include "widgets/value_control.h"

#include <QAtomicInt>
#include <QPushButton>
#include <QSlider>
#include <QStackedWidget>

namespace {

constexpr quint16 k_dev = CQvChipLaunchFixture::k_dev_addr;
constexpr quint32 k_volume = 0x00;  // NARROW, field VOL
constexpr quint32 k_coef_a = 0x10;  // WIDE, 32 bits, field COEF_A_VAL (bits 0..15)
constexpr quint32 k_level = 0x08;   // SLIDE, field SLIDE_LVL (spin-slider 0..100)
constexpr quint32 k_pair = 0x09;    // SLIDE, fields PAIR_LO (bits 0..3) and PAIR_HI (bits 4..7)

QAtomicInt g_ends;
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

// Register writes the board received (command 10/11) that start at a
// one-byte address.
int board_writes(CQvSimBridgeBoard *board, quint8 address)
{
    int writes = 0;
    for (const SQvSimBridgeRequest &request : board->requests()) {
        if (!request.boot && request.command == 0x10 && request.sub_command == 0x11 && request.payload.size() > 6
            && quint8(request.payload.at(2)) == 1 && quint8(request.payload.at(6)) == address)
            ++writes;
    }
    return writes;
}

// The field block of a module that shows the field.
CQvChipFldBlock *block_of(CQvChipLaunch *launch, const QString &module, CQvChipRegField *field)
{
    CQvChipFldBlock *block = nullptr;
    for (CQvChipRegGroup *group : launch->auto_layout->get_fld_map().value(module)->groups) {
        for (CQvChipFldBlock *candidate : group->get_blocks()) {
            if (candidate->get_fields().contains(field))
                block = candidate;
        }
    }
    return block;
}

}  // namespace

class TestChipValuesOnBoard : public QObject
{
    Q_OBJECT

private slots:
    void init();
    void cleanup();

    void field_write_not_taken_commits_nothing_data();
    void field_write_not_taken_commits_nothing();
    void fields_of_one_register_build_on_each_other();
    void jobs_built_back_to_back_build_on_each_other_data();
    void jobs_built_back_to_back_build_on_each_other();
    void instant_write_during_a_read_reaches_the_chip_data();
    void instant_write_during_a_read_reaches_the_chip();
    void an_instant_field_writes_the_number_typed_whole_data();
    void an_instant_field_writes_the_number_typed_whole();
    void an_instant_field_left_while_typed_writes_what_it_shows_data();
    void an_instant_field_left_while_typed_writes_what_it_shows();
    void an_instant_field_left_without_a_number_over_a_reading_writes_nothing_data();
    void an_instant_field_left_without_a_number_over_a_reading_writes_nothing();
    void a_step_over_a_number_typed_into_an_instant_field_writes_once_data();
    void a_step_over_a_number_typed_into_an_instant_field_writes_once();
    void an_instant_spin_slider_stepped_to_its_top_writes_it_data();
    void an_instant_spin_slider_stepped_to_its_top_writes_it();
    void spin_slider_keeps_the_chip_value_outside_its_range_data();
    void spin_slider_keeps_the_chip_value_outside_its_range();
    void a_field_job_built_behind_an_instant_write_builds_on_it();
    void page_changes_made_during_a_write_survive_its_answer_data();
    void page_changes_made_during_a_write_survive_its_answer();
    void every_write_path_builds_on_the_one_before_data();
    void every_write_path_builds_on_the_one_before();
    void a_write_cut_by_an_unplug_leaves_its_change_standing();
    void page_changes_made_during_a_read_survive_its_answer_data();
    void page_changes_made_during_a_read_survive_its_answer();
    void a_field_write_reaches_its_own_register_at_a_shared_address_data();
    void a_field_write_reaches_its_own_register_at_a_shared_address();

private:
    // Sends what the page shows of PAIR's field by one of the write paths:
    // "Single Write", "bar Write", "bar Write All", "instant write" (the
    // field was marked instant before its control changed: nothing to do),
    // "field job" (the field alone) or "Block Write" (PAIR's block).
    void write_by(const QString &path, CQvChipRegField *field);
    // Started on NARROW, WIDE and SLIDE with every page built, linked, idle.
    bool start();
    // A field marked instant whose register holds 0x10 on the board and,
    // committed, on the page, with the spin box the engineer types into (a
    // spin-slider's own).
    struct SInstantField
    {
        CQvChipRegField *field = nullptr;
        CQvChipRegister *reg = nullptr;
        quint8 address = 0;
        QAbstractSpinBox *box = nullptr;
    };
    // The field named name so: false where it, its register or its box is
    // missing.
    bool instant_field_at_0x10(const QString &name, SInstantField *instant);
    // Started, with the field named name made so, its module shown and the
    // focus in its box with all its text selected: what the engineer types
    // goes in place of it.
    bool start_typing_in_instant_field(const QString &name, SInstantField *instant);
    // SLIDE's register 0x09 at 0 on the board, its fields PAIR_LO set to 3
    // and PAIR_HI to 0xA, neither written yet.
    struct SPair
    {
        CQvChipRegister *reg = nullptr;
        CQvChipRegField *low = nullptr;
        CQvChipRegField *high = nullptr;
    };
    // PAIR (board at 0x00) with its fields PAIR_LO and PAIR_HI.
    SPair pair_at_zero();
    // The same with the page's PAIR_LO at 3 and PAIR_HI at 0xA.
    SPair pair_of_fields();
    // The chip holds 0xA0 in PAIR, committed; the page shows page, as
    // changed, and a save writes it.
    void check_page_against_0xA0(const SPair &pair, quint32 page);

    std::unique_ptr<CQvChipConfigFixture> fixture;
    CTestAudioLaunch *launch = nullptr;
};

void TestChipValuesOnBoard::init()
{
    fixture = std::make_unique<CQvChipConfigFixture>();
    fixture->extra_files << QStringLiteral("Config/slide.xml");
    g_ends = 0;
    g_errors = 0;
}

void TestChipValuesOnBoard::cleanup()
{
    fixture.reset();
    launch = nullptr;
}

bool TestChipValuesOnBoard::start()
{
    launch = fixture->start();
    if (!launch || !fixture->build_pages())
        return false;
    for (SQvAutoLayoutData *module : launch->auto_layout->get_fld_map()) {
        for (CQvChipRegGroup *group : module->groups) {
            if (!group->ensure_built())
                return false;
        }
    }
    // A silent chip fails each sending after 30 ms.
    launch->adapter_params.insert(QStringLiteral("timeout"), 30);
    launch->started = true;
    if (!fixture->base.link() || !fixture->base.settle())
        return false;
    fixture->base.board()->clear_history();
    return true;
}

TestChipValuesOnBoard::SPair TestChipValuesOnBoard::pair_at_zero()
{
    fixture->base.board()->set_register_value(k_dev, k_pair, 0x00);
    SPair pair;
    pair.reg = fixture->reg(k_pair);
    pair.low = fixture->field(QStringLiteral("PAIR_LO"));
    pair.high = fixture->field(QStringLiteral("PAIR_HI"));
    return pair;
}

TestChipValuesOnBoard::SPair TestChipValuesOnBoard::pair_of_fields()
{
    SPair pair = pair_at_zero();
    pair.low->set_value(0x3);
    pair.high->set_value(0xA);
    return pair;
}

void TestChipValuesOnBoard::field_write_not_taken_commits_nothing_data()
{
    QTest::addColumn<bool>("absent");
    QTest::newRow("device absent: the job fails") << true;
    QTest::newRow("chip not connected: the job is refused") << false;
}

void TestChipValuesOnBoard::field_write_not_taken_commits_nothing()
{
    QFETCH(bool, absent);
    QVERIFY(start());
    CQvSimBridgeBoard *board = fixture->base.board();
    CQvChipRegister *coef = fixture->reg(k_coef_a);
    CQvChipRegField *field = fixture->field(QStringLiteral("COEF_A_VAL"));
    board->set_register_value(k_dev, k_coef_a, 0xCAFE0000u);
    coef->set_value(0xCAFE0000u, false);
    coef->refresh_fields(true);

    if (absent)
        board->set_device_absent(k_dev, true);
    else
        launch->comm->set_chip_connected(false);
    field->set_value(0xBEEF);
    QVERIFY(launch->build_field_write_job({field}, true, true, &count_error, &count_end));
    if (absent)
        QTRY_COMPARE_WITH_TIMEOUT(int(g_errors), 1, 10000);
    QVERIFY(fixture->base.settle());
    QCOMPARE(int(g_ends), 0);
    QCOMPARE(board->register_value(k_dev, k_coef_a), 0xCAFE0000u);
    // The register keeps what the chip holds as its committed value.
    QCOMPARE(coef->get_last_value(), 0xCAFE0000u);
    QCOMPARE(coef->get_value(), 0xCAFE0000u);

    // Once the chip answers, the same write is committed by the chip. A
    // write that went out and failed may have reached it all the same: the
    // page says it cannot tell what the chip holds until it is read.
    board->set_device_absent(k_dev, false);
    launch->comm->set_chip_connected(true);
    if (absent) {
        QVERIFY(!fixture->base.log.lines().filter(QStringLiteral("has no answer the page hears of")).isEmpty());
        coef->read_on_clicked(false);
        QVERIFY(fixture->base.settle());
        QCOMPARE(coef->get_last_value(), 0xCAFE0000u);
        field->set_value(0xBEEF);
    }
    QVERIFY(launch->build_field_write_job({field}, true, true, &count_error, &count_end));
    QTRY_COMPARE_WITH_TIMEOUT(int(g_ends), 1, 10000);
    QVERIFY(fixture->base.settle());
    QCOMPARE(board->register_value(k_dev, k_coef_a), 0xCAFEBEEFu);
    QCOMPARE(coef->get_value(), 0xCAFEBEEFu);
    QCOMPARE(coef->get_last_value(), 0xCAFEBEEFu);
}

void TestChipValuesOnBoard::fields_of_one_register_build_on_each_other()
{
    QVERIFY(start());
    CQvSimBridgeBoard *board = fixture->base.board();
    const auto [pair, low, high] = pair_of_fields();
    QVERIFY(launch->build_field_write_job({low, high}, true, true, &count_error, &count_end));
    // Nothing is committed before the chip took it.
    QCOMPARE(pair->get_last_value(), 0x00u);
    QTRY_COMPARE_WITH_TIMEOUT(int(g_ends), 1, 10000);
    QVERIFY(fixture->base.settle());
    // The second step carries the first field's bits as well.
    QCOMPARE(board->register_value(k_dev, k_pair), 0xA3u);
    QCOMPARE(pair->get_value(), 0xA3u);
    QCOMPARE(pair->get_last_value(), 0xA3u);
}

void TestChipValuesOnBoard::jobs_built_back_to_back_build_on_each_other_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<quint32>("board_value");

    // PAIR_LO to 3, then PAIR_HI to 0xA, each in a job of its own.
    QTest::newRow("both taken") << "taken" << 0xA3u;
    // What the first job sent never reached the chip: the second builds on
    // what the chip holds. One that went out and failed may have reached
    // it: the page cannot tell, and the second builds on the chip's value
    // read since.
    QTest::newRow("the first refused") << "refused" << 0xA0u;
    QTest::newRow("the first failed") << "failed" << 0xA0u;
}

void TestChipValuesOnBoard::jobs_built_back_to_back_build_on_each_other()
{
    QFETCH(QString, first);
    QFETCH(quint32, board_value);
    QVERIFY(start());
    CQvSimBridgeBoard *board = fixture->base.board();
    const auto [pair, low, high] = pair_of_fields();
    if (first == QLatin1String("refused"))
        launch->comm->set_chip_connected(false);
    else if (first == QLatin1String("failed"))
        board->set_device_absent(k_dev, true);
    QVERIFY(launch->build_field_write_job({low}, true, true, &count_error, &count_end));
    if (first != QLatin1String("taken")) {
        if (first == QLatin1String("failed"))
            QTRY_COMPARE_WITH_TIMEOUT(int(g_errors), 1, 10000);
        QVERIFY(fixture->base.settle());
        board->set_device_absent(k_dev, false);
        launch->comm->set_chip_connected(true);
        if (first == QLatin1String("failed")) {
            pair->read_on_clicked(false);
            QVERIFY(fixture->base.settle());
            QCOMPARE(pair->get_last_value(), 0x00u);
            high->set_value(0xA);
        }
    }
    QVERIFY(launch->build_field_write_job({high}, true, true, &count_error, &count_end));
    QTRY_COMPARE_WITH_TIMEOUT(int(g_ends), first == QLatin1String("taken") ? 2 : 1, 10000);
    QVERIFY(fixture->base.settle());
    QCOMPARE(board->register_value(k_dev, k_pair), board_value);
    QCOMPARE(pair->get_value(), board_value);
    QCOMPARE(pair->get_last_value(), board_value);
    QCOMPARE(high->get_value(), 0xAu);
    QCOMPARE(low->get_value(), board_value & 0xFu);
}

void TestChipValuesOnBoard::instant_write_during_a_read_reaches_the_chip_data()
{
    QTest::addColumn<QString>("button");
    QTest::newRow("Read All") << QStringLiteral("Read All");
    QTest::newRow("Read") << QStringLiteral("Read");
}

void TestChipValuesOnBoard::instant_write_during_a_read_reaches_the_chip()
{
    QFETCH(QString, button);
    QVERIFY(start());
    CQvSimBridgeBoard *board = fixture->base.board();
    CQvChipRegister *volume = fixture->reg(k_volume);
    CQvChipRegField *field = fixture->field(QStringLiteral("VOL"));
    board->set_register_value(k_dev, k_volume, 0x10);
    volume->set_value(0x10, false);
    volume->refresh_fields(true);
    field->set_instant_write(true);
    QVERIFY(fixture->show_module(QStringLiteral("NARROW")));
    CQvRegisterBar *bar = launch->auto_layout->get_register_bar();
    QPushButton *read = button == QLatin1String("Read All") ? bar->get_read_all_button() : bar->get_read_button();
    QVERIFY(read);

    // The read is posted, and the user turns the volume before its answer
    // reached the page.
    read->click();
    field->get_value_control()->set_value(0x55);
    QCOMPARE(volume->get_value(), 0x55u);
    QTRY_COMPARE_WITH_TIMEOUT(launch->bar_ends, 1, 10000);
    QVERIFY(fixture->base.settle());

    QCOMPARE(board->register_value(k_dev, k_volume), 0x55u);
    QCOMPARE(board_writes(board, k_volume), 1);
    QCOMPARE(volume->get_value(), 0x55u);
    QCOMPARE(volume->get_last_value(), 0x55u);
    QCOMPARE(field->get_value(), 0x55u);
    QCOMPARE(field->get_value_control()->value(), 0x55u);
}

void TestChipValuesOnBoard::an_instant_field_writes_the_number_typed_whole_data()
{
    QTest::addColumn<QString>("field_name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("focus_out");
    QTest::addColumn<quint32>("chip");
    QTest::newRow("spin box, 200, Return") << QStringLiteral("VOL") << QStringLiteral("200") << false << 200u;
    QTest::newRow("spin box, 37, focus out") << QStringLiteral("VOL") << QStringLiteral("37") << true << 37u;
    QTest::newRow("spin box, 300 beyond the range, Return")
        << QStringLiteral("VOL") << QStringLiteral("300") << false << 255u;
    QTest::newRow("spin-slider, 75, Return") << QStringLiteral("SLIDE_LVL") << QStringLiteral("75") << false << 75u;
    QTest::newRow("spin-slider, 99, focus out") << QStringLiteral("SLIDE_LVL") << QStringLiteral("99") << true << 99u;
}

// A field marked instant, 0x10 on chip and page: the engineer types a number
// of several digits into its box and ends the edit. The chip takes that
// number once, never the start of it ("2", "20" on the way to "200") that
// the box showed while it was typed.
void TestChipValuesOnBoard::an_instant_field_writes_the_number_typed_whole()
{
    QFETCH(QString, field_name);
    QFETCH(QString, typed);
    QFETCH(bool, focus_out);
    QFETCH(quint32, chip);
    SInstantField instant;
    QVERIFY(start_typing_in_instant_field(field_name, &instant));
    CQvSimBridgeBoard *board = fixture->base.board();
    CQvChipRegister *reg = instant.reg;
    const quint8 address = instant.address;
    QAbstractSpinBox *box = instant.box;
    QTest::keyClicks(box, typed);
    if (focus_out) {
        QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &event);
    } else {
        QTest::keyClick(box, Qt::Key_Return);
    }
    QVERIFY(fixture->base.settle());

    QCOMPARE(board->register_value(k_dev, address), chip);
    QCOMPARE(board_writes(board, address), 1);
    QCOMPARE(reg->get_last_value(), chip);
}

void TestChipValuesOnBoard::an_instant_field_left_while_typed_writes_what_it_shows_data()
{
    QTest::addColumn<QString>("field_name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("close_window");
    // What Return or a focus loss commits: on chip and on show.
    QTest::addColumn<quint32>("chip");
    QTest::addColumn<QString>("shown");
    for (const bool close_window : {false, true}) {
        const char *end = close_window ? "window closed" : "another page shown";
        QTest::addRow("spin box, 37, %s", end) << QStringLiteral("VOL") << QStringLiteral("37") << close_window << 37u
                                               << QStringLiteral("37");
        QTest::addRow("spin box, 300 beyond the range, %s", end)
            << QStringLiteral("VOL") << QStringLiteral("300") << close_window << 255u << QStringLiteral("255");
        QTest::addRow("spin-slider, 60, %s", end)
            << QStringLiteral("SLIDE_LVL") << QStringLiteral("60") << close_window << 60u << QStringLiteral("60.0");
        QTest::addRow("spin-slider, 150 beyond the range, %s", end)
            << QStringLiteral("SLIDE_LVL") << QStringLiteral("150") << close_window << 100u << QStringLiteral("100.0");
    }
}

// A field marked instant, 0x10 on chip and page: the engineer types a number
// into its box and, before Return, leaves the page with the focus still in
// the box (a click on the module list or the window's close button takes no
// focus). The edit ends there as a focus loss ends it: the chip takes the
// number committed, and the box shows what the chip holds.
void TestChipValuesOnBoard::an_instant_field_left_while_typed_writes_what_it_shows()
{
    QFETCH(QString, field_name);
    QFETCH(QString, typed);
    QFETCH(bool, close_window);
    QFETCH(quint32, chip);
    QFETCH(QString, shown);
    QVERIFY(start());
    CQvSimBridgeBoard *board = fixture->base.board();
    SInstantField instant;
    QVERIFY(instant_field_at_0x10(field_name, &instant));
    CQvChipRegField *field = instant.field;
    CQvChipRegister *reg = instant.reg;
    const quint8 address = instant.address;
    QAbstractSpinBox *box = instant.box;
    // The tab pages (module, group) that hold the box, made the ones shown;
    // the one to leave for another: the innermost with more than one page.
    QStackedWidget *pages = nullptr;
    QWidget *page = nullptr;
    for (QWidget *w = box; w != nullptr; w = w->parentWidget()) {
        auto *stack = qobject_cast<QStackedWidget *>(w->parentWidget());
        if (stack == nullptr)
            continue;
        stack->setCurrentWidget(w);
        if (pages == nullptr && stack->count() > 1) {
            pages = stack;
            page = w;
        }
    }
    QVERIFY(pages != nullptr);
    QVERIFY(box->isVisible());
    box->setFocus();
    box->selectAll();
    QTest::keyClicks(box, typed);
    if (close_window)
        launch->hide();
    else
        pages->setCurrentIndex(pages->indexOf(page) == 0 ? 1 : 0);
    QVERIFY(!box->isVisible());
    QVERIFY(fixture->base.settle());

    const quint32 on_chip = board->register_value(k_dev, address);
    QVERIFY2(on_chip == chip && box->text() == shown,
             qPrintable(QStringLiteral("typed \"%1\": the chip holds %2 (%3 writes), the box shows \"%4\" and holds %5")
                            .arg(typed)
                            .arg(on_chip)
                            .arg(board_writes(board, address))
                            .arg(box->text())
                            .arg(field->get_value_control()->value())));
    QCOMPARE(reg->get_last_value(), chip);
}

void TestChipValuesOnBoard::an_instant_field_left_without_a_number_over_a_reading_writes_nothing_data()
{
    QTest::addColumn<QString>("field_name");
    // What is left in the text field: no number.
    QTest::addColumn<QString>("left");
    // How the edit ends: Return, a focus loss, or the window closed.
    QTest::addColumn<QString>("end");
    // The reading held behind the typing.
    QTest::addColumn<quint32>("reading");
    QTest::newRow("spin box, emptied, Return")
        << QStringLiteral("VOL") << QString() << QStringLiteral("Return") << 0x20u;
    QTest::newRow("spin box, emptied, focus out")
        << QStringLiteral("VOL") << QString() << QStringLiteral("focus") << 0x20u;
    QTest::newRow("spin box, a lone minus, focus out")
        << QStringLiteral("VOL") << QStringLiteral("-") << QStringLiteral("focus") << 0x20u;
    QTest::newRow("spin box, emptied, window closed")
        << QStringLiteral("VOL") << QString() << QStringLiteral("hide") << 0x20u;
    QTest::newRow("spin-slider, emptied, focus out")
        << QStringLiteral("SLIDE_LVL") << QString() << QStringLiteral("focus") << 0x20u;
    QTest::newRow("spin-slider, a lone minus, window closed")
        << QStringLiteral("SLIDE_LVL") << QStringLiteral("-") << QStringLiteral("hide") << 0x20u;
    // A spin-slider whose spin box rounds the numbers of its grid (0.05 +
    // raw 0x20 * 0.1 shows as 3.3).
    QTest::newRow("rounding spin-slider, emptied, focus out")
        << QStringLiteral("TENTHS_LVL") << QString() << QStringLiteral("focus") << 0x20u;
    QTest::newRow("rounding spin-slider, emptied, Return")
        << QStringLiteral("TENTHS_LVL") << QString() << QStringLiteral("Return") << 0x20u;
    QTest::newRow("rounding spin-slider, a lone minus, window closed")
        << QStringLiteral("TENTHS_LVL") << QStringLiteral("-") << QStringLiteral("hide") << 0x20u;
    // A reading of 0: 0.05 lies below the minimum the spin box holds (0.05
    // rounds to 0.1).
    QTest::newRow("rounding spin-slider, a reading at the bottom, emptied, Return")
        << QStringLiteral("TENTHS_LVL") << QString() << QStringLiteral("Return") << 0x00u;
    QTest::newRow("rounding spin-slider, a reading at the bottom, emptied, focus out")
        << QStringLiteral("TENTHS_LVL") << QString() << QStringLiteral("focus") << 0x00u;
    QTest::newRow("rounding spin-slider, a reading at the bottom, emptied, window closed")
        << QStringLiteral("TENTHS_LVL") << QString() << QStringLiteral("hide") << 0x00u;
}

// A field marked instant, 0x10 on chip and page: the engineer types 37 into
// its box; meanwhile a read brings 0x20 (or another reading) from the chip
// (held behind the typing), and the chip then moves on to 0x30 by itself. The engineer
// empties the field (or leaves a lone sign) and ends the edit: text that is
// no number commits nothing, so nothing may be written; the chip keeps
// 0x30 (writing back the reading would put an old value over it).
void TestChipValuesOnBoard::an_instant_field_left_without_a_number_over_a_reading_writes_nothing()
{
    QFETCH(QString, field_name);
    QFETCH(QString, left);
    QFETCH(QString, end);
    QFETCH(quint32, reading);
    SInstantField instant;
    QVERIFY(start_typing_in_instant_field(field_name, &instant));
    CQvSimBridgeBoard *board = fixture->base.board();
    CQvChipRegister *reg = instant.reg;
    const quint8 address = instant.address;
    QAbstractSpinBox *box = instant.box;
    QTest::keyClicks(box, QStringLiteral("37"));
    board->set_register_value(k_dev, address, reading);
    reg->read_on_clicked(false);
    QVERIFY(fixture->base.settle());
    QCOMPARE(reg->get_value(), reading);
    QCOMPARE(board_writes(board, address), 0);
    board->set_register_value(k_dev, address, 0x30);

    box->selectAll();
    QTest::keyClick(box, Qt::Key_Delete);
    QTest::keyClicks(box, left);
    if (end == QLatin1String("focus")) {
        QFocusEvent event(QEvent::FocusOut, Qt::TabFocusReason);
        QApplication::sendEvent(box, &event);
    } else if (end == QLatin1String("hide")) {
        launch->hide();
        QVERIFY(!box->isVisible());
    } else {
        QTest::keyClick(box, Qt::Key_Return);
    }
    QVERIFY(fixture->base.settle());

    QVERIFY2(board_writes(board, address) == 0 && board->register_value(k_dev, address) == 0x30u,
             qPrintable(QStringLiteral("the box shows \"%1\"; %2 writes, the chip holds 0x%3")
                            .arg(box->text())
                            .arg(board_writes(board, address))
                            .arg(board->register_value(k_dev, address), 0, 16)));
    QCOMPARE(reg->get_value(), reading);
}

void TestChipValuesOnBoard::a_step_over_a_number_typed_into_an_instant_field_writes_once_data()
{
    QTest::addColumn<QString>("field_name");
    QTest::addColumn<QString>("typed");
    QTest::addColumn<bool>("up");
    // Where the step ends: what the chip holds after its one write.
    QTest::addColumn<quint32>("chip");
    QTest::newRow("spin box, 37, Up") << QStringLiteral("VOL") << QStringLiteral("37") << true << 38u;
    QTest::newRow("spin box, 300 beyond the range, Down")
        << QStringLiteral("VOL") << QStringLiteral("300") << false << 254u;
    QTest::newRow("spin-slider, 60, Up") << QStringLiteral("SLIDE_LVL") << QStringLiteral("60") << true << 61u;
    QTest::newRow("spin-slider, 60, Down") << QStringLiteral("SLIDE_LVL") << QStringLiteral("60") << false << 59u;
    QTest::newRow("spin-slider, 150 beyond the range, Down")
        << QStringLiteral("SLIDE_LVL") << QStringLiteral("150") << false << 99u;
}

void TestChipValuesOnBoard::an_instant_spin_slider_stepped_to_its_top_writes_it_data()
{
    QTest::addColumn<int>("key");
    QTest::newRow("Up") << int(Qt::Key_Up);
    QTest::newRow("Page Up") << int(Qt::Key_PageUp);
}

// An instant spin-slider from 0.025 in steps of 0.05 up to 0.852 at raw
// 0x10 (0.825, shown as 0.83): a step up shows its top, raw 0x11 (0.875,
// shown as the maximum 0.85). The chip gets one write, of 0x11, and the
// control holds it.
void TestChipValuesOnBoard::an_instant_spin_slider_stepped_to_its_top_writes_it()
{
    QFETCH(int, key);
    SInstantField instant;
    QVERIFY(start_typing_in_instant_field(QStringLiteral("TOP_LVL"), &instant));
    CQvSimBridgeBoard *board = fixture->base.board();
    QTest::keyClick(instant.box, Qt::Key(key));
    QVERIFY(fixture->base.settle());
    const auto *slider = qobject_cast<CQvDoubleSpinSliderBox *>(instant.field->get_control());
    QVERIFY(slider != nullptr);
    QVERIFY2(board_writes(board, instant.address) == 1 && board->register_value(k_dev, instant.address) == 0x11
                 && slider->value() == 0x11,
             qPrintable(QStringLiteral("the box shows \"%1\"; %2 writes, the chip holds %3, the control %4")
                            .arg(instant.box->text())
                            .arg(board_writes(board, instant.address))
                            .arg(board->register_value(k_dev, instant.address))
                            .arg(slider->value())));
}

// A field marked instant, 0x10 on chip and page: the engineer types a number
// into its box and, before Return, presses a step key. The step takes the
// number typed and goes on from it; the chip gets one write, of the value
// the step ends on (not first the number typed, or the end of the range a
// number beyond it stands for).
void TestChipValuesOnBoard::a_step_over_a_number_typed_into_an_instant_field_writes_once()
{
    QFETCH(QString, field_name);
    QFETCH(QString, typed);
    QFETCH(bool, up);
    QFETCH(quint32, chip);
    SInstantField instant;
    QVERIFY(start_typing_in_instant_field(field_name, &instant));
    CQvSimBridgeBoard *board = fixture->base.board();
    const quint8 address = instant.address;
    QAbstractSpinBox *box = instant.box;
    QTest::keyClicks(box, typed);
    QTest::keyClick(box, up ? Qt::Key_Up : Qt::Key_Down);
    QVERIFY(fixture->base.settle());

    QVERIFY2(board_writes(board, address) == 1 && board->register_value(k_dev, address) == chip,
             qPrintable(QStringLiteral("the box shows \"%1\"; %2 writes, the chip holds %3")
                            .arg(box->text())
                            .arg(board_writes(board, address))
                            .arg(board->register_value(k_dev, address))));
}

void TestChipValuesOnBoard::spin_slider_keeps_the_chip_value_outside_its_range_data()
{
    QTest::addColumn<bool>("from_file");
    QTest::newRow("read from the chip") << false;
    QTest::newRow("loaded from a configuration file") << true;
}

void TestChipValuesOnBoard::spin_slider_keeps_the_chip_value_outside_its_range()
{
    QFETCH(bool, from_file);
    QVERIFY(start());
    CQvSimBridgeBoard *board = fixture->base.board();
    CQvChipRegister *level = fixture->reg(k_level);
    CQvChipRegField *field = fixture->field(QStringLiteral("SLIDE_LVL"));
    auto *control = qobject_cast<CQvDoubleSpinSliderBox *>(field->get_control());
    QVERIFY(control);
    field->set_instant_write(true);
    launch->reload_field_names = QStringList{QStringLiteral("SLIDE_LVL")};
    CQvRegisterBar *bar = launch->auto_layout->get_register_bar();

    // The chip holds 40, then 200: beyond the control's range of 0 to 100.
    board->set_register_value(k_dev, k_level, 40);
    bar->get_read_all_button()->click();
    QTRY_COMPARE_WITH_TIMEOUT(launch->bar_ends, 1, 10000);
    QVERIFY(fixture->base.settle());
    QCOMPARE(control->value(), 40u);
    QCOMPARE(control->slider()->value(), 40);

    const QString path = fixture->path(QStringLiteral("load.txt"));
    if (from_file) {
        QVERIFY(CQvChipConfigFixture::write(path, "0x08,0xC8\n"));
    } else {
        board->set_register_value(k_dev, k_level, 200);
        bar->get_read_all_button()->click();
        QTRY_COMPARE_WITH_TIMEOUT(launch->bar_ends, 2, 10000);
        QVERIFY(fixture->base.settle());
        QVERIFY(CQvChipConfigFixture::write(path, "0x01,0x05\n"));
    }
    board->clear_history();
    QSignalSpy reports(control, &CQvDoubleSpinSliderBox::m_value_changed);
    QString error;
    QVERIFY2(launch->load_file(path, error), qPrintable(error));
    QVERIFY(fixture->base.settle());

    // The control holds 200 with its slider at the upper end, and the
    // reload after the load writes 200, not the 40 shown before.
    QCOMPARE(level->get_value(), 200u);
    QCOMPARE(field->get_value(), 200u);
    QCOMPARE(control->value(), 200u);
    QCOMPARE(control->slider()->value(), 100);
    QCOMPARE(control->spin_box()->text(), QStringLiteral("200.0"));
    QCOMPARE(reports.count(), 1);
    QCOMPARE(board->register_value(k_dev, k_level), 200u);
    QCOMPARE(board_writes(board, k_level), 1);
}

// PAIR_LO, marked instant, is set to 3 (its instant write
// of 0x03 is posted), then a field write job of PAIR_HI = 0xA is built: it
// builds on the instant write's value.
void TestChipValuesOnBoard::a_field_job_built_behind_an_instant_write_builds_on_it()
{
    QVERIFY(start());
    CQvSimBridgeBoard *board = fixture->base.board();
    const auto [pair, low, high] = pair_at_zero();
    low->set_instant_write(true);
    low->get_value_control()->set_value(3);
    QCOMPARE(pair->get_value(), 0x03u);
    high->set_value(0xA);
    QVERIFY(launch->build_field_write_job({high}, true, true, &count_error, &count_end));
    QTRY_COMPARE_WITH_TIMEOUT(int(g_ends), 1, 10000);
    QVERIFY(fixture->base.settle());
    QCOMPARE(board_writes(board, k_pair), 2);
    QCOMPARE(board->register_value(k_dev, k_pair), 0xA3u);
    QCOMPARE(pair->get_value(), 0xA3u);
    QCOMPARE(pair->get_last_value(), 0xA3u);
    QCOMPARE(low->get_value(), 0x3u);
    QCOMPARE(low->get_value_control()->value(), 0x3u);
    QCOMPARE(high->get_value(), 0xAu);
}

// PAIR at 0x00 on chip and page, PAIR_HI set to 0xA and
// written (Single Write, the bar's Write, an instant write or a field job).
// Before the answer reaches the page, a configuration file (text or bin)
// sets PAIR to 0x35, or the engineer sets PAIR_LO to 5. The answer commits
// what the chip took (0xA0) and leaves the page's change standing, shown as
// changed; a save then writes what the page shows. The same when the
// launcher set PAIR_HI on the field by code ("field job, set by code"),
// which leaves the register's page value at 0x00: a loaded bit equal to
// the one the page showed before is the engineer's as much as the others.
void TestChipValuesOnBoard::page_changes_made_during_a_write_survive_its_answer_data()
{
    QTest::addColumn<QString>("write");
    QTest::addColumn<QString>("change");
    QTest::addColumn<quint32>("page");

    for (const QString &write : {QStringLiteral("Single Write"), QStringLiteral("bar Write"),
                                 QStringLiteral("instant write"), QStringLiteral("field job"),
                                 QStringLiteral("field job, set by code")}) {
        // A load into a field marked instant writes it at once.
        if (write != QLatin1String("instant write")) {
            QTest::addRow("%s, text file loaded", qPrintable(write)) << write << QStringLiteral("text") << 0x35u;
            QTest::addRow("%s, bin file loaded", qPrintable(write)) << write << QStringLiteral("bin") << 0x35u;
        }
        QTest::addRow("%s, other field edited", qPrintable(write)) << write << QStringLiteral("edit") << 0xA5u;
    }
}

void TestChipValuesOnBoard::page_changes_made_during_a_write_survive_its_answer()
{
    QFETCH(QString, write);
    QFETCH(QString, change);
    QFETCH(quint32, page);
    QVERIFY(start());
    CQvSimBridgeBoard *board = fixture->base.board();
    const auto [pair, low, high] = pair_at_zero();
    QVERIFY(fixture->show_module(QStringLiteral("SLIDE")));
    QString error;
    const QString file =
        fixture->path(change == QLatin1String("bin") ? QStringLiteral("load.bin") : QStringLiteral("load.txt"));
    if (change == QLatin1String("bin")) {
        const QList<pair_addr_data> pairs{qMakePair(k_pair, 0x35u)};
        QVERIFY2(launch->save_regs_to_bin(file, error, &pairs, 1, 1), qPrintable(error));
    } else {
        QVERIFY(CQvChipConfigFixture::write(file, "0x09,0x35\n"));
    }

    high->set_instant_write(write == QLatin1String("instant write"));
    const bool by_code = write == QLatin1String("field job, set by code");
    if (by_code)
        high->set_value(0xA);
    else
        high->get_value_control()->set_value(0xA);
    QCOMPARE(pair->get_value(), by_code ? 0x00u : 0xA0u);
    if (write == QLatin1String("Single Write"))
        pair->write_on_clicked(false);
    else if (write == QLatin1String("bar Write"))
        launch->auto_layout->get_register_bar()->click_write();
    else if (write.startsWith(QLatin1String("field job")))
        QVERIFY(launch->build_field_write_job({high}, true, true, &count_error, &count_end));
    // The answer has not reached the page yet.
    if (change == QLatin1String("edit"))
        low->get_value_control()->set_value(5);
    else
        QVERIFY2(launch->load_file(file, error), qPrintable(error));
    // PAIR_HI set by code is not on the register's page value yet.
    QCOMPARE(pair->get_value(), by_code && change == QLatin1String("edit") ? 0x05u : page);
    QVERIFY(fixture->base.settle());

    QCOMPARE(board->register_value(k_dev, k_pair), 0xA0u);
    // The bar writes LEVEL and PAIR in one burst from LEVEL's address.
    QCOMPARE(board_writes(board, k_level) + board_writes(board, k_pair), 1);
    check_page_against_0xA0({pair, low, high}, page);
}

void TestChipValuesOnBoard::check_page_against_0xA0(const SPair &pair, quint32 page)
{
    QCOMPARE(pair.reg->get_last_value(), 0xA0u);
    QCOMPARE(pair.reg->get_value(), page);
    QCOMPARE(pair.low->get_value(), page & 0xFu);
    QCOMPARE(pair.low->get_value_control()->value(), page & 0xFu);
    QCOMPARE(pair.low->get_last_value(), 0x0u);
    QCOMPARE(pair.high->get_value(), page >> 4);
    QCOMPARE(pair.high->get_value_control()->value(), page >> 4);
    QCOMPARE(pair.high->get_last_value(), 0xAu);
    // Shown as changed: the page differs from what the chip holds.
    QVERIFY(pair.reg->get_value_edit() != nullptr);
    QCOMPARE(pair.reg->get_value_edit()->value(), page);
    QCOMPARE(pair.reg->get_value_edit()->palette().color(QPalette::Active, QPalette::Base), QColor(Qt::yellow));

    // A save writes what the page shows.
    QString error;
    const QString saved = fixture->path(QStringLiteral("saved.txt"));
    QVERIFY2(launch->save_file(saved, error), qPrintable(error));
    const QByteArray text = CQvChipConfigFixture::read(saved);
    const QByteArray line = "0x09,0x" + QByteArray::number(page, 16).toUpper() + "\n";
    QVERIFY2(text.contains(line), text.constData());
}

bool TestChipValuesOnBoard::instant_field_at_0x10(const QString &name, SInstantField *instant)
{
    instant->field = fixture->field(name);
    instant->reg = instant->field != nullptr ? instant->field->get_registers().value(0) : nullptr;
    if (instant->reg == nullptr)
        return false;
    instant->address = quint8(instant->reg->get_bus_addr());
    fixture->base.board()->set_register_value(k_dev, instant->address, 0x10);
    instant->reg->set_value(0x10, false);
    instant->reg->refresh_fields(true);
    instant->field->set_instant_write(true);
    instant->box = qobject_cast<QAbstractSpinBox *>(instant->field->get_control());
    if (instant->box == nullptr) {
        auto *slider = qobject_cast<CQvDoubleSpinSliderBox *>(instant->field->get_control());
        instant->box = slider != nullptr ? slider->spin_box() : nullptr;
    }
    return instant->box != nullptr;
}

bool TestChipValuesOnBoard::start_typing_in_instant_field(const QString &name, SInstantField *instant)
{
    const bool tenths = name == QLatin1String("TENTHS_LVL");
    const bool top_tenths = name == QLatin1String("TOP_LVL");
    if (tenths)
        fixture->extra_files << QStringLiteral("Config/tenths.xml");
    if (top_tenths)
        fixture->extra_files << QStringLiteral("Config/tenths_top.xml");
    if (!start() || !instant_field_at_0x10(name, instant))
        return false;
    const QString module = tenths ? QStringLiteral("TENTHS")
                           : top_tenths ? QStringLiteral("TOPTENTHS")
                           : name == QLatin1String("VOL") ? QStringLiteral("NARROW")
                                                           : QStringLiteral("SLIDE");
    if (!fixture->show_module(module))
        return false;
    instant->box->setFocus();
    instant->box->selectAll();
    return true;
}

void TestChipValuesOnBoard::write_by(const QString &path, CQvChipRegField *field)
{
    CQvRegisterBar *bar = launch->auto_layout->get_register_bar();
    if (path == QLatin1String("Single Write")) {
        fixture->reg(k_pair)->write_on_clicked(false);
    } else if (path == QLatin1String("bar Write")) {
        bar->click_write();
    } else if (path == QLatin1String("bar Write All")) {
        bar->get_write_all_button()->click();
    } else if (path == QLatin1String("field job")) {
        QVERIFY(launch->build_field_write_job({field}, true, true, &count_error, &count_end));
    } else if (path == QLatin1String("Block Write")) {
        CQvChipFldBlock *block = block_of(launch, QStringLiteral("SLIDE"), field);
        QVERIFY(block);
        block->write_on_clicked(false);
    }
}

// Two writes of PAIR's fields, the second built before the first one's
// answer reached the page: PAIR_LO = 3 by the first path, then PAIR_HI =
// 0xA by the second. Whatever the paths, chip, register, fields, controls
// and a save agree on 0xA3, committed.
void TestChipValuesOnBoard::every_write_path_builds_on_the_one_before_data()
{
    QTest::addColumn<QString>("first");
    QTest::addColumn<QString>("second");
    const QStringList firsts{QStringLiteral("Single Write"),  QStringLiteral("bar Write"),
                             QStringLiteral("bar Write All"), QStringLiteral("instant write"),
                             QStringLiteral("field job"),     QStringLiteral("Block Write")};
    const QStringList seconds{QStringLiteral("Single Write"), QStringLiteral("bar Write"),
                              QStringLiteral("instant write"), QStringLiteral("field job"),
                              QStringLiteral("Block Write")};
    for (const QString &first : firsts) {
        for (const QString &second : seconds)
            QTest::addRow("%s, then %s", qPrintable(first), qPrintable(second)) << first << second;
    }
}

void TestChipValuesOnBoard::every_write_path_builds_on_the_one_before()
{
    QFETCH(QString, first);
    QFETCH(QString, second);
    QVERIFY(start());
    CQvSimBridgeBoard *board = fixture->base.board();
    const auto [pair, low, high] = pair_at_zero();
    QVERIFY(fixture->show_module(QStringLiteral("SLIDE")));

    low->set_instant_write(first == QLatin1String("instant write"));
    high->set_instant_write(second == QLatin1String("instant write"));
    low->get_value_control()->set_value(3);
    write_by(first, low);
    high->get_value_control()->set_value(0xA);
    write_by(second, high);
    QVERIFY(fixture->base.settle());

    QCOMPARE(board->register_value(k_dev, k_pair), 0xA3u);
    QCOMPARE(pair->get_value(), 0xA3u);
    QCOMPARE(pair->get_last_value(), 0xA3u);
    QCOMPARE(pair->get_value_edit()->value(), 0xA3u);
    QCOMPARE(pair->get_value_edit()->palette().color(QPalette::Active, QPalette::Base), QColor(Qt::lightGray));
    QCOMPARE(low->get_value(), 0x3u);
    QCOMPARE(low->get_last_value(), 0x3u);
    QCOMPARE(low->get_value_control()->value(), 0x3u);
    QCOMPARE(high->get_value(), 0xAu);
    QCOMPARE(high->get_last_value(), 0xAu);
    QCOMPARE(high->get_value_control()->value(), 0xAu);
    QString error;
    const QString saved = fixture->path(QStringLiteral("saved.txt"));
    QVERIFY2(launch->save_file(saved, error), qPrintable(error));
    QVERIFY2(CQvChipConfigFixture::read(saved).contains("0x09,0xA3\n"), CQvChipConfigFixture::read(saved).constData());
}

// PAIR_LO = 3 is on its way by Single Write when the board is unplugged:
// its answer never comes, and the queue is reset. The request went out, so
// the chip may hold PAIR_LO = 3 or not: once linked again, a field job of
// PAIR_HI = 0xA, which would build on PAIR_LO's bits, is refused (read the
// register first) and sends nothing; the page keeps PAIR_LO = 3 and
// PAIR_HI = 0xA as changes of its own, shown as changed; a save writes what
// the page shows, and a Single Write of the whole register sends it.
void TestChipValuesOnBoard::a_write_cut_by_an_unplug_leaves_its_change_standing()
{
    QVERIFY(start());
    CQvSimBridgeBoard *board = fixture->base.board();
    const auto [pair, low, high] = pair_at_zero();

    low->get_value_control()->set_value(3);
    const int requests = board->request_count();
    board->unplug_on_next_request();
    pair->write_on_clicked(false);
    QTRY_VERIFY_WITH_TIMEOUT(board->request_count() > requests, 10000);
    emit launch->plug_detect->m_device_plug(false);
    QTRY_VERIFY_WITH_TIMEOUT(!launch->comm->is_link_established(), 10000);
    QVERIFY(fixture->base.settle());
    QVERIFY(fixture->base.link());
    QVERIFY(fixture->base.settle());
    QCOMPARE(pair->get_last_value(), 0x00u);
    QCOMPARE(pair->get_value(), 0x03u);

    QCOMPARE(pair->get_unknown_bits(), 0x03u);

    high->get_value_control()->set_value(0xA);
    const int before = board->request_count();
    QVERIFY(launch->build_field_write_job({high}, true, true, &count_error, &count_end));
    QVERIFY(fixture->base.settle());
    QCOMPARE(int(g_ends), 0);
    QCOMPARE(board->request_count(), before);
    QCOMPARE(board->register_value(k_dev, k_pair), 0x00u);
    QCOMPARE(pair->get_last_value(), 0x00u);
    QCOMPARE(pair->get_value(), 0xA3u);
    QCOMPARE(low->get_value(), 0x3u);
    QCOMPARE(low->get_last_value(), 0x0u);
    QCOMPARE(low->get_value_control()->value(), 0x3u);
    QCOMPARE(high->get_last_value(), 0x0u);
    QString error;
    const QString saved = fixture->path(QStringLiteral("saved.txt"));
    QVERIFY2(launch->save_file(saved, error), qPrintable(error));
    QVERIFY2(CQvChipConfigFixture::read(saved).contains("0x09,0xA3\n"), CQvChipConfigFixture::read(saved).constData());

    pair->write_on_clicked(false);
    QVERIFY(fixture->base.settle());
    QCOMPARE(board->register_value(k_dev, k_pair), 0xA3u);
    QCOMPARE(pair->get_last_value(), 0xA3u);
    QCOMPARE(pair->get_unknown_bits(), 0x00u);
}

// SHADOW_EQ (module SHADOW) sits at the bus address of NARROW's EQ_MID
// (0x05). A write of its field SHADOW_VAL, instant, by a field job or by
// Block Write, commits into SHADOW_EQ; EQ_MID names the same chip register
// and shows what it now holds, committed, as well.
void TestChipValuesOnBoard::a_field_write_reaches_its_own_register_at_a_shared_address_data()
{
    QTest::addColumn<QString>("path");
    QTest::newRow("instant write") << QStringLiteral("instant write");
    QTest::newRow("field job") << QStringLiteral("field job");
    QTest::newRow("Block Write") << QStringLiteral("Block Write");
}

void TestChipValuesOnBoard::a_field_write_reaches_its_own_register_at_a_shared_address()
{
    QFETCH(QString, path);
    fixture->extra_files << QStringLiteral("Config/shadow.xml");
    QVERIFY(start());
    CQvSimBridgeBoard *board = fixture->base.board();
    CQvChipRegister *eq_mid = fixture->reg(0x05);
    QCOMPARE(eq_mid->get_name(), QStringLiteral("EQ_MID"));
    CQvChipRegister *shadow = nullptr;
    for (CQvChipRegister *reg : launch->auto_layout->get_registers()) {
        if (reg->get_name() == QLatin1String("SHADOW_EQ"))
            shadow = reg;
    }
    QVERIFY(shadow);
    CQvChipRegField *field = fixture->field(QStringLiteral("SHADOW_VAL"));
    QVERIFY(field->get_value_control());

    field->set_instant_write(path == QLatin1String("instant write"));
    field->get_value_control()->set_value(0x44);
    QCOMPARE(shadow->get_value(), 0x44u);
    if (path == QLatin1String("field job")) {
        QVERIFY(launch->build_field_write_job({field}, true, true, &count_error, &count_end));
    } else if (path == QLatin1String("Block Write")) {
        CQvChipFldBlock *block = block_of(launch, QStringLiteral("SHADOW"), field);
        QVERIFY(block);
        block->write_on_clicked(false);
    }
    QVERIFY(fixture->base.settle());
    QCOMPARE(board->register_value(k_dev, 0x05), 0x44u);
    QCOMPARE(shadow->get_value(), 0x44u);
    QCOMPARE(shadow->get_last_value(), 0x44u);
    QCOMPARE(field->get_last_value(), 0x44u);
    QCOMPARE(eq_mid->get_value(), 0x44u);
    QCOMPARE(eq_mid->get_last_value(), 0x44u);
}

// PAIR at 0xA0 on the chip, 0x00 on the page. A read of it is on its way
// (Single Read, the bar's Read or Read All) when the engineer sets PAIR_LO
// to 5 or loads PAIR = 0x35: the answer commits what the chip holds and
// leaves the engineer's change standing, shown as changed, in the bits it
// changed; a save then writes what the page shows.
void TestChipValuesOnBoard::page_changes_made_during_a_read_survive_its_answer_data()
{
    QTest::addColumn<QString>("read");
    QTest::addColumn<QString>("change");
    QTest::addColumn<quint32>("page");
    for (const QString &read : {QStringLiteral("Single Read"), QStringLiteral("bar Read"),
                                QStringLiteral("bar Read All")}) {
        QTest::addRow("%s, other field edited", qPrintable(read)) << read << QStringLiteral("edit") << 0xA5u;
        QTest::addRow("%s, text file loaded", qPrintable(read)) << read << QStringLiteral("text") << 0x35u;
    }
}

void TestChipValuesOnBoard::page_changes_made_during_a_read_survive_its_answer()
{
    QFETCH(QString, read);
    QFETCH(QString, change);
    QFETCH(quint32, page);
    QVERIFY(start());
    CQvSimBridgeBoard *board = fixture->base.board();
    const auto [pair, low, high] = pair_at_zero();
    board->set_register_value(k_dev, k_pair, 0xA0);
    QVERIFY(fixture->show_module(QStringLiteral("SLIDE")));
    const QString file = fixture->path(QStringLiteral("load.txt"));
    QVERIFY(CQvChipConfigFixture::write(file, "0x09,0x35\n"));

    CQvRegisterBar *bar = launch->auto_layout->get_register_bar();
    if (read == QLatin1String("Single Read"))
        pair->read_on_clicked(false);
    else if (read == QLatin1String("bar Read"))
        bar->click_read();
    else
        bar->get_read_all_button()->click();
    // The answer has not reached the page yet.
    QString error;
    if (change == QLatin1String("edit"))
        low->get_value_control()->set_value(5);
    else
        QVERIFY2(launch->load_file(file, error), qPrintable(error));
    QVERIFY(fixture->base.settle());

    QCOMPARE(board->register_value(k_dev, k_pair), 0xA0u);
    check_page_against_0xA0({pair, low, high}, page);
}

QTEST_MAIN(TestChipValuesOnBoard)
#include "test_chip_values_on_board.moc"
