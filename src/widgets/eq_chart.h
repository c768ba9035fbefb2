#ifndef QV_WIDGETS_EQ_CHART_H
#define QV_WIDGETS_EQ_CHART_H

#include "widgets/cursor_clip.h"
#include "widgets/eq_filter.h"

#include <QList>
#include <QMap>
#include <QPen>
#include <QPoint>
#include <QPointF>
#include <QString>
#include <QStringList>
#include <QVector>
#include <QtCharts/QChartView>

class CQvCallout;
class CQvToolButton;
class QGraphicsSimpleTextItem;

namespace QtCharts {
class QAbstractAxis;
class QChart;
class QLogValueAxis;
class QSplineSeries;
class QValueAxis;
}  // namespace QtCharts

// One axis of the equaliser chart: its range, a text kept with it and a
// flag (left axis: show its title and labels and, outside voltage mode,
// draw phase curves; right axis: show its labels).
struct SQvEqAxisCfg
{
    double min = 0;
    double max = 0;
    QString text;
    bool flag = false;
};

// One band's parameters. type is an EQvFilterType number, 6 for a type
// name that was not recognised. The default record is a disabled band.
struct SQvEqBand
{
    bool enabled = false;
    double frequency = 0;
    double gain = 0;
    qint32 type = 0;
    double q = 0;
    qint32 slope = 0;
    bool use_q = false;
};

// What the chart made for one band: its point, its phase curve (null
// without phase curves) and its gain curve.
struct SQvEqBandItems
{
    CQvToolButton *point = nullptr;
    QtCharts::QSplineSeries *phase = nullptr;
    QtCharts::QSplineSeries *gain = nullptr;
};

// Response chart of a multi-band equaliser over a logarithmic frequency
// axis: the gain curve and (optionally) the phase curve of every band, the
// total gain and phase of the first group of bands, and in voltage mode the
// voltage curve derived from the chip's DSP coefficients with the total
// limited by it. Each band has a draggable point on its curve at its
// centre frequency; dragging reports the frequency and gain under the
// cursor (m_current_coordinates) and the owner answers with update_band.
// Hovering a curve shows a callout with its frequency and value.
//
// The chart keeps the band parameters but does not edit them. Bands named
// at construction are the first group (their gains get the gain offset and
// they make up the totals); add_extra_bands adds a second group.
class CQvEqChart : public QtCharts::QChartView
{
    Q_OBJECT

public:
    // Builds nothing until init_chart.
    explicit CQvEqChart(QWidget *parent = nullptr);
    CQvEqChart(const QStringList &band_names, const SQvEqAxisCfg &frequency, const SQvEqAxisCfg &left,
               const SQvEqAxisCfg &right, const QString &name, const QStringList &label_texts, bool voltage_mode,
               bool band_menu, QWidget *parent = nullptr);

    // Resets every setting and builds the chart with every band hidden; a
    // chart built before goes with its points, curves and labels.
    void init_chart(const QStringList &band_names, const SQvEqAxisCfg &frequency, const SQvEqAxisCfg &left,
                    const SQvEqAxisCfg &right, const QString &name, const QStringList &label_texts, bool voltage_mode,
                    bool band_menu);

    // Stores and shows (or hides) a first-group band.
    void set_band(const QString &name, bool enabled, double frequency, double gain, const QString &type, double q,
                  qint32 slope, bool use_q);
    // Moves a shown band while its point is dragged.
    void update_band(const QString &name, bool enabled, double frequency, double gain, const QString &type, double q,
                     qint32 slope, bool use_q);
    // The same for the second group (no gain offset, not in the totals).
    void set_extra_band(const QString &name, bool enabled, double frequency, double gain, const QString &type, double q,
                        qint32 slope, bool use_q);
    void update_extra_band(const QString &name, bool enabled, double frequency, double gain, const QString &type,
                           double q, qint32 slope, bool use_q);
    void add_extra_bands(const QStringList &names);

    // Drag limits of a first-group point from the value rectangle
    // (x1, y1)-(x2, y2); a pass band can only be dragged along its curve's
    // height at its frequency.
    void set_band_drag_area(const QString &name, double x1, double y1, double x2, double y2, bool enabled,
                            double frequency, double gain, const QString &type, double q, qint32 slope, bool use_q);
    // Draws curves computed elsewhere for a first-group band; false for an
    // unknown name.
    bool set_band_curves(const QString &name, bool &show, const QList<QPointF> &phase_points,
                         const QList<QPointF> &gain_points, const QPen &phase_pen, const QPen &gain_pen);
    void set_band_highlight(const QString &name, bool highlighted);
    void set_band_menu(const QString &name, const QStringList &items);

    void set_bands_visible(bool visible);
    void set_phase_visible(bool visible);
    void set_total_visible(bool visible);
    void set_bands_enabled(bool enabled);
    void set_chart_enabled(bool enabled);
    void set_gain_offset(double offset);
    void update_total_curves();

