#ifndef QV_SENSOR_SENSOR_LINKAGE_H
#define QV_SENSOR_SENSOR_LINKAGE_H

#include <QList>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// Tables of a sensor chip's linked field controls: a change of one field's
// combo box rebuilds, selects or enables the combo box of another field.
// Ranges and indexes are number texts (see linked_number_text.h).

// Kinds of a linkage entry.
constexpr qint32 QV_LINK_REBUILD = 0;  // the target's entries are rebuilt
constexpr qint32 QV_LINK_SELECT = 1;   // an entry of the target is selected
constexpr qint32 QV_LINK_ENABLE = 2;   // the target is enabled or disabled

// One option of a linkage entry; which fields count depends on the entry's
// kind. Every option whose range holds the source value is applied, in
// order.
struct SQvSensorLinkOption
{
    QString range;  // all kinds: range text of the source value
    // Rebuild: entries from formula over formula_range, or the items when
    // the formula is empty. "DRIVE" in the formula stands for the value.
    QString formula_range;
    QString formula;
    QStringList items;
    // Select: the entry's index, a number text that may use "val".
    QString index;
    // Enable: the target's state.
    bool enable = false;
};

struct SQvSensorLinkEntry
{
    qint32 kind = QV_LINK_REBUILD;
    QString target_field;
    // Only "combo" is handled.
    QString control_type;
    // Owned by the launcher that fills the table; the entry only points.
    QList<const SQvSensorLinkOption *> options;
};

// The links driven by one source field.
struct SQvSensorLinkage
{
    QString source_field;
    QString second_text;  // not read by the launcher
    QList<SQvSensorLinkEntry> entries;
};

#endif
