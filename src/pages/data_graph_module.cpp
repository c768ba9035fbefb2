/*
 * Builds and runs a panel of charts: buttons show or hide each chart, and boxes, combos and lamps
 * control or follow what is drawn. The values come from histories the panel only points to. The
 * owner fills them and calls update_charts, which converts the raw numbers and plots them whole.
 * Control goes the other way: a click changes the panel's state, is logged and is then emitted to
 * the owner, which starts, stops or clears the reading. Construction has a fixed order: entries
 * first, then start states, layout and at last the connections. While the panel sets check boxes
 * itself, it takes the matching connections off for a time.
 */
#include "pages/data_graph_module.h"

#include "core/convert.h"
#include "core/global_consts.h"
#include "core/global_function.h"
#include "pages/pages_pictures.h"
#include "widgets/check_button.h"
#include "widgets/int_spin_box.h"
#include "widgets/status_button.h"

#include <QCheckBox>
#include <QComboBox>
#include <QEvent>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QScrollBar>
#include <QVBoxLayout>
#include <QtCharts/QLineSeries>

#include <cstring>

namespace {

const QString k_icon_reset = QStringLiteral(":/image/Resource/Image/reset.ico");
const QString k_icon_start = QStringLiteral(":/image/Resource/Image/start.png");
const QString k_icon_stop = QStringLiteral(":/image/Resource/Image/stop.png");
// Year first and zero-padded, so the texts sort in time order, and free of characters that a file
// name cannot hold.
const QString k_time_format = QStringLiteral("yyyyMMdd_hhmmss");
constexpr int k_button_height = 26;

// Chart buttons the left column shows without scrolling.
constexpr int k_buttons_in_full = 6;

// The area belongs to the parent; the caller still has to set the content widget. Being resizable,
// the area stretches that content to its own size, and scroll bars come up once the content needs
// more room.
QScrollArea *plain_scroll_area(QWidget *parent)
{
    auto *area = new QScrollArea(parent);
    area->setFrameShape(QFrame::NoFrame);
    area->setBackgroundRole(QPalette::Base);
    area->setWidgetResizable(true);
    return area;
}

// Significant digits of the statistics columns: the bytes of the two
// numbers in memory order.
SQvStatisticsPrecision precision_of(int precisions, quint16 more_precisions)
{
    // On a little-endian machine 0x04030201 gives value 1, minimum 2, maximum 3 and average 4
    // digits, and 0x0605 in the second number gives peak_peak 5 and deviation 6. The copy needs an
    // int of four bytes.
    quint8 bytes[4];
    std::memcpy(bytes, &precisions, sizeof bytes);
    quint8 more[2];
    std::memcpy(more, &more_precisions, sizeof more);
    SQvStatisticsPrecision digits;
    digits.value = bytes[0];
    digits.minimum = bytes[1];
    digits.maximum = bytes[2];
    digits.average = bytes[3];
    digits.peak_peak = more[0];
    digits.deviation = more[1];
    return digits;
}

}  // namespace

// The parent doubles as the owner that the conversion functions receive. The chart and status
// descriptions are copied, but the histories in them stay pointers, so whoever owns those lists
// must keep them alive for as long as the panel draws.
CQvDataGraphModule::CQvDataGraphModule(QWidget *parent, CQvGlobalFunction *global, const QString &name,
                                       const QList<SQvGraphChartInfo> &charts,
                                       const QList<SQvGraphStatusInfo> &status_infos, const SQvChartAxisCfg &x_axis,
                                       quint16 data_bits, bool mode_control, bool expand_buttons,
                                       quint16 statistics_limit, bool unused, bool save_bit_control, quint16 save_bit,
                                       bool signed_display, bool channel_column, int precisions,
                                       quint16 more_precisions, const QString &shown_icon, const QString &hidden_icon,
                                       const QString &shown_style, const QString &hidden_style, bool all_curves_box,
                                       bool chart_area_only, bool open_button)
    : QWidget(parent),
      m_owner(parent),
      m_global(global),
      m_name(name.isEmpty() ? g_text_default_state : name),
      m_chart_infos(charts),
      m_status_infos(status_infos),
      m_x_axis(x_axis),
      m_data_bits(data_bits),
      m_mode_control(mode_control),
      m_expand_buttons(expand_buttons),
      m_statistics_limit(statistics_limit),
      m_save_bit_control(save_bit_control),
      m_signed_display(signed_display),
      m_channel_column(channel_column),
      m_digits(precision_of(precisions, more_precisions)),
      m_shown_icon(shown_icon),
      m_hidden_icon(hidden_icon),
      m_all_curves_box(all_curves_box),
      m_chart_area_only(chart_area_only),
      m_open_button(open_button),
      m_save_bit(save_bit)
{
    // The owners pass a style for shown and for hidden charts; the buttons
    // tell the two apart by their icons.
    Q_UNUSED(unused)
    Q_UNUSED(shown_style)
    Q_UNUSED(hidden_style)
    qv_init_pages_pictures();
    // Comes last because it reads nearly all the members set above: the chart infos, the digits,
    // the icons and the switches that decide which controls exist.
    build_widgets();
}

CQvDataGraphModule::~CQvDataGraphModule() = default;

// --- construction

