#ifndef QV_PAGES_DATA_GRAPH_MODULE_H
#define QV_PAGES_DATA_GRAPH_MODULE_H

#include "pages/graph_types.h"
#include "widgets/control_signal.h"

#include <QList>
#include <QMap>
#include <QSet>
#include <QString>
#include <QWidget>

class CQvGlobalFunction;
class CQvIntSpinBox;
class QCheckBox;
class QComboBox;
class QGridLayout;
class QGroupBox;
class QLabel;
class QPushButton;
class QScrollArea;

// A panel that draws live value histories of chip registers as a grid of
// charts. Its owner describes the charts (curves pointing at value
// histories) and optional status-lamp groups, reads the registers from the
// chip and calls update_charts after every answer; the panel itself never
// talks to the chip. It turns the user's actions (Start/Stop, Clear,
// Record, Open, chart and curve selection, modes) into signals and log
// lines.
//
// Every log line of the panel is forced through the global services'
// logging switch, so the panel's lines also appear while a quiet job runs.
//
// GUI thread only.
class CQvDataGraphModule : public QWidget
{
    Q_OBJECT

public:
    // parent: parent widget and owner object handed to the conversions.
    // A zero-length name becomes "QvDefault". precisions holds the
    // significant digits of the Value, Minimum, Maximum and Average columns
    // of the statistics, one byte each in memory order, more_precisions
    // those of Peak-Peak and Standard Deviation. unused, shown_style and
    // hidden_style are taken and not used.
    CQvDataGraphModule(QWidget *parent, CQvGlobalFunction *global, const QString &name,
                       const QList<SQvGraphChartInfo> &charts, const QList<SQvGraphStatusInfo> &status_infos,
                       const SQvChartAxisCfg &x_axis, quint16 data_bits, bool mode_control, bool expand_buttons,
                       quint16 statistics_limit, bool unused, bool save_bit_control, quint16 save_bit,
                       bool signed_display, bool channel_column, int precisions, quint16 more_precisions,
                       const QString &shown_icon, const QString &hidden_icon, const QString &shown_style,
                       const QString &hidden_style, bool all_curves_box, bool chart_area_only, bool open_button);
    ~CQvDataGraphModule() override;

    // --- for the owner
    // Redraws the shown charts from their histories, and the lamps.
    void update_charts();
    // The lamps showing these histories stay lit while their newest value
    // is 0 (a timed lamp whose timer runs), from the next redraw on; the
    // histories keep what was read.
    void set_held_lamps(const QSet<const QList<quint32> *> &histories) { m_held_lamps = histories; }
    // Every chart with one empty curve per history, statistics refreshed.
    void clear_charts();
    // m_emit_update_graph_regs(true) when active and refreshing.
    void resume_refresh();
    bool is_refreshing() const { return m_refreshing; }
    // Toggles through Start's clicked signal when the state differs.
    void set_refreshing(bool refreshing);
    bool is_active() const { return m_active; }
    QList<quint16> &get_shown_charts() { return m_shown_charts; }
    bool is_status_shown() const { return m_status_shown; }
    // "yyyyMMdd_hhmmss" of the moment recording was switched on; empty
    // while not recording.
    QString get_record_time() const { return m_record_time; }
    // The current local date and time as "yyyyMMdd_hhmmss".
    QString get_current_time_text() const;
    quint16 get_save_bit() const { return m_save_bit; }
    // The panel shows its "Save Bit" control.
    bool is_save_bit_shown() const { return m_save_bit_control; }
    void set_record_label(const QString &text, const QString &colour);
    QString get_name() const { return m_name; }
    // Mode of the chart group at index; false out of range.
    bool get_chart_mode(quint16 index, QString &out) const;
    // Selects texts[i] on chart charts[i] where that chart offers it; the
    // result of the last selection, false when none was made.
    bool set_chart_modes(const QList<quint16> &charts, const QStringList &texts);
    // Enables or disables Start and Clear.
    void set_run_controls_enabled(bool enabled);

    // Members an owner works on directly.
    // Hidden box above the chart area, for the owner's own controls.
    QGroupBox *get_extra_box() const { return m_extra_box; }
    // The column of chart buttons, channel boxes, Expand and Collapse.
    QGroupBox *get_left_column() const { return m_left_column; }
    QList<SQvGraphChartEntry> &get_chart_entries() { return m_entries; }
    // Whether a chart button's change writes its "Show"/"Hide" line.
    bool is_log_chart_toggles() const { return m_log_chart_toggles; }
    void set_log_chart_toggles(bool on) { m_log_chart_toggles = on; }

    // Read-only views of the panel's state and controls.
    const QList<SQvGraphChartInfo> &get_chart_infos() const { return m_chart_infos; }
    const QList<SQvGraphStatusGroup> &get_status_groups() const { return m_status_groups; }
    quint16 get_grid_columns() const { return m_grid_columns; }
    quint16 get_status_width() const { return m_status_width; }
    QPushButton *get_start_button() const { return m_btn_start; }
    QPushButton *get_clear_button() const { return m_btn_clear; }
    QPushButton *get_open_button() const { return m_btn_open; }
    QPushButton *get_expand_button() const { return m_btn_expand; }
    QPushButton *get_collapse_button() const { return m_btn_collapse; }
    QCheckBox *get_record_box() const { return m_chk_record; }
    QCheckBox *get_status_box() const { return m_chk_status; }
    QLabel *get_record_label() const { return m_lbl_record; }
    QComboBox *get_mode_combo() const { return m_cmb_mode; }
    CQvIntSpinBox *get_save_bit_box() const { return m_spn_save_bit; }
    // The channel column's "All" and its boxes (null / empty without it).
    QCheckBox *get_channels_all_box() const { return m_chk_channels_all; }
    const QList<QCheckBox *> &get_channel_boxes() const { return m_channel_boxes; }
    // The control bar's "All" box (null without it).
    QCheckBox *get_all_curves_box() const { return m_chk_all_curves; }
    QScrollArea *get_chart_area() const { return m_chart_area; }
    QScrollArea *get_status_area() const { return m_status_area; }
    QGridLayout *get_chart_grid() const { return m_chart_grid; }

