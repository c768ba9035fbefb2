#include "datafit/fitting_widget.h"

#include <QComboBox>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QIcon>
#include <QLabel>
#include <QPushButton>
#include <QScrollArea>
#include <QSpinBox>
#include <QTabWidget>
#include <QStyle>
#include <QStyleOptionFrame>
#include <QVBoxLayout>

#include <algorithm>
#include <cmath>
#include <functional>

#include "core/global_consts.h"
#include "datafit/code_widget.h"
#include "datafit/fit/formula_text.h"
#include "datafit/formula_widget.h"
#include "widgets/line_edit.h"
#include "widgets/widget_pictures.h"

namespace {

using Ranges = QList<QPair<qint32, qint32>>;

// Whether two end point values are the same number; NaN, which a typed
// text never reads as, is the same as NaN.
bool same_value(double a, double b)
{
    return a == b || (std::isnan(a) && std::isnan(b));
}

// Every point edit name has 8 characters before its range number.
constexpr int k_edit_prefix_length = 8;
const QString k_spin_prefix = QStringLiteral("spin_degree");

// Properties of a point edit that shows a picked value: its text and the
// full value behind it.
const char *const k_picked_text = "qv_picked_text";
const char *const k_picked_value = "qv_picked_value";

// Grid columns of a range row.
constexpr int k_column_x1 = 1;
constexpr int k_column_y1 = 3;
constexpr int k_column_x2 = 5;
constexpr int k_column_y2 = 7;
constexpr int k_column_degree = 8;
constexpr int k_grid_columns = 9;

// Room of a point edit, in characters; range rows shown without scrolling
// at the least, and at the most where the page has room.
constexpr int k_min_point_chars = 10;
// At the most as many as the shortest text of any double takes
// ("-1.2345678901234567e-308"): a longer fixed form (hundreds of digits
// near 1e200) scrolls in its edit, and the page keeps to a screen.
constexpr int k_max_point_chars = 24;
constexpr int k_shown_range_rows = 3;
constexpr int k_most_range_rows = 8;
// Points of a line whose texts size the point edits.
constexpr int k_width_sample = 4096;

// Length of format_number(value) ("1700.123", "-0.5", "3"), worked out
// without writing the text; the lines may hold hundreds of thousands of
// values.
int number_text_length(double value)
{
    const double magnitude = std::fabs(value);
    const double scaled = std::round(magnitude * 1e6);
    if (!(scaled < 9e15) || scaled / 1e6 != magnitude) {
        return format_number(value).size();  // more than 6 decimals, or a large value
    }
    qint64 micro = static_cast<qint64>(scaled);
    int decimals = 6;
    while (decimals > 0 && micro % 10 == 0) {
        micro /= 10;
        --decimals;
    }
    qint64 whole = static_cast<qint64>(scaled) / 1000000;
    int length = 1;
    while (whole >= 10) {
        whole /= 10;
        ++length;
    }
    if (decimals > 0) {
        length += 1 + decimals;
    }
    return length + ((value < 0 && scaled != 0) ? 1 : 0);
}

// A point edit with room for `*chars` digits and a sign, measured with the
// font the edit has when it is laid out (which may differ from the one it
// had when it was made).
class CQvPointEdit : public CQvLineEdit
{
public:
    CQvPointEdit(QWidget *parent, const int *chars)
        : CQvLineEdit(parent, QString(), QString(), 0, 0), m_chars(chars) { }

    // Room for the least digits an edit shows: a page too narrow for the
    // longest text scrolls it in its edit rather than crowd the chart out.
    QSize minimumSizeHint() const override
    {
        return size_for(std::min(*m_chars, k_min_point_chars));
    }

