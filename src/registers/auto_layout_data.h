#ifndef QV_REGISTERS_AUTO_LAYOUT_DATA_H
#define QV_REGISTERS_AUTO_LAYOUT_DATA_H

#include <QList>
#include <QMap>
#include <QString>

class CQvChipRegField;
class CQvChipRegGroup;
class CQvChipRegister;

// One module of the register map, as one register configuration file
// describes it: its "BasicCfg" settings (tag to text), its groups (file
// order, the default group last), registers and fields (file order). The
// register layout owns what the lists point to.
struct SQvAutoLayoutData
{
    QMap<QString, QString> basic_cfg;
    QList<CQvChipRegGroup *> groups;
    QList<CQvChipRegister *> registers;
    QList<CQvChipRegField *> fields;
};

#endif
