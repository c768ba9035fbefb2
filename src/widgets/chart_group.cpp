/*
 * Joins a line chart with a column of controls on its left and a table of statistics below it. The
 * constructor creates the chart first and then one check box, one curve entry and one table row
 * per plot item, so index i means the same series in all of them. Clicks on the boxes change the
 * chart and the table and are reported through emit_signal. A timer, which runs only after
 * start_timer, copies the chart's figures into the table.
 */
#include "widgets/chart_group.h"

#include "widgets/combo_box.h"

#include <QCheckBox>
#include <QDebug>
#include <QGridLayout>
#include <QLabel>
#include <QTimer>
#include <QtCharts/QLineSeries>

using namespace QtCharts;

namespace {

// The marker takes the "#rrggbb" text that color_to_hex_text returns.
const QString k_box_style = QStringLiteral("QCheckBox { color: %1 }");
const QString k_label_style = QStringLiteral("QLabel { color: %1 }");
// Titles of table columns 1 to 6, in the order in which update_statistics fills them; column 0
// holds the channel names and has no title.
const QStringList k_column_titles = {QStringLiteral("Value"),     QStringLiteral("Minimum"),
                                     QStringLiteral("Maximum"),   QStringLiteral("Average"),
                                     QStringLiteral("Peak-Peak"), QStringLiteral("Standard Deviation")};

QFont header_font()
{
    return QFont(QStringLiteral("times"), 8, QFont::Bold);
}

QFont value_font()
{
    return QFont(QStringLiteral("times"), 8, QFont::Normal);
}

QLabel *table_label(const QString &text, const QFont &font, QWidget *parent)
{
    auto *label = new QLabel(text, parent);
    label->setFont(font);
    label->setAlignment(Qt::AlignHCenter);
    return label;
}

}  // namespace

// Writes each component as two hexadecimal digits padded with a zero, so red 255, green 128, blue
// 0 gives "#ff8000". Alpha is dropped.
QString color_to_hex_text(const QColor &color)
{
    return QStringLiteral("#%1%2%3")
        .arg(color.red(), 2, 16, QLatin1Char('0'))
        .arg(color.green(), 2, 16, QLatin1Char('0'))
        .arg(color.blue(), 2, 16, QLatin1Char('0'));
}

// The chart and the statistics widget must exist before build_layout, which reads the chart's
// series and makes the row labels children of that widget.
CQvChartGroup::CQvChartGroup(QWidget *parent, const QString &name, const QList<SQvPlotItem> &items, bool live_mode,
                             bool horizontal_pan, bool ctrl_horizontal_zoom, bool zoom_gated, int interval,
                             const SQvChartAxisCfg &x_cfg, const SQvChartAxisCfg &y_cfg, SQvStatisticsPrecision digits,
                             bool statistics_visible, bool pause_shown)
    : QWidget(parent)
{
    QStringList names;
    for (const SQvPlotItem &item : items)
        names << item.name;

    m_name = name;
    m_statistics_visible = statistics_visible;
    m_chart = new CQvChart(this, name, names, live_mode, horizontal_pan, ctrl_horizontal_zoom, zoom_gated, x_cfg, y_cfg,
                           statistics_visible, true);

    m_pause_shown = pause_shown;
    m_pause_box = new QCheckBox(QStringLiteral("Pause"), this);
    m_statistics_widget = new QWidget(this);
    m_statistics_widget->setVisible(statistics_visible);

    m_timer = new QTimer(this);
    m_timer->setInterval(interval);

    // In live mode refresh starts switched off even if items are shown, because building the boxes
    // does not run channel_on_toggled. The first toggle that leaves a box checked switches it on.
    if (m_chart->is_live_mode())
        m_chart->set_refresh_enabled(false);
    m_signal_enabled = true;
    m_digits = digits;

    build_layout(items);
    connect(m_pause_box, &QCheckBox::clicked, this, &CQvChartGroup::pause_on_clicked);
    connect(m_timer, &QTimer::timeout, this, &CQvChartGroup::timer_on_timeout);
}

