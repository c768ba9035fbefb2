#ifndef QV_TESTS_REGISTERS_REGISTER_RIG_H
#define QV_TESTS_REGISTERS_REGISTER_RIG_H

#include "log_recorder.h"
#include "registers/chip_reg_field.h"
#include "registers/chip_register.h"

#include <QMap>
#include <QObject>
#include <QString>

#include <memory>

// Registers and fields wired as the register map loader wires them, with a
// log record. Everything made here belongs to root.
class CQvRegisterRig
{
public:
    CQvLogRecorder log;
    std::unique_ptr<QObject> root = std::make_unique<QObject>();

    CQvChipRegister *make_register(const QString &name, quint32 addr, quint8 data_bits = 8, bool debug_mode = false,
                                   const QString &fold_icon = QString(), const QString &unfold_icon = QString())
    {
        auto *reg = new CQvChipRegister(root.get(), log.global(), debug_mode, fold_icon, unfold_icon);
        reg->set_name(name);
        reg->set_addr(addr);
        reg->set_data_bits(data_bits);
        return reg;
    }

    // A field of the given control type name ("" leaves the type unset).
    CQvChipRegField *make_field(const QString &name, const QString &type, quint8 len,
                                const QList<QMap<QString, QString>> &settings = {})
    {
        auto *field = new CQvChipRegField(root.get(), log.global());
        QMap<QString, QString> attributes{{QStringLiteral("name"), name},
                                          {QStringLiteral("len"), QString::number(len)}};
        if (!type.isEmpty()) {
            attributes.insert(QStringLiteral("type"), type);
        }
        field->load_attributes(&attributes);
        for (const auto &map : settings) {
            field->add_control_settings(map);
        }
        return field;
    }

    // Places a segment of field in reg: bits bitr.. of the register are bits
    // bitf.. of the field.
    static void link(CQvChipRegField *field, CQvChipRegister *reg, int bitr, int bitf, int len)
    {
        field->add_segment({{QStringLiteral("name"), reg->get_name()},
                            {QStringLiteral("bitr"), QString::number(bitr)},
                            {QStringLiteral("bitf"), QString::number(bitf)},
                            {QStringLiteral("len"), QString::number(len)}});
        field->add_register(reg);
        reg->add_field(field);
    }
};

#endif