void CQvDataGraphModule::build_widgets()
{
    // All the controls are made here, wanted or not, as children of the panel. One that gets no
    // place in the layout later has to be hidden, or it would show in the panel's top left corner.
    m_cmb_mode = new QComboBox(this);
    m_btn_expand = new QPushButton(QStringLiteral("Expand"), this);
    m_btn_collapse = new QPushButton(QStringLiteral("Collapse"), this);
    m_btn_clear = new QPushButton(QStringLiteral("Clear"), this);
    m_btn_start = new QPushButton(QStringLiteral("Start"), this);
    m_btn_open = new QPushButton(QStringLiteral("Open"), this);
    m_chk_record = new QCheckBox(QStringLiteral("Record"), this);
    m_lbl_record = new QLabel(this);
    m_active = false;
    m_refreshing = false;
    m_status_shown = false;
    m_log_chart_toggles = true;
    m_status_width = 0;

    // One box for each distinct curve name, in the order of first appearance: charts with the
    // curves A, B and B, C give the boxes A, B, C. The box B then stands for the curve B of both
    // charts.
    if (m_channel_column) {
        QStringList names;
        for (const SQvGraphChartInfo &chart : qAsConst(m_chart_infos)) {
            for (const SQvGraphCurveInfo &curve : chart.curves) {
                if (!names.contains(curve.plot_item.name)) {
                    names << curve.plot_item.name;
                }
            }
        }
        for (const QString &curve_name : qAsConst(names)) {
            m_channel_boxes << new QCheckBox(curve_name, this);
        }
        m_chk_channels_all = new QCheckBox(QStringLiteral("All"), this);
    }
    if (m_all_curves_box) {
        m_chk_all_curves = new QCheckBox(QStringLiteral("All"), this);
        m_chk_all_curves->setToolTip(QStringLiteral("Select all Curves"));
    }

    const quint32 first = m_signed_display ? 1 : 2;
    m_spn_save_bit = new CQvIntSpinBox(this, QString(), true, QString(), QString(), 8, false, first, 1,
                                       static_cast<qint32>(first), m_data_bits, m_save_bit, false);

    // The order counts. build_charts fills m_entries, from which the grid columns and the start
    // states of the boxes are taken, and build_status_groups makes the Status box that the control
    // bar places later.
    build_charts();
    collect_conversions();
    update_grid_columns();
    build_status_groups();
    style_controls();

    // Without charts there is neither a layout nor a connection, so the panel's own slots hear
    // nothing from its buttons, nor from the click that set_refreshing emits.
    if (m_entries.isEmpty()) {
        // Nothing to show: the controls stay hidden children of the panel.
        for (QWidget *widget : findChildren<QWidget *>(QString(), Qt::FindDirectChildrenOnly)) {
            widget->hide();
        }
        return;
    }
    build_layout();
    connect_controls();
}

void CQvDataGraphModule::build_charts()
{
    m_chart_content = new QWidget(this);
    m_chart_grid = new QGridLayout(m_chart_content);
    for (const SQvGraphChartInfo &chart : qAsConst(m_chart_infos)) {
        SQvGraphChartEntry entry;
        // Both states carry the same text; the icon alone tells a shown chart (1) from a hidden
        // one (0). The button starts at 0, which matches the group hidden below and the empty list
        // of shown charts.
        const QString text = QStringLiteral("Show/Hide ") + chart.name;
        QMap<quint8, SQvCheckLook> looks;
        looks.insert(1, SQvCheckLook{text, m_shown_icon, QString()});
        looks.insert(0, SQvCheckLook{text, m_hidden_icon, QString()});
        entry.button = new CQvCheckButton(this, chart.name, looks, 0);
        entry.button->setCheckable(true);
        entry.button->setFixedHeight(k_button_height);

        QList<SQvPlotItem> items;
        for (const SQvGraphCurveInfo &curve : chart.curves) {
            items << curve.plot_item;
        }
        entry.group = new CQvChartGroup(m_chart_content, chart.name, items, false, false, false, false, 1000, m_x_axis,
                                        chart.y_axis, m_digits, false, true);
        entry.group->hide();

        // A single mode needs no combo box, so its name is kept in the entry and chart_conversion
        // falls back on it. With several modes the group holds the choice. With none the values
        // are drawn without a conversion.
        if (chart.mode_names.size() == 1) {
            entry.fixed_mode = chart.initial_mode;
        } else if (chart.mode_names.size() > 1) {
            entry.group->create_mode_combo(chart.mode_names);
            entry.group->set_mode(chart.initial_mode);
        }
        // In the order of the plot items above: update_charts hands over one value list per
        // history, and the position in the list is what ties values to a curve.
        for (const SQvGraphCurveInfo &curve : chart.curves) {
            entry.histories << curve.history;
        }
        m_entries << entry;
    }
}

void CQvDataGraphModule::collect_conversions()
{
    // The first function found under a name serves the whole panel. A later curve with the same
    // name and another function does not replace it, so one mode name has to mean the same
    // conversion in all charts.
    for (const SQvGraphChartInfo &chart : qAsConst(m_chart_infos)) {
        for (const SQvGraphCurveInfo &curve : chart.curves) {
            for (const SQvGraphConversion &conversion : curve.conversions) {
                if (!conversion.name.isEmpty() && !m_conversions.contains(conversion.name)) {
                    m_conversions.insert(conversion.name, conversion.function);
                }
            }
        }
    }
}

void CQvDataGraphModule::update_grid_columns()
{
    // Counts all charts, shown or not, so the grid keeps its width while charts are switched: 1
    // chart gives one column, 2 to 4 give two, 5 or more give three.
    const int count = m_entries.size();
    if (count <= 1) {
        m_grid_columns = 1;
    } else if (count <= 4) {
        m_grid_columns = 2;
    } else {
        m_grid_columns = 3;
    }
}

void CQvDataGraphModule::build_status_groups()
{
    // Without status infos the Status box, the lamp box and later the status area are not made.
    // The code that places or connects them therefore tests their pointers first.
    if (m_status_infos.isEmpty()) {
        return;
    }
    m_chk_status = new QCheckBox(QStringLiteral("Status"), this);
    m_chk_status->setToolTip(QStringLiteral("Turn on status"));
    m_status_box = new QWidget(this);
    for (const SQvGraphStatusInfo &info : qAsConst(m_status_infos)) {
        SQvGraphStatusGroup group;
        group.title = info.title;
        group.histories = info.histories;
        // One lamp per history, at the same index; update_charts relies on that pairing. The list
        // of names may be shorter, and lamps beyond its end get no tool tip.
        for (int i = 0; i < info.histories.size(); ++i) {
            auto *lamp = new CQvStatusButton(nullptr, QString(), 20, 1, 0, info.lamp_text, 1,
                                             static_cast<qint32>(m_data_bits), 100000);
            lamp->setParent(m_status_box);
            if (i < info.lamp_names.size()) {
                lamp->setToolTip(info.lamp_names.at(i));
            }
            group.lamps << lamp;
        }
        // The widest group sets the width of the whole area: groups of 2 and 4 lamps need 86 and
        // 160, so 160 is kept. The cap at 65535 keeps the value within the 16-bit member.
        const int width = 37 * group.lamps.size() + 12;
        if (width > m_status_width) {
            m_status_width = static_cast<quint16>(qMin(width, 0xFFFF));
        }
        m_status_groups << group;
    }
}