    QSize sizeHint() const override
    {
        const QSize hint = CQvLineEdit::sizeHint();
        return QSize(std::max(hint.width(), size_for(*m_chars).width()), hint.height());
    }

private:
    QSize size_for(int chars) const
    {
        // As QLineEdit works out its own size hint, for the digits of the text.
        const QFontMetrics metrics = fontMetrics();
        const QMargins text = textMargins();
        const QMargins contents = contentsMargins();
        constexpr int k_line_edit_margin = 2;  // QLineEdit's own, on either side
        const int width = metrics.horizontalAdvance(QString(chars, QLatin1Char('0')))
                          + metrics.horizontalAdvance(QLatin1Char('-')) + 2 * k_line_edit_margin + text.left()
                          + text.right() + contents.left() + contents.right();
        QStyleOptionFrame option;
        option.initFrom(this);
        option.lineWidth = hasFrame() ? style()->pixelMetric(QStyle::PM_DefaultFrameWidth, &option, this) : 0;
        option.midLineWidth = 0;
        option.state |= QStyle::State_Sunken;
        const QSize base = CQvLineEdit::minimumSizeHint();
        const QSize size = style()->sizeFromContents(QStyle::CT_LineEdit, &option, QSize(width, base.height()), this);
        return QSize(size.width(), base.height());
    }

    const int *m_chars;
};

// The range area: as wide as its rows, a vertical scroll bar included, so
// that no column (the degree last) is scrolled out of sight; at least three
// range rows high, and as high as all of them (up to k_most_range_rows)
// where the page has room.
class CQvRangeArea : public QScrollArea
{
public:
    CQvRangeArea(QWidget *parent, const QGridLayout *const *grid, std::function<int()> ranges)
        : QScrollArea(parent), m_grid(grid), m_ranges(std::move(ranges))
    {
    }

    QSize minimumSizeHint() const override { return area_size(k_shown_range_rows); }
    QSize sizeHint() const override { return area_size(std::clamp(m_ranges(), k_shown_range_rows, k_most_range_rows)); }

private:
    QSize area_size(int rows) const
    {
        const QGridLayout *grid = *m_grid;
        if (grid == nullptr || widget() == nullptr) {
            return QScrollArea::minimumSizeHint();
        }
        // The title row (grid row 1) and range row 1 (grid row 2) always
        // exist; further rows are as high as range row 1.
        int title_height = 0;
        int row_height = 0;
        for (int column = 0; column < k_grid_columns; ++column) {
            if (QLayoutItem *item = grid->itemAtPosition(1, column)) {
                title_height = std::max(title_height, item->sizeHint().height());
            }
            if (QLayoutItem *item = grid->itemAtPosition(2, column)) {
                row_height = std::max(row_height, item->sizeHint().height());
            }
        }
        const QMargins margins = grid->contentsMargins();
        const QMargins contents = widget()->layout() ? widget()->layout()->contentsMargins() : QMargins();
        const int spacing = std::max(0, grid->verticalSpacing());
        const int frame = 2 * frameWidth();
        const int scroll_bar = style()->pixelMetric(QStyle::PM_ScrollBarExtent, nullptr, this);
        const int height = frame + contents.top() + contents.bottom() + margins.top() + margins.bottom() + title_height
                           + rows * (row_height + spacing);
        const int width = frame + widget()->minimumSizeHint().width() + scroll_bar;
        return QSize(width, height);
    }

    const QGridLayout *const *m_grid;
    std::function<int()> m_ranges;
};

}  // namespace

CQvFittingWidget::CQvFittingWidget(QWidget *parent) : QWidget(parent)
{
    qv_init_widget_pictures();  // the pictures of the two range buttons
    setup_form();
    m_pbtn_add->setIcon(QIcon(g_icon_unfold));
    m_pbtn_reduce->setIcon(QIcon(g_icon_fold));
    qRegisterMetaType<Ranges>("QList<QPair<qint32, qint32>>");
    init_connections();
}

