#include "datafit/data_input.h"

#include <QAbstractButton>
#include <QCheckBox>
#include <QComboBox>
#include <QCursor>
#include <QElapsedTimer>
#include <QFileInfo>
#include <QFutureWatcher>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QMessageBox>
#include <QPointer>
#include <QPushButton>
#include <QScrollBar>
#include <QTableView>
#include <QTimer>
#include <QVBoxLayout>

#include <algorithm>
#include <initializer_list>

#include "datafit/fit/data_file_reader.h"
#include "datafit/fit/formula_text.h"
#include "datafit/fit/import_limits.h"
#include "datafit/pool_job.h"
#include "widgets/dialog_seam.h"

namespace {

const QStringList k_target_units{QStringLiteral("mm"), QStringLiteral("um"), QStringLiteral("°")};
const QStringList k_voltage_units{QStringLiteral("mV"), QStringLiteral("uV")};

const QString k_calac = QStringLiteral("Calac");

const QString k_import_filter = QStringLiteral("Excel file(*.xls *.xlsx);;Txt file(*.txt)");

// What the wait box says while the file is read, and once the read table
// is taken over.
const QString k_opening_text = QStringLiteral("Opening file, please wait...");
const QString k_processing_text = QStringLiteral("Processing data, please wait...");

// Longest stretch the GUI thread spends showing the rows of an imported
// table before it lets the event loop run again, and the rows shown in one
// step.
constexpr qint64 k_show_slice_ms = 15;
constexpr int k_rows_per_step = 65536;

QString data_header(int line)
{
    return QStringLiteral("Y%1").arg(line);
}

QString calac_header(int line, bool reverse)
{
    return (reverse ? QStringLiteral("Calac_X%1") : QStringLiteral("Calac_Y%1")).arg(line);
}

using SColumn = CQvDataTableModel::SColumn;

// What the cells of a table make.
struct STableLines
{
    QList<QList<QPointF>> lines;        // per data column
    QList<QList<QPointF>> chart_lines;  // per column after X
    QList<SQvUnreadCell> unread;        // the cells of the data lines that are no number
    QList<SQvPointRows> point_rows;     // the rows of the points of the data lines
};

// Rows between two looks at whether a read on the pool is still wanted.
constexpr int k_rows_per_look = 65536;

// The rows the columns hold: while an import shows its rows a step at a
// time, those still kept back from the view too. The lines are the table's
// whole.
int held_rows(const QVector<SColumn> &columns)
{
    return columns.isEmpty() ? 0 : static_cast<int>(columns.first().values.size());
}

// Reads the first `rows` rows of the columns (plain work on values, for any
// thread); `data_lines` asks for the data lines, their unread cells and
// point rows besides the chart lines. With `known` (the data lines as they
// were last read) only the calculated columns are read, the data columns'
// chart lines are those. False when `job` was cancelled meanwhile.
//
// Column c after X gives one point per row whose X cell and cell c both
// hold a number: (X, cell). While Reverse is on, a calculated column pairs
// its cell with the data column before it instead, (cell, Y), and the row
// counts only when that cell holds a number too. Data columns make the data
// lines; every column makes a chart line. A row whose X cell and data cell
// both hold text, one of them no number, gives its line no point: it is an
// unread cell of that line.
bool read_columns(const QVector<SColumn> &columns, int rows, bool reverse, bool data_lines, STableLines *out,
                  const QFutureInterfaceBase *job = nullptr, const QList<QList<QPointF>> *known = nullptr)
{
    const int count = static_cast<int>(columns.size());
    if (count < 2) {
        return true;
    }
    QVector<bool> calculated(count, false);
    QVector<int> line_of(count, -1);
    int lines = 0;
    for (int c = 1; c < count; ++c) {
        calculated[c] = columns.at(c).header.contains(k_calac);
        if (!calculated[c]) {
            line_of[c] = lines++;
        }
    }
    // Row by row, into one list per column.
    QVector<QList<QPointF>> points(count);
    QVector<SQvPointRows> point_rows(data_lines ? count : 0);
    QVector<bool> row_numbers(count, false);
    const SColumn &xs = columns.at(0);
    for (int r = 0; r < rows; ++r) {
        if (job != nullptr && r % k_rows_per_look == 0 && job->isCanceled()) {
            return false;
        }
        if (!xs.has_text(r)) {
            continue;
        }
        const bool x_number = xs.is_number(r);
        for (int c = 1; c < count; ++c) {
            const SColumn &cells = columns.at(c);
            row_numbers[c] = x_number && cells.is_number(r);
            if (!row_numbers[c] && data_lines && !calculated[c] && cells.has_text(r)) {
                SQvUnreadCell cell;
                cell.line = line_of.at(c);
                cell.before = static_cast<qint32>(points.at(c).size());
                cell.row = r;
                cell.x_cell = !x_number;
                out->unread << cell;
            }
        }
        if (!x_number) {
            continue;
        }
        const double x = xs.number(r);
        for (int c = 1; c < count; ++c) {
            if (!row_numbers[c] || (known != nullptr && !calculated[c])) {
                continue;
            }
            const SColumn &cells = columns.at(c);
            if (calculated[c] && reverse) {
                // (cell, Y) with the Y of the column before, when it holds a number
                if (row_numbers[c - 1]) {
                    points[c] << QPointF(cells.number(r), columns.at(c - 1).number(r));
                }
                continue;
            }
            if (data_lines && !calculated[c]) {
                point_rows[c].append(static_cast<qint32>(points.at(c).size()), r);
            }
            points[c] << QPointF(x, cells.number(r));
        }
    }
    for (int c = 1; c < count; ++c) {
        if (data_lines && !calculated[c]) {
            out->lines << points[c];
            out->point_rows << point_rows[c];
        }
        out->chart_lines << ((known != nullptr && !calculated[c]) ? known->value(line_of.at(c)) : points[c]);
    }
    return true;
}

}  // namespace

