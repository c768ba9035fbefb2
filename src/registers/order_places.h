#ifndef QV_REGISTERS_ORDER_PLACES_H
#define QV_REGISTERS_ORDER_PLACES_H

#include <QHash>
#include <QObject>
#include <QtGlobal>

class CQvChipRegister;

// The order of the jobs on a chip register belongs to the chip's address,
// also where no register object of the pages names it (a script's write to
// an address no module lists, a pair file's pair there, a register the
// launcher makes only once an answer reaches it): a job that has to keep
// its turn there (it waits, or is one of an operation holding its place)
// does so in an entry of the order alone (CQvChipRegister::set_order_only)
// that the layout keeps by bus address. A register object made at the
// address later joins the entry (share_address), so that the jobs coming
// after it wait behind those already there. Entries nobody waits in go
// again, a while after they grew many.
//
// GUI thread only; the layout owns it.
class CQvOrderPlaces : public QObject
{
    Q_OBJECT

public:
    explicit CQvOrderPlaces(QObject *parent);

    // The entry at address, else (make) a new one, else null.
    CQvChipRegister *place(quint32 address, bool make);
    // The entry at reg's bus address, where one is kept, joins reg's order.
    void join(CQvChipRegister *reg);

private:
    void drop_idle();

    QHash<quint32, CQvChipRegister *> places;
    int check_at = 64;
    bool check_due = false;
};

#endif