void CQvFittingWidget::setup_form()
{
    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("CQvFittingWidget"));
    }
    setWindowTitle(QStringLiteral("Form"));

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);  // a tab page: the tab widget has the margins

    auto *group = new QGroupBox(QStringLiteral("Select Interval"), this);
    group->setObjectName(QStringLiteral("groupBox"));
    auto *group_layout = new QVBoxLayout(group);

    auto *line_row = new QHBoxLayout();
    auto *line_label = new QLabel(QStringLiteral("Select Line:"), group);
    line_label->setObjectName(QStringLiteral("label_9"));
    m_combo_line_name = new QComboBox(group);
    m_combo_line_name->setObjectName(QStringLiteral("combo_line_name"));
    m_combo_line_name->addItems({QStringLiteral("Y0"), QStringLiteral("Y1")});
    m_pbtn_add = new QPushButton(group);
    m_pbtn_add->setObjectName(QStringLiteral("pbtn_add"));
    m_pbtn_add->setFlat(true);
    m_pbtn_add->setAutoFillBackground(true);
    m_pbtn_add->setToolTip(QStringLiteral("Add point range"));
    m_pbtn_reduce = new QPushButton(group);
    m_pbtn_reduce->setObjectName(QStringLiteral("pbtn_reduce"));
    m_pbtn_reduce->setFlat(true);
    m_pbtn_reduce->setToolTip(QStringLiteral("Reduce point range"));
    line_row->addWidget(line_label);
    line_row->addWidget(m_combo_line_name, 1);
    line_row->addWidget(m_pbtn_add);
    line_row->addWidget(m_pbtn_reduce);

    m_scroll_area = new CQvRangeArea(group, &m_grid, [this]() { return range_count(); });
    m_scroll_area->setObjectName(QStringLiteral("scrollArea"));
    m_scroll_area->setWidgetResizable(true);
    auto *contents = new QWidget();
    contents->setObjectName(QStringLiteral("scrollAreaWidgetContents"));
    auto *contents_layout = new QVBoxLayout(contents);
    contents_layout->setContentsMargins(0, 0, 0, 0);  // the grid keeps its own
    m_widget_interval = new QWidget(contents);
    m_widget_interval->setObjectName(QStringLiteral("widget_interval"));
    m_grid = new QGridLayout(m_widget_interval);
    m_grid->setHorizontalSpacing(10);
    m_grid->setContentsMargins(6, 0, 6, 1);
    contents_layout->addWidget(m_widget_interval);
    contents_layout->addStretch(1);
    m_scroll_area->setWidget(contents);

    const QList<QPair<int, QString>> titles{{k_column_x1, QStringLiteral("X1")},
                                            {k_column_y1, QStringLiteral("Y1")},
                                            {k_column_x2, QStringLiteral("X2")},
                                            {k_column_y2, QStringLiteral("Y2")},
                                            {k_column_degree, QStringLiteral("Degree")}};
    for (const auto &title : titles) {
        m_grid->addWidget(new QLabel(title.second, m_widget_interval), 1, title.first, Qt::AlignCenter);
    }
    CQvLineEdit *edits[4] = {};
    QSpinBox *spin = nullptr;
    add_range_widgets(1, edits, &spin);

    group_layout->addLayout(line_row);
    group_layout->addWidget(m_scroll_area, 1);

    m_tab_widget = new QTabWidget(this);
    m_tab_widget->setObjectName(QStringLiteral("tabWidget"));
    m_tab_widget->setTabShape(QTabWidget::Triangular);
    m_formula = new CQvFormulaWidget();
    m_formula->setObjectName(QStringLiteral("Tab_Formula"));
    m_code = new CQvCodeWidget();
    m_code->setObjectName(QStringLiteral("Tab_Code"));
    m_tab_widget->addTab(m_formula, QStringLiteral("Formula"));
    m_tab_widget->addTab(m_code, QStringLiteral("Code"));
    m_tab_widget->setCurrentIndex(0);

    // The ranges take the height their rows want (up to k_most_range_rows),
    // the result tabs the rest: with shares of the height instead, a tall
    // window showed the formula pane larger and still only three ranges.
    layout->addWidget(group, 0);
    layout->addWidget(m_tab_widget, 1);

    QMetaObject::connectSlotsByName(this);
}

