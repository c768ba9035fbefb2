/*
 * Joins a simulated board, a communication object and the register pages, so that a test can run
 * register requests from click to applied result. link() brings the connection up and load() makes
 * the pages; the lookups by name or address and build_pages() need load() to have made the layout.
 * Each synchronisation signal leads to apply_one_record(), whose counter is what single reads and
 * writes wait on.
 */
#include "support/registers/chip_pages_rig.h"

#include "comm/comm_operate.h"
#include "registers/auto_layout.h"
#include "registers/chip_reg_group.h"
#include "registers/chip_register.h"
#include "registers/register_bar.h"
#include "support/comm/comm_drain.h"
#include "support/comm/log_recorder.h"
#include "support/comm/queue_rig.h"
#include "support/comm/sim_bridge_board.h"
#include "support/wait_until.h"

CQvChipPagesRig::CQvChipPagesRig() : m_own_log(std::make_unique<CQvLogRecorder>())
{
    set_up(m_own_log->global());
}

CQvChipPagesRig::CQvChipPagesRig(CQvGlobalFunction *global)
{
    set_up(global);
}

void CQvChipPagesRig::set_up(CQvGlobalFunction *global)
{
    m_global = global;
    adapter_params.insert(QStringLiteral("dev_addr"), k_dev_addr);
    m_board = std::make_unique<CQvSimBridgeBoard>();
    m_board->install();
    m_comm = CQvQueueRig::new_comm(global);
    // m_context is the receiver, so the connection ends with the rig's own context object.
    QObject::connect(m_comm.get(), &CQvCommOperate::m_synchronize_regs, &m_context, [this] { apply_one_record(); });
}

CQvChipPagesRig::~CQvChipPagesRig()
{
    // The link goes before the board, the pages after the link.
    m_comm.reset();
    m_layout.reset();
    m_board->uninstall();
    m_board.reset();
}

bool CQvChipPagesRig::link(int timeout_ms)
{
    m_comm->device_on_changed(true);
    // An established link is not enough: requests may still be queued, and the chip is reported
    // connected only once they are done. The drain that follows is given the full timeout_ms
    // again.
    if (!qv_wait_until([this] { return m_comm->is_link_established() && m_comm->is_idle(); }, timeout_ms)) {
        return false;
    }
    m_comm->set_chip_connected(true);
    return qv_drain_comm(m_comm.get(), timeout_ms);
}

bool CQvChipPagesRig::load(const QStringList &paths, QString *message)
{
    m_layout = std::make_unique<CQvAutoLayout>(
        nullptr, m_comm.get(), &adapter_params, 42, 10, 1, 2, 2, 0, m_global, QStringLiteral(".\\Resource\\fold.ico"),
        QStringLiteral(".\\Resource\\unfold.ico"), QStringLiteral(".\\Resource\\set.ico"),
        QStringLiteral(".\\Resource\\download.ico"), QStringLiteral(".\\Resource\\upload.ico"), 1, 1);
    QString text;
    const bool loaded = m_layout->load_reg_cfg(paths, {}, text, true, false);
    if (message != nullptr) {
        *message = text;
    }
    // After a failed load the layout object still exists, but it is neither connected to
    // bar_results nor handed to the communication object.
    if (!loaded) {
        return false;
    }
    QObject::connect(m_layout->get_register_bar(), &CQvRegisterBar::m_value_changed, &m_context,
                     [this](bool ok) { bar_results << ok; });
    m_comm->set_auto_layout(m_layout.get());
    return true;
}

bool CQvChipPagesRig::link_and_load(const QStringList &paths)
{
    return link() && load(paths);
}

void CQvChipPagesRig::apply_one_record()
{
    SQvRegSyncRecord record;
    // The layout is tested first, so no record is taken from the communication object while there
    // are no pages to write it into.
    if (m_layout == nullptr || !m_comm->take_sync_record(&record)) {
        return;
    }
    m_layout->synchronize_registers(record, m_comm->addr_stride());
    ++applied_records;
}

CQvChipRegister *CQvChipPagesRig::reg_at(quint32 bus_address) const
{
    for (CQvChipRegister *reg : m_layout->get_registers()) {
        if (reg->get_bus_addr() == bus_address) {
            return reg;
        }
    }
    return nullptr;
}

CQvChipRegister *CQvChipPagesRig::reg(const QString &name) const
{
    for (CQvChipRegister *found : m_layout->get_registers()) {
        if (found->get_name() == name) {
            return found;
        }
    }
    return nullptr;
}

CQvChipRegField *CQvChipPagesRig::field(const QString &name) const
{
    // A name that is not in the layout gives null.
    return m_layout->get_flds_by_name({name}).value(name, nullptr);
}

void CQvChipPagesRig::build_pages() const
{
    for (SQvAutoLayoutData *module : m_layout->get_fld_map()) {
        for (CQvChipRegGroup *group : module->groups) {
            group->ensure_built();
        }
    }
}

bool CQvChipPagesRig::single_read(CQvChipRegister *reg, int timeout_ms)
{
    return single_request(reg, false, timeout_ms);
}

bool CQvChipPagesRig::single_write(CQvChipRegister *reg, int timeout_ms)
{
    return single_request(reg, true, timeout_ms);
}

bool CQvChipPagesRig::single_request(CQvChipRegister *reg, bool write, int timeout_ms)
{
    // Lets a test pass the result of reg() or reg_at() straight in: an unknown register makes the
    // request fail instead of crashing.
    if (reg == nullptr) {
        return false;
    }
    // Taken before the click, so that a record applied during the click still counts. With 3
    // records applied before, the wait ends at 4. It counts records and not registers, so requests
    // should run one at a time.
    const int before = applied_records;
    if (write) {
        reg->write_on_clicked(false);
    } else {
        reg->read_on_clicked(false);
    }
    return qv_wait_until([&] { return applied_records > before; }, timeout_ms);
}
