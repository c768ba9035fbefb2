// Arbitrary bytes as a layout configuration file: read by the layout
// generator (plain, or deciphered when the plain text is no XML), its
// blocks placed on a page, folded and unfolded, and the page and the
// generator destroyed in either order. What must hold: no crash, every
// control in the generator's maps sits on the page of its block, and no
// grid grows beyond the position limit.
#include "fuzz_file_input.h"
#include "registers/module_generator.h"
#include "registers/moudle_block.h"
#include "widgets/check_box.h"
#include "widgets/int_spin_box.h"
#include "widgets/line_edit.h"
#include "widgets/push_button.h"

#include <QComboBox>
#include <QFormLayout>
#include <QGridLayout>
#include <QToolButton>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "layout generator invariant broken: %s\n", what);
        std::abort();
    }
}

template <typename T>
void check_placed(const QMap<QString, T *> &controls, const QWidget *page)
{
    for (T *control : controls) {
        check(control != nullptr && page->isAncestorOf(control), "a mapped control is not on the page");
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qv_fuzz_start_offscreen("fuzz_registers_layout");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 65536) {
        return 0;
    }
    const QString path = qv_fuzz_write_input("layout.xml", data, size);

    auto page = std::make_unique<QWidget>();
    auto *form = new QFormLayout(page.get());
    auto generator = std::make_unique<CQvModuleGenerator>(nullptr, path, QString(), nullptr);
    if (!generator->is_loaded()) {
        check(generator->get_block_layouts().isEmpty() && generator->get_blocks().isEmpty(),
              "blocks without a document");
        return 0;
    }
    for (QFormLayout *layout : generator->get_block_layouts()) {
        check(layout != nullptr, "null block layout");
        form->addRow(layout);
    }
    check_placed(generator->get_check_boxes(), page.get());
    check_placed(generator->get_line_edits(), page.get());
    check_placed(generator->get_int_spin_boxes(), page.get());
    check_placed(generator->get_push_buttons(), page.get());
    check_placed(generator->get_combo_boxes(), page.get());
    for (CQvMoudleBlock *block : generator->get_blocks()) {
        const QGridLayout *grid = block->get_grid_layout();
        check(grid->rowCount() <= 2 * int(CQvModuleGenerator::k_position_limit) + 1
                  && grid->columnCount() <= 2 * int(CQvModuleGenerator::k_position_limit) + 1,
              "grid beyond the position limit");
        block->get_fold_button()->click();
        check(block->is_folded(), "fold did not fold");
        block->fold_on_clicked(false);
    }
    // Either the owner's page or the generator goes first.
    if (size % 2 == 0) {
        page.reset();
    }
    generator.reset();
    return 0;
}
