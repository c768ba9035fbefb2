#include "registers/page_values.h"

#include "registers/chip_register.h"

namespace {

// Calls visit(step, k, register) for word k of every write step that names
// its registers, in the order of the steps.
template <class FVisit>
void for_each_page_word(QList<SQvCommStep> &steps, const FVisit &visit)
{
    for (int i = 0; i < steps.size(); ++i) {
        const SQvCommStep &step = steps.at(i);
        if (step.kind != QV_STEP_WRITE_REGS || step.registers.isEmpty()) {
            continue;
        }
        const int n = qMin(step.registers.size(), step.data.size());
        for (int k = 0; k < n; ++k) {
            if (CQvChipRegister *reg = step.registers.at(k)) {
                visit(steps, i, k, reg);
            }
        }
    }
}

}  // namespace

void CQvPageValues::take(QList<SQvCommStep> &steps)
{
    m_words.clear();
    m_carried.clear();
    for_each_page_word(steps, [this](QList<SQvCommStep> &list, int i, int k, const CQvChipRegister *reg) {
        const quint32 field = m_field_bits ? m_field_bits(reg) : 0u;
        const quint32 own = reg->fit_value(field | reg->get_page_changes());
        m_words.append({own, reg->get_last_value()});
        if (m_field_bits) {
            m_carried.insert(reg, own);
        }
        // Touched only where the page moved on since the steps were made:
        // a job that goes out at once keeps its list shared.
        if (list.at(i).data.at(k) != reg->get_value()) {
            list[i].data[k] = reg->get_value();
        }
    });
}

bool CQvPageValues::build(QList<SQvCommStep> &steps) const
{
    int word = 0;
    bool refused = false;
    for_each_page_word(steps, [this, &word, &refused](QList<SQvCommStep> &, int, int, const CQvChipRegister *reg) {
        refused = refused
                  || reg->refuses_built_write(QStringLiteral("register \"%1\"").arg(reg->get_name()), false,
                                              m_words.value(word++).own);
    });
    if (refused) {
        return false;
    }
    word = 0;
    for_each_page_word(steps, [this, &word](QList<SQvCommStep> &list, int i, int k, const CQvChipRegister *reg) {
        const SWord click = m_words.value(word++);
        const quint32 moved = (reg->get_sent_value() ^ click.committed) & ~click.own;
        const quint32 v = reg->fit_value(list.at(i).data.at(k) ^ moved);
        if (list.at(i).data.at(k) != v) {
            list[i].data[k] = v;
        }
    });
    return true;
}