CQvDataInput::CQvDataInput(QWidget *parent) : QWidget(parent)
{
    setup_form();
    m_lines = {QList<QPointF>(), QList<QPointF>()};
    m_chart_lines.clear();
    init_units();
    init_table();
    init_wait_box();
    init_connections();
}

CQvDataInput::~CQvDataInput()
{
    // The page is no CQvDataInput any more once this body has run, but its
    // widgets still report: hiding a window takes the focus from a unit box,
    // which then finishes its editing. None of that may reach the page.
    for (QObject *sender : std::initializer_list<QObject *>{
             m_edit_target_unit, m_edit_v_unit, m_combo_target_unit, m_combo_v_unit, m_check_reverse, m_table, m_model,
             m_table->horizontalHeader(), m_table->verticalHeader(), m_table->horizontalScrollBar()}) {
        disconnect(sender, nullptr, this, nullptr);
    }
    drop_chart_lines();
    m_import_task.cancel();
    m_import_task.waitForFinished();
}

void CQvDataInput::setup_form()
{
    if (objectName().isEmpty()) {
        setObjectName(QStringLiteral("CQvDataInput"));
    }
    setWindowTitle(QStringLiteral("Form"));
    resize(269, 618);

    auto *layout = new QVBoxLayout(this);

    auto *target_row = new QWidget(this);
    target_row->setObjectName(QStringLiteral("widget_2"));
    auto *target_layout = new QHBoxLayout(target_row);
    target_layout->setContentsMargins(0, 0, 0, 0);
    auto *target_label = new QLabel(QStringLiteral("Target Data Uint:"), target_row);
    target_label->setObjectName(QStringLiteral("label_target_unit"));
    m_combo_target_unit = new QComboBox(target_row);
    m_combo_target_unit->setObjectName(QStringLiteral("combo_target_unit"));
    m_combo_target_unit->setEditable(true);
    target_layout->addWidget(target_label);
    target_layout->addWidget(m_combo_target_unit, 1);

    auto *voltage_row = new QWidget(this);
    voltage_row->setObjectName(QStringLiteral("widget_3"));
    auto *voltage_layout = new QHBoxLayout(voltage_row);
    voltage_layout->setContentsMargins(0, 0, 0, 0);
    auto *voltage_label = new QLabel(QStringLiteral("Chip Voltage Unit:"), voltage_row);
    voltage_label->setObjectName(QStringLiteral("label_v_unit"));
    m_combo_v_unit = new QComboBox(voltage_row);
    m_combo_v_unit->setObjectName(QStringLiteral("combo_v_unit"));
    m_combo_v_unit->setEditable(true);
    voltage_layout->addWidget(voltage_label);
    voltage_layout->addWidget(m_combo_v_unit, 1);

    auto *button_row = new QWidget(this);
    button_row->setObjectName(QStringLiteral("widget_4"));
    auto *button_layout = new QHBoxLayout(button_row);
    button_layout->setContentsMargins(0, 0, 0, 0);
    m_check_reverse = new QCheckBox(QStringLiteral("Reverse"), button_row);
    m_check_reverse->setObjectName(QStringLiteral("checkBox_reverse"));
    m_pbtn_file_import = new QPushButton(QStringLiteral("File Import"), button_row);
    m_pbtn_file_import->setObjectName(QStringLiteral("pbtn_file_import"));
    m_pbtn_clear = new QPushButton(QStringLiteral("Clear"), button_row);
    m_pbtn_clear->setObjectName(QStringLiteral("pbtn_clear"));
    button_layout->addStretch(1);
    button_layout->addWidget(m_check_reverse);
    button_layout->addWidget(m_pbtn_file_import);
    button_layout->addWidget(m_pbtn_clear);

    m_table = new QTableView(this);
    m_table->setObjectName(QStringLiteral("tableWidget_data"));
    m_model = new CQvDataTableModel(16, 3, m_table);
    m_model->setObjectName(QStringLiteral("table_model"));
    m_table->setModel(m_model);
    m_table->setEditTriggers(QAbstractItemView::AllEditTriggers);
    m_table->setSizeAdjustPolicy(QAbstractScrollArea::AdjustToContents);
    m_table->setTextElideMode(Qt::ElideMiddle);

    layout->addWidget(target_row);
    layout->addWidget(voltage_row);
    layout->addWidget(button_row);
    layout->addWidget(m_table, 1);

    // The form's slots by their names; the table's edits are connected with
    // the others (init_connections).
    connect(m_combo_target_unit, &QComboBox::currentTextChanged, this,
            &CQvDataInput::on_combo_target_unit_currentTextChanged);
    connect(m_combo_v_unit, &QComboBox::currentTextChanged, this, &CQvDataInput::on_combo_v_unit_currentTextChanged);
    connect(m_check_reverse, &QCheckBox::clicked, this, &CQvDataInput::on_checkBox_reverse_clicked);
    connect(m_pbtn_file_import, &QPushButton::clicked, this, &CQvDataInput::on_pbtn_file_import_clicked);
    connect(m_pbtn_clear, &QPushButton::clicked, this, &CQvDataInput::on_pbtn_clear_clicked);
}