QStringList CQvDataGraphModule::collect_mode_names() const
{
    // Each mode name once, in the order in which the charts bring it. The panel's combo box
    // therefore can offer a mode that some charts do not have; chart_mode_on_changed skips those
    // charts.
    QStringList names;
    for (const SQvGraphChartInfo &chart : m_chart_infos) {
        for (const QString &mode : chart.mode_names) {
            if (!names.contains(mode)) {
                names << mode;
            }
        }
    }
    return names;
}

void CQvDataGraphModule::style_controls()
{
    m_chart_grid->setHorizontalSpacing(0);
    m_chart_grid->setVerticalSpacing(0);
    // Filling an empty combo box selects its first item and emits the index change. No slot is
    // connected yet, so the start modes of the charts are neither overwritten nor logged as a
    // switch.
    m_cmb_mode->addItems(collect_mode_names());
    m_cmb_mode->setFixedWidth(80);
    for (QPushButton *button : {m_btn_expand, m_btn_collapse, m_btn_clear, m_btn_start, m_btn_open}) {
        button->setFixedHeight(k_button_height);
    }
    m_btn_clear->setIcon(QIcon(k_icon_reset));
    m_btn_clear->setToolTip(QStringLiteral("Clear the history data"));
    m_btn_start->setIcon(QIcon(k_icon_start));
    m_btn_open->setToolTip(QStringLiteral("Open the record files path"));
    m_chk_record->setToolTip(QStringLiteral("Turn on real-time data saving"));
    // The width the text asks for is ignored, so a long record text cannot widen the panel.
    // set_record_label puts the whole text into the tool tip as well.
    m_lbl_record->setSizePolicy(QSizePolicy::Ignored, QSizePolicy::Preferred);
    m_lbl_record->setMinimumWidth(80);
    m_spn_save_bit->setFixedWidth(80);
    if (m_chk_channels_all != nullptr) {
        m_chk_channels_all->setToolTip(QStringLiteral("Check all curves of all charts"));
    }
    for (QCheckBox *box : qAsConst(m_channel_boxes)) {
        box->setToolTip(QStringLiteral("check %1").arg(box->text()));
        // The colour of the first series of that name over all charts.
        for (const SQvGraphChartEntry &entry : qAsConst(m_entries)) {
            bool found = false;
            for (QtCharts::QLineSeries *series : entry.group->chart()->series_list()) {
                if (series->name() == box->text()) {
                    box->setStyleSheet(
                        QStringLiteral("QCheckBox { color: %1 }").arg(color_to_hex_text(series->color())));
                    found = true;
                    break;
                }
            }
            if (found) {
                break;
            }
        }
        // Taken from the charts' own boxes, so the column starts out in agreement with them. The
        // "All" box below is worked out from these boxes and so has to follow this loop.
        box->setChecked(all_group_boxes_checked(box->text()));
    }
    if (m_chk_channels_all != nullptr) {
        bool all = true;
        for (QCheckBox *box : qAsConst(m_channel_boxes)) {
            all = all && box->isChecked();
        }
        m_chk_channels_all->setChecked(all);
    }
    if (m_chk_all_curves != nullptr) {
        bool all = true;
        for (const SQvGraphChartEntry &entry : qAsConst(m_entries)) {
            for (QCheckBox *box : entry.group->channel_check_boxes()) {
                all = all && box->isChecked();
            }
        }
        m_chk_all_curves->setChecked(all);
    }
}

QWidget *CQvDataGraphModule::build_control_bar()
{
    // Needs m_control_box to exist as the parent. The controls were made as children of the panel;
    // adding them to this row moves them into the bar.
    auto *bar = new QWidget(m_control_box);
    auto *row = new QGridLayout(bar);
    row->setContentsMargins(0, 0, 0, 0);
    int column = 0;
    // Each call takes the next column, so a control that is left out leaves no gap and the order
    // of the calls is the order on the screen.
    auto place = [row, &column](QWidget *widget) { row->addWidget(widget, 0, column++, Qt::AlignCenter); };
    if (m_mode_control) {
        place(new QLabel(QStringLiteral("Mode"), bar));
        place(m_cmb_mode);
    } else {
        // Not placed, so it must be hidden; it still holds the mode names and stays a child of the
        // panel.
        m_cmb_mode->hide();
    }
    if (m_save_bit_control) {
        place(new QLabel(QStringLiteral("Save Bit"), bar));
        place(m_spn_save_bit);
    } else {
        m_spn_save_bit->hide();
    }
    if (m_chk_all_curves != nullptr) {
        place(m_chk_all_curves);
    }
    if (m_chk_status != nullptr) {
        place(m_chk_status);
    }
    place(m_chk_record);
    place(m_btn_start);
    place(m_btn_clear);
    place(m_btn_open);
    return bar;
}