CQvChartGroup::~CQvChartGroup()
{
    // The combo is created without a parent and gets one only when a layout takes it in. Deleting
    // it here covers both cases, since a deleted child leaves its parent's list before the base
    // class deletes the rest.
    delete m_mode_combo;
}

void CQvChartGroup::build_layout(const QList<SQvPlotItem> &items)
{
    // On a mismatch no boxes, rows or main layout are made; create_mode_combo and set_pen test for
    // that state.
    if (items.size() != m_chart->series_count()) {
        qDebug() << "plot_items count must equal m_chart series_count";
        return;
    }

    QList<QLabel *> headers;
    // Titles may wrap: two charts side by side must fit a small screen.
    for (const QString &title : k_column_titles) {
        // The titles start as children of the group, but adding them to the table's grid moves
        // them into the statistics widget, so they show and hide with it.
        headers << table_label(title, header_font(), this);
        headers.last()->setWordWrap(true);
    }

    const QList<QLineSeries *> series = m_chart->series_list();
    for (int i = 0; i < items.size(); ++i) {
        const SQvPlotItem &item = items.at(i);
        const QString colour = color_to_hex_text(series.at(i)->color());
        auto *box = new QCheckBox(item.name, this);
        box->setStyleSheet(k_box_style.arg(colour));
        // Checked before the connection is made, so building emits no signal to listeners; the
        // curve and the row labels therefore get their visibility directly.
        box->setChecked(item.shown);
        series.at(i)->setVisible(item.shown);
        connect(box, &QCheckBox::toggled, this, &CQvChartGroup::channel_on_toggled);
        m_channel_boxes.append(box);
        m_box_to_curve.insert(box, series.at(i));

        QLabel *channel = table_label(QStringLiteral("Channel ") + item.name, header_font(), m_statistics_widget);
        channel->setStyleSheet(k_label_style.arg(colour));
        m_row_labels[0].append(channel);
        // The six figure labels stay empty until update_statistics first fills them.
        for (int c = 1; c < 7; ++c)
            m_row_labels[c].append(table_label(QString(), value_font(), m_statistics_widget));
        for (auto &column : m_row_labels)
            column.last()->setVisible(item.shown);
    }

    auto *table = new QGridLayout(m_statistics_widget);
    table->setHorizontalSpacing(2);
    table->setVerticalSpacing(0);
    // Row 0 holds the titles, so item i goes to row i + 1, and title c goes to column c + 1 to
    // leave room for the channel names.
    for (int c = 0; c < headers.size(); ++c)
        table->addWidget(headers.at(c), 0, c + 1);
    for (int i = 0; i < items.size(); ++i) {
        for (int c = 0; c < 7; ++c)
            table->addWidget(m_row_labels[c].at(i), i + 1, c);
    }

    m_main_layout = new QGridLayout(this);
    m_main_layout->setHorizontalSpacing(1);
    m_main_layout->setVerticalSpacing(1);
    // The controls span all ten rows of column 0; beside them the chart takes rows 0 to 8 and the
    // table row 9.
    m_main_layout->addLayout(build_left_column(), 0, 0, 10, 1, Qt::AlignTop);
    m_main_layout->addWidget(m_chart, 0, 1, 9, 99);
    m_main_layout->addWidget(m_statistics_widget, 9, 1, 1, 99);
}

// Arranges existing widgets in a new layout, so it can run again once the combo exists. The row
// counter advances only for widgets that are placed, which leaves no gap for an absent combo or
// pause box.
QGridLayout *CQvChartGroup::build_left_column()
{
    auto *column = new QGridLayout;
    column->setHorizontalSpacing(1);
    column->setVerticalSpacing(1);
    int row = 0;
    if (m_mode_combo)
        column->addWidget(m_mode_combo, row++, 0);
    if (m_pause_shown)
        column->addWidget(m_pause_box, row++, 0);
    else
        m_pause_box->hide();
    for (QCheckBox *box : qAsConst(m_channel_boxes))
        column->addWidget(box, row++, 0);
    return column;
}

QString CQvChartGroup::name() const
{
    return m_name;
}

CQvChart *CQvChartGroup::chart() const
{
    return m_chart;
}

const QList<QCheckBox *> &CQvChartGroup::channel_check_boxes() const
{
    return m_channel_boxes;
}

