// Arbitrary bytes as a virtual register file: loaded by the virtual
// register layout (plain, or deciphered when the plain text is no XML) and
// paged, then every value path driven: sub-field reports into their
// fields, typed field values and commits back into the sub-fields, byte
// images of the registers and field look-ups; the owner's window and the
// layout destroyed in either order. The layout's flags and columns come
// from the input's size. What must hold: no crash, one tab per register,
// and byte images of len / 8 bytes per field.
#include "fuzz_file_input.h"
#include "registers/virtual_reg.h"
#include "registers/virtual_reg_field.h"
#include "registers/virtual_reg_layout.h"
#include "registers/virtual_reg_sub_field.h"
#include "widgets/tab.h"

#include <QVBoxLayout>

#include <cstdint>
#include <cstdio>
#include <cstdlib>
#include <memory>

namespace {

void check(bool condition, const char *what)
{
    if (!condition) {
        std::fprintf(stderr, "virtual register invariant broken: %s\n", what);
        std::abort();
    }
}

}  // namespace

extern "C" int LLVMFuzzerInitialize(int *, char ***)
{
    qv_fuzz_start_offscreen("fuzz_registers_virtual");
    return 0;
}

extern "C" int LLVMFuzzerTestOneInput(const uint8_t *data, size_t size)
{
    if (size > 65536) {
        return 0;
    }
    const QString path = qv_fuzz_write_input("virtual.xml", data, size);

    auto window = std::make_unique<QWidget>();
    auto *column = new QVBoxLayout(window.get());
    auto layout =
        std::make_unique<CQvVirtualRegLayout>(nullptr, size % 2 == 0, size % 3 != 0, quint8(size % 5), nullptr);
    QString failing;
    const bool loaded = layout->load_virtual_reg_cfg({path}, {}, &failing);
    if (!loaded) {
        return 0;
    }
    CQvTab *tab = layout->get_tab_widget();
    check(tab != nullptr && tab->count() == layout->get_registers().size(), "one tab per register");
    column->addWidget(tab);

    quint32 seed = 0x9E3779B9u ^ quint32(size);
    const auto next = [&seed]() {
        seed = seed * 1664525u + 1013904223u;
        return seed;
    };
    for (CQvVirtualRegSubField *sub : layout->get_sub_fields()) {
        SQvControlSignal signal;
        signal.value = next();
        sub->update_field(&signal);
    }
    QStringList names;
    for (CQvVirtualRegField *field : layout->get_fields()) {
        SQvControlSignal signal;
        signal.value = next();
        field->refresh_field(&signal);
        field->commit_value(true);
        field->fold_on_clicked();
        names << field->get_name();
    }
    check(layout->get_flds_by_name(names).size() <= names.size(), "look-up found more than asked");
    for (CQvVirtualReg *reg : layout->get_registers()) {
        QList<uchar> bytes;
        if (reg->get_data_bytes(&bytes)) {
            int expected = 0;
            for (const CQvVirtualRegField *field : reg->get_fields()) {
                expected += (field->get_len() / 8) & 0xFF;
            }
            check(bytes.size() == expected, "byte image of the wrong size");
        }
    }
    if (size % 2 == 1) {
        window.reset();
    }
    layout.reset();
    return 0;
}
