#ifndef QV_SENSOR_SENSOR_WIDGET_ENTRY_H
#define QV_SENSOR_SENSOR_WIDGET_ENTRY_H

#include <QList>

class QComboBox;
class QLabel;
class QLineEdit;

// One card of the sensor layout editor as numbering and the field map see
// it. The pointers belong to the card (the lists to its touch widget, which
// refills the same list objects on every rebuild).
struct SQvSensorWidgetEntry
{
    // "SLD%0:" with the card's slot number.
    QLabel *title_label = nullptr;
    // One of the five type texts.
    QLabel *type_label = nullptr;
    // One read-only edit per channel, "CH%0" with the channel number.
    QList<QLineEdit *> *channel_edits = nullptr;
    // One combo box per channel, items "CS%0" so that the item index is the
    // pin number.
    QList<QComboBox *> *cs_combos = nullptr;
};

#endif
