#ifndef QV_SENSOR_SENSOR_GRAPH_SETTINGS_H
#define QV_SENSOR_SENSOR_GRAPH_SETTINGS_H

#include "widgets/chart.h"

#include <QString>
#include <QtGlobal>

class CQvGlobalFunction;
class QWidget;

// The construction settings of the sensor launcher's data graph page, as a
// derived chip launcher fills them. The comment of each field names what it
// sets on the page; the defaults are the launcher's own.
struct SQvSensorGraphSettings
{
    bool mode_control = true;      // the page's mode combo
    bool expand_buttons = true;    // the expand buttons
    bool flag = true;              // third page flag, passed through unchanged
    bool save_bit_control = true;  // the "Save Bit" control
    bool signed_display = false;   // values drawn as signed numbers
    bool channel_column = true;    // the channel column of boxes
    quint16 data_bits = 32;        // data width of the drawn values
    quint16 statistics_limit = 2;  // statistics while at most this many charts show
    quint16 save_bit = 32;         // initial save bit
    QString panel_name;
    QString shown_icon = QStringLiteral(":/image/Resource/Image/show.ico");
    QString hidden_icon = QStringLiteral(":/image/Resource/Image/hide.ico");
    QString shown_style = QStringLiteral("background-color:cyan");
    QString hidden_style = QStringLiteral("background-color:lightgray");
    QWidget *parent = nullptr;
    CQvGlobalFunction *global = nullptr;
    qint32 precisions = 0x06060606;  // decimal places of the statistics
    quint16 more_precisions = 0x0606;
    SQvChartAxisCfg x_axis = default_x_axis();

    static SQvChartAxisCfg default_x_axis()
    {
        SQvChartAxisCfg axis;
        axis.limit_range = false;
        axis.min = -200.0;
        axis.max = 0.0;
        axis.label_format = QStringLiteral("%g");
        axis.title = QString();
        axis.grid_visible = true;
        axis.minor_ticks = 0;
        axis.labels_visible = true;
        return axis;
    }
};

#endif