bool CQvChartGroup::is_paused() const
{
    return m_paused;
}

bool CQvChartGroup::is_statistics_visible() const
{
    return m_statistics_visible;
}

void CQvChartGroup::set_statistics_visible(bool visible)
{
    m_statistics_visible = visible;
    m_statistics_widget->setVisible(visible);
    m_chart->set_statistics_enabled(visible);
}

bool CQvChartGroup::is_signal_enabled() const
{
    return m_signal_enabled;
}

// Gates only what emit_signal sends; m_mode_changed is connected straight to the combo and is not
// affected.
void CQvChartGroup::set_signal_enabled(bool enabled)
{
    m_signal_enabled = enabled;
}

// Boxes whose state really changes run channel_on_toggled, so curves, rows and listeners follow as
// after a click.
void CQvChartGroup::set_all_channels_checked(bool checked)
{
    for (QCheckBox *box : qAsConst(m_channel_boxes))
        box->setChecked(checked);
}

// Only the first box with this text changes; an unknown name does nothing.
void CQvChartGroup::set_channel_checked(const QString &name, bool checked)
{
    for (QCheckBox *box : qAsConst(m_channel_boxes)) {
        if (box->text() == name) {
            box->setChecked(checked);
            return;
        }
    }
}

void CQvChartGroup::set_pen(int index, const QPen &pen)
{
    if (index < 0 || index >= m_chart->series_count()) {
        qDebug() << "input para index out of bounds";
        return;
    }
    m_chart->set_pen(index, pen);
    const QString colour = color_to_hex_text(pen.color());
    // The chart can have more series than there are boxes when build_layout returned early.
    if (index < m_channel_boxes.size()) {
        m_channel_boxes.at(index)->setStyleSheet(k_box_style.arg(colour));
        m_row_labels[0].at(index)->setStyleSheet(k_label_style.arg(colour));
    }
}

void CQvChartGroup::set_pens(const QList<QPen> &pens)
{
    // A list of the wrong length changes no pen at all, rather than the first few.
    if (pens.size() != m_chart->series_count()) {
        qDebug() << "input para pen_lst count should equal series_list count";
        return;
    }
    for (int i = 0; i < pens.size(); ++i)
        set_pen(i, pens.at(i));
}

// The value of a mode is its position in the list: "A", "B" become 0 and 1. False means there is
// no main layout to place the combo in, though the combo itself then exists.
bool CQvChartGroup::create_mode_combo(const QStringList &modes)
{
    m_mode_entries.clear();
    for (int i = 0; i < modes.size(); ++i)
        m_mode_entries.append(qMakePair(static_cast<quint32>(i), modes.at(i)));

    if (!m_mode_combo) {
        m_mode_combo = new CQvComboBox(nullptr, QString(), QString(), false, false, false, 0, m_mode_entries, QString(),
                                       0, 0, false, 0);
    } else {
        m_mode_combo->set_items(m_mode_entries);
    }
    m_mode_combo->set_signal_enabled(true);
    // The unique connection keeps a repeated call from forwarding each change twice.
    connect(m_mode_combo, &CQvComboBox::m_value_changed, this, &CQvChartGroup::m_mode_changed, Qt::UniqueConnection);

    if (!m_main_layout)
        return false;
    // The left column is the main layout's first item: build it again with
    // the combo on top.
    if (QLayoutItem *old = m_main_layout->takeAt(0)) {
        // A nested layout is its own layout item, so old and old_column are the same object and
        // deleteLater alone releases it. Deleting the items taken out of it frees only their
        // placement, not the widgets, which go into the new column.
        if (QLayout *old_column = old->layout()) {
            while (QLayoutItem *item = old_column->takeAt(0))
                delete item;
            old_column->deleteLater();
        } else {
            delete old;
        }
    }
    m_main_layout->addLayout(build_left_column(), 0, 0, 10, 1, Qt::AlignTop);
    return true;
}

