// The DSP map page against the simulated bridge board, through the real
// communication queue and USB HID bridge link: the board's DSP sits behind
// an address register (0x70) and a data register (0x72) of the chip. The
// page's bursts, configuration reads, SRAM checks, test panel, dumps into
// files, map files and loads of map files, and its one job at a time.

#include <QtTest>

#include <QElapsedTimer>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRegularExpressionValidator>
#include <QSemaphore>
#include <QTemporaryDir>

#include <functional>
#include <memory>

#include "comm/comm_operate.h"
#include "comm/job_order.h"
#include "comm/job_owner.h"
#include "pages/dsp_map_module.h"
#include "pages/dsp_memory_file.h"
#include "pages/dsp_panel_item.h"
#include "registers/auto_layout.h"
#include "registers/chip_reg_field.h"
#include "registers/chip_register.h"
#include "registers/register_bar.h"
#include "support/comm/log_recorder.h"
#include "support/comm/sim_bridge_board.h"
#include "support/comm/comm_drain.h"
#include "support/file_size_limit.h"
#include "support/idle_pipe.h"
#include "support/registers/chip_pages_rig.h"
#include "support/seam_script.h"
#include "support/test_paths.h"
#include "support/wait_until.h"
#include "widgets/dialog_seam.h"
#include "widgets/dsp_line_edit.h"
#include "widgets/value_control.h"

using QvKeyMap = CQvDspMapModule::QvKeyMap;
using QvAccesses = QList<SQvSimDspAccess>;

Q_DECLARE_METATYPE(SQvSimDspAccess)

bool operator==(const SQvSimDspAccess &a, const SQvSimDspAccess &b)
{
    return a.kind == b.kind && a.pointer == b.pointer && a.count == b.count;
}

namespace {

constexpr int k_wait_ms = 10000;
constexpr quint32 k_addr_reg = 0x70;
constexpr quint32 k_data_reg = 0x72;

SQvSimDspAccess at(quint32 pointer)
{
    return SQvSimDspAccess{'A', pointer, 1};
}

SQvSimDspAccess reads(quint32 pointer, int count)
{
    return SQvSimDspAccess{'R', pointer, count};
}

SQvSimDspAccess writes(quint32 pointer, int count)
{
    return SQvSimDspAccess{'W', pointer, count};
}

QString describe(const QvAccesses &accesses)
{
    QStringList parts;
    for (const SQvSimDspAccess &a : accesses)
        parts << QStringLiteral("%1 %2 %3").arg(QChar(a.kind)).arg(a.pointer, 0, 16).arg(a.count);
    return parts.join(QStringLiteral(", "));
}

QvKeyMap iic_params(quint32 burst)
{
    return QvKeyMap{{"iic_write_data_num", burst}, {"iic_read_data_num", burst}, {"adb_write_data_num", 7},
                    {"adb_read_data_num", 7},      {"addr_size_byte", 1},        {"data_size_byte", 2}};
}

QvKeyMap port_regs()
{
    return QvKeyMap{{"addr_reg_addr", k_addr_reg}, {"data_reg_addr", k_data_reg}};
}

// The warnings the page showed, as "title|text".
QStringList warnings_of(const SQvSeamScript &seam)
{
    QStringList texts;
    for (const CQvDialogSeam::SRequest &r : seam.asked) {
        if (r.kind == CQvDialogSeam::EKind::Warning)
            texts << r.title + QLatin1Char('|') + r.text;
    }
    return texts;
}

QByteArray file_bytes(const QString &path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray("<missing>");
}

void write_file(const QString &path, const QByteArray &bytes)
{
    QFile file(path);
    QVERIFY(file.open(QIODevice::WriteOnly));
    QCOMPARE(file.write(bytes), qint64(bytes.size()));
}

// A 32-bit value as the page shows it.
QString hex8(quint32 value)
{
    return QStringLiteral("%1").arg(value, 8, 16, QLatin1Char('0')).toUpper();
}

QLineEdit *edit_of(CQvDspMapModule *page, const QString &name)
{
    return page->findChild<QLineEdit *>(name);
}

QPushButton *button_of(CQvDspMapModule *page, const QString &name)
{
    return page->findChild<QPushButton *>(name);
}

// Keeps the communication thread waiting (in a call of its own) while it
// lives, so that a job the page posts meanwhile stays the page's record.
class CCommHold
{
public:
    explicit CCommHold(CQvCommOperate *comm)
    {
        QMetaObject::invokeMethod(
            comm,
            [this]() {
                m_entered.release();
                m_release.acquire();
            },
            Qt::QueuedConnection);
        m_entered.acquire();
    }
    ~CCommHold() { m_release.release(); }

private:
    QSemaphore m_entered;
    QSemaphore m_release;
};

// The steps of every job the page posts, as they leave it (post them while
// a CCommHold holds the queue).
struct SPostedJobs
{
    explicit SPostedJobs(CQvDspMapModule *page)
    {
        QObject::connect(
            page, &CQvDspMapModule::m_start_comm, page,
            [this](SQvCommQueueParam *job, bool start) {
                jobs << *job;
                starts << start;
            },
            Qt::DirectConnection);
    }
    QList<SQvCommQueueParam> jobs;
    QList<bool> starts;
};

}  // namespace

class CQvDspMapModuleTest : public QObject
{
    Q_OBJECT

private:
    std::unique_ptr<CQvLogRecorder> log;
    std::unique_ptr<CQvChipPagesRig> rig;
    std::unique_ptr<CQvDspMapModule> page;
    std::unique_ptr<SQvSeamScript> seam;
    std::unique_ptr<QTemporaryDir> dir;

    CQvSimBridgeBoard *board() const { return rig->board(); }

    // Memory-map form: 4 cells from 0x8080 with 16 address bits, 2 columns.
    void make_page(const QvKeyMap &comm_params = iic_params(4), const QvKeyMap &memory_map = QvKeyMap(),
                   const QvKeyMap &reg_map = port_regs(), const QvDspTrailerFn &trailer = QvDspTrailerFn(),
                   bool show_test = true)
    {
        QvKeyMap map = memory_map;
        if (map.isEmpty())
            map = QvKeyMap{
                {"start_addr", 0x8080}, {"exec_addr", 0x8400}, {"ram_end_addr", 0x800F}, {"rom_end_addr", 0x2}};
        page = std::make_unique<CQvDspMapModule>(nullptr, log->global(), rig->comm(), &rig->adapter_params, show_test,
                                                 0x8080, 16, 4, 2, comm_params, map, reg_map, trailer);
    }

    // A page made without the communication object, one word per request,
    // whose owner hands its jobs to the queue through m_start_comm; the
    // link times out after 200 ms.
    CQvCommOperate *make_page_without_its_queue()
    {
        rig->adapter_params.insert(QStringLiteral("timeout"), 200);
        page = std::make_unique<CQvDspMapModule>(
            nullptr, log->global(), nullptr, &rig->adapter_params, true, 0x8080, 16, 4, 2, iic_params(1),
            QvKeyMap{{"start_addr", 0x8080}, {"exec_addr", 0x8400}, {"ram_end_addr", 0x800F}, {"rom_end_addr", 0x2}},
            port_regs());
        CQvCommOperate *comm = rig->comm();
        connect(page.get(), &CQvDspMapModule::m_start_comm, comm,
                [comm](SQvCommQueueParam *job, bool start) { comm->start_comm(job, start); });
        return comm;
    }

    // Rows: a write or a read whose data answer is lost or comes late.
    static void writes_and_reads_lost_or_late()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<int>("delay_ms");
        for (const bool write : {true, false}) {
            for (const int delay_ms : {-1, 1000})
                QTest::addRow("%s, %s", write ? "write" : "read", delay_ms < 0 ? "lost" : "late") << write << delay_ms;
        }
    }

    // A script's job of one step on the data register, with no address
    // write before it in the job: a write of count words (0x1111, 0x2222,
    // ...), or a read of count words.
    SQvCommQueueParam *script_step_on_data_register(bool write, quint32 count = 1)
    {
        auto *job = new SQvCommQueueParam;
        job->by_signal = 1;
        job->parent = QV_PARENT_SCRIPT;
        job->adapter_params = rig->adapter_params;
        SQvCommStep step;
        step.kind = write ? QV_STEP_WRITE_REGS : QV_STEP_READ_REGS;
        step.addr_bytes = 1;
        step.data_bytes = 2;
        step.address = k_data_reg;
        step.count = count;
        for (quint32 i = 1; write && i <= count; ++i)
            step.data << 0x1111 * i;
        job->steps << step;
        return job;
    }

    // The board's accesses to the data register (all but the address
    // writes).
    int data_register_accesses()
    {
        int accesses = 0;
        for (const SQvSimDspAccess &access : board()->dsp_accesses())
            accesses += access.kind != 'A' ? 1 : 0;
        return accesses;
    }

    void wait_free()
    {
        QTRY_VERIFY_WITH_TIMEOUT(!page->is_busy(), k_wait_ms);
        QTRY_VERIFY_WITH_TIMEOUT(rig->comm()->is_idle(), k_wait_ms);
    }

    void fill_memory(quint32 from, const QList<quint16> &words)
    {
        for (int i = 0; i < words.size(); ++i)
            board()->set_dsp_word(from + quint32(i), words.at(i));
    }

    QString path(const QString &name) const { return dir->filePath(name); }

    // A test Read of the 24 words from 0x8100 (word i: 0x0101 * i) that
    // ends well; false when the page is not free or the last field does not
    // show its word in time.
    bool test_read_at_8100()
    {
        QList<quint16> memory;
        for (int i = 0; i < 24; ++i)
            memory << quint16(0x0100 * i + i);
        fill_memory(0x8100, memory);
        edit_of(page.get(), "edit_test_addr")->setText("8100");
        button_of(page.get(), "test_read")->click();
        return qv_wait_until([this]() { return !page->is_busy() && rig->comm()->is_idle(); }, k_wait_ms)
               && qv_wait_until(
                   [this]() { return edit_of(page.get(), "edit_test_read_data_11")->text() == "17171616"; }, k_wait_ms);
    }

    // After a Read that failed or was refused, what still shows words as
    // read from the chip (empty: nothing): with configuration, a cell
    // unmarked, or the cell at label no longer showing text (its text stays);
    // else a field of the test Read that is not empty.
    QString shown_as_read(bool configuration, const QString &label, const QString &text) const
    {
        if (configuration) {
            const auto cells = page->cfg_cells();
            for (auto it = cells.cbegin(); it != cells.cend(); ++it) {
                if (!it.value().second->is_marked())
                    return QStringLiteral("%1 shows %2 unmarked").arg(it.key(), it.value().second->text());
            }
            const QString kept = cells.value(label).second->text();
            return kept == text ? QString() : QStringLiteral("%1 shows %2, not %3").arg(label, kept, text);
        }
        for (int i = 0; i < 12; ++i) {
            const QString name = QStringLiteral("edit_test_read_data_%1").arg(i);
            if (!edit_of(page.get(), name)->text().isEmpty())
                return QStringLiteral("%1 shows %2").arg(name, edit_of(page.get(), name)->text());
        }
        return QString();
    }

    bool logged(const QString &record) const { return log->records().contains(record); }

    // The register pages of the chip's DSP port (map dsp_port.xml: ADDR at
    // 0x70, DATA at 0x72, NEXT at 0x73, 16-bit registers) on the page's
    // queue, and the page: the chip's ADDR holds 0, NEXT 0x5A5A, and the
    // pages read ADDR, DATA (which moves the DSP's pointer from 0 to 1) and
    // NEXT; the board's history cleared. False when a step failed.
    bool set_up_port_pages()
    {
        if (!rig->load({qv_test_data_dir() + QStringLiteral("/dsp_port.xml")}))
            return false;
        rig->build_pages();
        make_page();
        board()->set_register_value(CQvChipPagesRig::k_dev_addr, 0x73, 0x5A5A);
        for (const char *name : {"ADDR", "DATA", "NEXT"}) {
            CQvChipRegister *reg = rig->reg(QString::fromLatin1(name));
            if (reg == nullptr || !rig->single_read(reg))
                return false;
        }
        board()->clear_history();
        return true;
    }

    // The engineer sets the field to value on its register page and writes
    // it (the write may wait for its turn).
    bool field_clicked(const QString &name, quint32 value)
    {
        CQvChipRegField *field = rig->field(name);
        if (field == nullptr)
            return false;
        field->get_value_control()->set_value(value);
        return rig->layout()->write_fields({field}, true);
    }

    // The engineer clicks a DSP job on the test panel: "read" (Read of the
    // 24 words from 0x8100, bursts of 4: its last address write is 0x8114)
    // or "fill" (Write All RAM with 0xBEEF: the 16 RAM words from 0x8000,
    // last address write 0x800C). Returns the first DSP address it sets.
    quint32 dsp_job_clicked(const QString &job)
    {
        if (job == QLatin1String("fill")) {
            edit_of(page.get(), "edit_test_write_ram_data")->setText("BEEF");
            button_of(page.get(), "test_write_all_ram")->click();
            return 0x8000;
        }
        edit_of(page.get(), "edit_test_addr")->setText("8100");
        button_of(page.get(), "test_read")->click();
        return 0x8100;
    }

    // The DSP job of dsp_job_clicked did its work: the Read's last field
    // shows the word at 0x8116 (the memory from 0x8100: word i 0x0101 * i),
    // the fill left 0xBEEF in every RAM word.
    bool dsp_job_done(const QString &job)
    {
        wait_free();
        if (job == QLatin1String("fill")) {
            for (quint32 address = 0x8000; address < 0x8010; ++address) {
                if (board()->dsp_word(address) != 0xBEEF)
                    return false;
            }
            return true;
        }
        return edit_of(page.get(), "edit_test_read_data_11")->text() == QLatin1String("17171616");
    }

    static void dsp_job_rows(const QStringList &others, const char *other_column)
    {
        QTest::addColumn<QString>("job");
        QTest::addColumn<QString>(other_column);
        for (const char *job : {"read", "fill"}) {
            for (const QString &other : others)
                QTest::addRow("%s, %s", job, qPrintable(other)) << QString::fromLatin1(job) << other;
        }
    }

    void fill_read_memory()
    {
        QList<quint16> memory;
        for (int i = 0; i < 24; ++i)
            memory << quint16(0x0100 * i + i);
        fill_memory(0x8100, memory);
    }

