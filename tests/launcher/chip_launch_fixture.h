#ifndef QV_TESTS_LAUNCHER_CHIP_LAUNCH_FIXTURE_H
#define QV_TESTS_LAUNCHER_CHIP_LAUNCH_FIXTURE_H

// A chip launcher started against the simulated bridge board, for the tests
// of the chip start-up, the communication control and the field writes:
//
//     CQvChipLaunchFixture fixture;              // working folder, board
//     CTestAudioLaunch *launch = fixture.start(); // start_application
//     QVERIFY(fixture.link());                   // board plugged, chip linked
//
// The working folder is a temporary one holding the bar and control
// layouts (every status item and link control) and a small register map
// (data/chip); the table of expected digests names them with their MD5
// digests. The board answers at device address 0x34, the control layout's
// first device address.

#include "comm/comm_operate.h"
#include "comm/device_plug_detect.h"
#include "core/global_function.h"
#include "launcher/audio_chip_launch.h"
#include "registers/auto_layout.h"
#include "registers/chip_reg_field.h"
#include "registers/chip_register.h"
#include "support/comm/comm_drain.h"
#include "support/comm/plug_feed.h"
#include "support/comm/sim_bridge_board.h"
#include "support/launch_log.h"
#include "support/wait_until.h"
#include "support/seam_script.h"
#include "widgets/dialog_seam.h"
#include "widgets/text_edit.h"

#include <QCryptographicHash>
#include <QDate>
#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QtTest>

#include <memory>
#include <mutex>

#include "support/test_paths.h"

// The audio launcher with hooks that record what the base asks and may
// refuse.
class CTestAudioLaunch : public CQvAudioChipLaunch
{
public:
    explicit CTestAudioLaunch(const QString &user_mode_arg = QStringLiteral("User"))
        : CQvAudioChipLaunch(nullptr, QStringLiteral("AMPLAB"), QStringLiteral("1.2.3"), QStringLiteral("Normal"),
                             user_mode_arg, QString())
    {
    }

    QString refuse_link;         // refuse switching links with this reason
    QString refuse_device_addr;  // refuse device addresses with this reason
    QList<int> links_switched;
    int device_addr_switches = 0;
    QList<QPair<bool, quint16>> device_changes;
    QList<bool> connects;
    QStringList messages;  // "begin <kind>", "end <kind> <answer>"
    QList<bool> finished;
    // Kind, count, address and answer words of every synchronised step.
    QStringList synchronised;
    int booting = 0;

    bool comm_switch_check(int, QString &reason) override
    {
        if (refuse_link.isEmpty())
            return true;
        reason = refuse_link;
        return false;
    }
    void comm_switched_handler(int link) override { links_switched << link; }
    bool device_addr_check(quint8, QString &reason) override
    {
        if (refuse_device_addr.isEmpty())
            return true;
        reason = refuse_device_addr;
        return false;
    }
    void device_addr_switched_handler() override { ++device_addr_switches; }
    void device_changed_handler(bool plugged, quint16 device) override { device_changes << qMakePair(plugged, device); }
    void connect_handler(bool connect) override { connects << connect; }
    void message_begin_handler(EQvMessageType kind) override { messages << QStringLiteral("begin %1").arg(kind); }
    void message_end_handler(EQvMessageType kind, EQvMessageValue answer) override
    {
        messages << QStringLiteral("end %1 %2").arg(kind).arg(answer);
    }
    void comm_finished_handler(bool ok, SQvCommRxParam *) override { finished << ok; }
    void regs_synchronized_handler(SQvCommStep *step, SQvCommRxParam *answer) override
    {
        QStringList words;
        for (int i = 0; i < answer->len && i < QV_RX_DATA_WORDS; ++i)
            words << QString::number(answer->data[i], 16);
        synchronised << QStringLiteral("%1 %2 %3 %4")
                            .arg(step->kind)
                            .arg(step->count)
                            .arg(step->address, 0, 16)
                            .arg(words.join(QLatin1Char(',')));
    }
    void booting_handler() override { ++booting; }
    void progress_handler(qlonglong value) override { progress << value; }
    void register_bar_handler() override { ++bar_ends; }

