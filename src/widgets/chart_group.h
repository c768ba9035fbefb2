#ifndef QV_WIDGETS_CHART_GROUP_H
#define QV_WIDGETS_CHART_GROUP_H

#include "widgets/chart.h"
#include "widgets/control_signal.h"

#include <QColor>
#include <QList>
#include <QMap>
#include <QPen>
#include <QString>
#include <QStringList>
#include <QWidget>

class CQvComboBox;
class QCheckBox;
class QGridLayout;
class QLabel;
class QTimer;

namespace QtCharts {
class QAbstractSeries;
}

// One channel (curve) of a chart group.
struct SQvPlotItem
{
    // Series name, check-box text, table row label after "Channel ".
    QString name;
    // The check box starts checked and the curve visible.
    bool shown = true;
};

// Significant digits of the statistics table, one per column.
struct SQvStatisticsPrecision
{
    quint8 value = 6;
    quint8 minimum = 6;
    quint8 maximum = 6;
    quint8 average = 6;
    quint8 peak_peak = 6;
    quint8 deviation = 6;
};

// "#rrggbb" in lower-case hexadecimal digits.
QString color_to_hex_text(const QColor &color);

// A chart with one check box per channel, a "Pause" box, an optional mode
// combo box and a statistics table (Value, Minimum, Maximum, Average,
// Peak-Peak, Standard Deviation per channel). A timer, once started,
// refreshes the table from the chart's statistics.
class CQvChartGroup : public QWidget
{
    Q_OBJECT

public:
    CQvChartGroup(QWidget *parent, const QString &name, const QList<SQvPlotItem> &items, bool live_mode,
                  bool horizontal_pan, bool ctrl_horizontal_zoom, bool zoom_gated, int interval,
                  const SQvChartAxisCfg &x_cfg, const SQvChartAxisCfg &y_cfg, SQvStatisticsPrecision digits,
                  bool statistics_visible, bool pause_shown);
    ~CQvChartGroup() override;

    QString name() const;
    CQvChart *chart() const;
    const QList<QCheckBox *> &channel_check_boxes() const;
    bool is_paused() const;
    bool is_statistics_visible() const;
    // Shows or hides the table and switches the chart's statistics with it.
    void set_statistics_visible(bool visible);
    bool is_signal_enabled() const;
    void set_signal_enabled(bool enabled);

    void set_all_channels_checked(bool checked);
    // The first channel box whose text equals name.
    void set_channel_checked(const QString &name, bool checked);
    // Gives series index the pen and colours its box and row label alike.
    void set_pen(int index, const QPen &pen);
    void set_pens(const QList<QPen> &pens);

    // Creates the mode combo (entries (i, mode i)) at the top of the left
    // column; false when the group has no layout. A second call gives the
    // one combo the new entries.
    bool create_mode_combo(const QStringList &modes);
    // Selects the mode entry of that name; false without a combo or entry.
    bool set_mode(const QString &name);
    // Current mode name; a null text without a combo.
    QString mode_text() const;

    // Writes the chart's statistics into the rows of the checked channels.
    void update_statistics();
    void start_timer();
    void stop_timer();
    void set_timer_interval(int milliseconds);

signals:
    void m_value_changed(SQvControlSignal *signal);
    void m_mode_changed(SQvControlSignal *signal);

private:
    void build_layout(const QList<SQvPlotItem> &items);
    QGridLayout *build_left_column();
    void pause_on_clicked();
    void channel_on_toggled(bool state);
    void timer_on_timeout();
    void emit_signal(quint32 value, const QString &text);

    QString m_name;
    bool m_statistics_visible = false;
    bool m_pause_shown = false;
    CQvChart *m_chart = nullptr;
    QWidget *m_statistics_widget = nullptr;
    QGridLayout *m_main_layout = nullptr;
    QCheckBox *m_pause_box = nullptr;
    CQvComboBox *m_mode_combo = nullptr;
    QvEntryList m_mode_entries;
    bool m_paused = false;
    bool m_timer_running = false;
    QTimer *m_timer = nullptr;
    SQvControlSignal m_signal;
    bool m_signal_enabled = true;
    SQvStatisticsPrecision m_digits;
    QList<QCheckBox *> m_channel_boxes;
    // Per channel: the channel label, then value, minimum, maximum,
    // average, peak-peak and standard deviation.
    QList<QLabel *> m_row_labels[7];
    QMap<QCheckBox *, QtCharts::QAbstractSeries *> m_box_to_curve;
};

#endif
