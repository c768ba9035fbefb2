#ifndef QV_COMM_WIN_DRIVER_COMM_H
#define QV_COMM_WIN_DRIVER_COMM_H

#include <QMap>
#include <QObject>
#include <QString>

#include "comm/comm_types.h"
#include "comm/regio_relay_api.h"
#include "core/global_function.h"

class QLibrary;

// Result code of the driver-bridge client -> message. 0 to 7 are the bridge
// library's own codes; 8 and 9 belong to the client.
inline const QMap<int, QString> win_driver_result_map = {
    {0, QStringLiteral("Communication success")}, {1, QStringLiteral("Invalid operate")},
    {2, QStringLiteral("Invalid parameter")},     {3, QStringLiteral("Invalid handle")},
    {4, QStringLiteral("Shortage of resources")}, {5, QStringLiteral("Read register error")},
    {6, QStringLiteral("Write register error")},  {7, QStringLiteral("Iocontrol error")},
    {8, QStringLiteral("Load dll error")},        {9, QStringLiteral("Device not found")},
};

// The link behind interface "WIN": the program's side of the driver bridge
// library. It loads the library once, at construction, resolves its
// exports by name and turns register reads, register writes and
// pass-through requests into calls of them. Every operation answers with the
// one record m_rx_param, valid until the next operation; log-in and log-out
// answers are also emitted.
//
// The device opened at a log-in is the link's until it goes: a device event
// (device_changed) leaves a device that is still there alone, whatever else
// came or went, and answers one that has gone as lost, so that a board
// plugged in its place, or the same board plugged again, is a new log-in,
// never the device of the link that was up. The library itself is never unloaded: it keeps
// the open device, and another client of the same file shares it.
//
// Requests whose reply could not fit the answer's 1024 bytes (a read of more
// than 256 registers, a pass-through reply longer than 1024 bytes) are
// refused with "Invalid parameter" before the library is called.
class CQvWinDriverComm : public QObject
{
    Q_OBJECT

public:
    // dll_path is a path text as the launcher gives it (".\regio_relay.dll"),
    // made local with qv_local_path; a null text loads nothing.
    CQvWinDriverComm(QObject *parent, CQvGlobalFunction *global, const QString &dll_path, GUID guid,
                     SQvBridgeConfig config);
    ~CQvWinDriverComm() override;

    // Class and configuration for the next log_in.
    void set_bridge_param(GUID guid, SQvBridgeConfig config);

public slots:
    bool log_in();
    bool log_out();
    // Some device came (plugged) or went. An open device that has gone is
    // closed and answered as lost (plug 1, ok 0); without the library's
    // check it cannot be told from another one and counts as gone. Then,
    // after such a loss or at an arrival, the link logs in when no device is
    // open (a log-in after a loss that finds none gives no answer). A
    // device still there: nothing.
    bool device_changed(bool plugged);
    SQvWinDriverCommRxParam *read_regs(SQvWinDriverCommRegOperateCfg *p_win_comm_operate_regs_cfg);
    SQvWinDriverCommRxParam *write_regs(SQvWinDriverCommRegOperateCfg *p_win_comm_operate_regs_cfg,
                                        quint32 *p_reg_data);
    SQvWinDriverCommRxParam *send_ioctl(SQvWinDriverCommIoctlCfg *p_ioctl_cfg);

signals:
    void sig_comm_changed(SQvWinDriverCommRxParam *p_rx_param);

private:
    void load_library(const QString &dll_path);
    // The export of that name, or null (logged; without a library m_result
    // becomes 8 and the message "Load dll error").
    void *export_function(const QString &name);
    void answer_plug(bool ok);
    // The log-in: opens the first device of the class and answers; a
    // failure only when answer_failure.
    void open_device(bool answer_failure);
    void lose_device();
    SQvWinDriverCommRxParam *answer_failed();
    void log(const QString &text, EQvLogType type, bool display);

    CQvGlobalFunction *m_global;
    qint32 m_result = 9;
    // The last log-in opened the device, and no log-out or loss came since.
    bool m_open = false;
    GUID m_guid;
    SQvBridgeConfig m_config;
    SQvWinDriverCommRxParam m_rx_param;
    QString m_dll_path;
    QLibrary *m_library = nullptr;
    QMap<QString, void *> m_win_dll_api_dct;
};

#endif