void CQvDataInput::init_units()
{
    // Only this page adds typed units, once each (see slot_change_unit_option).
    m_edit_target_unit = new QLineEdit(m_combo_target_unit);
    m_edit_target_unit->setObjectName(QStringLiteral("edit_target_unit"));
    m_combo_target_unit->setLineEdit(m_edit_target_unit);
    m_combo_target_unit->setInsertPolicy(QComboBox::NoInsert);
    m_combo_target_unit->addItems(k_target_units);

    m_edit_v_unit = new QLineEdit(m_combo_v_unit);
    m_edit_v_unit->setObjectName(QStringLiteral("edit_v_unit"));
    m_combo_v_unit->setLineEdit(m_edit_v_unit);
    m_combo_v_unit->setInsertPolicy(QComboBox::NoInsert);
    m_combo_v_unit->addItems(k_voltage_units);
}

void CQvDataInput::init_table()
{
    m_model->set_header_labels({QStringLiteral("X"), data_header(0), data_header(1)});
}

void CQvDataInput::init_wait_box()
{
    m_wait_box = new QMessageBox(QMessageBox::Information, QStringLiteral("Tip"), k_opening_text, QMessageBox::NoButton,
                                 this);
    // The box only tells that a file is read; it blocks nothing and takes no
    // focus. A message box is modal to the whole program, which dropped the
    // window system's close of the window, its menus and its keys while a
    // file was read; and a box with the focus takes the keys of the
    // window's menus (Ctrl+Q). A message box given a modality takes the
    // flags of an ordinary dialog again (a frame, and buttons to minimise
    // or close it): its own flags come after the modality.
    m_wait_box->setWindowModality(Qt::NonModal);
    m_wait_box->setWindowFlags(Qt::Tool | Qt::FramelessWindowHint | Qt::WindowStaysOnTopHint
                               | Qt::WindowDoesNotAcceptFocus);
    m_wait_box->setAttribute(Qt::WA_ShowWithoutActivating);
}

void CQvDataInput::init_connections()
{
    // The import task reports from a pool thread.
    qRegisterMetaType<EQvLogType>("EQvLogType");
    connect(m_edit_target_unit, &QLineEdit::editingFinished, this, &CQvDataInput::slot_change_unit_option);
    connect(m_edit_v_unit, &QLineEdit::editingFinished, this, &CQvDataInput::slot_change_unit_option);
    // A user's edit rebuilds the lines (an import that fills the table
    // takes none, see apply_import_result).
    connect(m_model, &CQvDataTableModel::sig_cell_edited, this, &CQvDataInput::on_tableWidget_data_cellChanged);
    connect(m_table->verticalHeader(), &QHeaderView::sectionClicked, this, &CQvDataInput::slot_insert_row);
    connect(m_table->horizontalHeader(), &QHeaderView::sectionClicked, this, &CQvDataInput::slot_insert_column);
    connect(m_table->horizontalScrollBar(), &QScrollBar::valueChanged, this, &CQvDataInput::size_shown_columns);
    connect(this, &CQvDataInput::sig_show_box, this, &CQvDataInput::slot_show_box);
    // Every change of the table, counted for the chart lines read meanwhile.
    const auto changed = [this]() { ++m_table_changes; };
    connect(m_model, &QAbstractItemModel::dataChanged, this, changed);
    connect(m_model, &QAbstractItemModel::headerDataChanged, this, changed);
    connect(m_model, &QAbstractItemModel::rowsInserted, this, changed);
    connect(m_model, &QAbstractItemModel::rowsRemoved, this, changed);
    connect(m_model, &QAbstractItemModel::columnsInserted, this, changed);
    connect(m_model, &QAbstractItemModel::columnsRemoved, this, changed);
    connect(m_model, &QAbstractItemModel::modelReset, this, changed);
    connect(m_model, &QAbstractItemModel::layoutChanged, this, changed);
}