void CQvDataGraphModule::build_layout()
{
    auto *grid = new QGridLayout(this);
    // Extra width goes to the chart side, while the left column keeps the width its contents ask
    // for.
    grid->setColumnStretch(0, 0);
    grid->setColumnStretch(1, 1);

    // Left column: chart buttons, channel column, Expand and Collapse.
    m_left_column = new QGroupBox(this);
    auto *left = new QGridLayout(m_left_column);
    QScrollArea *button_area = plain_scroll_area(m_left_column);
    auto *button_list = new QWidget(button_area);
    auto *buttons = new QVBoxLayout(button_list);
    for (const SQvGraphChartEntry &entry : qAsConst(m_entries)) {
        buttons->addWidget(entry.button);
    }
    buttons->addStretch(1);
    button_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    button_area->setWidget(button_list);
    // A few chart buttons show whole; only a long list scrolls.
    const int list_height = button_list->sizeHint().height();
    const int chart_count = int(m_entries.size());
    // For 12 charts and a list 360 high, the area asks for 360 * 6 / 12 = 180, the height of about
    // six buttons. The division is reached with more than six charts, so the count is not zero
    // there.
    button_area->setMinimumHeight(chart_count <= k_buttons_in_full ? list_height
                                                                   : list_height * k_buttons_in_full / chart_count);
    // Room for the vertical scroll bar is added because the horizontal one is switched off:
    // without it the bar would cover the right edge of the buttons once the list scrolls.
    button_area->setMinimumWidth(button_list->sizeHint().width()
                                 + button_area->verticalScrollBar()->sizeHint().width());
    left->addWidget(button_area, 0, 0);
    // Counts the rows used below the button area, so that Expand and Collapse follow directly
    // whether or not there is a channel column.
    int next_row = 1;
    if (m_chk_channels_all != nullptr) {
        // A long channel column scrolls in its place instead of making the
        // page (and so the window) taller than the screen.
        QScrollArea *channel_area = plain_scroll_area(m_left_column);
        channel_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        auto *channels = new QWidget(channel_area);
        auto *column = new QVBoxLayout(channels);
        column->addWidget(m_chk_channels_all);
        for (QCheckBox *box : qAsConst(m_channel_boxes)) {
            column->addWidget(box);
        }
        column->addStretch(1);
        channel_area->setWidget(channels);
        channel_area->setMinimumWidth(channels->sizeHint().width()
                                      + channel_area->verticalScrollBar()->sizeHint().width());
        left->addWidget(channel_area, next_row++, 0);
    }
    if (m_expand_buttons) {
        auto *fold = new QVBoxLayout;
        fold->addWidget(m_btn_expand);
        fold->addWidget(m_btn_collapse);
        fold->setAlignment(Qt::AlignBottom);
        left->addLayout(fold, next_row, 0);
    } else {
        m_btn_expand->hide();
        m_btn_collapse->hide();
    }

    // Control box: the control bar on the left, the record label on the right.
    m_control_box = new QGroupBox(this);
    auto *controls = new QHBoxLayout(m_control_box);
    controls->addWidget(build_control_bar(), 0, Qt::AlignLeft);
    controls->addWidget(m_lbl_record, 1, Qt::AlignRight);

    // An empty box between the controls and the charts, for an owner that has controls of its own.
    // It stays hidden until someone shows it.
    m_extra_box = new QGroupBox(this);
    m_extra_box->hide();

    m_chart_area = plain_scroll_area(this);
    m_chart_area->setWidget(m_chart_content);

    // With the chart area alone, the left column and the control box are still built, because the
    // connections need their widgets, but they are hidden and get no place in the grid. The extra
    // box and the status area get none either.
    if (m_chart_area_only) {
        grid->addWidget(m_chart_area, 0, 0, 100, 100);
        m_left_column->hide();
        m_control_box->hide();
    } else {
        // The wide spans fix the positions: column 0 is the left column, 1 to 98 hold the controls
        // and charts, and 99 is left free for the status area, which may be missing.
        grid->addWidget(m_left_column, 0, 0, 100, 1);
        grid->addWidget(m_control_box, 0, 1, 1, 98);
        grid->addWidget(m_extra_box, 1, 1, 1, 98);
        grid->addWidget(m_chart_area, 2, 1, 99, 98);
    }
    if (!m_open_button) {
        m_btn_open->hide();
    }
    build_status_area();
    if (m_status_area != nullptr && !m_chart_area_only) {
        grid->addWidget(m_status_area, 0, 99, 100, 1);
    }

    // The filter goes on the viewport because that is where a scroll area receives its wheel
    // events. Installed after the area's own filter, it is asked first and can stop the scrolling.
    m_chart_area->viewport()->installEventFilter(this);
    if (m_status_area != nullptr) {
        m_status_area->viewport()->installEventFilter(this);
    }
}

void CQvDataGraphModule::build_status_area()
{
    if (m_status_box == nullptr) {
        return;
    }
    m_status_area = plain_scroll_area(this);
    m_status_area->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    m_status_area->setFixedWidth(m_status_width);
    auto *form = new QGridLayout(m_status_box);
    int row = 0;
    for (const SQvGraphStatusGroup &group : qAsConst(m_status_groups)) {
        auto *title = new QLabel(group.title, m_status_box);
        title->setAlignment(Qt::AlignCenter);
        title->setStyleSheet(QStringLiteral("background-color: lightgray"));
        title->setFixedHeight(k_button_height);
        form->addWidget(title, row++, 0);
        auto *lamps = new QHBoxLayout;
        for (CQvStatusButton *lamp : group.lamps) {
            lamps->addWidget(lamp);
        }
        form->addLayout(lamps, row++, 0);
    }
    // The empty row after the last group takes the spare height, which keeps the titles and lamps
    // together at the top.
    form->setRowStretch(row, 1);
    m_status_area->setWidget(m_status_box);
    // Matches m_status_shown, which starts as false; status_on_clicked changes the two together.
    m_status_area->hide();
}

