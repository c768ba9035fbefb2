// Reads arbitrary bytes as a register configuration file through the
// register layout, as a chip launcher loads one, and then makes every page
// the file yields: the group pages of each module, the register bar's
// module pages and the field dialogs of the blocks. Then it writes a read
// answer into all registers and a block's fields back into a job. Nothing
// may crash, hang or grow without bound, and no register of the map, nor
// any read step of them, reaches past its address width.
#include "fuzz_file_input.h"
#include "core/global_function.h"
#include "core/log_operate.h"
#include "registers/auto_layout.h"
#include "registers/chip_fld_block.h"
#include "registers/chip_reg_group.h"
#include "registers/chip_register.h"
#include "registers/dialog.h"
#include "registers/reg_request_builder.h"
#include "registers/register_bar.h"

#include <cstdint>
#include <cstdio>
#include <cstdlib>

namespace {

CQvGlobalFunction *g_services = nullptr;

void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "register map invariant broken: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qv_fuzz_start_offscreen("fuzz_registers_config");
    // No log writer: records are dropped, which keeps memory flat.
    g_services = new CQvGlobalFunction(nullptr, nullptr, false);
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 16384)
        return 0;
    const QString path = qv_fuzz_write_input("map.xml", data, size);
    QMap<QString, quint16> adapter_params;
    // The last byte picks debug mode, so that both ways of building rows
    // and value boxes are taken.
    const bool debug = size > 0 && (data[size - 1] & 1) != 0;
    CQvAutoLayout layout(nullptr, nullptr, &adapter_params, 42, 10, 1, 2, 3, debug ? 1 : 0, g_services,
                         QStringLiteral(".\\Resource\\fold.ico"), QStringLiteral(".\\Resource\\unfold.ico"),
                         QStringLiteral(".\\Resource\\set.ico"), QStringLiteral(".\\Resource\\download.ico"),
                         QStringLiteral(".\\Resource\\upload.ico"), 1, 1);
    // A receiver takes (and frees) the jobs the pages post.
    QObject sink;
    QObject::connect(&layout, &CQvAutoLayout::m_start_comm, &sink, [](SQvCommQueueParam *job, bool) { delete job; });
    QString message;
    layout.load_reg_cfg({path}, {}, message, true, debug);

    const QMap<QString, SQvAutoLayoutData *> modules = layout.get_fld_map();
    for (const SQvAutoLayoutData *module : modules) {
        for (CQvChipRegGroup *group : module->groups) {
            group->get_content_box();
            for (CQvChipFldBlock *block : group->get_blocks()) {
                if (block != nullptr && !block->get_fields().isEmpty()) {
                    CQvDialog dialog(nullptr, block->get_name(), block->get_name(), block);
                    block->write_on_clicked(false);
                }
            }
        }
    }
    // Every address a step puts on the wire is a register's own.
    for (const CQvChipRegister *reg : layout.get_registers()) {
        check(CQvRegRequestBuilder::address_fits(reg), "a register past its address width");
    }
    if (CQvRegisterBar *bar = layout.get_register_bar()) {
        for (const SQvCommStep &step : bar->build_read_steps(layout.get_registers())) {
            check(!step.registers.isEmpty() && step.count > 0, "a read step without its registers");
            const quint64 last = quint64(step.address) + step.count - 1;
            check(CQvRegRequestBuilder::address_fits(last, step.registers.first()->get_addr_bits()),
                  "a read step past its address width");
        }
        bar->get_value_boxes();
        QObject::connect(bar, QOverload<SQvCommQueueParam *, bool>::of(&CQvRegisterBar::m_start_comm), &sink,
                         [](SQvCommQueueParam *job, bool) { delete job; });
        bar->click_read();
        bar->click_write();
    }

    // A read answer over the first 256 registers' addresses.
    SQvRegSyncRecord record;
    record.step.kind = QV_STEP_READ_LIST;
    const QList<CQvChipRegister *> registers = layout.get_registers();
    for (int i = 0; i < registers.size() && i < 32; ++i) {
        record.step.entries.append(SQvRegListEntry{8, registers.at(i)->get_bus_addr()});
    }
    record.step.entry_count = quint8(record.step.entries.size());
    record.answer.len = 256;
    for (int k = 0; k < 256; ++k) {
        record.answer.data[k] = 0x9E3779B9u * quint32(k + 1);
    }
    layout.synchronize_registers(record, 1);
    return 0;
}