// Looks the name up in the stored entries and selects by value. False when there is no combo yet
// or no entry has this name; of equal names the first wins.
bool CQvChartGroup::set_mode(const QString &name)
{
    if (!m_mode_combo)
        return false;
    for (const auto &entry : qAsConst(m_mode_entries)) {
        if (entry.second == name) {
            m_mode_combo->set_value(entry.first);
            return true;
        }
    }
    return false;
}

QString CQvChartGroup::mode_text() const
{
    return m_mode_combo ? m_mode_combo->text() : QString();
}

void CQvChartGroup::update_statistics()
{
    if (!m_statistics_visible)
        return;
    const QList<double> values = m_chart->stat_values();
    // Every series had points at the last update, so entry i is series i.
    if (values.size() != m_chart->series_count())
        return;
    const QList<double> minimums = m_chart->stat_minimums();
    const QList<double> maximums = m_chart->stat_maximums();
    const QList<double> averages = m_chart->stat_averages();
    const QList<double> deviations = m_chart->stat_deviations();
    // Digits count significant figures, not decimals: with 3, 3.14159 becomes "3.14" and 1234.5
    // becomes "1.23e+03".
    auto text = [](double v, quint8 digits) { return QString::number(v, 'g', digits); };
    for (int i = 0; i < m_channel_boxes.size() && i < values.size(); ++i) {
        // Rows of unchecked channels are hidden; their texts stay old until an update after they
        // are checked again.
        if (!m_channel_boxes.at(i)->isChecked())
            continue;
        m_row_labels[1].at(i)->setText(text(values.at(i), m_digits.value));
        m_row_labels[2].at(i)->setText(text(minimums.at(i), m_digits.minimum));
        m_row_labels[3].at(i)->setText(text(maximums.at(i), m_digits.maximum));
        m_row_labels[4].at(i)->setText(text(averages.at(i), m_digits.average));
        m_row_labels[5].at(i)->setText(text(maximums.at(i) - minimums.at(i), m_digits.peak_peak));
        m_row_labels[6].at(i)->setText(text(deviations.at(i), m_digits.deviation));
    }
}

void CQvChartGroup::start_timer()
{
    // Tells pause_on_clicked that there is a timer to stop and restart.
    m_timer_running = true;
    m_timer->start();
}

void CQvChartGroup::stop_timer()
{
    m_timer->stop();
}

void CQvChartGroup::set_timer_interval(int milliseconds)
{
    m_timer->setInterval(milliseconds);
}

// Listeners receive a pointer to the one m_signal member, which the next call overwrites, so a
// listener that needs the values later must copy them. The member is filled even while sending is
// disabled.
void CQvChartGroup::emit_signal(quint32 value, const QString &text)
{
    m_signal.value = value;
    m_signal.text = text;
    if (m_signal_enabled)
        emit m_value_changed(&m_signal);
}

void CQvChartGroup::pause_on_clicked()
{
    m_paused = m_pause_box->isChecked();
    // Reported before the timer check, so listeners hear of the click even when the timer was
    // never started.
    emit_signal(m_paused ? 1 : 0, m_pause_box->text());
    if (!m_timer_running)
        return;
    if (m_paused)
        m_timer->stop();
    else
        m_timer->start();
    m_chart->set_paused(m_paused);
}

// Runs for clicks and for setChecked alike, and finds its channel through sender(), so a direct
// call without a sending check box does nothing.
void CQvChartGroup::channel_on_toggled(bool state)
{
    auto *box = qobject_cast<QCheckBox *>(sender());
    if (!box)
        return;
    emit_signal(state ? 1 : 0, box->text());
    if (QAbstractSeries *curve = m_box_to_curve.value(box))
        curve->setVisible(state);
    const int row = m_channel_boxes.indexOf(box);
    if (row >= 0) {
        for (auto &column : m_row_labels)
            column.at(row)->setVisible(state);
    }
    if (m_chart->is_live_mode()) {
        // Refresh stays on while at least one channel is checked: unchecking one of two checked
        // boxes keeps it on, unchecking the last turns it off.
        bool any = state;
        for (QCheckBox *other : qAsConst(m_channel_boxes))
            any = any || other->isChecked();
        m_chart->set_refresh_enabled(any);
    }
}

void CQvChartGroup::timer_on_timeout()
{
    update_statistics();
}