void CQvDataInput::size_shown_columns()
{
    // Each column that comes into view is made as wide as its texts once
    // (until the columns are laid out again), measured over the rows in
    // view and a bounded number of rows around them (the header's resize
    // precision), so a table of a million rows costs what a small one does.
    QHeaderView *header = m_table->horizontalHeader();
    const int width = m_table->viewport()->width();
    for (int c = std::max(0, m_table->columnAt(0)); c < m_model->columnCount(); ++c) {
        if (header->sectionViewportPosition(c) > width) {
            break;
        }
        if (!m_sized_columns.contains(c)) {
            m_sized_columns.insert(c);
            m_table->resizeColumnToContents(c);
        }
    }
}

QString CQvDataInput::get_v_unit() const
{
    return m_combo_v_unit->currentText();
}

QString CQvDataInput::get_target_unit() const
{
    return m_combo_target_unit->currentText();
}

bool CQvDataInput::is_reverse() const
{
    return m_check_reverse->isChecked();
}

void CQvDataInput::set_number_cell(int row, int column, const QString &text, double value)
{
    m_model->set_number(row, column, value, text);
}

bool CQvDataInput::holds_lines(const QList<QList<QPointF>> &lines) const
{
    // The same list, not an equal one: lines read again or replaced are
    // other lines, whatever their values.
    return m_lines.isSharedWith(lines);
}

bool CQvDataInput::chart_pending() const
{
    return m_chart_pending;
}

QString CQvDataInput::header_text(int column) const
{
    return m_model->header_text(column);
}

void CQvDataInput::set_header_text(int column, const QString &text)
{
    m_model->set_header_text(column, text);
}

bool CQvDataInput::has_calac_column() const
{
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (header_text(c).contains(k_calac)) {
            return true;
        }
    }
    return false;
}

void CQvDataInput::remove_columns_containing(const QString &part)
{
    QVector<int> kept;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (!header_text(c).contains(part)) {
            kept << c;
        }
    }
    if (kept.size() != m_model->columnCount()) {
        relayout_columns(kept);
    }
}

void CQvDataInput::remove_column(int column)
{
    QVector<int> sources;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (c != column) {
            sources << c;
        }
    }
    relayout_columns(sources);
}

void CQvDataInput::relayout_columns(const QVector<int> &sources, const QStringList &headers)
{
    m_model->relayout_columns(sources, headers);
    m_sized_columns.clear();  // the columns start at the default width again
}

void CQvDataInput::emit_formula_data()
{
    emit sig_set_unread_cells(m_unread);
    emit sig_set_point_rows(m_point_rows);
    emit sig_set_formula_data(m_lines);
}

void CQvDataInput::emit_lines(bool calculated_view)
{
    if (calculated_view) {
        emit sig_update_calac_chart(m_chart_lines);
    } else {
        emit sig_update_chart(m_chart_lines);
    }
    emit_formula_data();
}

void CQvDataInput::rebuild_lines()
{
    // The table is read here whole: lines still being read for the chart
    // are older.
    drop_chart_lines();
    STableLines read;
    const QVector<SColumn> columns = m_model->columns();
    read_columns(columns, held_rows(columns), is_reverse(), true, &read);
    m_lines = std::move(read.lines);
    m_chart_lines = std::move(read.chart_lines);
    m_unread = std::move(read.unread);
    m_point_rows = std::move(read.point_rows);
    emit_lines(has_calac_column());
}

