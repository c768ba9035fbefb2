#ifndef QV_PAGES_GRAPH_TYPES_H
#define QV_PAGES_GRAPH_TYPES_H

#include "widgets/chart.h"
#include "widgets/chart_group.h"

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>
#include <QtGlobal>

class CQvCheckButton;
class CQvStatusButton;
class QObject;

// The records an owner hands to the data graph panel to describe its charts,
// curves, value conversions and status lamps, and the panel's own record of
// each built chart and lamp group. Value histories are lists of raw register
// values owned by the register model; the panel reads them and never frees
// them.

// A named conversion of a raw value into the number a chart draws. The
// owner is the panel's owner object (the panel's parent).
using FQvGraphConversion = double (*)(QObject *owner, quint32 raw);

struct SQvGraphConversion
{
    QString name;
    FQvGraphConversion function = nullptr;
};

// One curve of a chart.
struct SQvGraphCurveInfo
{
    // Owner fields that say where the curve's history comes from; the panel
    // does not read them.
    int source_kind = 0;
    QString source_name;
    int source_number = 0;
    // Names the chart series.
    SQvPlotItem plot_item;
    // Owned by the owner; null when the curve has none.
    const QList<quint32> *history = nullptr;
    QList<SQvGraphConversion> conversions;
};

// One chart of the panel.
struct SQvGraphChartInfo
{
    // Title of the chart group, and the text after "Show/Hide " on its button.
    QString name;
    // Set by the owner; the panel does not read it.
    int count = 0;
    // Mode selected when the chart is built.
    QString initial_mode;
    // Updated by the panel whenever the chart's mode changes.
    QString current_mode;
    SQvChartAxisCfg y_axis;
    // More than one mode gives the chart a mode combo.
    QStringList mode_names;
    QList<SQvGraphCurveInfo> curves;
};

// One group of status lamps.
struct SQvGraphStatusInfo
{
    QString title;
    // Handed to every lamp of the group.
    QString lamp_text;
    // Tool tips of the lamps, by position.
    QStringList lamp_names;
    // One per lamp: the lamp shows the newest value of its history.
    QList<const QList<quint32> *> histories;
};

// A chart as the panel built it.
struct SQvGraphChartEntry
{
    CQvCheckButton *button = nullptr;
    CQvChartGroup *group = nullptr;
    // The curves' histories in curve order (null where a curve has none).
    QList<const QList<quint32> *> histories;
    // The chart's only mode when it has exactly one, else empty.
    QString fixed_mode;
};

// A lamp group as the panel built it.
struct SQvGraphStatusGroup
{
    QString title;
    QList<CQvStatusButton *> lamps;
    QList<const QList<quint32> *> histories;
};

// The newest values of the registers behind each shown chart, by chart
// index: the input of a record line.
using QvRegisterSnapshot = QMap<quint16, QList<quint32>>;

#endif