    QList<qlonglong> progress;
    int bar_ends = 0;
    // Value records of the field operation of field_slots.
    QList<quint32> field_reports;
    void field_reported(SQvControlSignal *signal) { field_reports << signal->value; }
};

class CQvChipLaunchFixture
{
public:
    static constexpr quint16 k_dev_addr = 0x34;

    CQvChipLaunchFixture()
    {
        m_start_dir = QDir::currentPath();
        const QString data = qv_test_data_dir() + QStringLiteral("/chip");
        for (const QString &file : {QStringLiteral("Layout/qv_bar_layout.XML"),
                                    QStringLiteral("Layout/qv_control_layout.XML"), QStringLiteral("Config/amp.xml")}) {
            const QString target = m_work.filePath(file);
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile::copy(data + QLatin1Char('/') + file, target);
            QFile source(target);
            if (source.open(QIODevice::ReadOnly))
                digests.insert(file, QCryptographicHash::hash(source.readAll(), QCryptographicHash::Md5).toHex());
        }
        QDir::setCurrent(m_work.path());
        m_board.install();
    }

    ~CQvChipLaunchFixture()
    {
        delete m_launch.data();
        m_board.uninstall();
        QDir::setCurrent(m_start_dir);
    }

    QString work_path() const { return m_work.path(); }
    CQvSimBridgeBoard *board() { return &m_board; }
    CTestAudioLaunch *launch() const { return m_launch.data(); }

    // A launcher that is constructed and configured but not started.
    CTestAudioLaunch *make(const QString &user_mode = QStringLiteral("User"))
    {
        m_launch = new CTestAudioLaunch(user_mode);
        m_launch->file_digests = digests;
        m_launch->reg_cfg_files = QStringList{QStringLiteral("Config/amp.xml")};
        m_launch->first_release_year = QString::number(QDate::currentDate().year());
        return m_launch.data();
    }

    // A launcher after start_application (null when it failed); its log
    // records from then on in log.
    CTestAudioLaunch *start(const QString &user_mode = QStringLiteral("User"))
    {
        CTestAudioLaunch *launch = make(user_mode);
        if (!launch->start_application())
            return nullptr;
        log.attach(launch->global_function);
        return launch;
    }

    // The board plugged in, its device event read by the launcher's plug
    // detector; true once the link is established and the queue idle. The
    // chip then counts as connected (no connect sequence of a tool in the
    // base).
    bool link(int timeout_ms = 15000)
    {
        if (!m_board.is_plugged())
            m_board.plug();
        if (!plugs.send(true))
            return false;
        if (!wait([this] { return m_launch->comm->is_link_established() && m_launch->comm->is_idle(); }, timeout_ms))
            return false;
        m_launch->comm->set_chip_connected(true);
        return true;
    }

    // Runs the event loop until the condition holds; false after the time.
    template <typename F>
    static bool wait(F condition, int timeout_ms = 15000)
    {
        return qv_wait_until(condition, timeout_ms);
    }

    // Turns the event loop until the communication object is idle and has
    // nothing left to tell the launcher.
    bool settle(int timeout_ms = 15000) { return qv_drain_comm(m_launch->comm, timeout_ms); }

    CQvChipRegField *field(const QString &name) const
    {
        return m_launch->auto_layout->get_flds_by_name({name}).value(name);
    }
    CQvChipRegister *reg(quint32 address) const { return m_launch->auto_layout->get_regs_by_addr({address}).value(0); }

    QMap<QString, QString> digests;
    CQvLaunchLog log;
    // The device events the launcher's plug detector reads.
    CQvPlugFeed plugs;

private:
    QTemporaryDir m_work;
    QString m_start_dir;
    CQvSimBridgeBoard m_board;
    QPointer<CTestAudioLaunch> m_launch;
};

#endif
