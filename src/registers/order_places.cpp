#include "registers/order_places.h"

#include "registers/chip_register.h"

CQvOrderPlaces::CQvOrderPlaces(QObject *parent) : QObject(parent) { }

CQvChipRegister *CQvOrderPlaces::place(quint32 address, bool make)
{
    CQvChipRegister *entry = places.value(address, nullptr);
    if (entry != nullptr || !make) {
        return entry;
    }
    entry = new CQvChipRegister(this, nullptr, false, QString(), QString());
    entry->set_order_only();
    entry->set_addr(address);
    places.insert(address, entry);
    if (places.size() >= check_at && !check_due) {
        // Once the job that made it took its places: the entries it found
        // may be idle until then.
        check_due = true;
        QMetaObject::invokeMethod(this, &CQvOrderPlaces::drop_idle, Qt::QueuedConnection);
    }
    return entry;
}

void CQvOrderPlaces::join(CQvChipRegister *reg)
{
    CQvChipRegister *entry = places.value(reg->get_bus_addr(), nullptr);
    if (entry != nullptr) {
        reg->share_address(entry);
    }
}

void CQvOrderPlaces::drop_idle()
{
    check_due = false;
    for (auto it = places.begin(); it != places.end();) {
        // No job waits there: the order there is empty.
        if (it.value()->may_send_now(false)) {
            delete it.value();
            it = places.erase(it);
        } else {
            ++it;
        }
    }
    check_at = qMax(64, 2 * int(places.size()));
}