private slots:
    void init()
    {
        log = std::make_unique<CQvLogRecorder>();
        rig = std::make_unique<CQvChipPagesRig>(log->global());
        QVERIFY(rig->link());
        board()->set_dsp_port(CQvChipPagesRig::k_dev_addr, k_addr_reg, k_data_reg);
        board()->clear_history();
        seam = std::make_unique<SQvSeamScript>();
        seam->install();
        dir = std::make_unique<QTemporaryDir>();
        QVERIFY(dir->isValid());
    }

    void cleanup()
    {
        if (page != nullptr && rig != nullptr) {
            QTRY_VERIFY_WITH_TIMEOUT(!page->is_busy(), k_wait_ms);
        }
        page.reset();
        seam.reset();
        rig.reset();
        log.reset();
        dir.reset();
    }

    // ------------------------------------------------------------ layout

    void page_layout()
    {
        make_page();
        QCOMPARE(page->frameShape(), QFrame::NoFrame);
        QVERIFY(page->widgetResizable());
        const QList<QGroupBox *> boxes = page->findChildren<QGroupBox *>();
        QCOMPARE(boxes.size(), 2);
        QCOMPARE(boxes.at(0)->title(), QString("DSP Configuration"));
        QCOMPARE(boxes.at(1)->title(), QString("DSP Test"));
        QCOMPARE(boxes.at(0)->font().pointSize(), 8);
        QCOMPARE(boxes.at(0)->font().weight(), 75);

        QCOMPARE(page->cfg_cells().keys(), (QStringList{"0x8080", "0x8082", "0x8084", "0x8086"}));
        CQvDspMapModule::QvCell cell;
        QVERIFY(page->find_cfg_cell("0x8084", &cell));
        QCOMPARE(cell.first->text(), QString("0x8084"));
        QCOMPARE(cell.second->text(), QString("00000000"));
        QVERIFY(cell.second->isReadOnly());
        QVERIFY(!page->find_cfg_cell("0x8088", &cell));

        // Every row of the panel, in order.
        QStringList buttons;
        for (const SQvDspPanelItem &item : g_dsp_test_items) {
            if (item.kind == QLatin1String("btn")) {
                QPushButton *button = button_of(page.get(), item.button_name);
                QVERIFY2(button != nullptr, qPrintable(item.button_name));
                QCOMPARE(button->text(), item.button_text);
                buttons << item.button_name;
            }
        }
        QCOMPARE(buttons.size(), 10);
        for (int i = 0; i < 12; ++i) {
            QLineEdit *edit = edit_of(page.get(), QStringLiteral("edit_test_read_data_%1").arg(i));
            QVERIFY(edit != nullptr);
            QVERIFY(edit->isReadOnly());
        }
        QLineEdit *address = edit_of(page.get(), "edit_test_addr");
        QVERIFY(!address->isReadOnly());
        int position = 0;
        QString text = "12345";
        QCOMPARE(address->validator()->validate(text, position), QValidator::Invalid);
        text = "aF0";
        QVERIFY(address->validator()->validate(text, position) != QValidator::Invalid);
        QCOMPARE(edit_of(page.get(), "edit_test_read_code_start_addr")->text(), QString("8400"));
        QCOMPARE(edit_of(page.get(), "edit_test_load_data_ram_addr")->text(), QString("8080"));
        QCOMPARE(edit_of(page.get(), "edit_test_read_code_size")->text(), QString());
    }

    void size_form_and_fallbacks()
    {
        // 3 cells from byte address 0x0100, 16 address bits; code at byte 0x0400.
        page = std::make_unique<CQvDspMapModule>(nullptr, log->global(), rig->comm(), &rig->adapter_params, true,
                                                 0x0100, 0x0400, 16, 12, 0x40, 0x10, 0, iic_params(4), port_regs());
        QCOMPARE(page->cfg_cells().keys(), (QStringList{"0x0080", "0x0082", "0x0084"}));
        QVERIFY(page->memory_map().isEmpty());
        QCOMPARE(edit_of(page.get(), "edit_test_read_code_start_addr")->text(), QString("8200"));
        QCOMPARE(edit_of(page.get(), "edit_test_load_data_ram_addr")->text(), QString("8080"));
        QCOMPARE(page->ram_words(), 0x20u);
        QCOMPARE(page->rom_words(), 0x8u);

        fill_memory(0x8080, {0x5678, 0x1234, 0x0002, 0x0001, 0xFFFF, 0xFFFF});
        QSignalSpy results(page.get(), &CQvDspMapModule::sig_dsp_rw_result);
        QVERIFY(page->read_configuration());
        wait_free();
        QCOMPARE(describe(board()->dsp_accesses()),
                 describe({at(0x8080), reads(0x8080, 4), at(0x8084), reads(0x8084, 2)}));
        CQvDspMapModule::QvCell cell;
        QVERIFY(page->find_cfg_cell("0x0080", &cell));
        QCOMPARE(cell.second->text(), QString("12345678"));
        QVERIFY(!cell.second->is_marked());
        QVERIFY(page->find_cfg_cell("0x0084", &cell));
        QCOMPARE(cell.second->text(), QString("FFFFFFFF"));
        QCOMPARE(results.size(), 1);
        QCOMPARE(results.first().first().toBool(), true);
        QTRY_VERIFY(logged("0|1|Successfully refresh dsp map configuration interface."));
    }

    void no_test_panel()
    {
        make_page(iic_params(4), QvKeyMap(), port_regs(), QvDspTrailerFn(), false);
        QCOMPARE(page->findChildren<QGroupBox *>().size(), 1);
        QVERIFY(page->findChildren<QPushButton *>().isEmpty());
    }

    // ------------------------------------------------------------ bursts

    void transfers_in_bursts()
    {
        QFETCH(bool, write);
        QFETCH(quint32, count);
        QFETCH(quint32, burst);
        QFETCH(QvAccesses, expected);
        make_page(iic_params(burst));
        QList<quint16> memory;
        QList<quint32> words;
        for (quint32 i = 0; i < count; ++i) {
            memory << quint16(0x1000 + i);
            words << 0x2000 + i;
        }
        fill_memory(0x8100, memory);
        if (write)
            QVERIFY(page->write_words(count, 0x8100, words, &CQvDspMapModule::dsp_map_end_handler, false));
        else
            QVERIFY(page->read_words(count, 0x8100, &CQvDspMapModule::dsp_map_end_handler));
        wait_free();
        QCOMPARE(describe(board()->dsp_accesses()), describe(expected));
        for (quint32 i = 0; i < count; ++i)
            QCOMPARE(board()->dsp_word(0x8100 + i), quint16(write ? 0x2000 + i : 0x1000 + i));
        if (!write) {
            QList<quint32> read;
            for (const quint16 w : memory)
                read << w;
            QCOMPARE(page->received_words(), read);
        }
        QTRY_VERIFY(logged("0|1|Successfully communication operation."));
        QVERIFY(logged(write ? "0|1|dsp write communication operation add to queue."
                             : "0|1|dsp read communication operation add to queue."));
    }

    void transfers_in_bursts_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<quint32>("count");
        QTest::addColumn<quint32>("burst");
        QTest::addColumn<QvAccesses>("expected");
        QTest::newRow("read 10 by 4") << false << 10u << 4u
                                      << QvAccesses{at(0x8100),       reads(0x8100, 4), at(0x8104),
                                                    reads(0x8104, 4), at(0x8108),       reads(0x8108, 2)};
        QTest::newRow("write 10 by 4") << true << 10u << 4u
                                       << QvAccesses{at(0x8100),        writes(0x8100, 4), at(0x8104),
                                                     writes(0x8104, 4), at(0x8108),        writes(0x8108, 2)};
        QTest::newRow("read 8 by 4") << false << 8u << 4u
                                     << QvAccesses{at(0x8100), reads(0x8100, 4), at(0x8104), reads(0x8104, 4)};
        QTest::newRow("burst 0 moves one word")
            << true << 2u << 0u << QvAccesses{at(0x8100), writes(0x8100, 1), at(0x8101), writes(0x8101, 1)};
    }

    void nothing_to_move_posts_nothing()
    {
        make_page();
        QVERIFY(!page->read_words(0, 0x8000, &CQvDspMapModule::dsp_map_end_handler));
        QVERIFY(!page->write_words(0, 0x8000, QList<quint32>(), &CQvDspMapModule::dsp_map_end_handler, false));
        QVERIFY(!page->write_words(1, 0x8000, static_cast<const QList<quint32> *>(nullptr),
                                   &CQvDspMapModule::dsp_map_end_handler, false));
        QVERIFY(!page->is_busy());
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        QVERIFY(board()->dsp_accesses().isEmpty());
    }

    void other_links_ignore_the_burst_keys()
    {
        rig->comm()->change_comm_type(1);
        QTRY_COMPARE_WITH_TIMEOUT(rig->comm()->get_comm_type(), 1, k_wait_ms);
        QTRY_VERIFY_WITH_TIMEOUT(rig->comm()->is_link_established() && rig->comm()->is_idle(), k_wait_ms);
        rig->comm()->set_chip_connected(true);
        board()->clear_history();
        make_page(iic_params(4));
        QVERIFY(page->read_words(3, 0x8100, &CQvDspMapModule::dsp_map_end_handler));
        wait_free();
        QCOMPARE(describe(board()->dsp_accesses()),
                 describe({at(0x8100), reads(0x8100, 1), at(0x8101), reads(0x8101, 1), at(0x8102), reads(0x8102, 1)}));
    }

    void adb_bursts_and_a_refused_job()
    {
        // The adb keys count on adb; no adb device is there, so the queue
        // refuses the job, which must leave the page free.
        rig->comm()->change_comm_type(2);
        QTRY_COMPARE_WITH_TIMEOUT(rig->comm()->get_comm_type(), 2, k_wait_ms);
        QTRY_VERIFY_WITH_TIMEOUT(rig->comm()->is_idle(), k_wait_ms);
        make_page(iic_params(4));
        SPostedJobs posted(page.get());
        {
            CCommHold hold(rig->comm());
            QVERIFY(page->read_words(10, 0x8100, &CQvDspMapModule::dsp_map_end_handler));
        }
        QCOMPARE(posted.jobs.size(), 1);
        QCOMPARE(posted.starts, QList<bool>{true});
        const QList<SQvCommStep> steps = posted.jobs.first().steps;
        QCOMPARE(steps.size(), 4);
        QCOMPARE(steps.at(1).count, 7u);
        QCOMPARE(steps.at(3).count, 3u);
        QCOMPARE(steps.at(2).data, QList<quint32>{0x8107});
        QTRY_VERIFY_WITH_TIMEOUT(!page->is_busy(), k_wait_ms);
        QVERIFY(button_of(page.get(), "test_read")->isEnabled());
        QVERIFY(log->records().join('\n').contains("Failed to add communication to the queue"));
    }

    void job_records()
    {
        make_page(QvKeyMap{
            {"iic_write_data_num", 2}, {"iic_read_data_num", 3}, {"addr_size_byte", 2}, {"data_size_byte", 4}});
        rig->adapter_params.insert("timeout", 321);
        SPostedJobs posted(page.get());
        {
            CCommHold hold(rig->comm());
            QVERIFY(page->write_words(3, 0x8010, {1, 2, 3}, &CQvDspMapModule::dsp_map_end_handler, false));
        }
        wait_free();
        QCOMPARE(posted.jobs.size(), 1);
        const SQvCommQueueParam &job = posted.jobs.first();
        QCOMPARE(int(job.parent), int(QV_PARENT_DSP_MAP));
        QCOMPARE(job.by_signal, 0);
        QVERIFY(!job.run_without_link && !job.run_without_chip && !job.sync_regs && !job.quiet && !job.no_progress
                && !job.no_status);
        QCOMPARE(job.owner, static_cast<void *>(page.get()));
        QVERIFY(job.user == nullptr);
        QVERIFY(job.error_handler == &CQvDspMapModule::dsp_map_error_handler);
        QCOMPARE(job.adapter_params, rig->adapter_params);
        QCOMPARE(job.steps.size(), 4);
        for (const SQvCommStep &step : job.steps) {
            QVERIFY(step.word_mode);
            QCOMPARE(step.addr_bytes, quint8(2));
            QCOMPARE(step.data_bytes, quint8(4));
            QCOMPARE(step.delay, quint16(0));
            QCOMPARE(step.kind, quint32(QV_STEP_WRITE_REGS));
            QCOMPARE(step.global_param.ui_protocol, quint16(3));
            QCOMPARE(step.global_param.timeout, quint16(500));
            QVERIFY(step.expected.isEmpty());
            QCOMPARE(step.hold, 0u);
        }
        QCOMPARE(job.steps.at(0).address, k_addr_reg);
        QCOMPARE(job.steps.at(0).data, QList<quint32>{0x8010});
        QCOMPARE(job.steps.at(1).address, k_data_reg);
        QCOMPARE(job.steps.at(1).data, (QList<quint32>{1, 2}));
        QCOMPARE(job.steps.at(1).count, 2u);
        QCOMPARE(job.steps.at(3).data, QList<quint32>{3});
    }

    // ------------------------------------------------------------ SRAM check

    void sram_check()
    {
        QFETCH(QvKeyMap, reg_map);
        QFETCH(quint16, first_value);
        QFETCH(QvAccesses, expected);
        QFETCH(bool, ok);
        QFETCH(QString, report);  // of the check: "passed", "failed" or none
        QvKeyMap regs = port_regs();
        for (auto it = reg_map.constBegin(); it != reg_map.constEnd(); ++it)
            regs.insert(it.key(), it.value());
        make_page(iic_params(4), QvKeyMap(), regs);
        board()->set_dsp_word(0x9000, first_value);
        board()->set_dsp_word(0x9B00, 0x1357);
        board()->set_dsp_word(0x9C00, 0x2468);
        QSignalSpy sram(page.get(), &CQvDspMapModule::sig_sram_check_end);
        QSignalSpy results(page.get(), &CQvDspMapModule::sig_dsp_rw_result);
        QVERIFY(page->write_words(2, 0x8200, {0xAA, 0xBB}, &CQvDspMapModule::dsp_write_reg, true));
        wait_free();
        QCOMPARE(describe(board()->dsp_accesses()), describe(expected));
        QTRY_COMPARE(results.size(), 1);
        QCOMPARE(results.first().first().toBool(), ok);
        // Once for the job, however often a check read was sent.
        QList<bool> reported;
        for (const QList<QVariant> &signal : qAsConst(sram))
            reported << signal.first().toBool();
        QCOMPARE(reported, report.isEmpty() ? QList<bool>() : QList<bool>{report == "passed"});
        QCOMPARE(int(log->records().count("2|1|Failed to check dsp sram.")), report == "failed" ? 1 : 0);
        QCOMPARE(logged("2|1|Failed communication operation"), !ok);
        QCOMPARE(board()->dsp_word(0x8200), quint16(ok ? 0xAA : 0));
    }

    void sram_check_data()
    {
        QTest::addColumn<QvKeyMap>("reg_map");
        QTest::addColumn<quint16>("first_value");
        QTest::addColumn<QvAccesses>("expected");
        QTest::addColumn<bool>("ok");
        QTest::addColumn<QString>("report");
        const QvKeyMap checks{{"write_value", 0x9000}, {"check_value1", 0xABCD}, {"check_value2", 0x1357}};
        const QvAccesses check_steps{at(0x9000),        reads(0x9000, 1), at(0x8080),
                                     writes(0x8080, 1), at(0x9B00),       reads(0x9B00, 1)};
        const QvAccesses data{at(0x8200), writes(0x8200, 2)};
        QTest::newRow("good") << checks << quint16(0xABCD) << check_steps + data << true << "passed";
        QvKeyMap own_cfg = checks;
        own_cfg.insert("cfg_addr", 0x9C00);
        own_cfg.insert("check_value2", 0x2468);
        QTest::newRow("own cfg_addr") << own_cfg << quint16(0xABCD)
                                      << QvAccesses{at(0x9000),        reads(0x9000, 1), at(0x8080),
                                                    writes(0x8080, 1), at(0x9C00),       reads(0x9C00, 1)}
                                             + data
                                      << true << "passed";
        // The first check read is sent four times, each after its address
        // write (the read moves the pointer on), then the job fails.
        const QvAccesses first_read_four_times{at(0x9000), reads(0x9000, 1), at(0x9000), reads(0x9000, 1),
                                               at(0x9000), reads(0x9000, 1), at(0x9000), reads(0x9000, 1)};
        QTest::newRow("wrong value") << checks << quint16(0x0BAD) << first_read_four_times << false << "failed";
        QvKeyMap no_write_value = checks;
        no_write_value.remove("write_value");
        QTest::newRow("no write_value: data alone") << no_write_value << quint16(0) << data << true << "";
        QvKeyMap no_value1 = checks;
        no_value1.remove("check_value1");
        // Without check_value1 the first check read cannot pass.
        QTest::newRow("no check_value1") << no_value1 << quint16(0xABCD) << first_read_four_times << false
                                         << "failed";
    }

    void sram_check_needs_start_addr()
    {
        // The size form has no memory map, so no start_addr: no check.
        page = std::make_unique<CQvDspMapModule>(nullptr, log->global(), rig->comm(), &rig->adapter_params, true,
                                                 0x0100, 0x0400, 16, 12, 0x40, 0x10, 2, iic_params(4),
                                                 QvKeyMap{{"addr_reg_addr", k_addr_reg},
                                                          {"data_reg_addr", k_data_reg},
                                                          {"write_value", 0x9000},
                                                          {"check_value1", 1},
                                                          {"check_value2", 2}});
        QVERIFY(page->write_words(1, 0x8200, {0xAA}, &CQvDspMapModule::dsp_map_end_handler, true));
        wait_free();
        QCOMPARE(describe(board()->dsp_accesses()), describe({at(0x8200), writes(0x8200, 1)}));
    }

    void sram_value_of_several_words()
    {
        make_page(iic_params(4), QvKeyMap(), QvKeyMap{{"check_value1", 0x12345678}, {"check_value2", 0x5678}});
        SQvCommRxParam answer;
        answer.len = 2;
        answer.data[0] = 0x5678;
        answer.data[1] = 0x1234;
        QVERIFY(CQvDspMapModule::dsp_map_sram_value1_check_handler(page.get(), &answer));
        // Word i goes 16 i bits (mod 32) up: a third word lands on the first.
        answer.len = 3;
        answer.data[2] = 0x0001;
        QVERIFY(!CQvDspMapModule::dsp_map_sram_value1_check_handler(page.get(), &answer));
        answer.len = 1;
        QVERIFY(CQvDspMapModule::dsp_map_sram_value2_check_handler(page.get(), &answer));
        answer.len = 0;
        QVERIFY(!CQvDspMapModule::dsp_map_sram_value2_check_handler(page.get(), &answer));
        // An answer longer than its record counts its 256 words only.
        answer.len = 0xFFFF;
        for (quint32 &word : answer.data)
            word = 0;
        QVERIFY(!CQvDspMapModule::dsp_map_sram_value2_check_handler(page.get(), &answer));
    }

    // ------------------------------------------------------------ one job at a time

    void one_job_at_a_time()
    {
        make_page(iic_params(1));
        board()->set_latency(5);
        QVERIFY(page->read_words(20, 0x8000, &CQvDspMapModule::dsp_map_end_handler));
        QVERIFY(page->is_busy());
        QVERIFY(!button_of(page.get(), "test_read")->isEnabled());
        QVERIFY(!button_of(page.get(), "test_save_map")->isEnabled());
        QVERIFY(!page->read_words(1, 0x8000, &CQvDspMapModule::dsp_map_end_handler));
        QVERIFY(!page->write_words(1, 0x8000, {1}, &CQvDspMapModule::dsp_map_end_handler, false));
        QVERIFY(!page->read_configuration());
        // The running job's writer reads the output files: no dialog now.
        QVERIFY(!page->choose_save_files("t"));
        QVERIFY(!page->read_to_file("t", "8000", 4));
        QVERIFY(seam->asked.isEmpty());
        wait_free();
        QVERIFY(button_of(page.get(), "test_read")->isEnabled());
        QCOMPARE(page->received_words().size(), 20);
        QVERIFY(page->read_configuration());
        wait_free();
    }

    void a_failed_job_frees_the_page()
    {
        make_page();
        board()->set_device_absent(CQvChipPagesRig::k_dev_addr, true);
        QSignalSpy results(page.get(), &CQvDspMapModule::sig_dsp_rw_result);
        QVERIFY(page->read_configuration());
        wait_free();
        QTRY_COMPARE(results.size(), 1);
        QCOMPARE(results.first().first().toBool(), false);
        QVERIFY(logged("2|1|Failed communication operation"));
        // The cells keep their texts.
        QCOMPARE(page->cfg_cells().first().second->text(), QString("00000000"));
    }

    void a_failed_read_shows_no_earlier_read_as_read_data()
    {
        QTest::addColumn<bool>("configuration");  // the configuration Read, else the test Read
        QTest::addColumn<int>("failure");         // 0: the device is gone, 1: the chip disconnected, 2: a reset mid-way
        for (const bool configuration : {true, false}) {
            const char *read = configuration ? "configuration" : "test Read";
            QTest::addRow("%s, device gone", read) << configuration << 0;
            QTest::addRow("%s, refused, chip disconnected", read) << configuration << 1;
            QTest::addRow("%s, link reset while it runs", read) << configuration << 2;
        }
    }

    // A Read shows the words read as the chip's (configuration cells
    // unmarked, the test Read's fields filled); a second one that fails
    // leaves nothing showing the first one's words as if the chip had just
    // said them: the cells keep their texts, marked, the fields are empty.
    void a_failed_read_shows_no_earlier_read_as_read()
    {
        QFETCH(bool, configuration);
        QFETCH(int, failure);
        make_page(iic_params(1));
        const quint32 from = configuration ? 0x8080 : 0x8100;
        fill_memory(from, {0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777, 0x8888});
        QLineEdit *field = edit_of(page.get(), "edit_test_read_data_0");
        edit_of(page.get(), "edit_test_addr")->setText("8100");
        const auto read = [this, configuration]() {
            if (configuration)
                return page->read_configuration();
            button_of(page.get(), "test_read")->click();
            return page->is_busy();
        };
        QVERIFY(read());
        wait_free();
        if (configuration) {
            QTRY_COMPARE(page->cfg_cells().value("0x8080").second->text(), QString("22221111"));
            QVERIFY(!page->cfg_cells().value("0x8080").second->is_marked());
        } else {
            QTRY_COMPARE(field->text(), QString("22221111"));
        }
        // The chip's memory changes; the second Read fails.
        fill_memory(from, {0xAAAA, 0xBBBB, 0xCCCC, 0xDDDD, 0xEEEE, 0xFFFF, 0x0101, 0x0202});
        QSignalSpy results(page.get(), &CQvDspMapModule::sig_dsp_rw_result);
        if (failure == 0)
            board()->set_device_absent(CQvChipPagesRig::k_dev_addr, true);
        else if (failure == 1)
            rig->comm()->set_chip_connected(false);
        else
            board()->set_latency(100);
        QVERIFY(read());
        if (failure == 2) {
            QTRY_VERIFY_WITH_TIMEOUT(!board()->dsp_accesses().isEmpty(), k_wait_ms);
            rig->comm()->reset(true);
        }
        wait_free();
        QTRY_COMPARE(results.size(), 1);
        QCOMPARE(results.first().first().toBool(), false);
        const QString shown = shown_as_read(configuration, "0x8080", "22221111");
        QVERIFY2(shown.isEmpty(), qPrintable(shown));
    }

    // A burst of as many words as one request of the link carries moves
    // every word: reads, fills and dumps of 4-byte and 2-byte registers.
    void a_burst_of_one_whole_request_moves_every_word_data()
    {
        QTest::addColumn<quint32>("burst");
        QTest::addColumn<quint32>("data_bytes");
        QTest::addColumn<bool>("write");
        for (const bool write : {false, true}) {
            QTest::addRow("%s, 115 words of 2 bytes", write ? "fill" : "read") << 115u << 2u << write;
            QTest::addRow("%s, 57 words of 4 bytes", write ? "fill" : "read") << 57u << 4u << write;
        }
    }

    void a_burst_of_one_whole_request_moves_every_word()
    {
        QFETCH(quint32, burst);
        QFETCH(quint32, data_bytes);
        QFETCH(bool, write);
        QvKeyMap params = iic_params(burst);
        params.insert("data_size_byte", data_bytes);
        make_page(params, QvKeyMap{{"start_addr", 0x8080}, {"exec_addr", 0x8400}, {"ram_end_addr", 0x81FF},
                                   {"rom_end_addr", 0xFF}});
        const quint32 count = 2 * burst + 3;
        QList<quint16> memory;
        QList<quint32> words;
        for (quint32 i = 0; i < count; ++i) {
            memory << quint16(0x3000 + 7 * i);
            words << 0x5000 + 3 * i;
        }
        fill_memory(0x8100, memory);
        if (write)
            QVERIFY(page->write_words(count, 0x8100, words, &CQvDspMapModule::dsp_map_end_handler, false));
        else
            QVERIFY(page->read_words(count, 0x8100, &CQvDspMapModule::dsp_map_end_handler));
        wait_free();
        QTRY_VERIFY2(logged("0|1|Successfully communication operation."), qPrintable(log->records().join('\n')));
        for (quint32 i = 0; i < count; ++i)
            QCOMPARE(board()->dsp_word(0x8100 + i), quint16(write ? 0x5000 + 3 * i : 0x3000 + 7 * i));
        if (!write) {
            QList<quint32> read;
            for (const quint16 w : memory)
                read << w;
            QCOMPARE(page->received_words(), read);
        }
    }

    void a_job_dropped_by_reset_frees_the_page()
    {
        make_page(iic_params(1));
        board()->set_latency(20);
        // A long job of another requester keeps the queue busy; the page's
        // job waits behind it until the link is reset.
        auto *other = new SQvCommQueueParam;
        for (int i = 0; i < 50; ++i) {
            SQvCommStep step;
            step.address = 0x10;
            step.count = 1;
            step.addr_bytes = 1;
            step.data_bytes = 2;
            other->steps << step;
        }
        other->adapter_params = rig->adapter_params;
        QVERIFY(QMetaObject::invokeMethod(rig->comm(), "start_comm", Qt::QueuedConnection,
                                          Q_ARG(SQvCommQueueParam *, other), Q_ARG(bool, true)));
        QTRY_VERIFY_WITH_TIMEOUT(!rig->comm()->is_idle(), k_wait_ms);
        // The page's job reaches the queue before the reset (both are queued
        // into the communication thread, in this order).
        QVERIFY(page->read_words(4, 0x8000, &CQvDspMapModule::dsp_map_end_handler));
        QVERIFY(page->is_busy());
        rig->comm()->reset(true);
        QTRY_VERIFY_WITH_TIMEOUT(!page->is_busy(), k_wait_ms);
        QVERIFY(button_of(page.get(), "test_read")->isEnabled());
    }

    void a_page_closed_while_its_job_runs()
    {
        QFETCH(bool, fails);
        make_page(iic_params(1));
        board()->set_latency(20);
        if (fails)
            board()->set_device_absent(CQvChipPagesRig::k_dev_addr, true);
        seam->answers << QStringList{path("ram.bin")};
        const int before = board()->request_count();
        button_of(page.get(), "test_read_all_ram")->click();
        QVERIFY(page->is_busy());
        // The job has begun.
        QTRY_VERIFY_WITH_TIMEOUT(board()->request_count() > before, k_wait_ms);
        page.reset();
        // The job's callbacks no longer reach the page: its next read's
        // answer check refuses, so the job fails early, and neither its end
        // nor its error reaches the closed page.
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        if (!fails)
            QVERIFY2(board()->dsp_accesses().size() < 32, qPrintable(describe(board()->dsp_accesses())));
        QVERIFY(!QFile::exists(path("ram.bin")));
        QVERIFY(!logged("0|1|Successfully communication operation."));
        QVERIFY(!logged("2|1|Failed communication operation"));
    }

    void a_page_closed_while_its_job_runs_data()
    {
        QTest::addColumn<bool>("fails");
        QTest::newRow("ends well") << false;
        QTest::newRow("fails") << true;
    }

    // ------------------------------------------------------------ test panel

    void test_read_data()
    {
        QTest::addColumn<bool>("then_failed");  // a second Read fails
        QTest::addColumn<bool>("refused");      // the queue refuses it (no chip connected)
        QTest::newRow("read") << false << false;
        QTest::newRow("read, then a read that fails") << true << false;
        QTest::newRow("read, then a read the queue refuses") << true << true;
    }

    // A Read shows the 24 words read as 12 values; a Read that fails shows
    // none (the fields would hold the earlier read's).
    void test_read()
    {
        QFETCH(bool, then_failed);
        QFETCH(bool, refused);
        make_page();
        QVERIFY(test_read_at_8100());
        QCOMPARE(edit_of(page.get(), "edit_test_read_data_0")->text(), QString("01010000"));
        QVERIFY(page->received_words().isEmpty());
        QVERIFY(logged("0|1|Successfully refresh dsp map test read edit interface."));
        QCOMPARE(board()->dsp_accesses().first(), at(0x8100));
        if (!then_failed)
            return;
        QSignalSpy results(page.get(), &CQvDspMapModule::sig_dsp_rw_result);
        if (refused)
            rig->comm()->set_chip_connected(false);
        else
            board()->set_device_absent(CQvChipPagesRig::k_dev_addr, true);
        button_of(page.get(), "test_read")->click();
        wait_free();
        if (!refused)
            QTRY_VERIFY(logged("2|1|Failed communication operation"));
        for (int i = 0; i < 12; ++i)
            QCOMPARE(edit_of(page.get(), QStringLiteral("edit_test_read_data_%1").arg(i))->text(), QString());
        QVERIFY(page->received_words().isEmpty());
        // Whoever waits for the transfer's result hears it failed.
        QTRY_COMPARE(results.size(), 1);
        QCOMPARE(results.first().first().toBool(), false);
    }

    void a_read_refused_by_the_page_shows_no_earlier_words_data()
    {
        QTest::addColumn<QString>("address");  // typed for the second Read
        QTest::addColumn<QString>("record");   // what the page says
        QTest::newRow("words past the address register")
            << "FFF8"
            << "2|1|Read dsp memory error: 24 words from 0xFFF8 pass the last address 0xFFFF of the address register.";
        QTest::newRow("no address") << ""
                                    << "warning|Please enter the address that you want to read!";
    }

    // A Read the page refuses itself (its words would pass the last address
    // of the address register, no address is typed) is a failed Read too:
    // the fields do not go on showing the words of the Read before, read at
    // another address, beside the new address.
    void a_read_refused_by_the_page_shows_no_earlier_words()
    {
        QFETCH(QString, address);
        QFETCH(QString, record);
        make_page();
        QVERIFY(test_read_at_8100());
        QCOMPARE(edit_of(page.get(), "edit_test_read_data_0")->text(), QString("01010000"));
        edit_of(page.get(), "edit_test_addr")->setText(address);
        button_of(page.get(), "test_read")->click();
        wait_free();
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        QVERIFY2(logged(record) || warnings_of(*seam).contains(record), qPrintable(log->records().join('\n')));
        for (int i = 0; i < 12; ++i)
            QCOMPARE(edit_of(page.get(), QStringLiteral("edit_test_read_data_%1").arg(i))->text(), QString());
    }

    void a_read_the_page_cannot_send_shows_nothing_as_read_data()
    {
        QTest::addColumn<bool>("configuration");  // the configuration Read, else the test Read
        QTest::addColumn<QvKeyMap>("params");
        QTest::addColumn<quint32>("cfg_start");
        QTest::addColumn<bool>("queue");  // the page has its queue, else nobody takes its jobs
        QvKeyMap long_bursts = iic_params(4);
        long_bursts.insert("iic_read_data_num", 116);
        for (const bool configuration : {true, false}) {
            const char *read = configuration ? "configuration" : "test Read";
            QTest::addRow("%s, bursts longer than one request", read)
                << configuration << long_bursts << 0x8080u << true;
            QTest::addRow("%s, nobody takes the job", read) << configuration << iic_params(4) << 0x8080u << false;
        }
        QTest::newRow("configuration, words past the address register") << true << iic_params(4) << 0xFFFCu << true;
    }

    // A page whose Reads never reach the link (settings it refuses, no queue
    // and nobody listening) shows values as the chip's from elsewhere (the
    // cells with their reference, the fields); its Read, refused, leaves
    // none of them shown as read: the cells keep their texts, marked, the
    // fields are empty.
    void a_read_the_page_cannot_send_shows_nothing_as_read()
    {
        QFETCH(bool, configuration);
        QFETCH(QvKeyMap, params);
        QFETCH(quint32, cfg_start);
        QFETCH(bool, queue);
        page = std::make_unique<CQvDspMapModule>(
            nullptr, log->global(), queue ? rig->comm() : nullptr, &rig->adapter_params, true, cfg_start, 16, 4, 2,
            params,
            QvKeyMap{{"start_addr", cfg_start}, {"exec_addr", 0x8400}, {"ram_end_addr", 0x800F}, {"rom_end_addr", 0x2}},
            port_regs());
        page->show_cfg_values({0x11112222, 0x33334444, 0x55556666, 0x77778888}, true);
        for (int i = 0; i < 12; ++i)
            edit_of(page.get(), QStringLiteral("edit_test_read_data_%1").arg(i))->setText("01010000");
        edit_of(page.get(), "edit_test_addr")->setText("8100");
        if (configuration) {
            QVERIFY(!page->read_configuration());
        } else {
            button_of(page.get(), "test_read")->click();
        }
        QVERIFY(!page->is_busy());
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        QVERIFY2(board()->dsp_accesses().isEmpty(), qPrintable(describe(board()->dsp_accesses())));
        const QString shown = shown_as_read(configuration, "0x" + QString::number(cfg_start, 16).toUpper(), "11112222");
        QVERIFY2(shown.isEmpty(), qPrintable(shown));
    }

    void a_burst_setting_one_request_cannot_carry_data()
    {
        QTest::addColumn<QvKeyMap>("params");
        QTest::addColumn<QString>("button");
        QTest::addColumn<QString>("record");  // the refusal, or none
        const auto params = [](quint32 write, quint32 read, quint32 data_bytes) {
            QvKeyMap map = iic_params(write);
            map.insert("iic_read_data_num", read);
            map.insert("data_size_byte", data_bytes);
            return map;
        };
        const QString refused = QStringLiteral("2|1|%1 dsp memory error: the setting %2 asks for bursts of %3 words, "
                                               "more than the %4 words of %5 bytes that one request carries on this "
                                               "link; nothing was sent.");
        QTest::newRow("read, 116 words of 2 bytes")
            << params(4, 116, 2) << "test_read" << refused.arg("Read", "iic_read_data_num").arg(116).arg(115).arg(2);
        QTest::newRow("read, 115 words of 2 bytes") << params(4, 115, 2) << "test_read" << "";
        QTest::newRow("fill, 116 words of 2 bytes")
            << params(116, 4, 2) << "test_write_all_ram"
            << refused.arg("Write", "iic_write_data_num").arg(116).arg(115).arg(2);
        QTest::newRow("fill, 115 words of 2 bytes") << params(115, 4, 2) << "test_write_all_ram" << "";
        QTest::newRow("dump, 200 words of 2 bytes")
            << params(4, 200, 2) << "test_read_all_rom" << refused.arg("Read", "iic_read_data_num").arg(200).arg(115).arg(2);
        QTest::newRow("read, 58 words of 4 bytes")
            << params(4, 58, 4) << "test_read" << refused.arg("Read", "iic_read_data_num").arg(58).arg(57).arg(4);
    }

    // A burst setting larger than one frame of the link holds would fail
    // every transfer with the link's own words: the transfer is refused at
    // once, with the setting's name.
    void a_burst_setting_one_request_cannot_carry()
    {
        QFETCH(QvKeyMap, params);
        QFETCH(QString, button);
        QFETCH(QString, record);
        make_page(params, QvKeyMap{{"start_addr", 0x8080}, {"exec_addr", 0x8400}, {"ram_end_addr", 0x80FF},
                                   {"rom_end_addr", 0xFF}});
        QList<quint16> memory;
        for (int i = 0; i < 0x100; ++i)
            memory << quint16(0x1111 * (i % 15));
        fill_memory(0x8000, memory);
        fill_memory(0, memory);
        edit_of(page.get(), "edit_test_addr")->setText("8000");
        edit_of(page.get(), "edit_test_write_ram_data")->setText("5A5A");
        seam->answers << QStringList{path("rom.bin")};
        QSignalSpy results(page.get(), &CQvDspMapModule::sig_dsp_rw_result);
        button_of(page.get(), button)->click();
        wait_free();
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        QVERIFY2(!logged("2|1|Failed communication operation"), qPrintable(log->records().join('\n')));
        if (!record.isEmpty()) {
            QVERIFY2(logged(record), qPrintable(log->records().join('\n')));
            QVERIFY2(board()->dsp_accesses().isEmpty(), qPrintable(describe(board()->dsp_accesses())));
            return;
        }
        QVERIFY(!board()->dsp_accesses().isEmpty());
        if (button == "test_read")
            QTRY_COMPARE(edit_of(page.get(), "edit_test_read_data_0")->text(), hex8(0x11110000));
        if (button == "test_write_all_ram")
            QCOMPARE(board()->dsp_word(0x80FF), quint16(0x5A5A));
    }

    void test_read_of_another_count()
    {
        make_page();
        edit_of(page.get(), "edit_test_read_data_0")->setText("kept");
        SQvCommRxParam answer;
        answer.len = 23;
        for (int i = 0; i < 23; ++i)
            answer.data[i] = quint32(i);
        QVERIFY(CQvDspMapModule::dsp_map_read_data(page.get(), &answer));
        QVERIFY(!page->dsp_map_save_data_to_display_refresh_interface(true));
        QCOMPARE(edit_of(page.get(), "edit_test_read_data_0")->text(), QString("kept"));
        QCOMPARE(page->received_words().size(), 23);
        // A configuration refresh of the wrong count says so and keeps them;
        // the cells keep their texts, marked as after a failed Read: none
        // shows an earlier read's words as the chip's.
        page->show_cfg_values({0x12345678, 0xABCDEF01}, true);
        QVERIFY(!page->dsp_map_save_data_to_map_display_refresh_interface(true));
        QTRY_VERIFY(
            logged("2|1|DSP Map Read : The planned number of read data is inconsistent with the actual number."));
        QCOMPARE(page->received_words().size(), 23);
        const QString shown = shown_as_read(true, "0x8080", "12345678");
        QVERIFY2(shown.isEmpty(), qPrintable(shown));
        // Answers longer than their record give their 256 words.
        answer.len = 0xFFFF;
        QVERIFY(CQvDspMapModule::dsp_map_read_data(page.get(), &answer));
        QCOMPARE(page->received_words().size(), 23 + QV_RX_DATA_WORDS);
    }

    void warnings_post_nothing()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, empty_edits);
        QFETCH(QString, zero_edit);
        QFETCH(QString, warning);
        make_page();
        edit_of(page.get(), "edit_test_read_code_size")->setText("10");
        edit_of(page.get(), "edit_test_read_data_ram_size")->setText("10");
        for (const QString &name : empty_edits)
            edit_of(page.get(), name)->clear();
        if (!zero_edit.isEmpty())
            edit_of(page.get(), zero_edit)->setText("0");
        button_of(page.get(), button)->click();
        QCOMPARE(warnings_of(*seam), QStringList{"warning|" + warning});
        QCOMPARE(seam->asked.size(), 1);
        QVERIFY(!page->is_busy());
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        QVERIFY(board()->dsp_accesses().isEmpty());
    }

    void warnings_post_nothing_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("empty_edits");
        QTest::addColumn<QString>("zero_edit");
        QTest::addColumn<QString>("warning");
        QTest::newRow("read") << "test_read" << QStringList{"edit_test_addr"} << ""
                              << "Please enter the address that you want to read!";
        QTest::newRow("write all RAM") << "test_write_all_ram" << QStringList{"edit_test_write_ram_data"} << ""
                                       << "Please enter the value that you want to write to ram!";
        QTest::newRow("code RAM, no size") << "test_read_code_ram" << QStringList{"edit_test_read_code_size"} << ""
                                           << "Please enter the data size and start address that you want to read!";
        QTest::newRow("code RAM, no start")
            << "test_read_code_ram" << QStringList{"edit_test_read_code_start_addr"} << ""
            << "Please enter the data size and start address that you want to read!";
        QTest::newRow("code RAM, size 0") << "test_read_code_ram" << QStringList() << "edit_test_read_code_size"
                                          << "The Read Code size cannot be \"0\"!";
        QTest::newRow("data RAM, no start") << "test_read_data_ram" << QStringList{"edit_test_load_data_ram_addr"} << ""
                                            << "Please enter the data size and start address that you want to read!";
        QTest::newRow("data RAM, size 0") << "test_read_data_ram" << QStringList() << "edit_test_read_data_ram_size"
                                          << "The Read Data RAM Size cannot be \"0\"!";
        QTest::newRow("load, no start") << "test_load_data_ram" << QStringList{"edit_test_load_data_ram_addr"} << ""
                                        << "Please enter the start address that you want to load!";
    }

    void write_all_ram()
    {
        QFETCH(QvKeyMap, memory_map);
        QFETCH(QvAccesses, expected);
        make_page(iic_params(8), memory_map);
        edit_of(page.get(), "edit_test_write_ram_data")->setText("BEEF");
        button_of(page.get(), "test_write_all_ram")->click();
        wait_free();
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        QCOMPARE(describe(board()->dsp_accesses()), describe(expected));
        if (!expected.isEmpty()) {
            QCOMPARE(board()->dsp_word(0x8000), quint16(0xBEEF));
            QCOMPARE(board()->dsp_word(0x800F), quint16(0xBEEF));
            QCOMPARE(board()->dsp_word(0x8010), quint16(0));
        }
    }

    void write_all_ram_data()
    {
        QTest::addColumn<QvKeyMap>("memory_map");
        QTest::addColumn<QvAccesses>("expected");
        QTest::newRow("16 words") << QvKeyMap{{"start_addr", 0x8080}, {"ram_end_addr", 0x800F}}
                                  << QvAccesses{at(0x8000), writes(0x8000, 8), at(0x8008), writes(0x8008, 8)};
        // An end below the first RAM word leaves no RAM.
        QTest::newRow("end below RAM") << QvKeyMap{{"start_addr", 0x8080}, {"ram_end_addr", 0x10}} << QvAccesses();
        // An end past the 16-bit address register: the words past 0xFFFF
        // would land from 0 on, so none is written.
        QTest::newRow("end past the address register")
            << QvKeyMap{{"start_addr", 0x8080}, {"ram_end_addr", 0x1000F}} << QvAccesses();
    }

    void save_and_load_cfg_signals()
    {
        make_page();
        QSignalSpy saves(page.get(), &CQvDspMapModule::sig_test_save_cfg);
        QSignalSpy loads(page.get(), &CQvDspMapModule::sig_test_load_cfg);
        button_of(page.get(), "test_save_cfg")->click();
        button_of(page.get(), "test_load_cfg")->click();
        QCOMPARE(saves.size(), 1);
        QCOMPARE(loads.size(), 1);
        QVERIFY(!saves.first().first().value<QVariant>().isValid());
    }

    void cells_and_references()
    {
        make_page();
        page->show_cfg_values({0x12345678, 0xABCDEF01}, true);
        const auto cells = page->cfg_cells();
        QCOMPARE(cells.value("0x8080").second->text(), QString("12345678"));
        QCOMPARE(cells.value("0x8082").second->text(), QString("ABCDEF01"));
        QVERIFY(!cells.value("0x8080").second->is_marked());
        QCOMPARE(cells.value("0x8084").second->text(), QString("00000000"));
        page->show_cfg_values({0x12345679}, false);
        QVERIFY(cells.value("0x8080").second->is_marked());
        QVERIFY(page->dsp_write_reg_refresh_interface(true));
        QVERIFY(!cells.value("0x8080").second->is_marked());
        QCOMPARE(cells.value("0x8080").second->reference_text(), QString("12345679"));
        // Too many values show nothing.
        page->show_cfg_values({1, 2, 3, 4, 5}, false);
        QCOMPARE(cells.value("0x8080").second->text(), QString("12345679"));
        QVERIFY(!page->dsp_write_reg_refresh_interface(false));
        QVERIFY(!page->dsp_map_save_data_to_display_refresh_interface(false));
        QVERIFY(!page->dsp_map_save_data_to_map_display_refresh_interface(false));
    }

    void handlers_without_owner()
    {
        SQvCommRxParam answer;
        using FHandler = bool (*)(void *, SQvCommRxParam *);
        const QList<FHandler> handlers{&CQvDspMapModule::dsp_map_error_handler,
                                       &CQvDspMapModule::dsp_map_end_handler,
                                       &CQvDspMapModule::dsp_map_sram_value1_check_handler,
                                       &CQvDspMapModule::dsp_map_sram_value2_check_handler,
                                       &CQvDspMapModule::dsp_map_read_data,
                                       &CQvDspMapModule::dsp_map_save_data_to_file,
                                       &CQvDspMapModule::dsp_map_save_data_to_display,
                                       &CQvDspMapModule::dsp_map_save_data_to_map_display,
                                       &CQvDspMapModule::dsp_write_reg};
        for (const FHandler handler : handlers)
            QVERIFY(!handler(nullptr, &answer));
    }

    // ------------------------------------------------------------ dumps

    void dumps()
    {
        QFETCH(QString, button);
        QFETCH(QList<QVariant>, answers);
        QFETCH(quint32, start);
        QFETCH(QStringList, files);
        QFETCH(QString, title);
        make_page();
        fill_memory(0, {0x1234, 0xABCD, 0x0005});
        QList<quint16> ram;
        for (int i = 0; i < 16; ++i)
            ram << quint16(0x100 + i);
        fill_memory(0x8000, ram);
        edit_of(page.get(), "edit_test_read_code_size")->setText("3");
        edit_of(page.get(), "edit_test_read_code_start_addr")->setText("0");
        edit_of(page.get(), "edit_test_read_data_ram_size")->setText("2");
        edit_of(page.get(), "edit_test_load_data_ram_addr")->setText("800E");
        for (QVariant answer : answers) {
            if (answer.type() == QVariant::StringList) {
                QStringList parts = answer.toStringList();
                parts[0] = path(parts[0]);
                answer = parts;
            }
            seam->answers << answer;
        }
        button_of(page.get(), button)->click();
        wait_free();
        QCOMPARE(seam->asked.size(), 1);
        QCOMPARE(seam->asked.first().title, title);
        QCOMPARE(seam->asked.first().filter, QString("bin files (*.bin);;form files (*.csv);;data files (*.bin&csv)"));
        QCOMPARE(page->out_paths().size(), files.size());
        QDir folder(dir->path());
        QCOMPARE(folder.entryList(QDir::Files), files);
        QTRY_VERIFY(logged("0|1|Successfully communication operation."));
        const int words = start == 0 ? 3 : (start == 0x8000 ? 16 : 2);
        QList<quint32> expected;
        for (int i = 0; i < words; ++i)
            expected << board()->dsp_word(start + quint32(i));
        for (const QString &file : files) {
            const QByteArray bytes = file_bytes(path(file));
            if (file.endsWith(".bin"))
                QCOMPARE(bytes, CQvDspMemoryFile::dump_bin(expected));
            else
                QCOMPARE(bytes, CQvDspMemoryFile::dump_csv(expected, start));
        }
        QVERIFY(page->received_words().isEmpty());
    }

    void dumps_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QList<QVariant>>("answers");
        QTest::addColumn<quint32>("start");
        QTest::addColumn<QStringList>("files");
        QTest::addColumn<QString>("title");
        QTest::newRow("ROM as bin") << "test_read_all_rom" << QList<QVariant>{QStringList{"rom.bin"}} << 0u
                                    << QStringList{"rom.bin"} << "Save all ROM data";
        QTest::newRow("RAM as both, suffix from the filter")
            << "test_read_all_ram" << QList<QVariant>{QStringList{"ram", "data files (*.bin&csv)"}} << 0x8000u
            << QStringList{"ram.bin", "ram.csv"} << "Save all RAM data";
        QTest::newRow("code RAM as csv") << "test_read_code_ram" << QList<QVariant>{QStringList{"code.csv"}} << 0u
                                         << QStringList{"code.csv"} << "Save code RAM data";
        QTest::newRow("data RAM") << "test_read_data_ram" << QList<QVariant>{QStringList{"data.bin"}} << 0x800Eu
                                  << QStringList{"data.bin"} << "Save date RAM data";
    }

    void rom_dump_bytes()
    {
        make_page();
        fill_memory(0, {0x1234, 0xABCD, 0x0005});
        seam->answers << QStringList{path("rom.bin&csv"), "data files (*.bin&csv)"};
        button_of(page.get(), "test_read_all_rom")->click();
        wait_free();
        QCOMPARE(file_bytes(path("rom.bin")), QByteArray("\x34\x12\xCD\xAB\x05\x00", 6));
        QCOMPARE(file_bytes(path("rom.csv")),
                 QByteArray("Address(I2C), Address(DSP), Data\r0x0,0x0,0x1234\r0x1,0x2,0xabcd\r0x2,0x4,0x5\r"));
    }

    void ram_dump_starts_at_ram()
    {
        make_page();
        seam->answers << QStringList{path("ram.csv")};
        button_of(page.get(), "test_read_all_ram")->click();
        wait_free();
        QVERIFY(file_bytes(path("ram.csv")).startsWith("Address(I2C), Address(DSP), Data\r0x8000,0x0,"));
    }

    void dumps_that_read_nothing()
    {
        QFETCH(QVariant, answer);
        QFETCH(QString, record);
        QFETCH(QvKeyMap, memory_map);
        make_page(iic_params(4), memory_map);
        if (answer.type() == QVariant::StringList)
            answer = QStringList{path(answer.toStringList().first())};
        seam->answers << answer;
        button_of(page.get(), "test_read_all_ram")->click();
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        QVERIFY(!page->is_busy());
        QVERIFY(board()->dsp_accesses().isEmpty());
        QDir folder(dir->path());
        QVERIFY(folder.entryList(QDir::Files).isEmpty());
        if (!record.isEmpty()) {
            const QString expected = record.contains("%1") ? record.arg(path("X.BIN")) : record;
            QTRY_VERIFY2(logged(expected), qPrintable(log->records().join('\n')));
        }
    }

    void dumps_that_read_nothing_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QString>("record");
        QTest::addColumn<QvKeyMap>("memory_map");
        const QvKeyMap ram{{"start_addr", 0x8080}, {"ram_end_addr", 0x800F}};
        QTest::newRow("cancelled") << QVariant(QString()) << "0|1|Cancel save dsp file" << ram;
        // The writer would skip it: said when chosen, and nothing is read.
        QTest::newRow("upper-case suffix")
            << QVariant(QStringList{"X.BIN"}) << "2|1|An error was encountered while writing to %1" << ram;
        QTest::newRow("no RAM") << QVariant(QStringList{"ram.bin"}) << ""
                                << QvKeyMap{{"start_addr", 0x8080}, {"ram_end_addr", 0x7FFF}};
    }

    // The address register carries the data width (16 bits here): a run of
    // words past 0xFFFF would go on at 0 in the DSP and be written to the
    // dump as the words after 0xFFFF. Nothing is asked, read or written.
    void reads_past_the_address_register()
    {
        QFETCH(QString, button);
        QFETCH(QStringList, edits);
        QFETCH(QString, record);
        make_page();
        for (int i = 0; i + 1 < edits.size(); i += 2)
            edit_of(page.get(), edits.at(i))->setText(edits.at(i + 1));
        seam->answers << QStringList{path("dump.csv")};
        button_of(page.get(), button)->click();
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        QVERIFY(!page->is_busy());
        QVERIFY2(board()->dsp_accesses().isEmpty(), qPrintable(describe(board()->dsp_accesses())));
        QVERIFY(seam->asked.isEmpty());
        QVERIFY(QDir(dir->path()).entryList(QDir::Files).isEmpty());
        QVERIFY2(logged(record), qPrintable(log->records().join('\n')));
    }

    void reads_past_the_address_register_data()
    {
        QTest::addColumn<QString>("button");
        QTest::addColumn<QStringList>("edits");
        QTest::addColumn<QString>("record");
        const QString past = QStringLiteral("2|1|Read dsp memory error: %1 words from 0x%2 pass the last address 0xFFFF "
                                            "of the address register.");
        QTest::newRow("code RAM dump") << "test_read_code_ram"
                                       << QStringList{"edit_test_read_code_start_addr", "FFFE",
                                                      "edit_test_read_code_size", "4"}
                                       << past.arg(4).arg("FFFE");
        QTest::newRow("data RAM dump") << "test_read_data_ram"
                                       << QStringList{"edit_test_load_data_ram_addr", "1FFFF",
                                                      "edit_test_read_data_ram_size", "1"}
                                       << past.arg(1).arg("1FFFF");
        QTest::newRow("test read") << "test_read" << QStringList{"edit_test_addr", "FFF0"} << past.arg(24).arg("FFF0");
    }

    void a_dump_to_two_files_is_done_when_both_are_written_data()
    {
        QTest::addColumn<QString>("taken");  // the file whose name a folder holds, or none
        QTest::newRow("both written") << "";
        QTest::newRow("the bin file's name taken by a folder") << "rom.bin";
        QTest::newRow("the csv file's name taken by a folder") << "rom.csv";
    }

    // A dump to "bin&csv" is done only when both files are written.
    void a_dump_to_two_files_is_done_when_both_are_written()
    {
        QFETCH(QString, taken);
        make_page();
        fill_memory(0, {0x1234, 0xABCD, 0x0005});
        if (!taken.isEmpty())
            QVERIFY(QDir(dir->path()).mkdir(taken));
        seam->answers << QStringList{path("rom.bin&csv"), "data files (*.bin&csv)"};
        button_of(page.get(), "test_read_all_rom")->click();
        wait_free();
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        const QStringList errors = log->records().filter(QStringLiteral("2|1|")).filter(dir->path());
        QCOMPARE(logged("0|1|Successfully communication operation."), taken.isEmpty());
        QCOMPARE(errors.size(), taken.isEmpty() ? 0 : 1);
        for (const QString &file : {QStringLiteral("rom.bin"), QStringLiteral("rom.csv")}) {
            if (file != taken)
                QCOMPARE(file_bytes(path(file)).isEmpty(), false);
        }
    }

    void dump_writer_failures()
    {
        make_page();
        // Straight to the writer: one unwritable file of each kind and one
        // that is skipped.
        seam->answers << QStringList{path("missing/x.bin&csv"), "data files (*.bin&csv)"};
        QVERIFY(page->choose_save_files("t"));
        SQvCommRxParam answer;
        answer.len = 1;
        answer.data[0] = 7;
        QVERIFY(!CQvDspMapModule::dsp_map_save_data_to_file(page.get(), &answer));
        QVERIFY(CQvDspMapModule::dsp_map_read_data(page.get(), &answer));
        QVERIFY(!CQvDspMapModule::dsp_map_save_data_to_file(page.get(), &answer));
        QTRY_VERIFY(logged("2|1|Write dsp bin file " + path("missing/x.bin") + " error!"));
        QVERIFY(logged("2|1|An error was encountered while writing to " + path("missing/x.csv")));
        QVERIFY(!logged("0|1|Successfully communication operation."));
        QVERIFY(page->received_words().isEmpty());
    }

    // ------------------------------------------------------------ map files

    void save_map()
    {
        make_page();
        page->show_cfg_values({0x12345678, 0xABCD, 0, 0xFFFFFFFF}, true);
        seam->answers << QStringList{path("map")};
        button_of(page.get(), "test_save_map")->click();
        QCOMPARE(seam->asked.first().title, QString("Save Map"));
        QCOMPARE(seam->asked.first().filter, QString("bin file (*.bin)"));
        QCOMPARE(file_bytes(path("map.bin")),
                 QByteArray("\x78\x56\x34\x12\xCD\xAB\x00\x00\x00\x00\x00\x00\xFF\xFF\xFF\xFF", 16));

        seam->answers << QString();
        button_of(page.get(), "test_save_map")->click();
        seam->answers << QStringList{path("missing/map.bin")};
        button_of(page.get(), "test_save_map")->click();
        QTRY_VERIFY(logged("0|1|Cancel save dsp map"));
        QTRY_VERIFY(logged("2|1|Write dsp map bin file " + path("missing/map.bin") + " error!"));

        // A disk that fills during the save: the file there stays whole, no
        // part of the new one is left beside it, and the log says the file
        // could not be written (not that it could not be opened).
        const QByteArray before = file_bytes(path("map.bin"));
        page->show_cfg_values({1, 2, 3, 4}, true);
        seam->answers << QStringList{path("map")};
        {
            CQvFileSizeLimit disk(8);
            QVERIFY(disk.ok());
            button_of(page.get(), "test_save_map")->click();
        }
        QTRY_VERIFY(logged("2|1|Cannot write " + path("map.bin") + ": File too large."));
        QCOMPARE(file_bytes(path("map.bin")), before);
        QCOMPARE(QDir(dir->path()).entryList(QDir::Files | QDir::Hidden), QStringList{"map.bin"});
    }

    // A configuration area that runs past 0xFFFF has labels of five digits
    // ("0x10000"): the cells, the map file and a load of it keep address
    // order all the same.
    void an_area_across_0xffff_keeps_address_order()
    {
        const QvKeyMap map{
            {"start_addr", 0xFFFC}, {"exec_addr", 0x8400}, {"ram_end_addr", 0x83FF}, {"rom_end_addr", 0x2}};
        page = std::make_unique<CQvDspMapModule>(nullptr, log->global(), rig->comm(), &rig->adapter_params, true,
                                                 0xFFFC, 16, 4, 2, iic_params(4), map, port_regs());
        // The 16-bit address register ends at 0xFFFF: the words past it
        // would be those from 0 on, so the area is not read.
        QVERIFY(!page->read_configuration());
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        QVERIFY(board()->dsp_accesses().isEmpty());
        QVERIFY(logged("2|1|Read dsp memory error: 8 words from 0xFFFC pass the last address 0xFFFF of the address "
                       "register."));
        // Values shown in the cells go in address order.
        const QList<quint16> words{0x1111, 0x2222, 0x3333, 0x4444, 0x5555, 0x6666, 0x7777, 0x8888};
        page->show_cfg_values({0x22221111, 0x44443333, 0x66665555, 0x88887777}, false);
        const auto cells = page->cfg_cells();
        QCOMPARE(cells.value("0xFFFC").second->text(), QString("22221111"));
        QCOMPARE(cells.value("0xFFFE").second->text(), QString("44443333"));
        QCOMPARE(cells.value("0x10000").second->text(), QString("66665555"));
        QCOMPARE(cells.value("0x10002").second->text(), QString("88887777"));

        seam->answers << QStringList{path("map")};
        button_of(page.get(), "test_save_map")->click();
        edit_of(page.get(), "edit_test_load_data_ram_addr")->setText("8200");
        seam->answers << path("map.bin");
        button_of(page.get(), "test_load_data_ram")->click();
        wait_free();
        for (int i = 0; i < words.size(); ++i)
            QTRY_COMPARE(board()->dsp_word(0x8200 + quint32(i)), words.at(i));

        page->show_cfg_values({1, 2, 3}, false);
        QCOMPARE(cells.value("0xFFFC").second->text(), QString("00000001"));
        QCOMPARE(cells.value("0xFFFE").second->text(), QString("00000002"));
        QCOMPARE(cells.value("0x10000").second->text(), QString("00000003"));
        QCOMPARE(cells.value("0x10002").second->text(), QString("88887777"));
    }

    void load_data_ram()
    {
        QFETCH(QByteArray, bytes);
        QFETCH(bool, trailer);
        QFETCH(QList<quint16>, memory);
        QFETCH(QString, record);
        QList<quint32> trailer_values;
        QvDspTrailerFn function;
        if (trailer) {
            function = [&trailer_values](const QList<quint32> &values) {
                trailer_values = values;
                return 0xCAFE0000u | quint32(values.size());
            };
        }
        make_page(iic_params(4), QvKeyMap{{"start_addr", 0x8080}, {"ram_end_addr", 0x83FF}}, port_regs(), function);
        edit_of(page.get(), "edit_test_load_data_ram_addr")->setText("8200");
        write_file(path("in.bin"), bytes);
        seam->answers << path("in.bin");
        button_of(page.get(), "test_load_data_ram")->click();
        QCOMPARE(seam->asked.first().title, QString("Load dsp Map bin file"));
        QCOMPARE(seam->asked.first().filter, QString("bin file (*.bin)"));
        wait_free();
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        for (int i = 0; i < memory.size(); ++i)
            QCOMPARE(board()->dsp_word(0x8200 + quint32(i)), memory.at(i));
        QCOMPARE(board()->dsp_word(0x8200 + quint32(memory.size())), quint16(0));
        if (!record.isEmpty())
            QTRY_VERIFY2(logged(record), qPrintable(log->records().join('\n')));
        if (trailer && !memory.isEmpty())
            QCOMPARE(trailer_values, (QList<quint32>{0x04030201, 0x08070605}));
    }

    void load_data_ram_data()
    {
        QTest::addColumn<QByteArray>("bytes");
        QTest::addColumn<bool>("trailer");
        QTest::addColumn<QList<quint16>>("memory");
        QTest::addColumn<QString>("record");
        const QByteArray eight("\x01\x02\x03\x04\x05\x06\x07\x08", 8);
        QTest::newRow("8 bytes") << eight << false << QList<quint16>{0x0201, 0x0403, 0x0605, 0x0807}
                                 << "0|1|dsp write communication operation add to queue.";
        // The trailer's result, then its upper 16 bits.
        QTest::newRow("8 bytes, trailer")
            << eight << true << QList<quint16>{0x0201, 0x0403, 0x0605, 0x0807, 0x0002, 0xCAFE}
            << "0|1|Successfully communication operation.";
        QTest::newRow("6 bytes") << QByteArray(6, '\x01') << false << QList<quint16>()
                                 << "2|1|The bytes of the bin file are not a multiple of 4.";
        QTest::newRow("empty") << QByteArray() << true << QList<quint16>() << "";
    }

    void load_of_no_regular_file_sends_nothing_data()
    {
        QTest::addColumn<bool>("pipe");
        QTest::addColumn<QString>("record");  // <path> stands for the file
        QTest::newRow("a pipe nobody writes") << true << "2|1|Read dsp map bin file <path> error!";
        QTest::newRow("a file over 2 GB")
            << false
            << QString("2|1|File <path> is too large: 3221225472 bytes, at most %1 bytes are read.")
                   .arg(CQvDspMemoryFile::k_max_map_file_bytes);
    }

    // A map file that is a named pipe nobody writes is refused at once (a
    // load that waits is let go once the bound is out, and then reads an
    // empty file); one over 2 GB, which Qt reads as no byte, is refused as
    // too large. Nothing is sent.
    void load_of_no_regular_file_sends_nothing()
    {
        QFETCH(bool, pipe);
        QFETCH(QString, record);
        make_page(iic_params(4), QvKeyMap{{"start_addr", 0x8080}, {"ram_end_addr", 0x83FF}}, port_regs());
        edit_of(page.get(), "edit_test_load_data_ram_addr")->setText("8200");
        const QString file = path("in.bin");
        std::unique_ptr<CQvIdlePipe> idle;
        if (pipe) {
            idle = std::make_unique<CQvIdlePipe>(file, 10000);
            QVERIFY(idle->made());
        } else {
            QFile large(file);
            QVERIFY(large.open(QIODevice::WriteOnly) && large.resize(qint64(3) << 30));
        }
        board()->clear_history();
        seam->answers << file;
        QElapsedTimer timer;
        timer.start();
        button_of(page.get(), "test_load_data_ram")->click();
        const qint64 took = timer.elapsed();
        if (idle)
            idle->done();
        QVERIFY2(took < 5000, qPrintable(QString("waited %1 ms").arg(took)));
        record.replace("<path>", file);
        QVERIFY2(qv_wait_until([&] { return logged(record); }, k_wait_ms), qPrintable(log->records().join('\n')));
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        QCOMPARE(board()->dsp_word(0x8200), quint16(0));
    }

    // A file is loaded whole into RAM or not at all: words that would run
    // past the RAM's end (into other memory, or past 0xFFFF into ROM at 0,
    // as the 16-bit address register wraps) send nothing and say why.
    void load_past_the_ram_sends_nothing()
    {
        QFETCH(quint32, ram_end);
        QFETCH(QString, start_text);
        QFETCH(int, count);
        QFETCH(bool, trailer);
        QFETCH(QString, refusal);
        QvDspTrailerFn function;
        if (trailer)
            function = [](const QList<quint32> &) { return 0xCAFE0001u; };
        make_page(iic_params(4), QvKeyMap{{"start_addr", 0x8080}, {"ram_end_addr", ram_end}}, port_regs(), function);
        const quint32 start = start_text.toUInt(nullptr, 16);
        const int sent = count + (trailer ? 2 : 0);
        // Every word the load could reach, wrapped as the board wraps.
        for (int i = 0; i < sent + 2; ++i)
            board()->set_dsp_word((start + quint32(i)) & 0xFFFF, 0xEEEE);
        board()->set_dsp_word(0, 0xEEEE);
        board()->clear_history();
        QByteArray bytes;
        QList<quint16> words;
        for (int i = 0; i < count; ++i) {
            words << quint16(0x1100 + i);
            bytes.append(char(0x00 + i)).append(char(0x11));
        }
        if (trailer)
            words << 0x0001 << 0xCAFE;
        write_file(path("in.bin"), bytes);
        edit_of(page.get(), "edit_test_load_data_ram_addr")->setText(start_text);
        seam->answers << path("in.bin");
        button_of(page.get(), "test_load_data_ram")->click();
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        wait_free();
        if (refusal.isEmpty()) {
            for (int i = 0; i < sent; ++i)
                QCOMPARE(board()->dsp_word(start + quint32(i)), words.at(i));
            QCOMPARE(board()->dsp_word(start + quint32(sent)), quint16(0xEEEE));
            return;
        }
        QVERIFY2(board()->dsp_accesses().isEmpty(), qPrintable(describe(board()->dsp_accesses())));
        for (int i = 0; i < sent; ++i)
            QCOMPARE(board()->dsp_word((start + quint32(i)) & 0xFFFF), quint16(0xEEEE));
        QCOMPARE(board()->dsp_word(0), quint16(0xEEEE));
        const QString record = "2|1|Load dsp map bin file " + path("in.bin") + " error: " + refusal;
        QTRY_VERIFY2(logged(record), qPrintable(log->records().join('\n')));
        QVERIFY(!logged("0|1|dsp write communication operation add to queue."));
    }

    void load_past_the_ram_sends_nothing_data()
    {
        QTest::addColumn<quint32>("ram_end");
        QTest::addColumn<QString>("start_text");
        QTest::addColumn<int>("count");
        QTest::addColumn<bool>("trailer");
        QTest::addColumn<QString>("refusal");
        QTest::newRow("24 words into 16")
            << 0x800Fu << "8000" << 24 << false << "24 words from 0x8000 do not fit in the 16 RAM words from 0x8000.";
        QTest::newRow("the whole RAM") << 0x800Fu << "8000" << 16 << false << "";
        QTest::newRow("up to the RAM's end") << 0x800Fu << "800C" << 4 << false << "";
        QTest::newRow("one word past the end")
            << 0x800Fu << "800E" << 4 << false << "4 words from 0x800E do not fit in the 16 RAM words from 0x8000.";
        QTest::newRow("the trailer's words count")
            << 0x800Fu << "8000" << 16 << true << "18 words from 0x8000 do not fit in the 16 RAM words from 0x8000.";
        QTest::newRow("with the trailer, up to the end") << 0x800Fu << "8000" << 14 << true << "";
        QTest::newRow("past 0xFFFF into ROM")
            << 0xFFFFu << "FFFE" << 4 << false << "4 words from 0xFFFE do not fit in the 32768 RAM words from 0x8000.";
        QTest::newRow("into ROM") << 0xFFFFu << "7FFE" << 2 << false
                                  << "2 words from 0x7FFE do not fit in the 32768 RAM words from 0x8000.";
        QTest::newRow("no RAM") << 0x7FFFu << "8000" << 2 << false
                                << "2 words from 0x8000 do not fit in the 0 RAM words from 0x8000.";
    }

    // A map file of many thousand words loaded into RAM comes back byte for
    // byte as a binary dump of that RAM, and as a CSV dump of its words.
    void a_large_map_file_comes_back_byte_for_byte()
    {
        const quint32 words = 0x2000;
        make_page(iic_params(16), QvKeyMap{{"start_addr", 0x8080}, {"ram_end_addr", 0x8000 + words - 1}});
        QByteArray map;
        for (quint32 i = 0; i < words; ++i) {
            const quint32 word = (i * 40503u + 7) & 0xFFFF;
            map.append(char(word & 0xFF)).append(char(word >> 8));
        }
        write_file(path("in.bin"), map);
        edit_of(page.get(), "edit_test_load_data_ram_addr")->setText("8000");
        seam->answers << path("in.bin");
        button_of(page.get(), "test_load_data_ram")->click();
        wait_free();
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        seam->answers << QStringList{path("ram"), "data files (*.bin&csv)"};
        button_of(page.get(), "test_read_all_ram")->click();
        wait_free();
        QTRY_VERIFY_WITH_TIMEOUT(QFile::exists(path("ram.csv")), k_wait_ms);
        QCOMPARE(file_bytes(path("ram.bin")), map);
        const QList<QByteArray> lines = file_bytes(path("ram.csv")).split('\r');
        QCOMPARE(lines.size(), int(words) + 2);
        QCOMPARE(lines.at(int(words)), QByteArray("0x9fff,0x3ffe,0x") + QByteArray::number((0x1FFF * 40503u + 7) & 0xFFFF, 16));
    }

    // ------------------------------------------------------------ lost and late answers

    // The data register steps the DSP's word pointer on with every word, so
    // a data access whose answer was lost or came late (the board moved the
    // words all the same) is sent again only after its address write: every
    // transfer of the page shows, saves and writes the words it was asked
    // for, and a load writes nothing outside its file's words. Memory holds
    // its own address in every word the transfers reach. With the register
    // pages of the DSP port loaded (the page's jobs then take their turn
    // there and the registers take their answers) the same holds, the
    // address register's page ends at what the chip holds and the register
    // after the data register keeps its value.
    void a_lost_or_late_data_answer_moves_no_word_astray()
    {
        QFETCH(QString, transfer);
        QFETCH(int, access);
        QFETCH(int, delay_ms);
        QFETCH(bool, pages);
        if (pages) {
            QVERIFY(rig->load({qv_test_data_dir() + QStringLiteral("/dsp_port.xml")}));
            rig->build_pages();
        }
        const bool sram = transfer.startsWith("SRAM");
        QvKeyMap regs = port_regs();
        if (sram)
            regs.insert(QvKeyMap{{"write_value", 0x9000}, {"check_value1", 0x9000}, {"check_value2", 0x1357}});
        make_page(iic_params(4),
                  QvKeyMap{{"start_addr", 0x8080}, {"exec_addr", 0x8400}, {"ram_end_addr", 0x83FF},
                           {"rom_end_addr", 0x2}},
                  regs);
        for (quint32 address = 0; address < 0x10000; ++address)
            board()->set_dsp_word(address, quint16(address));
        const auto words_from = [](quint32 start, int count) {
            QList<quint32> words;
            for (int i = 0; i < count; ++i)
                words << ((start + quint32(i)) & 0xFFFF);
            return words;
        };
        QSignalSpy results(page.get(), &CQvDspMapModule::sig_dsp_rw_result);
        board()->fault_dsp_data_answer(access, delay_ms);

        // What the transfer was asked to bring back (read_start, read_count)
        // or to write (written_start, written).
        quint32 read_start = 0;
        int read_count = 0;
        quint32 written_start = 0;
        QList<quint16> written;
        QString dump;
        if (transfer == "Read") {
            edit_of(page.get(), "edit_test_addr")->setText("8100");
            button_of(page.get(), "test_read")->click();
            read_start = 0x8100;
            read_count = 24;
        } else if (transfer == "configuration") {
            QVERIFY(page->read_configuration());
            read_start = 0x8080;
            read_count = 8;
        } else if (transfer.endsWith("dump")) {
            const QMap<QString, QPair<QString, QPair<quint32, int>>> dumps{
                {"RAM dump", {"test_read_all_ram", {0x8000, 0x400}}},
                {"ROM dump", {"test_read_all_rom", {0, 3}}},
                {"code RAM dump", {"test_read_code_ram", {0x8400, 10}}},
                {"data RAM dump", {"test_read_data_ram", {0x8200, 10}}},
            };
            edit_of(page.get(), "edit_test_read_code_size")->setText("A");
            edit_of(page.get(), "edit_test_read_data_ram_size")->setText("A");
            edit_of(page.get(), "edit_test_load_data_ram_addr")->setText("8200");
            dump = path("dump.bin");
            seam->answers << QStringList{dump};
            button_of(page.get(), dumps.value(transfer).first)->click();
            read_start = dumps.value(transfer).second.first;
            read_count = dumps.value(transfer).second.second;
        } else if (transfer == "fill") {
            edit_of(page.get(), "edit_test_write_ram_data")->setText("5A5A");
            button_of(page.get(), "test_write_all_ram")->click();
            written_start = 0x8000;
            written = QVector<quint16>(0x400, 0x5A5A).toList();
        } else if (transfer == "map load") {
            QByteArray bytes;
            for (int i = 0; i < 8; ++i) {
                written << quint16(0x1100 + i);
                bytes.append(char(i)).append(char(0x11));
            }
            write_file(path("in.bin"), bytes);
            edit_of(page.get(), "edit_test_load_data_ram_addr")->setText("8200");
            seam->answers << path("in.bin");
            button_of(page.get(), "test_load_data_ram")->click();
            written_start = 0x8200;
        } else {
            // The check reads 0x9000 (its own address) and, after writing
            // 0x1357 at 0x8080, 0x9B00, where the DSP keeps that value.
            board()->set_dsp_word(0x9B00, 0x1357);
            QVERIFY(page->write_words(2, 0x8200, {0xAA, 0xBB}, &CQvDspMapModule::dsp_write_reg, true));
            written_start = 0x8200;
            written = {0xAA, 0xBB};
        }
        QVERIFY(page->is_busy());
        wait_free();
        // The late answer has come and gone.
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        QTRY_VERIFY_WITH_TIMEOUT(board()->queued_reports() == 0, k_wait_ms);

        // Every data access starts where the address write before it put
        // the pointer.
        const QvAccesses accesses = board()->dsp_accesses();
        for (int i = 0; i < accesses.size(); ++i) {
            if (accesses.at(i).kind == 'A')
                continue;
            QVERIFY2(i > 0 && accesses.at(i - 1) == at(accesses.at(i).pointer), qPrintable(describe(accesses)));
        }
        QVERIFY2(!logged("2|1|Failed communication operation"), qPrintable(log->records().join('\n')));
        QVERIFY(!logged("2|1|Failed to check dsp sram."));
        const QList<quint32> expected = words_from(read_start, read_count);
        if (transfer == "Read") {
            for (int i = 0; i < 12; ++i)
                QCOMPARE(edit_of(page.get(), QString("edit_test_read_data_%1").arg(i))->text(),
                         hex8(expected.at(2 * i + 1) << 16 | expected.at(2 * i)));
        } else if (transfer == "configuration") {
            const QList<CQvDspMapModule::QvCell> cells = page->cfg_cells().values();
            for (int i = 0; i < 4; ++i)
                QCOMPARE(cells.at(i).second->text(), hex8(expected.at(2 * i + 1) << 16 | expected.at(2 * i)));
            QTRY_COMPARE(results.size(), 1);
            QCOMPARE(results.first().first().toBool(), true);
        } else if (!dump.isEmpty()) {
            QCOMPARE(file_bytes(dump), CQvDspMemoryFile::dump_bin(expected));
        } else {
            // The words asked for, and around them memory as it was.
            for (int i = -2; i < written.size() + 16; ++i) {
                const quint32 address = written_start + quint32(i);
                const quint16 want = i >= 0 && i < written.size() ? written.at(i) : quint16(address);
                QCOMPARE(board()->dsp_word(address), want);
            }
            if (sram) {
                QCOMPARE(board()->dsp_word(0x8080), quint16(0x1357));
                QCOMPARE(board()->dsp_word(0x8081), quint16(0x8081));
                QTRY_COMPARE(results.size(), 1);
                QCOMPARE(results.first().first().toBool(), true);
            }
        }
        QTRY_VERIFY(logged("0|1|Successfully communication operation."));
        if (pages) {
            QCOMPARE(rig->reg(QStringLiteral("ADDR"))->get_last_value(),
                     board()->register_value(CQvChipPagesRig::k_dev_addr, 0x70));
            QCOMPARE(rig->reg(QStringLiteral("NEXT"))->get_value(), 0u);
        }
    }

    void a_lost_or_late_data_answer_moves_no_word_astray_data()
    {
        QTest::addColumn<QString>("transfer");
        QTest::addColumn<int>("access");
        QTest::addColumn<int>("delay_ms");
        QTest::addColumn<bool>("pages");
        // Which data access's answer goes wrong: one inside the transfer (the
        // ROM holds one burst only; the SRAM check's data accesses come first).
        const QList<QPair<QString, int>> transfers{
            {"Read", 2},           {"configuration", 2},         {"RAM dump", 2},
            {"ROM dump", 1},       {"code RAM dump", 2},         {"data RAM dump", 3},
            {"fill", 2},           {"map load", 2},              {"SRAM check, first read", 1},
            {"SRAM check, write", 2}, {"SRAM check, second read", 3}, {"SRAM check, data", 4},
        };
        const QStringList with_pages{"Read", "fill", "SRAM check, data"};
        for (const auto &transfer : transfers) {
            for (const bool pages : {false, true}) {
                if (pages && !with_pages.contains(transfer.first))
                    continue;
                const char *where = pages ? ", register pages" : "";
                QTest::addRow("%s, lost%s", qPrintable(transfer.first), where)
                    << transfer.first << transfer.second << -1 << pages;
                // 2.5 s against the link's time-out of 500 ms.
                QTest::addRow("%s, late%s", qPrintable(transfer.first), where)
                    << transfer.first << transfer.second << 2500 << pages;
            }
        }
    }

    // The page names its registers to the queue as the chip's: a step on
    // the data register that another page, a script or a file posts (here a
    // one-step write or read, with no address write before it in its job)
    // is not sent again alone after a lost or late answer either; its job
    // fails and says so. Without a page over the queue the same step is sent
    // again alone, as on any register.
    void its_data_register_is_sent_again_alone_by_no_path_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<int>("delay_ms");
        QTest::addColumn<bool>("with_page");
        for (const bool write : {true, false}) {
            for (const int delay_ms : {-1, 1000}) {
                const QString name = QStringLiteral("%1, %2").arg(write ? "write" : "read", delay_ms < 0 ? "lost" : "late");
                QTest::newRow(qPrintable(name)) << write << delay_ms << true;
            }
        }
        QTest::newRow("write, lost, no page") << true << -1 << false;
    }

    void its_data_register_is_sent_again_alone_by_no_path()
    {
        QFETCH(bool, write);
        QFETCH(int, delay_ms);
        QFETCH(bool, with_page);
        if (with_page)
            make_page();
        rig->adapter_params.insert(QStringLiteral("timeout"), 200);
        board()->fault_dsp_data_answer(1, delay_ms);
        auto *job = script_step_on_data_register(write);
        QSignalSpy ends(rig->comm(), &CQvCommOperate::m_comm_finished);
        QVERIFY(rig->comm()->start_comm(job, true));
        QTRY_COMPARE_WITH_TIMEOUT(ends.size(), 1, k_wait_ms);
        QCOMPARE(ends.first().at(0).toBool(), !with_page);
        QCOMPARE(logged("2|1|Communication failed: step 1 of 1 may not be sent again without the step it depends on, "
                        "which its job does not hold."),
                 with_page);
        const int data_accesses = data_register_accesses();
        if (with_page)
            QCOMPARE(data_accesses, 1);
        else
            QVERIFY2(data_accesses > 1, qPrintable(QString::number(data_accesses)));
    }

    // A page made without the communication object, whose owner hands its
    // jobs to the queue through m_start_comm (as its_own_transfer_through_a_
    // queue_it_was_not_given), has read the chip's settings: its data
    // register moves the DSP's pointer from then on. Before the page posted
    // any job of its own, another path's one-step access to that register
    // (a script's, here) whose answer is lost or late is not sent again
    // alone either: its job fails and says so, and the data register is
    // reached once.
    void its_data_register_before_its_first_job_through_its_owner_data()
    {
        writes_and_reads_lost_or_late();
    }

    void its_data_register_before_its_first_job_through_its_owner()
    {
        QFETCH(bool, write);
        QFETCH(int, delay_ms);
        CQvCommOperate *comm = make_page_without_its_queue();
        board()->fault_dsp_data_answer(1, delay_ms);
        auto *job = script_step_on_data_register(write);
        QSignalSpy ends(comm, &CQvCommOperate::m_comm_finished);
        QVERIFY(comm->start_comm(job, true));
        QTRY_COMPARE_WITH_TIMEOUT(ends.size(), 1, k_wait_ms);
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        // A late answer stays on the board: no request of the job follows.
        const int data_accesses = data_register_accesses();
        QCOMPARE(data_accesses, 1);
        QCOMPARE(ends.first().at(0).toBool(), false);
    }

    // A page whose owner hands its jobs to the queue through m_start_comm
    // (the page made without the communication object, as the owner may):
    // the page's own transfers still go word by word through the address
    // register, and a data access whose answer is lost or late is sent
    // again only with the address write before it. Two words from 0x8000,
    // one word per request; the second data access's answer goes wrong.
    // Sent again alone, the second word lands at 0x8001 to 0x8003, or the
    // read shows the word at 0x8003 as the one at 0x8001.
    void its_own_transfer_through_a_queue_it_was_not_given_data()
    {
        writes_and_reads_lost_or_late();
    }

    void its_own_transfer_through_a_queue_it_was_not_given()
    {
        QFETCH(bool, write);
        QFETCH(int, delay_ms);
        CQvCommOperate *comm = make_page_without_its_queue();
        fill_memory(0x8000, {0xA0, 0xA1, 0xA2, 0xA3});
        board()->fault_dsp_data_answer(2, delay_ms);
        if (write)
            QVERIFY(page->write_words(2, 0x8000, QList<quint32>{0x1111, 0x2222}, nullptr, false));
        else
            QVERIFY(page->read_words(2, 0x8000, nullptr));
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        QTRY_VERIFY_WITH_TIMEOUT(rig->comm()->is_idle(), k_wait_ms);
        QList<quint16> memory;
        for (quint32 address = 0x8000; address < 0x8004; ++address)
            memory << board()->dsp_word(address);
        if (write) {
            QVERIFY2(memory == (QList<quint16>{0x1111, 0x2222, 0xA2, 0xA3}),
                     qPrintable(describe(board()->dsp_accesses())));
        } else {
            QCOMPARE(memory, (QList<quint16>{0xA0, 0xA1, 0xA2, 0xA3}));
            // The words at 0x8000 and 0x8001, not a word from further on.
            QVERIFY2(page->received_words() == (QList<quint32>{0xA0, 0xA1}),
                     qPrintable(describe(board()->dsp_accesses())));
        }
    }

    // ------------------------------------------------ the registers' order

    // The register pages of the DSP port read (ADDR 0, the DSP's pointer at
    // 1); the board answers 100 ms late. The engineer writes a field of the
    // address register (ADDR_LOW = 0x11, then 0x22) or of the data register
    // (DATA_LOW = 0x11, then 0x22, each a word at the DSP's pointer); the
    // second write waits for the first's answer, as it builds on it. Then
    // the engineer clicks a Read or a fill on the DSP page. The chip takes
    // them in the order they were clicked: both writes, then the DSP job,
    // which does its work. (Sent at once, the DSP job went out between the
    // two writes: the second set the pointer after the Read, or put its word
    // into DSP memory after the Read's words, at 0x8118.)
    void a_dsp_job_clicked_after_a_waiting_write_goes_after_it_data()
    {
        dsp_job_rows({QStringLiteral("ADDR_LOW"), QStringLiteral("DATA_LOW")}, "field");
    }

    void a_dsp_job_clicked_after_a_waiting_write_goes_after_it()
    {
        QFETCH(QString, job);
        QFETCH(QString, field);
        QVERIFY(set_up_port_pages());
        fill_read_memory();
        board()->set_latency(100);
        QVERIFY(field_clicked(field, 0x11));
        QVERIFY(field_clicked(field, 0x22));
        const quint32 start = dsp_job_clicked(job);
        QVERIFY(dsp_job_done(job));
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        const QvAccesses first = field == QLatin1String("ADDR_LOW") ? QvAccesses{at(0x11), at(0x22), at(start)}
                                                                     : QvAccesses{writes(1, 1), writes(2, 1), at(start)};
        QCOMPARE(describe(board()->dsp_accesses().mid(0, 3)), describe(first));
        QCOMPARE(board()->dsp_word(0x8118), quint16(0));
    }

    // The register pages of the DSP port read (ADDR 0); the board answers
    // 50 ms late. The engineer clicks a Read or a fill on the DSP page and,
    // once it went out, sets ADDR_LOW to 5 on the register page, and writes
    // the field or leaves it unwritten. A field write goes to the chip after
    // the DSP job and is built on what the job left in the address register
    // (its last burst's address): only the low byte changes, on the chip and
    // the page. (Built on the 0 the page had read, it put the address's high
    // byte back to 0.) An edit left unwritten is not taken back by the DSP
    // job's end: the page shows the chip's address with the engineer's low
    // byte. Either way the register page knows what the chip holds, and the
    // DSP job's bursts of four words through the data register reach no
    // register after it: NEXT keeps 0x5A5A on the page.
    void an_address_edit_while_a_dsp_job_runs_builds_on_what_it_left_data()
    {
        dsp_job_rows({QStringLiteral("written"), QStringLiteral("unwritten")}, "edit");
    }

    void an_address_edit_while_a_dsp_job_runs_builds_on_what_it_left()
    {
        QFETCH(QString, job);
        QFETCH(QString, edit);
        QVERIFY(set_up_port_pages());
        fill_read_memory();
        board()->set_latency(50);
        const quint32 start = dsp_job_clicked(job);
        QVERIFY(qv_wait_until([this]() { return board()->request_count() > 0; }, k_wait_ms));
        const bool written = edit == QLatin1String("written");
        if (written)
            QVERIFY(field_clicked(QStringLiteral("ADDR_LOW"), 0x05));
        else
            rig->field(QStringLiteral("ADDR_LOW"))->get_value_control()->set_value(0x05);
        QVERIFY(dsp_job_done(job));
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        const quint32 chip = board()->register_value(CQvChipPagesRig::k_dev_addr, 0x70);
        QCOMPARE(chip & 0xFF00u, start & 0xFF00u);
        if (written) {
            QCOMPARE(chip, (start & 0xFF00u) | 0x05u);
            QCOMPARE(describe({board()->dsp_accesses().last()}), describe({at(chip)}));
        }
        CQvChipRegister *addr = rig->reg(QStringLiteral("ADDR"));
        QCOMPARE(addr->get_last_value(), chip);
        QCOMPARE(addr->get_value(), (chip & 0xFF00u) | 0x05u);
        QCOMPARE(rig->reg(QStringLiteral("NEXT"))->get_last_value(), 0x5A5Au);
        QCOMPARE(rig->reg(QStringLiteral("NEXT"))->get_value(), 0x5A5Au);
    }

    // The register pages of the DSP port read (NEXT 0x5A5A, the DSP's
    // pointer at 1) and the DSP page made: its settings name the data
    // register as one that moves the DSP's pointer. A script's burst of four
    // words from the data register (a write or a read), sent in its turn on
    // the registers, moves all four words through that register: the
    // register after it keeps 0x5A5A on the page, and DATA takes the burst's
    // first word. (Paired one register per word, NEXT showed the second.)
    void a_script_s_burst_from_the_data_register_reaches_no_register_after_it_data()
    {
        QTest::addColumn<bool>("write");
        QTest::newRow("write") << true;
        QTest::newRow("read") << false;
    }

    void a_script_s_burst_from_the_data_register_reaches_no_register_after_it()
    {
        QFETCH(bool, write);
        QVERIFY(set_up_port_pages());
        fill_memory(1, {0xA1, 0xA2, 0xA3, 0xA4});
        SQvCommQueueParam *job = script_step_on_data_register(write, 4);
        QObject script;
        job->owner_guard = CQvJobOwner::create(&script);
        CQvCommOperate *comm = rig->comm();
        comm->job_order()->send_in_order(job, &script, [comm](SQvCommQueueParam *ready) { comm->start_comm(ready); });
        QVERIFY(qv_drain_comm(comm, k_wait_ms));
        QCOMPARE(describe(board()->dsp_accesses()), describe({write ? writes(1, 4) : reads(1, 4)}));
        CQvChipRegister *next = rig->reg(QStringLiteral("NEXT"));
        QCOMPARE(next->get_last_value(), 0x5A5Au);
        QCOMPARE(next->get_value(), 0x5A5Au);
        QCOMPARE(rig->reg(QStringLiteral("DATA"))->get_last_value(), write ? 0x1111u : 0xA1u);
    }

    // The register pages of the DSP port read; the board answers 300 ms
    // late. The engineer writes ADDR_LOW = 1, then 2 (the second waits for
    // the first's answer), then clicks a Read or a fill on the DSP page,
    // which waits its turn behind them. While it waits, the board is
    // unplugged, the DSP page is closed, or the engineer clicks Disconnect
    // (the chip connection ends, the link stays) and, in one row, Connect
    // again at once. The DSP job ends there: the page is free again (where
    // it is still open), nothing of the job reaches the chip, and it holds
    // up no later write of the address register (nor goes out once the
    // board is back or the chip connected again).
    void a_dsp_job_waiting_its_turn_ends_with_the_link_the_chip_or_the_page_data()
    {
        dsp_job_rows({QStringLiteral("unplugged"), QStringLiteral("page closed"), QStringLiteral("Disconnect"),
                      QStringLiteral("Disconnect, Connect")},
                     "how");
    }

    void a_dsp_job_waiting_its_turn_ends_with_the_link_the_chip_or_the_page()
    {
        QFETCH(QString, job);
        QFETCH(QString, how);
        QVERIFY(set_up_port_pages());
        board()->set_latency(300);
        QVERIFY(field_clicked(QStringLiteral("ADDR_LOW"), 1));
        QVERIFY(field_clicked(QStringLiteral("ADDR_LOW"), 2));
        dsp_job_clicked(job);
        QVERIFY(page->is_busy());
        CQvChipRegister *addr = rig->reg(QStringLiteral("ADDR"));
        const bool page_closed = how == QLatin1String("page closed");
        if (page_closed) {
            page.reset();
        } else {
            if (how == QLatin1String("unplugged"))
                board()->unplug();
            else
                rig->comm()->set_chip_connected(false);
            if (how == QLatin1String("Disconnect, Connect"))
                rig->comm()->set_chip_connected(true);
            QVERIFY2(qv_wait_until([this]() { return !page->is_busy(); }, k_wait_ms), "the page stays busy");
            if (how == QLatin1String("unplugged"))
                QVERIFY(rig->link());
        }
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        QVERIFY2(qv_wait_until([addr]() { return addr->may_send_now(false); }, k_wait_ms),
                 "the address register's order stays held");
        for (const SQvSimDspAccess &access : board()->dsp_accesses())
            QVERIFY2(access.pointer < 0x8000, qPrintable(describe(board()->dsp_accesses())));
        if (!page_closed)
            return;
        QCOMPARE(describe(board()->dsp_accesses()), describe({at(1), at(2)}));
        board()->set_latency(0);
        QVERIFY(field_clicked(QStringLiteral("ADDR_HIGH"), 0x12));
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        QCOMPARE(board()->register_value(CQvChipPagesRig::k_dev_addr, 0x70), 0x1202u);
    }

    // The register pages of the DSP port read (NEXT 0x5A5A) and the DSP
    // page made: its settings name the data register as one that moves the
    // DSP's pointer. An answer to a read of four words from the data
    // register comes back: as a run (a script's burst) or as a list read
    // whose run starts there (the custom graph page's list reads), alone or
    // after an entry for the address register. Every word of the run went
    // through the data register, whatever the request kind: the register
    // after it keeps 0x5A5A on the page and DATA takes the run's first word.
    void a_read_from_the_data_register_of_any_kind_reaches_no_register_after_it_data()
    {
        QTest::addColumn<int>("kind");
        QTest::addColumn<QList<quint32>>("entries");  // (count, address) pairs of a list
        QTest::addColumn<quint32>("data_word");       // the answer's word that DATA takes
        QTest::newRow("run") << int(QV_STEP_READ_REGS) << QList<quint32>{4, k_data_reg} << 0xA1u;
        QTest::newRow("list, one entry") << int(QV_STEP_READ_LIST) << QList<quint32>{4, k_data_reg} << 0xA1u;
        QTest::newRow("list, after the address register")
            << int(QV_STEP_READ_LIST) << QList<quint32>{1, k_addr_reg, 4, k_data_reg} << 0xA2u;
    }

    void a_read_from_the_data_register_of_any_kind_reaches_no_register_after_it()
    {
        QFETCH(int, kind);
        QFETCH(QList<quint32>, entries);
        QFETCH(quint32, data_word);
        QVERIFY(set_up_port_pages());
        SQvRegSyncRecord record;
        record.adapter_params = rig->adapter_params;
        record.addr_endian = rig->adapter_params.value(QStringLiteral("addr_endian"), 0);
        record.step.kind = quint32(kind);
        record.step.addr_bytes = 1;
        record.step.data_bytes = 2;
        int words = 0;
        for (int e = 0; e + 1 < entries.size(); e += 2) {
            if (kind == int(QV_STEP_READ_REGS)) {
                record.step.address = entries.at(e + 1);
                record.step.count = entries.at(e);
            } else {
                record.step.entries << SQvRegListEntry{quint8(entries.at(e)), entries.at(e + 1)};
            }
            words += int(entries.at(e));
        }
        record.step.entry_count = quint8(record.step.entries.size());
        record.answer.ok = true;
        record.answer.len = quint16(words);
        for (int k = 0; k < words; ++k)
            record.answer.data[k] = 0xA1u + quint32(k);
        rig->layout()->synchronize_registers(record, 1);
        CQvChipRegister *next = rig->reg(QStringLiteral("NEXT"));
        QCOMPARE(next->get_last_value(), 0x5A5Au);
        QCOMPARE(next->get_value(), 0x5A5Au);
        QCOMPARE(rig->reg(QStringLiteral("DATA"))->get_last_value(), data_word);
    }

    // The register pages of the DSP port read; the board answers 100 ms
    // late. The engineer clicks a Read or a fill on the DSP page and, once
    // it went out, writes ADDR_LOW = 5 on the register page (it waits behind
    // the DSP job in the address register's order). Then the DSP page is
    // closed, or the board unplugged, mid-job. The write is not held up for
    // good: the address register is free again, and (page closed) the write
    // reaches the chip.
    void a_write_behind_a_running_dsp_job_goes_when_it_ends_data()
    {
        dsp_job_rows({QStringLiteral("page closed"), QStringLiteral("unplugged")}, "how");
    }

    void a_write_behind_a_running_dsp_job_goes_when_it_ends()
    {
        QFETCH(QString, job);
        QFETCH(QString, how);
        QVERIFY(set_up_port_pages());
        fill_read_memory();
        board()->set_latency(100);
        dsp_job_clicked(job);
        QVERIFY(qv_wait_until([this]() { return board()->request_count() > 0; }, k_wait_ms));
        QVERIFY(field_clicked(QStringLiteral("ADDR_LOW"), 0x05));
        CQvChipRegister *addr = rig->reg(QStringLiteral("ADDR"));
        if (how == QLatin1String("unplugged"))
            board()->unplug();
        else
            page.reset();
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        QVERIFY2(qv_wait_until([addr]() { return addr->may_send_now(false); }, k_wait_ms),
                 "the address register's order stays held");
        if (how == QLatin1String("unplugged")) {
            QVERIFY(!page->is_busy());
            return;
        }
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        QCOMPARE(board()->register_value(CQvChipPagesRig::k_dev_addr, 0x70) & 0xFFu, 0x05u);
    }

    // The register pages of the DSP port read (ADDR 0, NEXT 0x5A5A, the
    // DSP's pointer at 1) and the DSP page made: its settings name the data
    // register as one that moves the DSP's pointer. The engineer clicks the
    // register bar's Read All or Write All: DATA and NEXT lie next to each
    // other. A burst from the data register moves all its words through
    // that register, so NEXT must not be read or written as part of it: the
    // DSP's pointer moves by one word only (the one DATA reads or writes;
    // Write All first writes ADDR, which sets the pointer to 0), no DSP word
    // after it is touched, and NEXT keeps 0x5A5A on the chip and the page.
    void the_register_bar_reaches_the_register_after_the_data_register_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<quint32>("pointer");  // the DSP's pointer afterwards
        QTest::newRow("Read All") << false << 2u;
        QTest::newRow("Write All") << true << 1u;
    }

    void the_register_bar_reaches_the_register_after_the_data_register()
    {
        QFETCH(bool, write);
        QFETCH(quint32, pointer);
        QVERIFY(set_up_port_pages());
        fill_memory(1, {0xA1, 0xA2, 0xA3});
        CQvRegisterBar *bar = rig->layout()->get_register_bar();
        QVERIFY(bar != nullptr);
        if (write)
            bar->btn_write_all_on_clicked();
        else
            bar->btn_read_all_on_clicked();
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        CQvChipRegister *next = rig->reg(QStringLiteral("NEXT"));
        const QString seen = QStringLiteral("DSP accesses %1; pointer %2; chip NEXT 0x%3; page NEXT 0x%4")
                                 .arg(describe(board()->dsp_accesses()))
                                 .arg(board()->dsp_pointer())
                                 .arg(board()->register_value(CQvChipPagesRig::k_dev_addr, 0x73), 0, 16)
                                 .arg(next->get_value(), 0, 16);
        QVERIFY2(board()->dsp_pointer() == pointer && board()->dsp_word(pointer) == 0xA0 + pointer
                     && board()->register_value(CQvChipPagesRig::k_dev_addr, 0x73) == 0x5A5Au
                     && next->get_last_value() == 0x5A5Au && next->get_value() == 0x5A5Au,
                 qPrintable(seen));
    }

    // The register pages of the DSP port read; the board answers 50 ms
    // late. The engineer clicks a Read or a fill on the DSP page and, once
    // its first request went out, clicks Disconnect, and, in one row,
    // Connect again at once. The job ends: the page is free again and no
    // request of it goes out after the one on its way.
    void a_running_dsp_job_ends_with_disconnect_data()
    {
        dsp_job_rows({QStringLiteral("Disconnect"), QStringLiteral("Disconnect, Connect")}, "how");
    }

    void a_running_dsp_job_ends_with_disconnect()
    {
        QFETCH(QString, job);
        QFETCH(QString, how);
        QVERIFY(set_up_port_pages());
        fill_read_memory();
        board()->set_latency(50);
        dsp_job_clicked(job);
        QVERIFY(qv_wait_until([this]() { return board()->request_count() > 0; }, k_wait_ms));
        rig->comm()->set_chip_connected(false);
        if (how != QLatin1String("Disconnect"))
            rig->comm()->set_chip_connected(true);
        const int sent = board()->request_count();
        QVERIFY2(qv_wait_until([this]() { return !page->is_busy(); }, k_wait_ms), "the page stays busy");
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        QVERIFY2(board()->request_count() <= sent + 1,
                 qPrintable(QStringLiteral("%1 requests after Disconnect: %2")
                                .arg(board()->request_count() - sent)
                                .arg(describe(board()->dsp_accesses()))));
    }

    // The register pages of the DSP port read (the DSP's pointer at 1) and
    // the DSP page made: its settings name the data register as one that
    // moves the DSP's pointer. The engineer sets fields of the data register
    // (DATA_LOW, DATA_HIGH: the page's "Data" block) and clicks Block Write.
    // The data register is one chip register: each write of it puts one word
    // into the DSP's memory and steps the pointer on. The block's value goes
    // out once, whole: one word at the pointer, holding every field set, and
    // the pointer one word on. (Written once per field, the first field's
    // half-built word lands at the pointer and the whole one a word after.)
    void a_block_write_of_the_data_register_writes_one_word_data()
    {
        QTest::addColumn<QStringList>("fields");
        QTest::addColumn<QList<quint32>>("values");
        QTest::addColumn<quint32>("word");  // the DSP word the write leaves at 1
        QTest::newRow("one field") << QStringList{"DATA_LOW"} << QList<quint32>{0x11} << 0x0011u;
        QTest::newRow("two fields, the Data block")
            << QStringList{"DATA_LOW", "DATA_HIGH"} << QList<quint32>{0x11, 0x22} << 0x2211u;
        QTest::newRow("two fields, high first")
            << QStringList{"DATA_HIGH", "DATA_LOW"} << QList<quint32>{0x22, 0x11} << 0x2211u;
    }

    void a_block_write_of_the_data_register_writes_one_word()
    {
        QFETCH(QStringList, fields);
        QFETCH(QList<quint32>, values);
        QFETCH(quint32, word);
        QVERIFY(set_up_port_pages());
        fill_memory(1, {0xA1, 0xA2, 0xA3});
        QList<CQvChipRegField *> list;
        for (int i = 0; i < fields.size(); ++i) {
            CQvChipRegField *field = rig->field(fields.at(i));
            QVERIFY(field != nullptr);
            field->get_value_control()->set_value(values.at(i));
            list << field;
        }
        QVERIFY(rig->layout()->write_fields(list, true));
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        const QString seen = QStringLiteral("DSP accesses %1; pointer %2; words 0x%3 0x%4")
                                 .arg(describe(board()->dsp_accesses()))
                                 .arg(board()->dsp_pointer())
                                 .arg(board()->dsp_word(1), 0, 16)
                                 .arg(board()->dsp_word(2), 0, 16);
        QVERIFY2(describe(board()->dsp_accesses()) == describe({writes(1, 1)}) && board()->dsp_word(1) == word
                     && board()->dsp_word(2) == 0xA2 && board()->dsp_pointer() == 2,
                 qPrintable(seen));
    }

    // Two register modules name the chip's DSP port (the map dsp_port.xml
    // loaded as PORT and again as PORT2: ADDR, DATA, NEXT at the same bus
    // addresses), and the DSP page names DATA as the data register; the
    // DSP's pointer is at 0. DATA is one chip register: the register bar's
    // Read All reads it once and Write All writes it once (after ADDR, which
    // holds 0), so the DSP's pointer moves by one word, to 1, and the DSP's
    // word at 1 keeps 0xA1. (Reached once per module, the pointer moves by
    // two, and Write All puts DATA's value into the DSP's word at 1 too.)
    void two_modules_naming_the_data_register_reach_it_once_data()
    {
        QTest::addColumn<bool>("write");
        QTest::addColumn<quint32>("pointer");  // the DSP's pointer afterwards
        QTest::newRow("Read All") << false << 1u;
        QTest::newRow("Write All") << true << 1u;
    }

    void two_modules_naming_the_data_register_reach_it_once()
    {
        QFETCH(bool, write);
        QFETCH(quint32, pointer);
        QFile source(qv_test_data_dir() + QStringLiteral("/dsp_port.xml"));
        QVERIFY(source.open(QIODevice::ReadOnly));
        QByteArray second = source.readAll();
        second.replace("<module>PORT</module>", "<module>PORT2</module>");
        write_file(path("dsp_port2.xml"), second);
        QVERIFY(rig->load({qv_test_data_dir() + QStringLiteral("/dsp_port.xml"), path("dsp_port2.xml")}));
        rig->build_pages();
        make_page();
        board()->set_register_value(CQvChipPagesRig::k_dev_addr, 0x73, 0x5A5A);
        for (const char *name : {"ADDR", "NEXT"})
            QVERIFY(rig->single_read(rig->reg(QString::fromLatin1(name))));
        fill_memory(0, {0xA0, 0xA1, 0xA2, 0xA3});
        board()->clear_history();
        CQvRegisterBar *bar = rig->layout()->get_register_bar();
        QVERIFY(bar != nullptr);
        if (write)
            bar->btn_write_all_on_clicked();
        else
            bar->btn_read_all_on_clicked();
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        const QString seen = QStringLiteral("DSP accesses %1; pointer %2; word at 1: 0x%3")
                                 .arg(describe(board()->dsp_accesses()))
                                 .arg(board()->dsp_pointer())
                                 .arg(board()->dsp_word(1), 0, 16);
        QVERIFY2(board()->dsp_pointer() == pointer && board()->dsp_word(1) == 0xA1, qPrintable(seen));
    }

    // The DSP page made while the launcher's chip is at device 0x34; the
    // engineer then moves the launcher to the chip at device 0x36 (its
    // adapter parameters, which the page reads for every job it sends, so
    // that its own jobs go to 0x36). The page's settings now name 0x36's
    // data register as one that moves the DSP's pointer. Before the page
    // sends a job of its own, a script's one-step access to 0x36's data
    // register whose answer is lost or late is not sent again alone: its
    // job fails and says so, and the data register is reached once.
    void its_data_register_on_the_chip_it_moved_to_is_sent_again_alone_by_no_path_data()
    {
        writes_and_reads_lost_or_late();
    }

    void its_data_register_on_the_chip_it_moved_to_is_sent_again_alone_by_no_path()
    {
        QFETCH(bool, write);
        QFETCH(int, delay_ms);
        make_page();
        rig->adapter_params.insert(QStringLiteral("timeout"), 200);
        rig->adapter_params.insert(QStringLiteral("dev_addr"), 0x36);
        board()->set_dsp_port(0x36, k_addr_reg, k_data_reg);
        board()->clear_history();
        board()->fault_dsp_data_answer(1, delay_ms);
        auto *job = script_step_on_data_register(write);
        QSignalSpy ends(rig->comm(), &CQvCommOperate::m_comm_finished);
        QVERIFY(rig->comm()->start_comm(job, true));
        QTRY_COMPARE_WITH_TIMEOUT(ends.size(), 1, k_wait_ms);
        QVERIFY(qv_drain_comm(rig->comm(), k_wait_ms));
        QCOMPARE(data_register_accesses(), 1);
        QCOMPARE(ends.first().at(0).toBool(), false);
    }

    void load_without_a_file()
    {
        make_page();
        seam->answers << QString() << path("absent.bin");
        button_of(page.get(), "test_load_data_ram")->click();
        button_of(page.get(), "test_load_data_ram")->click();
        QTRY_VERIFY(logged("0|1|Cancel load dsp map"));
        QTRY_VERIFY(logged("2|1|Read dsp map bin file " + path("absent.bin") + " error!"));
        QVERIFY(!page->is_busy());
    }
};

QTEST_MAIN(CQvDspMapModuleTest)
#include "test_dsp_map_module.moc"
