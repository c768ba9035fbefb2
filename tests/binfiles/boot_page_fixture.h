#ifndef QV_TESTS_BINFILES_BOOT_PAGE_FIXTURE_H
#define QV_TESTS_BINFILES_BOOT_PAGE_FIXTURE_H

// A bootloader page built from the example layout file, talking through a
// real communication queue, adapter and USB HID link to the simulated bridge
// board with its flash controller; and a script of answers for the dialog
// seam.

#include <QtTest>

#include <QStringList>
#include <QTemporaryDir>

#include <memory>

#include "binfiles/boot_loader_moudle.h"
#include "comm/comm_operate.h"
#include "support/comm/comm_drain.h"
#include "support/comm/queue_rig.h"
#include "support/seam_script.h"
#include "widgets/dialog_seam.h"
#include "widgets/int_spin_box.h"
#include "widgets/line_edit.h"
#include "widgets/push_button.h"
#include "widgets/text_edit.h"
#include "support/test_paths.h"

// The page with its tables and controls in reach of the tests.
class CTestBootPage : public CQvBootLoaderMoudle
{
public:
    using CQvBootLoaderMoudle::CQvBootLoaderMoudle;
    using CQvBootLoaderMoudle::m_addr_bytes;
    using CQvBootLoaderMoudle::m_address_ranges;
    using CQvBootLoaderMoudle::m_boot_check;
    using CQvBootLoaderMoudle::m_boot_check_base;
    using CQvBootLoaderMoudle::m_boot_check_base_set;
    using CQvBootLoaderMoudle::m_buttons;
    using CQvBootLoaderMoudle::m_combo_boxes;
    using CQvBootLoaderMoudle::m_config_filter;
    using CQvBootLoaderMoudle::m_data_bytes;
    using CQvBootLoaderMoudle::m_direct_write;
    using CQvBootLoaderMoudle::m_edits;
    using CQvBootLoaderMoudle::m_expected_addresses;
    using CQvBootLoaderMoudle::m_file_records;
    using CQvBootLoaderMoudle::m_frame_limit;
    using CQvBootLoaderMoudle::m_image_areas;
    using CQvBootLoaderMoudle::m_log_pane;
    using CQvBootLoaderMoudle::m_regions;
    using CQvBootLoaderMoudle::m_size_classes;
    using CQvBootLoaderMoudle::m_spin_boxes;
    using CQvBootLoaderMoudle::m_start_addresses;
    using CQvBootLoaderMoudle::m_templates;
    using CQvBootLoaderMoudle::m_transform_save_path;
    using CQvBootLoaderMoudle::m_value_tables;

    QStringList pane_lines() const
    {
        const QString text = m_log_pane->toPlainText();
        return text.isEmpty() ? QStringList() : text.split(QLatin1Char('\n'));
    }
    int pane_count(const QString &part) const
    {
        int count = 0;
        for (const QString &line : pane_lines())
            count += line.contains(part) ? 1 : 0;
        return count;
    }
};

constexpr quint16 k_flash_device = 0x34;
constexpr quint32 k_fkey = 0x40020018;
constexpr quint32 k_fchken = 0x40020010;
constexpr quint32 k_fchk = 0x40020014;
constexpr quint32 k_fcmd = 0x40020008;
constexpr quint32 k_fstat = 0x4002000C;
constexpr quint32 k_fdata = 0x40020004;
constexpr quint32 k_check_base = 0x5A5A0000;
// A bound against hanging, never a time a job must keep: a 1024-word file
// write takes over 40 s under the sanitizers on a loaded machine.
constexpr int k_wait_ms = 120000;

// Runs the event loop until the condition holds or the time is up. (The
// QTRY macros sleep between their looks, which would slow every hop of a job
// between the threads down to their pace.)
template <typename Condition>
bool wait_for(Condition condition, int timeout_ms = k_wait_ms)
{
    QElapsedTimer timer;
    timer.start();
    while (!condition()) {
        if (timer.elapsed() >= timeout_ms)
            return false;
        QEventLoop loop;
        QTimer::singleShot(5, &loop, &QEventLoop::quit);
        loop.exec();
    }
    return true;
}