void CQvDataInput::read_chart_lines()
{
    const quint64 reading = ++m_chart_reading;
    const quint64 changes = m_table_changes;
    m_chart_read.cancel();
    m_chart_pending = true;
    auto *watcher = new QFutureWatcher<SChartRead>(this);
    connect(watcher, &QFutureWatcherBase::finished, this, [this, watcher, reading, changes]() {
        watcher->deleteLater();
        if (reading != m_chart_reading) {
            return;  // read again since, or dropped
        }
        if (m_table_changes != changes) {
            read_chart_lines();  // the table changed while it was read
            return;
        }
        m_chart_pending = false;
        const QFuture<SChartRead> future = watcher->future();
        if (future.resultCount() > 0) {
            SChartRead read = future.result();
            m_chart_lines = read.lines;
            m_chart_points = std::move(read.points);
            m_chart_points_lines = m_chart_lines;
        }
        // (Without a result memory ran out: the chart keeps its lines.)
        emit_lines(has_calac_column());
        // What the chart did not take goes.
        m_chart_points.clear();
        m_chart_points_lines.clear();
    });
    // The data columns' lines are the data lines (every change of a data
    // cell reads them again): only the calculated columns are read.
    m_chart_read = qv_run_in_pool<SChartRead>(
        [columns = m_model->columns(), reverse = is_reverse(), lines = m_lines](QFutureInterface<SChartRead> &job) {
            SChartRead read;
            STableLines table;
            if (!read_columns(columns, held_rows(columns), reverse, false, &table, &job, &lines)) {
                return read;
            }
            read.lines = std::move(table.chart_lines);
            read.points.reserve(read.lines.size());
            for (const QList<QPointF> &line : qAsConst(read.lines)) {
                if (job.isCanceled()) {
                    return SChartRead();
                }
                read.points.append(line.toVector());
            }
            return read;
        });
    watcher->setFuture(m_chart_read);
}

void CQvDataInput::drop_chart_lines()
{
    ++m_chart_reading;
    m_chart_read.cancel();
    m_chart_pending = false;
}

void CQvDataInput::on_tableWidget_data_cellChanged(int row, int column)
{
    Q_UNUSED(row)
    Q_UNUSED(column)
    rebuild_lines();
}

bool CQvDataInput::exec_menu(QMenu *menu, QAction **chosen)
{
    // The menu runs the event loop until it closes: the window may close
    // meanwhile (the page goes, and the menu, its child, with it), or an
    // import or calculated values change the table under it.
    const QPointer<CQvDataInput> page(this);
    const quint64 changes = m_table_changes;
    QAction *action = menu->exec(QCursor::pos());
    if (page.isNull()) {
        return false;
    }
    *chosen = m_table_changes == changes ? action : nullptr;
    menu->deleteLater();
    return true;
}

void CQvDataInput::slot_insert_row(int row)
{
    if (m_table_held) {
        return;  // the wait box is up
    }
    auto *menu = new QMenu(this);
    QAction *add = menu->addAction(QStringLiteral("Add"));
    QAction *del = menu->addAction(QStringLiteral("Del"));
    const bool calculated_view = has_calac_column();
    QAction *chosen = nullptr;
    if (!exec_menu(menu, &chosen)) {
        return;  // the page is gone
    }
    if (chosen == add) {
        m_model->insert_row(row);
        for (SQvUnreadCell &cell : m_unread) {
            cell.row += cell.row >= row ? 1 : 0;
        }
        for (SQvPointRows &rows : m_point_rows) {
            rows.insert_row(row);
        }
    } else if (chosen == del) {
        if (m_model->rowCount() < 2) {
            emit sig_print_log(QStringLiteral("The data table only has one row, please do not delete it."),
                               EQvLogType::Warning);
        } else {
            // The lines follow the table: a point's index is not its row once
            // a row is partial or was added, so they are read again.
            m_model->remove_row(row);
            rebuild_lines();
            return;
        }
    } else {
        return;
    }
    emit_lines(calculated_view);
}