void CQvDataGraphModule::connect_controls()
{
    // Runs after all start states are set, so that building the panel neither logs actions nor
    // sends signals to the owner through these slots.
    connect_group_channels(true);
    connect_panel_channels(true);
    if (m_chk_all_curves != nullptr) {
        connect(m_chk_all_curves, &QCheckBox::clicked, this, &CQvDataGraphModule::chk_chart_channels_on_clicked);
    }
    connect(m_btn_expand, &QPushButton::clicked, this, &CQvDataGraphModule::btn_select_all_on_clicked);
    connect(m_btn_collapse, &QPushButton::clicked, this, &CQvDataGraphModule::btn_clear_all_on_clicked);
    connect(m_btn_clear, &QPushButton::clicked, this, &CQvDataGraphModule::btn_clear_cache_on_clicked);
    connect(m_btn_start, &QPushButton::clicked, this, &CQvDataGraphModule::btn_start_on_clicked);
    connect(m_btn_open, &QPushButton::clicked, this, &CQvDataGraphModule::btn_open_record_path_on_clicked);
    connect(m_spn_save_bit, &CQvIntSpinBox::m_value_changed, this, &CQvDataGraphModule::spn_save_bit_on_changed);
    // The same slot serves this combo box and the combo boxes of the chart groups; it tells them
    // apart by the sender.
    connect(m_cmb_mode, QOverload<int>::of(&QComboBox::currentIndexChanged), this,
            &CQvDataGraphModule::chart_mode_on_changed);
    // The toggled signal also comes when code sets the box, so a recording switched by the program
    // takes the same path as one switched by the user. The Status box below is connected in the
    // same way.
    connect(m_chk_record, &QCheckBox::toggled, this, &CQvDataGraphModule::chk_record_on_clicked);
    for (const SQvGraphChartEntry &entry : qAsConst(m_entries)) {
        connect(entry.button, &CQvCheckButton::m_value_changed, this, &CQvDataGraphModule::on_clicked);
        connect(entry.group, &CQvChartGroup::m_mode_changed, this, &CQvDataGraphModule::chart_mode_on_changed);
    }
    if (m_status_area != nullptr) {
        connect(m_chk_status, &QCheckBox::toggled, this, &CQvDataGraphModule::status_on_clicked);
    }
}

// The groups' channel boxes report to the handler of the channel column or
// of the all-curves box.
void CQvDataGraphModule::connect_group_channels(bool on)
{
    // Switched off around changes the panel makes to the groups' boxes, so that their reports do
    // not come back and get logged one by one as choices of the user. Calls must alternate between
    // off and on: connecting twice would run the handler twice for each report.
    for (const SQvGraphChartEntry &entry : qAsConst(m_entries)) {
        if (m_channel_column) {
            if (on) {
                connect(entry.group, &CQvChartGroup::m_value_changed, this,
                        &CQvDataGraphModule::chk_channel_status_on_changed);
            } else {
                disconnect(entry.group, &CQvChartGroup::m_value_changed, this,
                           &CQvDataGraphModule::chk_channel_status_on_changed);
            }
        }
        if (m_chk_all_curves != nullptr) {
            if (on) {
                connect(entry.group, &CQvChartGroup::m_value_changed, this,
                        &CQvDataGraphModule::chk_chart_curves_on_clicked);
            } else {
                disconnect(entry.group, &CQvChartGroup::m_value_changed, this,
                           &CQvDataGraphModule::chk_chart_curves_on_clicked);
            }
        }
    }
}

// The channel column's boxes and its "All".
void CQvDataGraphModule::connect_panel_channels(bool on)
{
    // Must be paired like connect_group_channels: a second call with true without one with false
    // between them would make each click count twice.
    for (QCheckBox *box : qAsConst(m_channel_boxes)) {
        if (on) {
            connect(box, &QCheckBox::clicked, this, &CQvDataGraphModule::chk_channels_on_clicked);
        } else {
            disconnect(box, &QCheckBox::clicked, this, &CQvDataGraphModule::chk_channels_on_clicked);
        }
    }
    if (m_chk_channels_all != nullptr) {
        if (on) {
            connect(m_chk_channels_all, &QCheckBox::clicked, this, &CQvDataGraphModule::chk_chart_channels_on_clicked);
        } else {
            disconnect(m_chk_channels_all, &QCheckBox::clicked, this,
                       &CQvDataGraphModule::chk_chart_channels_on_clicked);
        }
    }
}

// --- for the owner

void CQvDataGraphModule::update_charts()
{
    // Draws the whole histories anew on each call, so the cost grows with their length and with
    // the number of charts shown. Hidden charts cost nothing here; they catch up when the next
    // call finds them shown.
    const int count = m_entries.size();
    for (quint16 index : qAsConst(m_shown_charts)) {
        if (index >= count) {
            continue;
        }
        const SQvGraphChartEntry &entry = m_entries.at(index);
        // A paused chart keeps the curves it has, while its histories may go on growing. Its
        // statistics are still refreshed below.
        if (!entry.group->is_paused()) {
            // One look-up of the chart's conversion for all its values.
            const FQvGraphConversion conversion = chart_conversion(entry);
            QList<QList<double>> lists;
            lists.reserve(entry.histories.size());
            for (const QList<quint32> *history : entry.histories) {
                QList<double> values;
                // A missing history still adds an empty list; leaving it out would shift the
                // values of all later curves to the wrong series.
                if (history != nullptr) {
                    values.reserve(history->size());
                    for (quint32 raw : *history) {
                        values << chart_value(conversion, raw);
                    }
                }
                lists << values;
            }
            entry.group->chart()->plot_values(lists);
        }
        entry.group->update_statistics();
    }
    if (!m_status_groups.isEmpty() && m_status_shown) {
        for (const SQvGraphStatusGroup &group : qAsConst(m_status_groups)) {
            for (int i = 0; i < group.lamps.size() && i < group.histories.size(); ++i) {
                const QList<quint32> *history = group.histories.at(i);
                // A lamp follows the last value of its history and keeps its state while there is
                // none. With the history in m_held_lamps a last value of 0 is shown as 1, while 5
                // stays 5; a history that is not held shows its 0.
                if (history != nullptr && !history->isEmpty()) {
                    const quint32 value = history->last();
                    group.lamps.at(i)->set_value(value == 0 && m_held_lamps.contains(history) ? 1 : value);
                }
            }
        }
    }
}

FQvGraphConversion CQvDataGraphModule::chart_conversion(const SQvGraphChartEntry &entry) const
{
    // The mode chosen in the group comes first. If it is empty or has no known function, the fixed
    // mode of a chart with a single mode is tried. A null result is valid and tells chart_value to
    // do without a conversion.
    const QString mode = entry.group->mode_text();
    if (!mode.isEmpty()) {
        const FQvGraphConversion function = m_conversions.value(mode, nullptr);
        if (function != nullptr) {
            return function;
        }
    }
    if (!entry.fixed_mode.isEmpty()) {
        return m_conversions.value(entry.fixed_mode, nullptr);
    }
    return nullptr;
}