void CQvFittingWidget::add_range_widgets(int n, CQvLineEdit **edits, QSpinBox **spin)
{
    const int row = n + 1;
    m_grid->addWidget(new QLabel(QString::number(n), m_widget_interval), row, 0);
    const QStringList names{QStringLiteral("edit_x1_%1"), QStringLiteral("edit_y1_%1"), QStringLiteral("edit_x2_%1"),
                            QStringLiteral("edit_y2_%1")};
    const int columns[4] = {k_column_x1, k_column_y1, k_column_x2, k_column_y2};
    for (int i = 0; i < 4; ++i) {
        edits[i] = new CQvPointEdit(m_widget_interval, &m_point_edit_chars);
        edits[i]->setObjectName(names.at(i).arg(n));
        m_grid->addWidget(edits[i], row, columns[i]);
    }
    m_grid->addWidget(new QLabel(QStringLiteral(","), m_widget_interval), row, 2);
    m_grid->addWidget(new QLabel(QStringLiteral("-"), m_widget_interval), row, 4);
    m_grid->addWidget(new QLabel(QStringLiteral(","), m_widget_interval), row, 6);
    *spin = new QSpinBox(m_widget_interval);
    (*spin)->setRange(1, 5);
    (*spin)->setValue(1);
    (*spin)->setToolTip(QStringLiteral("[1, 5]"));
    (*spin)->setObjectName(k_spin_prefix + QString::number(n));
    m_grid->addWidget(*spin, row, k_column_degree);
}

void CQvFittingWidget::init_connections()
{
    for (CQvLineEdit *edit : point_edits()) {
        connect(edit, &CQvLineEdit::m_set_focus, this, &CQvFittingWidget::slot_set_focus);
    }
    connect(m_formula, &CQvFormulaWidget::sig_update_code_cfg, this, &CQvFittingWidget::slot_update_code_cfg);
    connect(m_formula, &CQvFormulaWidget::sig_gen_code, m_code, &CQvCodeWidget::slot_gen_code);
    connect(m_formula, &CQvFormulaWidget::sig_clear_code, m_code, &CQvCodeWidget::slot_clear_code);
}

void CQvFittingWidget::showEvent(QShowEvent *event)
{
    QWidget::showEvent(event);
    // While the page was hidden, a change of the range area's size stopped
    // at the page: the layouts from the area up learn it now.
    m_scroll_area->updateGeometry();
}

CQvFormulaWidget *CQvFittingWidget::get_formula_widget() const
{
    return m_formula;
}

CQvCodeWidget *CQvFittingWidget::get_code_widget() const
{
    return m_code;
}

CQvLineEdit *CQvFittingWidget::get_focused_edit() const
{
    return m_marked_edit.data();
}

QList<CQvLineEdit *> CQvFittingWidget::point_edits() const
{
    return m_scroll_area->findChildren<CQvLineEdit *>();
}

CQvLineEdit *CQvFittingWidget::find_point_edit(const QString &part) const
{
    for (CQvLineEdit *edit : point_edits()) {
        if (edit->objectName().contains(part)) {
            return edit;
        }
    }
    return nullptr;
}

void CQvFittingWidget::fit_point_edits(const QList<QList<QPointF>> &lines)
{
    // From a sample of each long line (its ends and points evenly spread
    // between them): every value of a million-point import took a tenth of
    // a second while the window could not paint.
    int longest = k_min_point_chars;
    for (const QList<QPointF> &line : lines) {
        const int count = static_cast<int>(line.size());
        const int step = std::max(1, count / k_width_sample);
        for (int i = 0; i < count; i = (i + step < count || i == count - 1) ? i + step : count - 1) {
            const QPointF &point = line.at(i);
            longest = std::max({longest, number_text_length(point.x()), number_text_length(point.y())});
        }
    }
    longest = std::min(longest, k_max_point_chars);
    if (longest == m_point_edit_chars) {
        return;
    }
    m_point_edit_chars = longest;
    for (CQvLineEdit *edit : point_edits()) {
        edit->updateGeometry();
    }
    m_scroll_area->updateGeometry();
}

int CQvFittingWidget::range_count() const
{
    // The range area may ask while the form is being built.
    return m_formula != nullptr ? m_formula->m_x1_lst.size() : 1;
}