void CQvDataInput::slot_insert_column(int column)
{
    if (m_table_held) {
        return;  // the wait box is up
    }
    if (column == 0) {
        emit sig_print_log(QStringLiteral("This 'X' column cannot be increased or decreased."), EQvLogType::Warning);
        return;
    }
    const int k = column - 1;
    QList<int> calculated;
    for (int c = 0; c < m_model->columnCount(); ++c) {
        if (header_text(c).contains(k_calac)) {
            calculated << c;
        }
    }

    auto *menu = new QMenu(this);
    if (!calculated.isEmpty()) {
        if (!calculated.contains(column)) {
            menu->deleteLater();
            emit sig_print_log(QStringLiteral("The table contains calculation data, please clear it first."),
                               EQvLogType::Warning);
        } else {
            QAction *del = menu->addAction(QStringLiteral("Del"));
            QAction *chosen = nullptr;
            if (!exec_menu(menu, &chosen)) {
                return;  // the page is gone
            }
            if (chosen == del) {
                remove_column(column);
                if (k < m_chart_lines.size()) {
                    m_chart_lines.removeAt(k);
                }
                if (m_chart_lines.size() == m_lines.size()) {
                    emit sig_update_chart(m_chart_lines);
                } else {
                    emit sig_update_calac_chart(m_chart_lines);
                }
            }
        }
    } else {
        QAction *add = menu->addAction(QStringLiteral("Add"));
        QAction *del = menu->addAction(QStringLiteral("Del"));
        QAction *chosen = nullptr;
        if (!exec_menu(menu, &chosen)) {
            return;  // the page is gone
        }
        if (chosen == add) {
            QVector<int> sources;
            QStringList headers;
            for (int c = 0; c <= m_model->columnCount(); ++c) {
                sources << (c < column ? c : c == column ? -1 : c - 1);
                headers << (c < column ? header_text(c) : data_header(c - 1));
            }
            relayout_columns(sources, headers);
            m_chart_lines.insert(std::min(k, static_cast<int>(m_chart_lines.size())), QList<QPointF>());
            m_lines.insert(std::min(k, static_cast<int>(m_lines.size())), QList<QPointF>());
            m_point_rows.insert(std::min(k, static_cast<int>(m_point_rows.size())), SQvPointRows());
            for (SQvUnreadCell &cell : m_unread) {
                cell.line += cell.line >= k ? 1 : 0;
            }
        } else if (chosen == del) {
            if (m_model->columnCount() < 3) {
                emit sig_print_log(QStringLiteral("The data table only has one 'Y' column, please do not delete it."),
                                   EQvLogType::Warning);
            } else {
                remove_column(column);
                for (int c = column; c < m_model->columnCount(); ++c) {
                    set_header_text(c, data_header(c - 1));
                }
                if (k < m_chart_lines.size()) {
                    m_chart_lines.removeAt(k);
                }
                if (k < m_lines.size()) {
                    m_lines.removeAt(k);
                }
                if (k < m_point_rows.size()) {
                    m_point_rows.removeAt(k);
                }
                for (int i = m_unread.size() - 1; i >= 0; --i) {
                    if (m_unread.at(i).line == k) {
                        m_unread.removeAt(i);
                    } else if (m_unread.at(i).line > k) {
                        --m_unread[i].line;
                    }
                }
            }
        }
        if (chosen != nullptr) {
            emit sig_update_chart(m_chart_lines);
            emit_formula_data();
        }
    }
    emit sig_set_line(static_cast<int>(m_lines.size()));
}

void CQvDataInput::on_pbtn_clear_clicked()
{
    drop_chart_lines();
    m_model->clear_contents();
    m_chart_lines.clear();
    m_lines.clear();
    m_unread.clear();
    m_point_rows.clear();
    emit sig_update_chart(m_chart_lines);
    emit_formula_data();
    emit sig_clear_callout();
    remove_columns_containing(k_calac);
    emit sig_clear_formula_code();
    emit sig_print_log(QStringLiteral("Cleared table data successfuly."), EQvLogType::Info);
}

// The column is written at once; its chart lines are read on the pool and
// reach the chart when they are read (read_chart_lines).
void CQvDataInput::slot_add_calac_table_data(int line, QList<QPointF> points, QPair<qint32, qint32> range)
{
    const bool reverse = is_reverse();

    remove_columns_containing(reverse ? QStringLiteral("Calac_Y") : QStringLiteral("Calac_X"));
    if (!has_calac_column()) {
        // X, Y0, C0, Y1, C1, ...: a calculated column at 2k + 2 for each
        // data line k, put in one after the other (a place beyond the end
        // of the table takes none).
        QVector<int> sources;
        QStringList headers;
        for (int c = 0; c < m_model->columnCount(); ++c) {
            sources << c;
            headers << header_text(c);
        }
        for (int k = 1; k <= m_lines.size(); ++k) {
            if (2 * k <= sources.size()) {
                sources.insert(2 * k, -1);
                headers.insert(2 * k, calac_header(k - 1, reverse));
            }
        }
        relayout_columns(sources, headers);
    }

    int target = -1;
    const QString name = calac_header(line, reverse);
    for (int c = 0; c < m_model->columnCount() && target < 0; ++c) {
        if (header_text(c) == name) {
            target = c;
        }
    }
    if (target >= 1) {
        // The range holds positions in the data line, which has a point
        // only for the rows whose X cell and data cell (the column before
        // the calculated one) both hold text: each value goes into the row
        // of the point it was computed from.
        const QVector<int> rows = line_rows(line, range.first, range.second);
        const int count = std::min(static_cast<int>(rows.size()), static_cast<int>(points.size()));
        QVector<double> values(count);
        for (int i = 0; i < count; ++i) {
            values[i] = reverse ? points.at(i).x() : points.at(i).y();
        }
        m_model->set_numbers(target, rows, values, CQvDataTableModel::EKind::Fixed6);
    }

    size_shown_columns();
    read_chart_lines();
}

QVector<int> CQvDataInput::line_rows(int line, int first, int last) const
{
    QVector<int> rows;
    if (line < 0 || line >= m_lines.size() || first < 0 || last < first) {
        return rows;
    }
    const int end = std::min(last, static_cast<int>(m_lines.at(line).size()) - 1);
    const SQvPointRows point_rows = m_point_rows.value(line);
    rows.reserve(std::max(0, end - first + 1));
    for (int i = first; i <= end; ++i) {
        rows << point_rows.row_of(i);
    }
    return rows;
}