#define BOOT_WAIT_COMPARE(actual, expected, timeout)                                                                   \
    do {                                                                                                               \
        wait_for([&]() { return (actual) == (expected); }, timeout);                                                   \
        QCOMPARE(actual, expected);                                                                                    \
    } while (false)
#define BOOT_WAIT_VERIFY(condition, timeout)                                                                           \
    do {                                                                                                               \
        wait_for([&]() { return bool(condition); }, timeout);                                                          \
        QVERIFY(condition);                                                                                            \
    } while (false)

inline QString boot_layout_path()
{
    return qv_test_data_dir() + QStringLiteral("/boot_layout.xml");
}

// A copy of the example layout in folder with one control's settings
// changed: the first text from is replaced by to. Empty when from is not
// in the layout or the copy cannot be written.
inline QString boot_layout_with(const QTemporaryDir &folder, const QByteArray &from, const QByteArray &to)
{
    QFile original(boot_layout_path());
    if (!original.open(QIODevice::ReadOnly))
        return QString();
    QByteArray layout = original.readAll();
    const int at = layout.indexOf(from);
    if (at < 0)
        return QString();
    layout.replace(at, from.size(), to);
    const QString path = folder.filePath(QStringLiteral("boot_layout.xml"));
    QFile copy(path);
    if (!copy.open(QIODevice::WriteOnly) || copy.write(layout) != layout.size())
        return QString();
    return path;
}

// Where the example chip erases its images and puts their check codes.
inline QList<SQvBootImageArea> boot_image_areas()
{
    SQvBootImageArea boot;
    boot.kind = QStringLiteral("Boot");
    boot.erase_start = 0;
    boot.erase_count = 32;
    boot.check_base = k_check_base;
    boot.check_enable_address = k_fchken;
    boot.check_enable_data = 1;
    boot.check_code_address = k_fchk;
    SQvBootImageArea firmware = boot;
    firmware.kind = QStringLiteral("Firmware");
    firmware.erase_start = 0x1000;
    firmware.erase_count = 1;
    return {boot, firmware};
}

// The lines "1", "2", ... "count", as a full log pane is filled.
inline QStringList numbered_lines(int count)
{
    QStringList lines;
    for (int i = 1; i <= count; ++i)
        lines << QString::number(i);
    return lines;
}

// How often the page asked whether to save its full log.
inline int log_questions(const QList<CQvDialogSeam::SRequest> &asked)
{
    int questions = 0;
    for (const CQvDialogSeam::SRequest &request : asked) {
        questions += request.kind == CQvDialogSeam::EKind::Information
                             && request.text.startsWith(QLatin1String("The maximum number of log rows"))
                         ? 1
                         : 0;
    }
    return questions;
}

// A register request the board saw: read or write, first address, count
// and the first value written.
struct SBoardAccess
{
    bool write = false;
    quint32 address = 0;
    quint32 count = 0;
    quint32 value = 0;
};

inline QList<SBoardAccess> board_accesses(const CQvSimBridgeBoard &board)
{
    QList<SBoardAccess> accesses;
    for (const SQvSimBridgeRequest &request : board.requests()) {
        if (request.boot || request.command != 0x10 || (request.sub_command != 0x01 && request.sub_command != 0x11))
            continue;
        const QByteArray &p = request.payload;
        if (p.size() < 10)
            continue;
        SBoardAccess access;
        access.write = request.sub_command == 0x11;
        const int addr_bytes = quint8(p.at(2));
        const int data_bytes = quint8(p.at(3));
        access.count = quint8(p.at(4)) | (quint32(quint8(p.at(5))) << 8);
        for (int i = addr_bytes - 1; i >= 0; --i)
            access.address = (access.address << 8) | quint8(p.at(6 + i));
        for (int i = data_bytes - 1; access.write && i >= 0 && 10 + i < p.size(); --i)
            access.value = (access.value << 8) | quint8(p.at(10 + i));
        accesses << access;
    }
    return accesses;
}

