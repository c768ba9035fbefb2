#ifndef QV_REGISTERS_READING_HISTORIES_H
#define QV_REGISTERS_READING_HISTORIES_H

#include <QList>
#include <QPointer>

class CQvChipRegister;
class CQvChipRegField;

// The value histories of the registers a reading reads, and of their
// fields, as they were before its answers came: a reading that fails part
// way takes back what its steps that succeeded added, so that a failed
// reading adds nothing and the curves stay in step. Kept when the reading
// is handed to the queue (its answers come later, by queued calls), or
// again when a reading before it ends. Registers and fields gone meanwhile
// are passed over. GUI thread only.
class CQvReadingHistories
{
public:
    // Copies the histories of the registers (each once) and their fields.
    void keep(const QList<CQvChipRegister *> &registers);
    // Puts the copies back.
    void put_back() const;
    void clear() { copies.clear(); }

private:
    struct SCopy
    {
        QPointer<CQvChipRegister> reg;
        QPointer<CQvChipRegField> field;
        QList<quint32> values;
    };
    QList<SCopy> copies;
};

#endif