    // Wheel events over a shown chart are kept from the chart area.
    bool eventFilter(QObject *watched, QEvent *event) override;

signals:
    void m_emit_update_graph_regs(bool);
    void m_emit_clear_cache(bool);
    void m_emit_close_graph_module(bool);
    void m_btn_chart_on_clicked(bool);
    void m_emit_record_clicked(bool);
    void m_emit_open_clicked();

public slots:
    void spn_save_bit_on_changed(SQvControlSignal *signal);
    void btn_select_all_on_clicked();
    void btn_clear_all_on_clicked();
    void cmb_mode_on_changed();
    void chk_record_on_clicked(bool on);
    void btn_clear_cache_on_clicked();
    void btn_start_on_clicked();
    void btn_open_record_path_on_clicked();
    void on_clicked();
    void status_on_clicked(bool on);
    void chk_chart_channels_on_clicked();
    void chk_channels_on_clicked();
    void chk_channel_status_on_changed(SQvControlSignal *signal);
    void chk_chart_curves_on_clicked(SQvControlSignal *signal);

private:
    void chart_mode_on_changed();
    void build_widgets();
    void build_charts();
    void collect_conversions();
    void update_grid_columns();
    void build_status_groups();
    void style_controls();
    void build_layout();
    QWidget *build_control_bar();
    void build_status_area();
    void connect_controls();
    QStringList collect_mode_names() const;
    void relayout_charts();
    void set_all_charts_shown(quint8 state);
    // The conversion of the chart's current (or fixed) mode; null draws
    // the raw value, signed when the panel shows signed values.
    FQvGraphConversion chart_conversion(const SQvGraphChartEntry &entry) const;
    double chart_value(FQvGraphConversion conversion, quint32 raw) const;
    // The panel channel box's state follows the group boxes of its name;
    // "All" follows the panel channel boxes.
    void sync_channel_box(const QString &name);
    void sync_channels_all_box();
    bool all_group_boxes_checked(const QString &name) const;
    void connect_group_channels(bool on);
    void connect_panel_channels(bool on);
    // Logs a chart group's report of one of its curves; false for a report
    // that names no curve of the group.
    bool log_curve_report(QObject *origin, const SQvControlSignal *signal) const;
    void log_action(const QString &text) const;

    QWidget *m_owner = nullptr;
    CQvGlobalFunction *m_global = nullptr;
    QString m_name;
    QList<SQvGraphChartInfo> m_chart_infos;
    QList<SQvGraphStatusInfo> m_status_infos;
    SQvChartAxisCfg m_x_axis;
    quint16 m_data_bits = 0;
    bool m_mode_control = false;
    bool m_expand_buttons = false;
    quint16 m_statistics_limit = 0;
    bool m_save_bit_control = false;
    bool m_signed_display = false;
    bool m_channel_column = false;
    SQvStatisticsPrecision m_digits;
    QString m_shown_icon;
    QString m_hidden_icon;
    bool m_all_curves_box = false;
    bool m_chart_area_only = false;
    bool m_open_button = false;

    QList<SQvGraphChartEntry> m_entries;
    QList<SQvGraphStatusGroup> m_status_groups;
    QSet<const QList<quint32> *> m_held_lamps;
    QMap<QString, FQvGraphConversion> m_conversions;
    QList<quint16> m_shown_charts;
    bool m_active = false;
    bool m_refreshing = false;
    bool m_status_shown = false;
    bool m_log_chart_toggles = true;
    QString m_record_time;
    quint16 m_save_bit = 0;
    quint16 m_grid_columns = 3;
    quint16 m_status_width = 0;

    QComboBox *m_cmb_mode = nullptr;
    QPushButton *m_btn_expand = nullptr;
    QPushButton *m_btn_collapse = nullptr;
    QPushButton *m_btn_clear = nullptr;
    QPushButton *m_btn_start = nullptr;
    QPushButton *m_btn_open = nullptr;
    QCheckBox *m_chk_record = nullptr;
    QLabel *m_lbl_record = nullptr;
    QCheckBox *m_chk_status = nullptr;
    QCheckBox *m_chk_channels_all = nullptr;
    QList<QCheckBox *> m_channel_boxes;
    QCheckBox *m_chk_all_curves = nullptr;
    CQvIntSpinBox *m_spn_save_bit = nullptr;

    QGroupBox *m_left_column = nullptr;
    QGroupBox *m_control_box = nullptr;
    QGroupBox *m_extra_box = nullptr;
    QScrollArea *m_chart_area = nullptr;
    QWidget *m_chart_content = nullptr;
    QGridLayout *m_chart_grid = nullptr;
    QScrollArea *m_status_area = nullptr;
    QWidget *m_status_box = nullptr;
};

#endif
