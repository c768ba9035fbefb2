#ifndef QV_TESTS_SUPPORT_CHIP_PAGES_RIG_H
#define QV_TESTS_SUPPORT_CHIP_PAGES_RIG_H

#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>

#include <memory>

class CQvAutoLayout;
class CQvChipRegField;
class CQvChipRegister;
class CQvCommOperate;
class CQvGlobalFunction;
class CQvLogRecorder;
class CQvSimBridgeBoard;

// Does for the register pages what a chip launcher does, against the
// simulated bridge board:
//
//     CQvChipPagesRig rig;                      // with a log of its own
//     QVERIFY(rig.link_and_load({path}));
//     rig.board()->set_register_value(CQvChipPagesRig::k_dev_addr, 0x10, 0x5A);
//     QVERIFY(rig.single_read(rig.reg("A")));
//
// (CQvChipPagesRig rig(global) logs to a services object of the caller's.)
//
// The board is installed as the process-wide HID device interface; the
// communication object is linked to it with the chip reported connected;
// the register layout is made with it (42-byte bursts, 10 bytes of
// overhead, address step 1, two bar columns, two page columns, debug mode
// off, the program folder's icons, missing registers made, bit ranges) and
// is its register synchronisation target; every m_synchronize_regs takes
// one record and writes it into the registers; the register bar's
// m_value_changed is recorded.
class CQvChipPagesRig
{
public:
    static constexpr quint16 k_dev_addr = 0x34;

    CQvChipPagesRig();
    explicit CQvChipPagesRig(CQvGlobalFunction *global);
    ~CQvChipPagesRig();

    // The log the rig made (null when it was given a services object).
    CQvLogRecorder *log() const { return m_own_log.get(); }

    // Plugs the board in and waits (bounded) until the link is established
    // and the queue idle; then the chip counts as connected.
    bool link(int timeout_ms = 10000);
    // Makes the register layout and loads the files into it (block write on,
    // base addresses not shown).
    bool load(const QStringList &paths, QString *message = nullptr);
    // Both, link first.
    bool link_and_load(const QStringList &paths);

    CQvSimBridgeBoard *board() const { return m_board.get(); }
    CQvCommOperate *comm() const { return m_comm.get(); }
    CQvAutoLayout *layout() const { return m_layout.get(); }

    // The first register of the layout at a bus address, a field by name.
    CQvChipRegister *reg_at(quint32 bus_address) const;
    CQvChipRegister *reg(const QString &name) const;
    CQvChipRegField *field(const QString &name) const;
    // Builds the widgets of every group page of every module.
    void build_pages() const;
    // Single Read of the register; true once its record was applied.
    bool single_read(CQvChipRegister *reg, int timeout_ms = 10000);
    // Single Write of the register; true once its record was applied.
    bool single_write(CQvChipRegister *reg, int timeout_ms = 10000);

    // The launcher's adapter parameters: the chip at k_dev_addr.
    QMap<QString, quint16> adapter_params;
    // What the register bar reported, in order.
    QList<bool> bar_results;
    // Synchronisation records taken and written into the registers.
    int applied_records = 0;

private:
    void set_up(CQvGlobalFunction *global);
    bool single_request(CQvChipRegister *reg, bool write, int timeout_ms);
    void apply_one_record();

    // Made first, gone last: the link and the pages log into it.
    std::unique_ptr<CQvLogRecorder> m_own_log;
    CQvGlobalFunction *m_global = nullptr;
    QObject m_context;
    std::unique_ptr<CQvSimBridgeBoard> m_board;
    std::unique_ptr<CQvCommOperate> m_comm;
    std::unique_ptr<CQvAutoLayout> m_layout;
};

#endif
