#ifndef QV_BENCH_LAUNCHER_BIG_REGISTER_MAP_H
#define QV_BENCH_LAUNCHER_BIG_REGISTER_MAP_H

#include <QString>

// One module of the given number of registers (16-bit addresses, 8-bit
// data, register r at address r) in groups of 100, each register with two
// 4-bit fields "F<r>_0" and "F<r>_1".
inline QString big_register_map(int registers)
{
    QString text = QStringLiteral("<Chip><BasicCfg><module>BIG</module><showable>True</showable>"
                                  "<reg_addr_bits>16</reg_addr_bits><reg_bits>8</reg_bits></BasicCfg>\n<Groups>");
    for (int g = 0; g < (registers + 99) / 100; ++g)
        text += QStringLiteral("<Group name=\"G%1\"/>").arg(g);
    text += QStringLiteral("</Groups>\n<Registers>\n");
    for (int r = 0; r < registers; ++r)
        text += QStringLiteral("<Reg name=\"R%1\" group=\"G%2\" addr=\"0x%3\"/>\n").arg(r).arg(r / 100).arg(r, 0, 16);
    text += QStringLiteral("</Registers>\n<Fields>\n");
    for (int r = 0; r < registers; ++r) {
        for (int f = 0; f < 2; ++f) {
            text += QStringLiteral("<Field name=\"F%1_%2\" type=\"Spin\" len=\"4\"><Reg name=\"R%1\" bitr=\"%3\" "
                                   "bitf=\"0\" len=\"4\"/><Det start=\"0\" interval=\"1\" min=\"0\" max=\"15\"/>"
                                   "</Field>\n")
                        .arg(r)
                        .arg(f)
                        .arg(f * 4);
        }
    }
    text += QStringLiteral("</Fields></Chip>\n");
    return text;
}

#endif