void CQvDataInput::empty_calac_column(int line)
{
    const quint64 changes = m_table_changes;
    clear_calac_column(line);
    if (m_table_changes != changes) {
        read_chart_lines();
    }
}

void CQvDataInput::clear_calac_column(int line)
{
    // The column of this line's number, of either kind: a header that only
    // holds its digits ("Calac_Y10" for line 1) belongs to another line.
    for (int c = 0; c < m_model->columnCount(); ++c) {
        const QString header = header_text(c);
        if (header == calac_header(line, false) || header == calac_header(line, true)) {
            // Emptied in place: what removing the column and inserting an
            // empty one with the same header leaves.
            m_model->clear_column(c);
            return;
        }
    }
}

void CQvDataInput::on_checkBox_reverse_clicked(bool checked)
{
    ++m_table_changes;  // calculated columns pair their cells otherwise
    emit sig_print_log(checked ? QStringLiteral("Checked Reverse.") : QStringLiteral("Unchecked Reverse."),
                       EQvLogType::Info);
    emit sig_update_formula_code_flag(checked);
    emit sig_clear_formula_code();
}

void CQvDataInput::on_combo_target_unit_currentTextChanged(const QString &text)
{
    emit sig_change_y_title(text);
}

void CQvDataInput::on_combo_v_unit_currentTextChanged(const QString &text)
{
    emit sig_change_x_title(text);
}

void CQvDataInput::slot_change_unit_option()
{
    auto *edit = qobject_cast<QLineEdit *>(sender());
    if (edit == nullptr) {
        return;
    }
    const bool target = (edit == m_edit_target_unit);
    QComboBox *combo = target ? m_combo_target_unit : m_combo_v_unit;
    const QString text = edit->text();
    if (combo->findText(text, Qt::MatchExactly | Qt::MatchCaseSensitive) >= 0) {
        return;
    }
    combo->addItem(text);
    if (target) {
        emit sig_change_y_title(text);
    } else {
        emit sig_change_x_title(text);
    }
}

void CQvDataInput::on_pbtn_file_import_clicked()
{
    const QString chosen =
        CQvDialogSeam::open_file_name(this, QStringLiteral("Select file:"), QString(), k_import_filter);
    const QString path = chosen.isEmpty() ? QString() : QFileInfo(chosen).absoluteFilePath();
    if (path.isEmpty()) {
        emit sig_print_log(QStringLiteral("The file path is empty."), EQvLogType::Warning);
        return;
    }
    emit sig_clear_callout();

    // Until this import has ended (slot_show_box with false), no other may
    // start: a slower earlier one would overwrite a later one's table.
    m_pbtn_file_import->setEnabled(false);
    m_import_task.waitForFinished();  // the last one has closed its box already
    // Unlike other pool work the task reports to the page itself: the
    // page's destructor gives it up (its reader ends at the next look) and
    // waits for it.
    const bool text = path.endsWith(QLatin1String("txt"));
    m_import_task = qv_run_in_pool<bool>([this, path, text](QFutureInterface<bool> &job) {
        return text ? import_txt_file(path, &job) : import_excel_file(path, &job);
    });
}

bool CQvDataInput::import_txt_file(const QString &path, const QFutureInterfaceBase *stop)
{
    return run_import(path, &CQvDataFileReader::read_txt_file, stop);
}

bool CQvDataInput::import_excel_file(const QString &path, const QFutureInterfaceBase *stop)
{
    return run_import(path, &CQvDataFileReader::read_sheet_file, stop);
}

// Runs in the task's thread: touches no widget and no member, only emits and
// posts the table to the page's thread. Whatever the reader throws (memory
// running out included) ends the import as a file that could not be read,
// so the wait box always closes and no exception reaches the pool. So does
// a named pipe, socket or device: no data file, and the open of a pipe
// waits for a writer (for ever, with no look at the stop flag).
bool CQvDataInput::run_import(const QString &path, Reader read, const QFutureInterfaceBase *stop)
{
    emit sig_show_box(true);
    SQvImportOutcome outcome;
    const QFileInfo info(path);
    bool readable = !info.exists() || info.isFile() || info.isDir();
    if (readable) {
        try {
            outcome = read(path, stop);
        } catch (...) {
            readable = false;
        }
    }
    if (!readable) {
        outcome = SQvImportOutcome();
        outcome.message = QStringLiteral("Open the file %0 error").arg(path);
        outcome.level = static_cast<int>(EQvLogType::Error);
    }
    if (!outcome.message.isEmpty()) {
        emit sig_print_log(outcome.message, static_cast<EQvLogType>(outcome.level));
    }
    if (outcome.ok && outcome.result.column_count > 0) {
        // The chart's points and the table's columns are made here: walked
        // and written in the GUI thread, a million rows of them kept the
        // window from painting for a large part of a second.
        outcome.result.make_chart_points(stop);
        QVector<CQvDataTableModel::SColumn> columns = CQvDataTableModel::columns_of(outcome.result, stop);
        outcome.result.cells.clear();  // the columns share the texts
        if (qv_import_stopped(stop)) {
            emit sig_show_box(false);
            return false;
        }
        // The page closes the box once the table is taken over.
        QMetaObject::invokeMethod(
            this,
            [this, result = std::move(outcome.result), columns = std::move(columns)]() mutable {
                apply_import_result(std::move(result), std::move(columns));
            },
            Qt::QueuedConnection);
    } else {
        emit sig_show_box(false);
    }
    return outcome.ok;
}

