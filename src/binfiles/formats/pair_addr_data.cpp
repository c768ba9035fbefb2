/*
 * Carries a list of pairs through QVariant in both directions. Both conversions first make sure
 * the list type is registered, and reading back falls back to converting a foreign sequence
 * element by element.
 */
#include "binfiles/formats/pair_addr_data.h"

#include <QSequentialIterable>

int register_pair_addr_data_type()
{
    // The static local is initialised once, on the first call; later calls just return the stored
    // id.
    static const int id = qRegisterMetaType<QList<pair_addr_data>>("QList<pair_addr_data>");
    return id;
}

QVariant pair_list_to_variant(const QList<pair_addr_data> &pairs)
{
    register_pair_addr_data_type();
    return QVariant::fromValue(pairs);
}

QList<pair_addr_data> pair_list_from_variant(const QVariant &value, bool *ok)
{
    const int id = register_pair_addr_data_type();
    if (ok)
        *ok = true;
    if (value.userType() == id)
        return value.value<QList<pair_addr_data>>();
    if (value.isValid() && value.canConvert<QVariantList>()) {
        QList<pair_addr_data> pairs;
        const QSequentialIterable iterable = value.value<QSequentialIterable>();
        const int pair_id = qMetaTypeId<pair_addr_data>();
        bool all = true;
        for (const QVariant &element : iterable) {
            // One element with no conversion to the pair type drops the whole sequence: the pairs
            // gathered before it are not returned.
            if (element.userType() != pair_id && !element.canConvert(pair_id)) {
                all = false;
                break;
            }
            pairs.append(element.value<pair_addr_data>());
        }
        if (all)
            return pairs;
    }
    if (ok)
        *ok = false;
    return QList<pair_addr_data>();
}
