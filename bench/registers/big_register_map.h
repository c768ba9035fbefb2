#ifndef QV_BENCH_REGISTERS_BIG_REGISTER_MAP_H
#define QV_BENCH_REGISTERS_BIG_REGISTER_MAP_H

// A generated register map of four modules (4000 registers in all unless
// told otherwise), for the benchmarks of the register pages and of the
// launchers that show them.

#include <QLatin1String>
#include <QString>
#include <QtGlobal>

namespace qv_bench {

constexpr int k_modules = 4;
constexpr int k_groups = 10;            // per module
constexpr int k_group_registers = 100;  // 4000 registers in all
constexpr int k_register_fields = 4;    // 16000 fields in all
constexpr int k_block_registers = 10;   // registers whose fields share a block

inline const char *const k_types[k_register_fields] = {"Spin", "Flag", "Combo", "Edit"};

// One module's register configuration file: groups of 100 registers, each
// register with four 2-bit fields of four kinds, ten registers per block.
inline QString module_file(int module, int count = k_groups * k_group_registers)
{
    const int groups = (count + k_group_registers - 1) / k_group_registers;
    QString text;
    text += QStringLiteral("<Chip><BasicCfg><module>M%1</module><showable>True</showable>"
                           "<base_addr>0x%2</base_addr><reg_addr_bits>16</reg_addr_bits><reg_bits>8</reg_bits>"
                           "</BasicCfg>\n<Groups>\n")
                .arg(module)
                .arg(module * 0x1000, 0, 16);
    for (int g = 0; g < groups; ++g) {
        text += QStringLiteral("<Group name=\"G%1\" description=\"Group %1\">").arg(g);
        const int in_group = qMin(k_group_registers, count - g * k_group_registers);
        for (int b = 0; b < (in_group + k_block_registers - 1) / k_block_registers; ++b) {
            text += QStringLiteral("<Block name=\"B%1_%2\"/>").arg(g).arg(b);
        }
        text += QStringLiteral("</Group>\n");
    }
    text += QStringLiteral("</Groups>\n<Registers>\n");
    for (int r = 0; r < count; ++r) {
        text += QStringLiteral("<Reg name=\"R%1_%2\" group=\"G%3\" addr=\"0x%4\" default=\"0x%5\"/>\n")
                    .arg(module)
                    .arg(r)
                    .arg(r / k_group_registers)
                    .arg(r, 0, 16)
                    .arg(r & 0xFF, 0, 16);
    }
    text += QStringLiteral("</Registers>\n<Fields>\n");
    for (int r = 0; r < count; ++r) {
        const int g = r / k_group_registers;
        const int b = (r % k_group_registers) / k_block_registers;
        for (int f = 0; f < k_register_fields; ++f) {
            text += QStringLiteral("<Field name=\"F%1_%2_%3\" block=\"B%4_%5\" type=\"%6\" len=\"2\">"
                                   "<Reg name=\"R%1_%2\" bitr=\"%7\" bitf=\"0\" len=\"2\"/>")
                        .arg(module)
                        .arg(r)
                        .arg(f)
                        .arg(g)
                        .arg(b)
                        .arg(QLatin1String(k_types[f]))
                        .arg(f * 2);
            if (f == 2) {
                text += QStringLiteral("<Det name=\"off\" value=\"0\"/><Det name=\"on\" value=\"1\"/>");
            }
            text += QStringLiteral("</Field>\n");
        }
    }
    text += QStringLiteral("</Fields></Chip>\n");
    return text;
}

}  // namespace qv_bench

#endif