void CQvFittingWidget::on_pbtn_add_clicked()
{
    const int n = range_count() + 1;
    CQvLineEdit *edits[4] = {};
    QSpinBox *spin = nullptr;
    add_range_widgets(n, edits, &spin);

    m_formula->append_point_range();
    m_formula->point_ranges_changed();
    m_scroll_area->updateGeometry();
    emit sig_print_log(QStringLiteral("Added point range %1 successfuly.").arg(range_count()), EQvLogType::Info);

    connect(edits[0], &QLineEdit::editingFinished, this, &CQvFittingWidget::slot_x1_n_editingFinished);
    connect(edits[1], &QLineEdit::editingFinished, this, &CQvFittingWidget::slot_y1_n_editingFinished);
    connect(edits[2], &QLineEdit::editingFinished, this, &CQvFittingWidget::slot_x2_n_editingFinished);
    connect(edits[3], &QLineEdit::editingFinished, this, &CQvFittingWidget::slot_y2_n_editingFinished);
    for (CQvLineEdit *edit : edits) {
        connect(edit, &CQvLineEdit::m_set_focus, this, &CQvFittingWidget::slot_set_focus);
    }
    connect(spin, QOverload<int>::of(&QSpinBox::valueChanged), this,
            &CQvFittingWidget::slot_spin_degree_n_valueChanged);
}

void CQvFittingWidget::on_pbtn_reduce_clicked()
{
    if (range_count() < 2) {
        emit sig_print_log(QStringLiteral("The point range must be greater than or equal to %1.").arg(1),
                           EQvLogType::Warning);
        return;
    }
    const int n = range_count();
    for (int column = 0; column < k_grid_columns; ++column) {
        QLayoutItem *item = m_grid->itemAtPosition(n + 1, column);
        if (item == nullptr) {
            continue;
        }
        m_grid->removeItem(item);
        delete item->widget();
        delete item;
    }
    emit sig_reduce_callout(n);
    emit sig_print_log(QStringLiteral("Reduced point range %1 successfuly.").arg(n), EQvLogType::Info);

    m_formula->remove_last_point_range();
    m_formula->point_ranges_changed();
    m_scroll_area->updateGeometry();
}

void CQvFittingWidget::on_combo_line_name_currentIndexChanged(int index)
{
    m_formula->m_line = index;
    emit sig_print_log(QStringLiteral("Selected Line_%1.").arg(m_combo_line_name->currentText()), EQvLogType::Info);
}

void CQvFittingWidget::on_spin_degree1_valueChanged(int value)
{
    m_formula->m_degree_lst[0] = static_cast<quint8>(value);
    m_formula->point_ranges_changed();
}

void CQvFittingWidget::store_value(EPointValue which, int index, double value)
{
    if (index < 0 || index >= range_count()) {
        return;
    }
    QList<double> *values = nullptr;
    QList<bool> *flags = nullptr;
    switch (which) {
    case EPointValue::X1:
        values = &m_formula->m_x1_lst;
        flags = &m_formula->m_x1_selected_lst;
        break;
    case EPointValue::Y1:
        values = &m_formula->m_y1_lst;
        flags = &m_formula->m_y1_selected_lst;
        break;
    case EPointValue::X2:
        values = &m_formula->m_x2_lst;
        flags = &m_formula->m_x2_selected_lst;
        break;
    case EPointValue::Y2:
        values = &m_formula->m_y2_lst;
        flags = &m_formula->m_y2_selected_lst;
        break;
    }
    // An edit left as it was (the focus only passed through) changes
    // nothing.
    const bool changed = !flags->at(index) || !same_value(values->at(index), value);
    (*values)[index] = value;
    (*flags)[index] = true;
    if (changed) {
        m_formula->point_ranges_changed();
    }
}

void CQvFittingWidget::store_point(bool first_endpoint, int index, const QPointF &point)
{
    QList<double> &xs = first_endpoint ? m_formula->m_x1_lst : m_formula->m_x2_lst;
    QList<double> &ys = first_endpoint ? m_formula->m_y1_lst : m_formula->m_y2_lst;
    QList<bool> &x_flags = first_endpoint ? m_formula->m_x1_selected_lst : m_formula->m_x2_selected_lst;
    QList<bool> &y_flags = first_endpoint ? m_formula->m_y1_selected_lst : m_formula->m_y2_selected_lst;
    const bool changed = !x_flags.at(index) || !y_flags.at(index) || !same_value(xs.at(index), point.x())
                         || !same_value(ys.at(index), point.y());
    xs[index] = point.x();
    ys[index] = point.y();
    x_flags[index] = true;
    y_flags[index] = true;
    if (changed) {
        m_formula->point_ranges_changed();
    }
}

