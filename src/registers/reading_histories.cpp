/*
 * Snapshots the value histories of registers and their fields into one flat list, and later writes
 * them over the live histories, undoing whatever was added in between.
 */
#include "registers/reading_histories.h"

#include "registers/chip_reg_field.h"
#include "registers/chip_register.h"

void CQvReadingHistories::keep(const QList<CQvChipRegister *> &registers)
{
    copies.clear();
    QList<CQvChipRegister *> seen;
    for (CQvChipRegister *reg : registers) {
        if (reg == nullptr || seen.contains(reg)) {
            continue;
        }
        seen << reg;
        SCopy copy;
        copy.reg = reg;
        // Copies the list itself, not the pointer to it, so later appends to the live history
        // leave the snapshot as it was.
        copy.values = *reg->get_value_history();
        copies << copy;
        for (CQvChipRegField *field : reg->get_fields()) {
            if (field == nullptr) {
                continue;
            }
            SCopy field_copy;
            field_copy.field = field;
            field_copy.values = *field->get_value_history();
            copies << field_copy;
        }
    }
}

void CQvReadingHistories::put_back() const
{
    for (const SCopy &copy : copies) {
        // keep sets just one of the two pointers, so a destroyed register's copy has both null and
        // is skipped.
        if (copy.reg) {
            *copy.reg->get_value_history() = copy.values;
        } else if (copy.field) {
            *copy.field->get_value_history() = copy.values;
        }
    }
}
