/*
 * Runs a communication queue against a simulated board, which is installed before a queue can be
 * made and uninstalled after the rig's own queue has ended. link() brings that queue to a known
 * start: linked, idle, with empty histories.
 */
#include "support/comm/queue_rig.h"

#include "support/comm/comm_drain.h"
#include "support/fake_driver_library.h"
#include "support/wait_until.h"

CQvQueueRig::CQvQueueRig()
{
    m_board.install();
}

CQvQueueRig::~CQvQueueRig()
{
    close_comm();
    m_board.uninstall();
}

std::unique_ptr<CQvCommOperate> CQvQueueRig::new_comm(CQvGlobalFunction *global, const QvFirmwareTable &table,
                                                      const QString &driver_library)
{
    return std::make_unique<CQvCommOperate>(nullptr, global, table, 1, 64, 1, driver_library,
                                            CQvFakeDriverLibrary::test_class(),
                                            SQvBridgeConfig{1, 0x80102001u, 0x40102002u});
}

CQvCommOperate *CQvQueueRig::make_comm(const QvFirmwareTable &table, const QString &driver_library)
{
    // Without this the old queue would live until the assignment, beside the new one on the same
    // board.
    close_comm();
    m_comm = new_comm(m_log.global(), table, driver_library);
    return m_comm.get();
}

void CQvQueueRig::close_comm()
{
    m_comm.reset();
}

bool CQvQueueRig::link(int timeout_ms)
{
    if (m_comm == nullptr)
        return false;
    m_comm->device_on_changed(true);
    // This wait and the drain below are each given the full timeout_ms, not a shared one.
    if (!qv_wait_until([this] { return m_comm->is_link_established() && m_comm->is_idle(); }, timeout_ms))
        return false;
    m_comm->set_chip_connected(true);
    if (!qv_drain_comm(m_comm.get(), timeout_ms))
        return false;
    // Cleared only after the drain, so that traffic from linking doesn't mix with the test's own.
    m_board.clear_history();
    m_log.take();
    return true;
}