void CQvFittingWidget::store_sender_value(EPointValue which, const QString &prefix)
{
    auto *edit = qobject_cast<QLineEdit *>(sender());
    if (edit == nullptr) {
        return;
    }
    // A picked value shows rounded; while its text stands, the edit still
    // means the picked point, which must stay a point of the line.
    if (edit->property(k_picked_text).toString() == edit->text() && edit->property(k_picked_value).isValid()) {
        store_value(which, sender_range(prefix) - 1, edit->property(k_picked_value).toDouble());
        return;
    }
    store_value(which, sender_range(prefix) - 1, edit->text().toDouble());  // 0 when the text is no number
}

int CQvFittingWidget::sender_range(const QString &prefix) const
{
    const QObject *source = sender();
    if (source == nullptr || !source->objectName().startsWith(prefix)) {
        return 0;
    }
    return source->objectName().mid(prefix.size()).toInt();
}

void CQvFittingWidget::on_edit_x1_1_editingFinished()
{
    slot_x1_n_editingFinished();
}

void CQvFittingWidget::on_edit_y1_1_editingFinished()
{
    slot_y1_n_editingFinished();
}

void CQvFittingWidget::on_edit_x2_1_editingFinished()
{
    slot_x2_n_editingFinished();
}

void CQvFittingWidget::on_edit_y2_1_editingFinished()
{
    slot_y2_n_editingFinished();
}

void CQvFittingWidget::slot_x1_n_editingFinished()
{
    store_sender_value(EPointValue::X1, QStringLiteral("edit_x1_"));
}

void CQvFittingWidget::slot_y1_n_editingFinished()
{
    store_sender_value(EPointValue::Y1, QStringLiteral("edit_y1_"));
}

void CQvFittingWidget::slot_x2_n_editingFinished()
{
    store_sender_value(EPointValue::X2, QStringLiteral("edit_x2_"));
}

void CQvFittingWidget::slot_y2_n_editingFinished()
{
    store_sender_value(EPointValue::Y2, QStringLiteral("edit_y2_"));
}

void CQvFittingWidget::slot_spin_degree_n_valueChanged()
{
    auto *spin = qobject_cast<QSpinBox *>(sender());
    const int index = sender_range(k_spin_prefix) - 1;
    if (spin != nullptr && index >= 0 && index < range_count()) {
        m_formula->m_degree_lst[index] = static_cast<quint8>(spin->value());
        m_formula->point_ranges_changed();
    }
}

void CQvFittingWidget::slot_set_focus()
{
    // Only the pressed edit keeps the mark.
    m_marked_edit = qobject_cast<CQvLineEdit *>(sender());
}

void CQvFittingWidget::slot_set_point(QPointF point, CQvLineEdit *edit)
{
    if (edit == nullptr) {
        return;
    }
    const QString name = edit->objectName();
    const QString number = name.mid(k_edit_prefix_length);
    const int k = number.toInt() - 1;
    if (k >= 0 && k < range_count()) {
        // The edit takes one coordinate, its partner of the same endpoint the other.
        struct SPairing
        {
            QString edit_part;
            QString partner_part;
            bool edit_takes_x;
            bool first_endpoint;
        };
        const SPairing pairings[] = {{QStringLiteral("edit_x1_"), QStringLiteral("y1_"), true, true},
                                     {QStringLiteral("edit_y1_"), QStringLiteral("x1_"), false, true},
                                     {QStringLiteral("edit_x2_"), QStringLiteral("y2_"), true, false},
                                     {QStringLiteral("edit_y2_"), QStringLiteral("x2_"), false, false}};
        for (const SPairing &pairing : pairings) {
            if (!name.contains(pairing.edit_part)) {
                continue;
            }
            const double own = pairing.edit_takes_x ? point.x() : point.y();
            const double other = pairing.edit_takes_x ? point.y() : point.x();
            show_picked_value(edit, own);
            if (CQvLineEdit *partner = find_point_edit(pairing.partner_part + number)) {
                show_picked_value(partner, other);
            }
            store_point(pairing.first_endpoint, k, point);
            break;
        }
    }
    if (m_marked_edit == edit) {
        m_marked_edit.clear();
    }
}

