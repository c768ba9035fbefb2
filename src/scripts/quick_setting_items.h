#ifndef QV_SCRIPTS_QUICK_SETTING_ITEMS_H
#define QV_SCRIPTS_QUICK_SETTING_ITEMS_H

#include <QList>
#include <QPair>
#include <QString>
#include <QStringList>
#include <QtGlobal>

// The static tables from which the quick-setting page builds every control:
// one record type per kind of control, each table in the order the page
// creates and lays out its controls. Controls are found by the table key.

// A drop-down list: its default value, key, tooltip and (value, text)
// entries.
struct SQvComboItem
{
    qint32 value = 0;
    QString key;
    QString tooltip;
    QList<QPair<qint32, QString>> entries;
};

// A number field: range check, bounds, bit width, default value, minimum
// width in pixels, display format (g_display_formats), key and tooltip.
struct SQvEditItem
{
    quint8 range_check = 0;
    qint64 minimum = 0;
    qint64 maximum = 0;
    quint8 bits = 0;
    qint32 value = 0;
    qint32 min_width = 0;
    qint32 format = 0;
    QString key;
    QString tooltip;
};

// A check box: initially checked, key, text and tooltip.
struct SQvCheckItem
{
    quint8 checked = 0;
    QString key;
    QString text;
    QString tooltip;
};

// A push button: key and text.
struct SQvButtonItem
{
    QString key;
    QString text;
};

// A label: fixed width, key, text and tooltip.
struct SQvLabelItem
{
    quint16 width = 0;
    QString key;
    QString text;
    QString tooltip;
};

// A tool button of the script editor: key, icon path (Windows form,
// relative to the working folder) and tooltip.
struct SQvToolItem
{
    QString key;
    QString icon;
    QString tooltip;
};

// One row of a grid: its label and three lists of control keys, placed in
// the order a, b, c from column 1 on.
struct SQvRowItem
{
    QString label;
    QStringList a;
    QStringList b;
    QStringList c;
};

extern const QList<SQvComboItem> quick_setting_combo_items;
extern const QList<SQvEditItem> quick_setting_edit_items;
extern const QList<SQvCheckItem> quick_setting_check_items;
extern const QList<SQvButtonItem> quick_setting_button_items;
extern const QList<SQvLabelItem> quick_setting_label_items;
extern const QList<SQvToolItem> quick_setting_tool_items;
// Connection settings: a combo boxes, b line edits, c check boxes.
extern const QList<SQvRowItem> quick_setting_rows;
// Register access: a line edits, b check boxes, c push buttons (the row
// with the empty label).
extern const QList<SQvRowItem> quick_setting_access_rows;

#endif