    void set_sample_rate(double sample_rate);
    void set_voltage_data(double sample_rate, double voltage_limit, const QList<double> &references,
                          const QList<double> &divisors, const QList<SQvEqCoefRow> &table);
    void set_voltage_limit(double limit);
    void set_channel(qint32 channel);
    void set_reference_values(const QList<double> &references);
    // The divisors become the values of the table's row 0.
    void set_coefficient_table(const QList<SQvEqCoefRow> &table);
    void update_voltage_curve();

    QStringList band_names() const;
    QString name() const;
    bool is_voltage_mode() const;
    double gain_offset() const;
    qint32 channel() const;
    QList<double> divisors() const;

    // What the chart made and keeps, for the owner's own drawing.
    SQvEqBandItems band_items(const QString &name) const;
    SQvEqBandItems extra_band_items(const QString &name) const;
    SQvEqBand band(const QString &name) const;
    SQvEqBand extra_band(const QString &name) const;
    QtCharts::QSplineSeries *total_gain_series() const;
    QtCharts::QSplineSeries *total_phase_series() const;
    QtCharts::QSplineSeries *voltage_series() const;
    QtCharts::QSplineSeries *limited_voltage_series() const;
    CQvCallout *callout() const;
    QList<QGraphicsSimpleTextItem *> label_items() const;
    const CQvCursorClip &cursor_clip() const;

    // Integer frequencies of the curves: 10^e truncated for e from log10(20)
    // to log10(22000) (from log10(30) to log10(4000) in voltage mode) in
    // steps of 0.01; low frequencies repeat.
    static QVector<int> frequency_grid(bool voltage_mode);
    // The 213 frequencies of the voltage curve, from log10(30) up.
    static QVector<int> voltage_grid();

signals:
    void m_current_coordinates(QString name, double frequency, double value);
    void m_aperture_name(QString name);
    void m_mouse_enter(QString name, bool entered);
    void m_get_context_menu(QString name);
    void m_context_menu_action(QString name, QString action);

private slots:
    void point_on_moved(const QPoint &pos);
    void point_on_pressed(bool pressed);
    void series_on_hovered(const QPointF &point, bool state);

private:
    void reset_members();
    void discard_points();
    void build_chart();
    void style_axis(QtCharts::QAbstractAxis *axis) const;
    QtCharts::QSplineSeries *make_series(const QColor &colour, QtCharts::QAbstractAxis *value_axis, bool visible);
    SQvEqBandItems make_band_items(const QString &name);
    void connect_point_drag(CQvToolButton *point);

    bool channel_ok() const;
    bool voltage_data_ok() const;
    void response(const SQvEqBand &band, int frequency, double gain, double *out) const;
    // Puts the point's centre on the band's response at its frequency.
    void place_point(CQvToolButton *point, const SQvEqBand &band, double offset);
    void update_band_curves(const SQvEqBandItems &items, const SQvEqBand &band, bool first_group);
    void show_band(const SQvEqBandItems &items, const SQvEqBand &band, double offset, bool first_group);
    void hide_band(const SQvEqBandItems &items);
    static SQvEqBand make_band(bool enabled, double frequency, double gain, const QString &type, double q, qint32 slope,
                               bool use_q);
    // set_band and update_band for either group (the first group with the
    // gain offset and the totals).
    void set_group_band(bool first_group, const QString &name, const SQvEqBand &band);
    void update_group_band(bool first_group, const QString &name, const SQvEqBand &band);
    void update_labels();
    void place_label(QGraphicsSimpleTextItem *item, const QString &text);

    QtCharts::QChart *m_chart = nullptr;
    QtCharts::QLogValueAxis *m_frequency_axis = nullptr;
    QtCharts::QLogValueAxis *m_top_axis = nullptr;
    QtCharts::QValueAxis *m_left_axis = nullptr;
    QtCharts::QValueAxis *m_right_axis = nullptr;
    CQvCallout *m_callout = nullptr;
    QtCharts::QSplineSeries *m_total_phase = nullptr;
    QtCharts::QSplineSeries *m_total_gain = nullptr;
    QtCharts::QSplineSeries *m_voltage = nullptr;
    QtCharts::QSplineSeries *m_limited_voltage = nullptr;
    QString m_name;
    QStringList m_band_names;
    SQvEqAxisCfg m_frequency_cfg;
    SQvEqAxisCfg m_left_cfg;
    SQvEqAxisCfg m_right_cfg;
    QMap<QString, SQvEqBandItems> m_band_items;
    QMap<QString, SQvEqBandItems> m_extra_items;
    QMap<QString, SQvEqBand> m_bands;
    QMap<QString, SQvEqBand> m_extra_bands;
    bool m_bands_visible = true;
    bool m_totals_visible = true;
    bool m_phase_visible = false;
    bool m_voltage_mode = false;
    bool m_band_menu = false;
    double m_gain_offset = 0;
    double m_sample_rate = 48000;
    qint32 m_channel = 0;
    QList<SQvEqCoefRow> m_table;
    QList<double> m_references;
    QList<double> m_divisors = {4.0, 4.0};
    double m_voltage_limit = 10.0;
    QStringList m_label_texts;
    QList<QGraphicsSimpleTextItem *> m_label_items;

    QVector<int> m_grid;
    CQvCursorClip m_cursor_clip;
};

#endif