double CQvDataGraphModule::chart_value(FQvGraphConversion conversion, quint32 raw) const
{
    if (conversion != nullptr) {
        // The function gets the owner because the panel does not know what a conversion depends
        // on, such as the data width of a page.
        return conversion(m_owner, raw);
    }
    // The fallback for charts without a conversion. The data width is passed on as 8 bits, so it
    // has to stay below 256. A double holds any 32-bit number exactly, so nothing is rounded in
    // either branch.
    if (m_signed_display) {
        return static_cast<double>(to_signed_value(static_cast<quint8>(m_data_bits & 0xFF), raw));
    }
    return static_cast<double>(raw);
}

void CQvDataGraphModule::clear_charts()
{
    // Empties the drawn curves of all charts, hidden and paused ones too, but not the histories.
    // Unless the owner empties those as well, the next update_charts brings the old values back.
    for (const SQvGraphChartEntry &entry : qAsConst(m_entries)) {
        QList<QList<double>> lists;
        for (int i = 0; i < entry.histories.size(); ++i) {
            lists << QList<double>();
        }
        entry.group->chart()->plot_values(lists);
        entry.group->update_statistics();
    }
}

void CQvDataGraphModule::resume_refresh()
{
    // Asks the owner to go on with a refresh that is switched on. The state and the Start button
    // stay as they are, and a stopped panel emits nothing.
    if (m_active && m_refreshing) {
        emit m_emit_update_graph_regs(true);
    }
}

void CQvDataGraphModule::set_refreshing(bool refreshing)
{
    // Takes the same path as a click, so the button text, the log and the signal to the owner stay
    // in step. Emitting the signal directly also works while the button is disabled. If the state
    // is already the wanted one, nothing happens, since a click would toggle it the wrong way.
    if (refreshing != m_refreshing) {
        emit m_btn_start->clicked(false);
    }
}

QString CQvDataGraphModule::get_current_time_text() const
{
    return current_time_text(k_time_format);
}

void CQvDataGraphModule::set_record_label(const QString &text, const QString &colour)
{
    m_lbl_record->setText(text);
    m_lbl_record->setStyleSheet(QStringLiteral("color: ") + colour);
    m_lbl_record->setToolTip(text);
}

bool CQvDataGraphModule::get_chart_mode(quint16 index, QString &out) const
{
    // An index out of range leaves out untouched, so the caller has to look at the result first.
    // The text comes from the group alone; a fixed mode kept in the entry is not looked up.
    if (index >= m_entries.size()) {
        return false;
    }
    out = m_entries.at(index).group->mode_text();
    return true;
}

bool CQvDataGraphModule::set_chart_modes(const QList<quint16> &charts, const QStringList &texts)
{
    bool result = false;
    // Charts and texts are paired by position, and the surplus of the longer list is ignored. The
    // result is what set_mode returned for the last pair whose chart knows the mode, and false if
    // there was no such pair.
    for (int i = 0; i < charts.size() && i < texts.size(); ++i) {
        const quint16 index = charts.at(i);
        if (index >= m_entries.size() || index >= m_chart_infos.size()) {
            continue;
        }
        if (m_chart_infos.at(index).mode_names.contains(texts.at(i))) {
            result = m_entries.at(index).group->set_mode(texts.at(i));
        }
    }
    return result;
}

void CQvDataGraphModule::set_run_controls_enabled(bool enabled)
{
    // Start and Clear are locked together; Record, Open and the chart buttons stay usable.
    m_btn_start->setEnabled(enabled);
    m_btn_clear->setEnabled(enabled);
}

// --- chart display

void CQvDataGraphModule::on_clicked()
{
    // Works only as a slot: called directly there is no sender, and the method returns without
    // doing anything.
    auto *button = qobject_cast<CQvCheckButton *>(sender());
    if (button == nullptr) {
        return;
    }
    const bool shown = button->is_checked() != 0;
    emit m_btn_chart_on_clicked(shown);
    if (m_log_chart_toggles) {
        log_action(
            QStringLiteral("%1 \"%2\"").arg(shown ? QStringLiteral("Show") : QStringLiteral("Hide"), button->name()));
    }
    // Silence lasts for one report only, which is why set_all_charts_shown clears the flag again
    // for each button.
    m_log_chart_toggles = true;
    relayout_charts();
}

void CQvDataGraphModule::relayout_charts()
{
    m_shown_charts.clear();
    for (const SQvGraphChartEntry &entry : qAsConst(m_entries)) {
        // All groups leave the grid before any is placed again, so no chart keeps an old cell. The
        // statistics are hidden first because whether they fit is known only once the shown charts
        // are counted.
        entry.group->set_statistics_visible(false);
        m_chart_grid->removeWidget(entry.group);
    }
    const int columns = qMax<int>(1, m_grid_columns);
    int placed = 0;
    for (int i = 0; i < m_entries.size(); ++i) {
        const SQvGraphChartEntry &entry = m_entries.at(i);
        if (entry.button->is_checked() == 1) {
            m_shown_charts << static_cast<quint16>(i);
            // Shown charts close up without gaps, in the order of the entries. With five charts,
            // three columns and the second chart hidden, the other four go to (0,0), (0,1), (0,2)
            // and (1,0).
            m_chart_grid->addWidget(entry.group, placed / columns, placed % columns);
            entry.group->show();
            ++placed;
        } else {
            entry.group->hide();
        }
    }
    if (placed > 0) {
        for (quint16 index : qAsConst(m_shown_charts)) {
            // The limit counts charts, not pixels: with a limit of 2 the statistics show beside
            // one or two charts and vanish from all of them when a third is shown.
            m_entries.at(index).group->set_statistics_visible(m_statistics_limit >= placed);
        }
    }
    // The set of shown charts has changed, so during a refresh the owner is asked to update what
    // it reads for them.
    if (m_active && m_refreshing && m_owner != nullptr) {
        emit m_emit_update_graph_regs(true);
    }
}

