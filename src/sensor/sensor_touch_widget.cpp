/*
 * Builds the children of a touch widget and reports CS picks. rebuild() schedules the old children
 * for deletion, empties the lists and has the subclass hooks refill them through the add helpers.
 * The hooks must add edits and combos in the same order, because emit_cs_changed_signal() finds
 * the sending combo's index and reads the channel number from the edit at that index.
 */
#include "sensor/sensor_touch_widget.h"

#include <QComboBox>
#include <QGraphicsLayout>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QtCharts/QChart>
#include <QtCharts/QChartView>
#include <QtCharts/QPieSeries>

using namespace QtCharts;

namespace {

const QSize k_field_size(60, 30);
const QString k_picker_style = QStringLiteral("QComboBox { padding-left: 0px; padding-right: 0px; }"
                                              "QComboBox QLineEdit { border: none; padding: 0px; }");

}  // namespace

// Builds nothing yet: the hooks are pure virtual here, so the subclass constructor has to call
// rebuild().
CQvSensorTouchWidget::CQvSensorTouchWidget(QWidget *parent, quint8 start_channel, quint8 cs_count)
    : QWidget(parent), m_start_channel(start_channel), m_cs_count(cs_count)
{
}

void CQvSensorTouchWidget::rebuild()
{
    // The names are listed in pin order, so a combo's item index is the CS number that the signal
    // carries.
    QStringList cs_names;
    for (int k = 0; k < m_cs_count; ++k)
        cs_names << QStringLiteral("CS%1").arg(k);

    // deleteLater() keeps the old children alive until control is back in the event loop, so a
    // rebuild triggered by one of them does not destroy it during its own signal.
    for (QLabel *label : qAsConst(m_channel_labels))
        label->deleteLater();
    for (QLineEdit *edit : qAsConst(m_channel_edits))
        edit->deleteLater();
    for (QComboBox *combo : qAsConst(m_cs_combos))
        combo->deleteLater();
    for (QWidget *pattern : qAsConst(m_patterns))
        pattern->deleteLater();
    // A combo that goes away must not report anything any more.
    for (QComboBox *combo : qAsConst(m_cs_combos))
        combo->disconnect(this);
    m_channel_labels.clear();
    m_channel_edits.clear();
    m_cs_combos.clear();
    m_patterns.clear();

    // Channels come before the pattern because a later child is stacked above its earlier
    // siblings: the pattern covers the bars where they overlap.
    build_channels(cs_names);
    build_pattern();
    setFixedSize(widget_size());
}

QLabel *CQvSensorTouchWidget::add_channel_label(const QRect &geometry, const QString &style, const QString &text)
{
    auto *label = new QLabel(text, this);
    label->setGeometry(geometry);
    if (!style.isEmpty())
        label->setStyleSheet(style);
    if (!text.isEmpty())
        label->setAlignment(Qt::AlignCenter);
    label->show();
    m_channel_labels.append(label);
    return label;
}

QLineEdit *CQvSensorTouchWidget::add_channel_edit(const QPoint &pos, int channel)
{
    // The text is also data: emit_cs_changed_signal() reads the number back, so the prefix must
    // match the one split off there.
    auto *edit = new QLineEdit(QStringLiteral("CH%1").arg(channel), this);
    edit->setAlignment(Qt::AlignCenter);
    edit->setEnabled(false);
    edit->setGeometry(QRect(pos, k_field_size));
    edit->setFixedSize(k_field_size);
    edit->show();
    m_channel_edits.append(edit);
    return edit;
}

QComboBox *CQvSensorTouchWidget::add_cs_combo(const QPoint &pos, const QStringList &cs_names)
{
    auto *combo = new QComboBox(this);
    auto *view = new QListWidget(combo);
    for (const QString &name : cs_names) {
        auto *item = new QListWidgetItem(name, view);
        item->setData(Qt::TextAlignmentRole, int(Qt::AlignCenter));
    }
    // QComboBox needs the list widget's model set before the list widget becomes its view.
    combo->setModel(view->model());
    combo->setView(view);
    // A combo box has no alignment setting for its shown text; the read-only line edit centres it
    // and still blocks typing.
    auto *line_edit = new QLineEdit(combo);
    line_edit->setReadOnly(true);
    line_edit->setAlignment(Qt::AlignCenter);
    combo->setLineEdit(line_edit);
    // The picker is small: the program's style sheet pads combo boxes beside
    // their arrow and gives line edits a frame and padding, which would leave
    // a pin name no room. Here the text takes all but the arrow.
    combo->setStyleSheet(k_picker_style);
    combo->setGeometry(QRect(pos, k_field_size));
    combo->setFixedSize(k_field_size);
    combo->show();
    m_cs_combos.append(combo);
    // Connected after the items are in, so that the initial selection of the first one is not
    // reported as a pick.
    connect(combo, SIGNAL(currentIndexChanged(int)), this, SLOT(emit_cs_changed_signal(int)));
    return combo;
}

void CQvSensorTouchWidget::add_pattern(QWidget *pattern)
{
    pattern->show();
    m_patterns.append(pattern);
}

QPieSeries *CQvSensorTouchWidget::add_pie_pattern(qreal hole_size)
{
    auto *series = new QPieSeries;
    series->setHoleSize(hole_size);
    auto *chart = new QChart;
    chart->legend()->hide();
    chart->setMargins(QMargins(0, 0, 0, 0));
    chart->layout()->setContentsMargins(0, 0, 0, 0);
    chart->setBackgroundRoundness(10);
    chart->setBackgroundVisible(false);
    // The chart takes ownership of the series and the view that of the chart, so the returned
    // series lives no longer than the view, which rebuild() discards.
    chart->addSeries(series);
    chart->setPlotArea(QRectF(0, 0, 280, 280));
    auto *view = new QChartView(chart, this);
    view->setStyleSheet(QStringLiteral("background:transparent;"));
    view->setGeometry(0, 0, 280, 280);
    add_pattern(view);
    return series;
}

void CQvSensorTouchWidget::emit_cs_changed_signal(int index)
{
    // An index of -1 means that the combo has no current item.
    if (index < 0)
        return;
    // sender() is null on a direct call, and a combo already dropped from the list gives row -1;
    // both end without a signal.
    auto *combo = qobject_cast<QComboBox *>(sender());
    const int row = m_cs_combos.indexOf(combo);
    if (!combo || row < 0 || row >= m_channel_edits.size())
        return;
    // "CH12" splits into an empty part and "12", so the last part is the number.
    const QString number = m_channel_edits.at(row)->text().split(QStringLiteral("CH")).last();
    emit m_sig_cs_changed(static_cast<uchar>(number.toUInt()), static_cast<uchar>(index));
}