void CQvFittingWidget::show_picked_value(CQvLineEdit *edit, double value)
{
    const QString text = format_number(value);
    edit->set_shown_text(text);
    edit->setProperty(k_picked_text, text);
    edit->setProperty(k_picked_value, value);
}

void CQvFittingWidget::set_current_line(int line)
{
    m_combo_line_name->blockSignals(true);
    m_combo_line_name->setCurrentIndex(line);
    m_combo_line_name->blockSignals(false);
    m_formula->m_line = m_combo_line_name->currentIndex();
}

void CQvFittingWidget::slot_set_line(int count)
{
    m_combo_line_name->blockSignals(true);
    const int current = m_combo_line_name->currentIndex();
    const int kept = (m_combo_line_name->count() > 0 && current >= 0 && current < count) ? current : 0;
    m_combo_line_name->clear();
    const QString name = m_formula->m_reverse ? QStringLiteral("X%1") : QStringLiteral("Y%1");
    for (int i = 0; i < count; ++i) {
        m_combo_line_name->addItem(name.arg(i));
    }
    m_formula->m_line = kept;
    m_combo_line_name->setCurrentIndex(kept);
    m_combo_line_name->blockSignals(false);
}

void CQvFittingWidget::select_point_line(int line)
{
    // No first point chosen yet: the flag says so, not the value (a first
    // point may well lie at x = 0).
    if (!m_formula->m_x1_selected_lst.value(0)) {
        set_current_line(line);
    } else if (line != m_combo_line_name->currentIndex()) {
        const QStringList first_range{QStringLiteral("edit_x1_1"), QStringLiteral("edit_y1_1"),
                                      QStringLiteral("edit_x2_1"), QStringLiteral("edit_y2_1")};
        if (m_marked_edit && first_range.contains(m_marked_edit->objectName())) {
            set_current_line(line);
            emit sig_print_log(QStringLiteral("Please check if the remaining points belong to the line %1")
                                   .arg(m_combo_line_name->currentText()),
                               EQvLogType::Warning);
        } else {
            emit sig_print_log(QStringLiteral("Please check if the selected point belongs to line %1")
                                   .arg(m_combo_line_name->currentText()),
                               EQvLogType::Warning);
        }
    }
    emit sig_print_log(QStringLiteral("Selected Line_%1.").arg(m_combo_line_name->currentText()), EQvLogType::Info);
}

void CQvFittingWidget::slot_update_formula_code_flag(bool reverse)
{
    m_code->m_reverse = reverse;
    m_formula->m_reverse = reverse;
}

void CQvFittingWidget::slot_clear_formula_code()
{
    m_code->clear_code_text();
    m_formula->clear_formula_text();
}

void CQvFittingWidget::slot_update_code_cfg(QList<QPair<qint32, qint32>> ranges)
{
    m_code->m_formula_lst = m_formula->m_formula_lst;
    m_code->m_float_reach = m_formula->m_float_reach_lst;
    m_code->m_fits = m_formula->m_fit_lst;
    QList<QPointF> bounds;
    if (!ranges.isEmpty() && m_formula->m_bounds_lst.size() == ranges.size()) {
        // The lowest and highest value of each range's points, as the
        // formulas were fitted against them.
        bounds = m_formula->m_bounds_lst;
    } else {
        const QList<double> &low = m_code->m_reverse ? m_formula->m_y1_lst : m_formula->m_x1_lst;
        const QList<double> &high = m_code->m_reverse ? m_formula->m_y2_lst : m_formula->m_x2_lst;
        if (!low.isEmpty() && low.size() == high.size()) {
            for (int i = 0; i < low.size(); ++i) {
                bounds << QPointF(low.at(i), high.at(i));
            }
        }
    }
    m_code->m_bounds = bounds;
    emit sig_update_calc_cfg(m_combo_line_name->currentIndex(), ranges);
}