void CQvDataInput::apply_import_result(SQvImportResult result, QVector<CQvDataTableModel::SColumn> columns)
{
    drop_chart_lines();  // lines of the table that goes
    m_wait_box->setText(k_processing_text);
    // Until the box closes the table takes no edit (an editor open on the
    // old table goes with it).
    m_table_held = true;
    m_model->set_editable(false);
    m_lines = QList<QList<QPointF>>();
    for (int c = 1; c < result.column_count; ++c) {
        m_lines << QList<QPointF>();
    }
    emit sig_set_line(static_cast<int>(m_lines.size()));

    QVector<CQvDataTableModel::SColumn> old =
        m_model->take_columns(std::move(columns), result.row_count, k_rows_per_step);
    m_lines = std::move(result.lines);
    m_unread.clear();  // an imported table holds numbers only, in every row
    m_point_rows.clear();
    for (int j = 0; j < m_lines.size(); ++j) {
        m_point_rows << SQvPointRows::whole(result.row_count);
    }
    // The chart's copy of the points belongs to these lines (lines read
    // anew meanwhile are copied instead).
    m_chart_points = std::move(result.chart_points);
    m_chart_points_lines = m_lines;
    m_chart_lines = m_lines;
    m_sized_columns.clear();
    // The replaced table is let go in a turn of its own.
    QTimer::singleShot(0, this, [old = std::move(old)]() mutable { old = QVector<CQvDataTableModel::SColumn>(); });
    QTimer::singleShot(0, this, &CQvDataInput::show_import_rows);
}

// Shows the rows of the imported table a step at a time until the slice's
// time is used up, then lets the event loop paint and comes back; the chart
// gets the lines once every row is shown.
void CQvDataInput::show_import_rows()
{
    QElapsedTimer slice;
    slice.start();
    while (m_model->show_rows(k_rows_per_step)) {
        if (slice.elapsed() >= k_show_slice_ms) {
            QTimer::singleShot(0, this, &CQvDataInput::show_import_rows);
            return;
        }
    }
    QTimer::singleShot(0, this, &CQvDataInput::finish_import);
}

// The end of an import runs in three turns of the event loop: the columns
// are sized, the chart takes the lines, then the formula page gets them.
// Together in one turn, a million-line import kept the window from painting
// for longer than each of them apart.
void CQvDataInput::finish_import()
{
    size_shown_columns();
    QTimer::singleShot(0, this, &CQvDataInput::chart_import);
}

void CQvDataInput::chart_import()
{
    m_chart_lines = m_lines;
    emit sig_update_chart(m_chart_lines);
    // What the chart did not take goes.
    m_chart_points.clear();
    m_chart_points_lines.clear();
    QTimer::singleShot(0, this, [this] {
        emit_formula_data();
        // The formulas and C code belong to the table just replaced, as
        // after Clear.
        emit sig_clear_formula_code();
        emit sig_show_box(false);
    });
}

bool CQvDataInput::take_chart_points(const QList<QList<QPointF>> &lines, QVector<QVector<QPointF>> *points)
{
    if (m_chart_points.isEmpty() || lines.size() > m_chart_points_lines.size()
        || m_chart_points.size() != m_chart_points_lines.size()) {
        return false;
    }
    for (int i = 0; i < lines.size(); ++i) {
        if (!lines.at(i).isSharedWith(m_chart_points_lines.at(i))) {
            return false;
        }
    }
    *points = std::move(m_chart_points);
    points->resize(lines.size());
    m_chart_points.clear();
    m_chart_points_lines.clear();
    return true;
}

void CQvDataInput::slot_show_box(bool show)
{
    if (m_wait_box == nullptr) {
        return;
    }
    if (show) {
        // Every import opens the box on its first stage.
        m_wait_box->setText(k_opening_text);
        m_wait_box->show();
        if (QAbstractButton *ok = m_wait_box->button(QMessageBox::Ok)) {
            ok->hide();
        }
    } else {
        m_wait_box->close();
        m_table_held = false;
        m_model->set_editable(true);
        m_pbtn_file_import->setEnabled(true);
    }
}