// Values written to one register, in order.
inline QList<quint32> board_writes(const CQvSimBridgeBoard &board, quint32 address)
{
    QList<quint32> values;
    for (const SBoardAccess &access : board_accesses(board)) {
        if (access.write && access.address == address)
            values << access.value;
    }
    return values;
}

// Reads of one register.
inline int board_reads(const CQvSimBridgeBoard &board, quint32 address)
{
    int reads = 0;
    for (const SBoardAccess &access : board_accesses(board))
        reads += !access.write && access.address == address ? 1 : 0;
    return reads;
}

// A job of another requester that holds the queue for a while.
inline SQvCommQueueParam *blocker_job(int steps)
{
    auto *job = new SQvCommQueueParam;
    job->parent = QV_PARENT_SCRIPT;
    job->by_signal = 1;
    job->adapter_params = {{"dev_addr", k_flash_device}, {"timeout", 2000}};
    for (int i = 0; i < steps; ++i) {
        SQvCommStep step;
        step.kind = QV_STEP_READ_REGS;
        step.addr_bytes = 4;
        step.data_bytes = 4;
        step.count = 1;
        step.address = 0x40030000;
        job->steps << step;
    }
    return job;
}

inline void post_job(CQvCommOperate *comm, SQvCommQueueParam *job)
{
    QMetaObject::invokeMethod(comm, "start_comm", Qt::QueuedConnection, Q_ARG(SQvCommQueueParam *, job),
                              Q_ARG(bool, true));
}

// Board, log, queue and page, linked as a launcher would have them.
struct SBootBench
{
    CQvQueueRig rig;
    CQvSimBridgeBoard &board = *rig.board();
    CQvLogRecorder &log = *rig.log();
    CQvCommOperate *comm = nullptr;
    QMap<QString, quint16> params{{"dev_addr", k_flash_device}, {"timeout", 50}};
    std::unique_ptr<CTestBootPage> page;

    // The page goes before the queue.
    ~SBootBench() { page.reset(); }

    void close_comm()
    {
        rig.close_comm();
        comm = nullptr;
    }

    // Waits (bounded) until what was asked of the queue has ended and the
    // page has heard of it; without a queue, until the page's posted events
    // have run.
    bool drain()
    {
        if (comm != nullptr)
            return qv_drain_comm(comm);
        QCoreApplication::sendPostedEvents();
        QCoreApplication::processEvents();
        return true;
    }

    // Links the queue to the board; false when the login did not end.
    bool link(int busy_polls = 1)
    {
        SQvSimFlashController controller;
        controller.dev_addr = k_flash_device;
        controller.busy_polls = busy_polls;
        board.set_flash_controller(controller);
        comm = rig.make_comm();
        return rig.link();
    }

    CTestBootPage *make_page(bool check_code = true, quint8 data_bytes = 4, quint16 frame_limit = 42,
                             const QString &layout = boot_layout_path(), const QString &user_mode = "User")
    {
        page = new_page(check_code, data_bytes, frame_limit, layout, user_mode);
        return page.get();
    }

    // A further page over the same queue and board, as a second launcher's
    // or a launcher's second page; it must go before the bench.
    std::unique_ptr<CTestBootPage> new_page(bool check_code = true, quint8 data_bytes = 4, quint16 frame_limit = 42,
                                            const QString &layout = boot_layout_path(),
                                            const QString &user_mode = "User")
    {
        return std::make_unique<CTestBootPage>(nullptr, false, check_code, 4, data_bytes, frame_limit, user_mode,
                                               "0.1.0", "QVM32", layout, QString(), log.global(), comm, &params,
                                               boot_image_areas());
    }
};

#endif
