#ifndef QV_TESTS_SENSOR_REF_FIXTURE_H
#define QV_TESTS_SENSOR_REF_FIXTURE_H

// A sensor launcher started against the simulated bridge board:
//
//     CQvSensorRefFixture fixture;                     // working folder, board
//     auto *launch = fixture.start<CQvSensorRefLaunch>("QSR301");
//     QVERIFY(launch && fixture.link());
//     // or, the same with the chip's register file loaded first:
//     auto *launch = fixture.start_linked<CQvSensorRefLaunch>("qsr301_sensor_cfg.xml");
//
// The working folder is a temporary copy of the reference chip files; the
// dialog seam answers from `seam`; quitting the application and starting
// the program again are recorded instead of done.

#include "comm/comm_operate.h"
#include "comm/device_plug_detect.h"
#include "core/global_function.h"
#include "support/seam_script.h"
#include "support/comm/plug_feed.h"
#include "support/comm/sim_bridge_board.h"
#include "support/launch_log.h"
#include "support/sensor/sensor_ref_launch.h"
#include "support/wait_until.h"

#include <QCoreApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QDirIterator>
#include <QFile>
#include <QPointer>
#include <QTemporaryDir>
#include <QThread>

#include "support/test_paths.h"

class CQvSensorRefFixture
{
public:
    static constexpr quint16 k_dev_addr = 0x2C;

    CQvSensorRefFixture()
    {
        m_start_dir = QDir::currentPath();
        const QString data = qv_sensor_ref_data_dir();
        QDirIterator it(data, QDir::Files, QDirIterator::Subdirectories);
        while (it.hasNext()) {
            const QString source = it.next();
            const QString target = m_work.filePath(QDir(data).relativeFilePath(source));
            QDir().mkpath(QFileInfo(target).absolutePath());
            QFile::copy(source, target);
        }
        QDir::setCurrent(m_work.path());
        m_board.install();
        seam.install();
        CQvSensorBaseLaunch::set_application_quitter([this]() { ++quits; });
        CQvSensorBaseLaunch::set_detached_starter([this](const QString &program, const QStringList &arguments) {
            started_programs << QStringList{program} + arguments;
            return true;
        });
    }

    ~CQvSensorRefFixture()
    {
        // As the program does: the window is closed before it goes.
        if (m_launch)
            m_launch->close();
        delete m_launch.data();
        CQvSensorBaseLaunch::set_application_quitter(nullptr);
        CQvSensorBaseLaunch::set_detached_starter(nullptr);
        m_board.uninstall();
        QDir::setCurrent(m_start_dir);
    }

    QString work_path() const { return m_work.path(); }
    CQvSimBridgeBoard *board() { return &m_board; }

    // A launcher that is constructed but not started.
    template <typename L = CQvSensorRefLaunch>
    L *make(const QString &name = CQvSensorRefLaunch::family, const QString &user_mode = QStringLiteral("User"))
    {
        auto *launch = new L(name, user_mode);
        m_launch = launch;
        return launch;
    }

    // start_log, then its log recorded here, the chip dialog and
    // start_application; null when a step failed.
    template <typename L = CQvSensorRefLaunch>
    L *start(const QString &name = CQvSensorRefLaunch::family, const QString &user_mode = QStringLiteral("User"))
    {
        L *launch = make<L>(name, user_mode);
        if (!launch->start_log())
            return nullptr;
        log.attach(launch->global_function);
        launch->show_chip_dialog(true);
        return launch->start_application() ? launch : nullptr;
    }

    // The reference chip's launcher started, the register configuration
    // file loaded when one is named, and the board linked; null when a
    // step failed.
    template <typename L = CQvSensorRefLaunch>
    L *start_linked(const QString &register_config = QString(), const QString &name = QStringLiteral("QSR301"))
    {
        L *launch = start<L>(name);
        if (launch == nullptr || (!register_config.isEmpty() && !launch->load_register_config(register_config)))
            return nullptr;
        return link() ? launch : nullptr;
    }

    // QSR301's register configuration file rewritten to text, with its
    // digest in the launcher's table, and loaded (the launcher uses the
    // bytes it loaded and checked); false when a step failed.
    bool load_register_config_text(const QByteArray &text)
    {
        const QString path = QStringLiteral("Config/qsr301/qsr301_sensor_cfg.xml");
        QFile file(m_work.filePath(path));
        if (m_launch == nullptr || !file.open(QIODevice::WriteOnly | QIODevice::Truncate)
            || file.write(text) != text.size())
            return false;
        file.close();
        m_launch->file_digests.insert(path, QCryptographicHash::hash(text, QCryptographicHash::Md5).toHex());
        return m_launch->load_register_config(QStringLiteral("qsr301_sensor_cfg.xml"));
    }

    // The board plugged in, its device event read by the launcher's plug
    // detector; true once the link is established and the queue idle.
    bool link(int timeout_ms = 15000)
    {
        if (!plugs.send(true))
            return false;
        return wait([this] { return m_launch->comm->is_link_established() && m_launch->comm->is_idle(); }, timeout_ms);
    }

    // The register requests the board took that reach the register of a
    // one-byte address (16-bit data), oldest first: "R" for a read, "W" and
    // the value written (upper-case hexadecimal) for a write.
    QStringList requests_at(quint8 address) const
    {
        QStringList found;
        for (const SQvSimBridgeRequest &request : m_board.requests()) {
            const QByteArray &p = request.payload;
            if (request.boot || request.command != 0x10 || (request.sub_command != 0x01 && request.sub_command != 0x11)
                || p.size() < 7 || quint8(p.at(2)) != 1)
                continue;
            const int count = quint8(p.at(4)) | (quint8(p.at(5)) << 8);
            const int first = quint8(p.at(6));
            if (address < first || address >= first + count)
                continue;
            if (request.sub_command == 0x01) {
                found << QStringLiteral("R");
                continue;
            }
            const int at = 10 + 2 * (address - first);
            const quint32 value =
                p.size() >= at + 2 ? quint32(quint8(p.at(at))) | (quint32(quint8(p.at(at + 1))) << 8) : 0;
            found << QStringLiteral("W") + QString::number(value, 16).toUpper();
        }
        return found;
    }

    // Runs the event loop until the condition holds; false after the time.
    template <typename F>
    static bool wait(F condition, int timeout_ms = 15000)
    {
        return qv_wait_until(condition, timeout_ms);
    }

    SQvSeamScript seam;
    CQvLaunchLog log;
    // The device events the launcher's plug detector reads.
    CQvPlugFeed plugs;
    int quits = 0;
    QList<QStringList> started_programs;

private:
    QTemporaryDir m_work;
    QString m_start_dir;
    CQvSimBridgeBoard m_board;
    QPointer<CQvSensorBaseLaunch> m_launch;
};

#endif
