#ifndef QV_BINFILES_FORMATS_PAIR_ADDR_DATA_H
#define QV_BINFILES_FORMATS_PAIR_ADDR_DATA_H

#include <QList>
#include <QMetaType>
#include <QPair>
#include <QVariant>

// One register: bus address (first) and value (second).
typedef QPair<quint32, quint32> pair_addr_data;

// Registers QList<pair_addr_data> with the meta-type system under the name
// "QList<pair_addr_data>" (with its conversion to a sequential iterable) on
// the first call; returns its type id. Safe from any thread.
int register_pair_addr_data_type();

// The list as a variant of type "QList<pair_addr_data>".
QVariant pair_list_to_variant(const QList<pair_addr_data> &pairs);

// The list a variant holds: taken as is when it holds a QList<pair_addr_data>,
// otherwise converted element by element through the meta-type system. A
// variant that is neither gives an empty list and *ok false.
QList<pair_addr_data> pair_list_from_variant(const QVariant &value, bool *ok = nullptr);

#endif