void CQvDataGraphModule::btn_select_all_on_clicked()
{
    log_action(QStringLiteral("Expand all charts"));
    set_all_charts_shown(1);
}

void CQvDataGraphModule::btn_clear_all_on_clicked()
{
    log_action(QStringLiteral("Collapse all charts"));
    set_all_charts_shown(0);
}

void CQvDataGraphModule::set_all_charts_shown(quint8 state)
{
    for (const SQvGraphChartEntry &entry : qAsConst(m_entries)) {
        // Has to be inside the loop: on_clicked sets the flag again after each report, and without
        // this line the charts after the first would each write a log line besides the one for
        // Expand or Collapse.
        m_log_chart_toggles = false;
        entry.button->setChecked(state != 0);
        entry.button->set_checked(state);
    }
    // Needed for buttons that were already in the wanted state and may not report; otherwise the
    // next click of the user would go unlogged.
    m_log_chart_toggles = true;
}

// --- modes

void CQvDataGraphModule::chart_mode_on_changed()
{
    QObject *origin = sender();
    // A group has changed its own mode, so just the stored copy has to follow. The match goes by
    // name, so charts that share a name would all take the mode.
    if (auto *group = qobject_cast<CQvChartGroup *>(origin)) {
        const QString mode = group->mode_text();
        log_action(QStringLiteral("%1 chart switch to \"%2\" mode").arg(group->name(), mode));
        for (SQvGraphChartInfo &chart : m_chart_infos) {
            if (chart.name == group->name()) {
                chart.current_mode = mode;
            }
        }
        return;
    }
    if (origin != nullptr && origin == m_cmb_mode) {
        const QString mode = m_cmb_mode->currentText();
        log_action(QStringLiteral("Graph module switch to \"%1\" mode").arg(mode));
        for (int i = 0; i < m_chart_infos.size(); ++i) {
            // Charts that do not offer the mode keep the one they have. Of the others, those on
            // display switch at once, while for hidden ones the mode is just noted in the chart
            // info.
            if (!m_chart_infos.at(i).mode_names.contains(mode)) {
                continue;
            }
            if (m_shown_charts.contains(static_cast<quint16>(i)) && i < m_entries.size()) {
                m_entries.at(i).group->set_mode(mode);
            }
            m_chart_infos[i].current_mode = mode;
        }
    }
}

void CQvDataGraphModule::cmb_mode_on_changed()
{
    log_action(QStringLiteral("Switch to \"%1\" mode").arg(m_cmb_mode->currentText()));
}

// --- curve selection

bool CQvDataGraphModule::all_group_boxes_checked(const QString &name) const
{
    // One unchecked box of that name in any chart makes the answer false: with the curve A checked
    // in two charts and unchecked in a third, the column's A is off. A name that no chart has
    // gives true.
    for (const SQvGraphChartEntry &entry : m_entries) {
        for (QCheckBox *box : entry.group->channel_check_boxes()) {
            if (box->text() == name && !box->isChecked()) {
                return false;
            }
        }
    }
    return true;
}

void CQvDataGraphModule::sync_channel_box(const QString &name)
{
    for (QCheckBox *box : qAsConst(m_channel_boxes)) {
        if (box->text() == name) {
            box->setChecked(all_group_boxes_checked(name));
        }
    }
}

void CQvDataGraphModule::sync_channels_all_box()
{
    if (m_chk_channels_all == nullptr) {
        return;
    }
    // Read from the column's boxes, not from the charts, so those boxes have to be up to date
    // before this is called.
    bool all = true;
    for (QCheckBox *box : qAsConst(m_channel_boxes)) {
        all = all && box->isChecked();
    }
    m_chk_channels_all->setChecked(all);
}

void CQvDataGraphModule::chk_chart_channels_on_clicked()
{
    QCheckBox *all_box = m_channel_column ? m_chk_channels_all : m_chk_all_curves;
    if (all_box == nullptr) {
        return;
    }
    const bool checked = all_box->isChecked();
    // The groups are cut off while all their boxes change, so the action leaves one log line
    // instead of one per curve, and the boxes are not compared with each other while half of them
    // are set.
    connect_group_channels(false);
    for (const SQvGraphChartEntry &entry : qAsConst(m_entries)) {
        entry.group->set_all_channels_checked(checked);
    }
    if (m_channel_column) {
        for (QCheckBox *box : qAsConst(m_channel_boxes)) {
            box->setChecked(checked);
        }
    }
    if (m_chk_all_curves != nullptr && m_chk_all_curves != all_box) {
        // Both boxes exist: the all-curves box follows the channel column's.
        m_chk_all_curves->setChecked(checked);
    }
    connect_group_channels(true);
    log_action((checked ? QStringLiteral("Select") : QStringLiteral("Deselect")) + QStringLiteral(" all curves."));
}

void CQvDataGraphModule::chk_channels_on_clicked()
{
    auto *box = qobject_cast<QCheckBox *>(sender());
    if (box == nullptr) {
        return;
    }
    const bool checked = box->isChecked();
    const QString name = box->text();
    bool known = false;
    for (QCheckBox *channel : qAsConst(m_channel_boxes)) {
        known = known || channel->text() == name;
    }
    // One click sets the curve of that name in all charts. The groups' reports are off meanwhile,
    // and the "All" box is brought up to date once afterwards.
    connect_group_channels(false);
    if (known && !m_entries.isEmpty()) {
        for (const SQvGraphChartEntry &entry : qAsConst(m_entries)) {
            entry.group->set_channel_checked(name, checked);
        }
    }
    connect_group_channels(true);
    sync_channels_all_box();
    log_action(
        QStringLiteral("%1 \"%2\" curve.").arg(checked ? QStringLiteral("Select") : QStringLiteral("Deselect"), name));
}

bool CQvDataGraphModule::log_curve_report(QObject *origin, const SQvControlSignal *signal) const
{
    // Both handlers pass their sender() in, since that is where the group is known. They go on
    // only after true, so a report that is no curve changes no other box.
    auto *group = qobject_cast<CQvChartGroup *>(origin);
    if (signal == nullptr || group == nullptr) {
        return false;
    }
    // The group reports its Pause box the same way; that is no curve.
    bool channel = false;
    for (QCheckBox *box : group->channel_check_boxes()) {
        channel = channel || box->text() == signal->text;
    }
    if (!channel) {
        return false;
    }
    log_action(QStringLiteral("%1 chart %2 \"%3\" curve.")
                   .arg(group->name(), signal->value != 0 ? QStringLiteral("select") : QStringLiteral("deselect"),
                        signal->text));
    return true;
}

void CQvDataGraphModule::chk_channel_status_on_changed(SQvControlSignal *signal)
{
    if (!log_curve_report(sender(), signal)) {
        return;
    }
    if (m_channel_column && !m_entries.isEmpty()) {
        connect_panel_channels(false);
        // The name's box goes first, because the "All" box is worked out from the boxes of the
        // column.
        sync_channel_box(signal->text);
        sync_channels_all_box();
        connect_panel_channels(true);
    }
}

void CQvDataGraphModule::chk_chart_curves_on_clicked(SQvControlSignal *signal)
{
    if (!log_curve_report(sender(), signal)) {
        return;
    }
    if (m_chk_all_curves != nullptr && !m_entries.isEmpty()) {
        // Looks at all charts, hidden ones too: a single unchecked curve turns the box off, and
        // checking that curve again turns it on.
        bool all = true;
        for (const SQvGraphChartEntry &entry : qAsConst(m_entries)) {
            for (QCheckBox *box : entry.group->channel_check_boxes()) {
                all = all && box->isChecked();
            }
        }
        disconnect(m_chk_all_curves, &QCheckBox::clicked, this, &CQvDataGraphModule::chk_chart_channels_on_clicked);
        m_chk_all_curves->setChecked(all);
        connect(m_chk_all_curves, &QCheckBox::clicked, this, &CQvDataGraphModule::chk_chart_channels_on_clicked);
    }
}

// --- run controls

void CQvDataGraphModule::btn_start_on_clicked()
{
    if (m_entries.isEmpty()) {
        return;
    }
    // From here on relayout_charts, resume_refresh and status_on_clicked may ask the owner for an
    // update, provided that a refresh is also running.
    m_active = true;
    // The state and the button change before the signal goes out. If the owner cannot start and
    // calls set_refreshing(false) from its handler, m_refreshing is already true, so that call
    // turns the panel back to stopped instead of finding nothing to do.
    if (m_refreshing) {
        m_refreshing = false;
        m_btn_start->setText(QStringLiteral("Start"));
        m_btn_start->setIcon(QIcon(k_icon_start));
        log_action(QStringLiteral("Stop refresh graph."));
        emit m_emit_close_graph_module(true);
    } else {
        m_refreshing = true;
        m_btn_start->setText(QStringLiteral("Stop"));
        m_btn_start->setIcon(QIcon(k_icon_stop));
        log_action(QStringLiteral("Start refresh graph."));
        emit m_emit_update_graph_regs(true);
    }
}

void CQvDataGraphModule::btn_clear_cache_on_clicked()
{
    log_action(QStringLiteral("Clear graph data"));
    // The panel empties nothing itself, because the histories are not its own; the owner decides
    // what to clear and when, and can call clear_charts for the curves.
    if (!m_entries.isEmpty() && m_owner != nullptr) {
        emit m_emit_clear_cache(true);
    }
}

void CQvDataGraphModule::btn_open_record_path_on_clicked()
{
    log_action(QStringLiteral("Open record path"));
    emit m_emit_open_clicked();
}

void CQvDataGraphModule::chk_record_on_clicked(bool on)
{
    if (on) {
        // Taken once when recording is switched on, and before the signal, so an owner that asks
        // for the record time in its handler gets that of the new recording. Switching off clears
        // it before the signal too.
        m_record_time = get_current_time_text();
        log_action(QStringLiteral("Record graph data."));
    } else {
        m_record_time.clear();
        m_lbl_record->setText(QString());
        m_lbl_record->setToolTip(QString());
        log_action(QStringLiteral("Cancel record graph data."));
    }
    emit m_emit_record_clicked(on);
}

void CQvDataGraphModule::status_on_clicked(bool on)
{
    m_status_shown = on;
    if (m_status_area != nullptr) {
        m_status_area->setVisible(on);
    }
    log_action((on ? QStringLiteral("Show") : QStringLiteral("Hide")) + QStringLiteral(" status."));
    // update_charts passes over the lamps while they are hidden, so they may show old values when
    // they appear. During a refresh the owner is asked for an update now; otherwise they wait for
    // the next update_charts.
    if (m_active && m_refreshing) {
        emit m_emit_update_graph_regs(true);
    }
}

void CQvDataGraphModule::spn_save_bit_on_changed(SQvControlSignal *signal)
{
    if (signal != nullptr) {
        m_save_bit = static_cast<quint16>(signal->value);
    }
}

// --- events and log

bool CQvDataGraphModule::eventFilter(QObject *watched, QEvent *event)
{
    // The test for null covers a panel without charts, whose layout is not built. Events of the
    // status area's viewport take this way too and go on as usual.
    if (m_chart_area == nullptr || watched != m_chart_area->viewport()) {
        return QWidget::eventFilter(watched, event);
    }
    if (event->type() != QEvent::Wheel) {
        return false;
    }
    // With the mouse inside a shown chart, true keeps the wheel event from the scroll area, so the
    // page does not scroll away under the chart. Anywhere else the false below lets the area
    // scroll.
    for (quint16 index : qAsConst(m_shown_charts)) {
        if (index < m_entries.size() && m_entries.at(index).group->chart()->is_mouse_inside()) {
            event->ignore();
            return true;
        }
    }
    return false;
}

void CQvDataGraphModule::log_action(const QString &text) const
{
    // Without a global object the text is dropped, so the panel also works without a log.
    if (m_global != nullptr) {
        m_global->print_log(text, EQvLogType::Info, true, true);
    }
}
