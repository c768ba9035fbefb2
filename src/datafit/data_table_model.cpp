/*
 * Holds the cells of an editable numeric table column by column and serves them to Qt views. Each
 * column has values and kinds with one entry per row, plus a hash with the texts of just those
 * cells whose text isn't derived from the number. Cell writes go through one store step and then
 * announce dataChanged; edits from a view also raise sig_cell_edited, which program writes don't.
 * Whole tables are built apart from the model, swapped in under a reset and then shown in
 * portions, so the columns can hold more rows (m_data_rows) than the views are told of (m_rows).
 */
#include "datafit/data_table_model.h"

#include <algorithm>
#include <cmath>
#include <utility>

#include "datafit/fit/import_limits.h"
#include "datafit/fit/import_result.h"
#include "datafit/fit/number_text.h"

// Negative sizes count as 0. m_data_rows is initialised from m_rows, so m_rows has to stay
// declared ahead of it in the class.
CQvDataTableModel::CQvDataTableModel(int rows, int columns, QObject *parent)
    : QAbstractTableModel(parent), m_rows(std::max(0, rows)), m_data_rows(m_rows)
{
    m_columns.resize(std::max(0, columns));
    for (SColumn &column : m_columns) {
        resize_column(&column, m_data_rows);
    }
}

int CQvDataTableModel::rowCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : m_rows;
}

int CQvDataTableModel::columnCount(const QModelIndex &parent) const
{
    return parent.isValid() ? 0 : static_cast<int>(m_columns.size());
}

// Measures against the shown rows, so the cell functions that ask here treat a row still held back
// as out of range, although the columns already store it.
bool CQvDataTableModel::valid(int row, int column) const
{
    return row >= 0 && row < m_rows && column >= 0 && column < m_columns.size();
}

QVariant CQvDataTableModel::data(const QModelIndex &index, int role) const
{
    if ((role != Qt::DisplayRole && role != Qt::EditRole) || !valid(index.row(), index.column())) {
        return QVariant();
    }
    if (!has_text(index.row(), index.column())) {
        return QVariant();
    }
    return text(index.row(), index.column());
}

// Changes a cell on behalf of a view. A refused edit returns false and leaves the cell alone, also
// when the editor was opened before editing was switched off. Closing an editor on an untouched
// empty cell compares equal too, since a null and an empty QString are equal.
bool CQvDataTableModel::setData(const QModelIndex &index, const QVariant &value, int role)
{
    if (role != Qt::EditRole || !m_editable || !valid(index.row(), index.column())) {
        return false;
    }
    const QString typed = value.toString();
    // The same text again keeps the number behind it.
    if (typed == text(index.row(), index.column())) {
        return true;
    }
    // The cell is stored and dataChanged sent before sig_cell_edited, so a receiver of that signal
    // already reads the new content.
    set_text(index.row(), index.column(), typed);
    emit sig_cell_edited(index.row(), index.column());
    return true;
}

// A null header means none was set and falls back to Qt's own numbering, which starts at 1; an
// empty but non-null header shows as blank.
QVariant CQvDataTableModel::headerData(int section, Qt::Orientation orientation, int role) const
{
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < m_columns.size()
        && !m_columns.at(section).header.isNull()) {
        return m_columns.at(section).header;
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

Qt::ItemFlags CQvDataTableModel::flags(const QModelIndex &index) const
{
    if (!index.isValid()) {
        return Qt::NoItemFlags;
    }
    return Qt::ItemIsSelectable | Qt::ItemIsEnabled | (m_editable ? Qt::ItemIsEditable : Qt::NoItemFlags);
}

// Governs edits through setData and the flags a view asks for. set_text, set_number and the other
// program writes don't look at it.
void CQvDataTableModel::set_editable(bool editable)
{
    m_editable = editable;
}

namespace {

// Moves the texts of the rows from `from` on by `delta` rows.
void shift_texts(QHash<int, QString> *texts, int from, int delta)
{
    if (texts->isEmpty()) {
        return;
    }
    QHash<int, QString> moved;
    moved.reserve(texts->size());
    for (auto it = texts->cbegin(); it != texts->cend(); ++it) {
        moved.insert(it.key() >= from ? it.key() + delta : it.key(), it.value());
    }
    *texts = std::move(moved);
}

}  // namespace

// Brings values, kinds and texts to the same row count. Texts beyond the new end have to go as
// well; otherwise they would stay in the hash and be taken along by later row shifts. Sends no
// signals, so callers do the announcing.
void CQvDataTableModel::resize_column(SColumn *column, int rows)
{
    if (rows == column->values.size()) {
        return;
    }
    if (rows < column->values.size() && !column->texts.isEmpty()) {
        for (auto it = column->texts.begin(); it != column->texts.end();) {
            it = it.key() >= rows ? column->texts.erase(it) : std::next(it);
        }
    }
    column->values.resize(rows);
    column->kinds.resize(rows);  // new cells are empty
}

void CQvDataTableModel::set_row_count(int rows)
{
    // Example: 1000 rows held, 400 shown, 600 asked for. The columns are first cut to 400, then
    // grown by 200 empty rows, so old content doesn't reappear in them. The cut needs no signal
    // because the views were not told of those rows.
    rows = std::max(0, rows);
    // Rows kept back go: the table has the rows asked for, all shown, the
    // new ones empty.
    if (m_data_rows != m_rows) {
        m_data_rows = m_rows;
        for (SColumn &column : m_columns) {
            resize_column(&column, m_data_rows);
        }
    }
    if (rows > m_rows) {
        beginInsertRows(QModelIndex(), m_rows, rows - 1);
        m_rows = m_data_rows = rows;
        for (SColumn &column : m_columns) {
            resize_column(&column, m_data_rows);
        }
        endInsertRows();
    } else if (rows < m_rows) {
        beginRemoveRows(QModelIndex(), rows, m_rows - 1);
        m_rows = m_data_rows = rows;
        for (SColumn &column : m_columns) {
            resize_column(&column, m_data_rows);
        }
        endRemoveRows();
    }
}

// Adds or drops columns at the right end. Added ones are empty, as long as the held rows, and have
// a null header.
void CQvDataTableModel::set_column_count(int columns)
{
    columns = std::max(0, columns);
    const int old = static_cast<int>(m_columns.size());
    if (columns > old) {
        beginInsertColumns(QModelIndex(), old, columns - 1);
        m_columns.resize(columns);
        for (int c = old; c < columns; ++c) {
            resize_column(&m_columns[c], m_data_rows);
        }
        endInsertColumns();
    } else if (columns < old) {
        beginRemoveColumns(QModelIndex(), columns, old - 1);
        m_columns.resize(columns);
        endRemoveColumns();
    }
}

void CQvDataTableModel::insert_row(int row)
{
    // row == m_rows is allowed and puts the new row behind the last one shown, ahead of any rows
    // held back, which move down with the rest.
    if (row < 0 || row > m_rows) {
        return;
    }
    beginInsertRows(QModelIndex(), row, row);
    ++m_rows;
    ++m_data_rows;
    for (SColumn &column : m_columns) {
        column.values.insert(row, 0.0);
        column.kinds.insert(row, EKind::Empty);
        shift_texts(&column.texts, row, 1);
    }
    endInsertRows();
}

void CQvDataTableModel::remove_row(int row)
{
    if (row < 0 || row >= m_rows) {
        return;
    }
    beginRemoveRows(QModelIndex(), row, row);
    --m_rows;
    --m_data_rows;
    for (SColumn &column : m_columns) {
        column.values.remove(row);
        column.kinds.remove(row);
        // The row's own text goes before the shift, because the shift moves the text of row + 1
        // onto this key.
        column.texts.remove(row);
        shift_texts(&column.texts, row + 1, -1);
    }
    endRemoveRows();
}

QString CQvDataTableModel::header_text(int column) const
{
    return column >= 0 && column < m_columns.size() ? m_columns.at(column).header : QString();
}

void CQvDataTableModel::set_header_text(int column, const QString &text)
{
    if (column < 0 || column >= m_columns.size()) {
        return;
    }
    // A null text is stored as an empty one, so the header shows blank instead of falling back to
    // the column number.
    m_columns[column].header = text.isNull() ? QStringLiteral("") : text;
    emit headerDataChanged(Qt::Horizontal, column, column);
}

void CQvDataTableModel::set_header_labels(const QStringList &texts)
{
    for (int c = 0; c < texts.size() && c < m_columns.size(); ++c) {
        set_header_text(c, texts.at(c));
    }
}

// General6 and Fixed6 texts are made from the value at each call and take no room in the hash; the
// other kinds with a text look it up there.
QString CQvDataTableModel::text(int row, int column) const
{
    if (!valid(row, column)) {
        return QString();
    }
    const SColumn &cells = m_columns.at(column);
    switch (cells.kinds.at(row)) {
    case EKind::Empty: return QString();
    case EKind::General6: return general_exact_text(cells.values.at(row));
    case EKind::Fixed6: return fixed_exact_text(cells.values.at(row));
    case EKind::Given:
    case EKind::Typed:
    case EKind::NotNumber: break;
    }
    return cells.texts.value(row);
}

bool CQvDataTableModel::has_text(int row, int column) const
{
    // Only cells with a text are stored as anything but empty.
    return valid(row, column) && m_columns.at(column).has_text(row);
}

// The number used for calculation: 0.0 for an empty cell and for a value that is infinite or NaN.
// As 0.0 can also be a real value, is_number is the one to ask whether the cell holds a number.
// The row isn't checked here.
double CQvDataTableModel::SColumn::number(int row) const
{
    if (!has_text(row)) {
        return 0.0;
    }
    // A typed cell keeps the number its text reads as, which is finite.
    const double value = values.at(row);
    return std::isfinite(value) ? value : 0.0;
}

double CQvDataTableModel::number(int row, int column) const
{
    return valid(row, column) ? m_columns.at(column).number(row) : 0.0;
}

bool CQvDataTableModel::is_number(int row, int column) const
{
    return valid(row, column) && m_columns.at(column).is_number(row);
}

namespace {

// Tells the kinds whose text must be kept in the hash from those that can do without: Empty, and
// the two whose text follows from the value.
bool has_own_text(CQvDataTableModel::EKind kind)
{
    using EKind = CQvDataTableModel::EKind;
    return kind == EKind::Given || kind == EKind::Typed || kind == EKind::NotNumber;
}

}  // namespace

// Writes value, kind and text together so that they agree. The caller must have checked row and
// column and must send dataChanged itself. Dropping the old text when a kind without its own text
// comes in keeps a stale entry from lingering in the hash.
void CQvDataTableModel::store(int row, int column, EKind kind, double value, const QString &text)
{
    SColumn &cells = m_columns[column];
    if (has_own_text(kind) && text.isEmpty()) {
        kind = EKind::Empty;  // a cell without text is an empty cell
    }
    cells.values[row] = (kind == EKind::Empty || kind == EKind::NotNumber) ? 0.0 : value;
    cells.kinds[row] = kind;
    if (has_own_text(kind)) {
        cells.texts.insert(row, text);
    } else if (!cells.texts.isEmpty()) {
        cells.texts.remove(row);
    }
}

void CQvDataTableModel::cell_changed(int row, int column)
{
    const QModelIndex at = index(row, column);
    emit dataChanged(at, at, {Qt::DisplayRole, Qt::EditRole});
}

// The text is kept as given even when it doesn't read as a finite number; the cell is then
// NotNumber with value 0.0. An empty text makes the cell Empty whichever way it was read.
void CQvDataTableModel::set_text(int row, int column, const QString &text)
{
    if (!valid(row, column)) {
        return;
    }
    bool number = false;
    const double value = finite_number(text, &number);
    store(row, column, number ? EKind::Typed : EKind::NotNumber, value, text);
    cell_changed(row, column);
}

void CQvDataTableModel::set_number(int row, int column, double value, EKind kind)
{
    // Kinds that need a text of their own are turned away, as this overload has none to store.
    if (!valid(row, column) || has_own_text(kind)) {
        return;
    }
    store(row, column, kind, value, QString());
    cell_changed(row, column);
}

// Keeps the full value behind a shorter text: with 1.23456789 shown as "1.235", the cell still
// reads as 1.23456789 until it is written again.
void CQvDataTableModel::set_number(int row, int column, double value, const QString &text)
{
    if (!valid(row, column)) {
        return;
    }
    store(row, column, EKind::Given, value, text);
    cell_changed(row, column);
}

// Sends one dataChanged for the whole batch instead of one per cell. Rows {2, 7, 4} announce 2 to
// 7, including the untouched rows between. Rows out of range are skipped, surplus entries of the
// longer list are ignored, and for a row given twice the later value stands.
void CQvDataTableModel::set_numbers(int column, const QVector<int> &rows, const QVector<double> &values, EKind kind)
{
    if (column < 0 || column >= m_columns.size() || has_own_text(kind)) {
        return;
    }
    const int count = std::min(rows.size(), values.size());
    // Start values that form an empty range, so nothing is announced when no row was valid.
    int first = m_rows;
    int last = -1;
    for (int i = 0; i < count; ++i) {
        const int row = rows.at(i);
        if (row >= 0 && row < m_rows) {
            store(row, column, kind, values.at(i), QString());
            first = std::min(first, row);
            last = std::max(last, row);
        }
    }
    if (first <= last) {
        emit dataChanged(index(first, column), index(last, column), {Qt::DisplayRole, Qt::EditRole});
    }
}

void CQvDataTableModel::clear_column(int column)
{
    if (column < 0 || column >= m_columns.size()) {
        return;
    }
    SColumn &cells = m_columns[column];
    // Rows held back are emptied too, while the signal covers the shown ones. The header stays.
    cells.values.fill(0.0);
    cells.kinds.fill(EKind::Empty);
    cells.texts.clear();
    if (m_rows > 0) {
        emit dataChanged(index(0, column), index(m_rows - 1, column), {Qt::DisplayRole, Qt::EditRole});
    }
}

void CQvDataTableModel::clear_contents()
{
    for (int c = 0; c < m_columns.size(); ++c) {
        clear_column(c);
    }
}

namespace {

// Whether `sources` keeps the old columns in their order and only puts new
// ones in (-1), or only leaves some out.
bool only_puts_in(const QVector<int> &sources, int old)
{
    int next = 0;
    for (const int source : sources) {
        if (source >= 0 && source != next++)
            return false;
    }
    return next == old;
}

// Requires strictly rising old indexes, which also rules out -1 and repeats: {0, 2} of three
// columns passes, {0, 0} doesn't. An empty list passes and means that all columns go.
bool only_leaves_out(const QVector<int> &sources, int old)
{
    int last = -1;
    for (const int source : sources) {
        if (source <= last || source >= old)
            return false;
        last = source;
    }
    return true;
}

}  // namespace

void CQvDataTableModel::relayout_columns(const QVector<int> &sources, const QStringList &headers)
{
    // Columns only put in or only taken out are told to the views one by
    // one, which leaves the rows alone: a reset has a view lay out every
    // row again (a tenth of a second and more for a million of them).
    const int count = static_cast<int>(m_columns.size());
    // An unchanged order such as {0, 1, 2} passes both tests and takes the first branch, which
    // inserts nothing and leaves just the headers to set.
    if (only_puts_in(sources, count) || only_leaves_out(sources, count)) {
        if (only_puts_in(sources, count)) {
            // Going upwards, the columns left of c are already in their final places, so c is the
            // right index to insert at.
            for (int c = 0; c < sources.size(); ++c) {
                if (sources.at(c) < 0) {
                    beginInsertColumns(QModelIndex(), c, c);
                    m_columns.insert(c, SColumn());
                    resize_column(&m_columns[c], m_data_rows);
                    endInsertColumns();
                }
            }
        } else {
            // Going from the right keeps the indexes of the old columns still to be looked at
            // valid after each removal.
            for (int old = count - 1; old >= 0; --old) {
                if (!sources.contains(old)) {
                    beginRemoveColumns(QModelIndex(), old, old);
                    m_columns.remove(old);
                    endRemoveColumns();
                }
            }
        }
        const int named = std::min(static_cast<int>(headers.size()), static_cast<int>(m_columns.size()));
        for (int c = 0; c < named; ++c) {
            m_columns[c].header = headers.at(c);
        }
        if (named > 0) {
            emit headerDataChanged(Qt::Horizontal, 0, named - 1);
        }
        return;
    }
    QVector<SColumn> old;
    QVector<bool> taken(m_columns.size(), false);
    beginResetModel();
    std::swap(old, m_columns);
    m_columns.resize(sources.size());
    for (int c = 0; c < sources.size(); ++c) {
        const int source = sources.at(c);
        SColumn &column = m_columns[c];
        if (source >= 0 && source < old.size()) {
            // The first use of an old column moves it out; a repeat copies from the new place of
            // that first use, as the old one has been emptied. With {1, 0, 1}, place 2 is copied
            // from place 0.
            column = taken.at(source) ? m_columns.at(sources.indexOf(source)) : std::move(old[source]);
            taken[source] = true;
        }
        resize_column(&column, m_data_rows);
        if (c < headers.size()) {
            column.header = headers.at(c);
        }
    }
    endResetModel();
}

// Works on the result alone and touches no model, so it can run away from the GUI thread. A stop
// gives an empty list, which a result with no columns gives as well.
QVector<CQvDataTableModel::SColumn> CQvDataTableModel::columns_of(const SQvImportResult &result,
                                                                  const QFutureInterfaceBase *stop)
{
    // Rows of a spreadsheet written between two looks at the stop flag.
    constexpr int k_rows_per_look = 4096;
    const int rows = std::max(0, result.row_count);
    QVector<SColumn> columns(std::max(0, result.column_count));
    for (int c = 0; c < columns.size(); ++c) {
        if (qv_import_stopped(stop)) {
            return QVector<SColumn>();
        }
        SColumn &column = columns[c];
        column.header = c == 0 ? QStringLiteral("X") : QStringLiteral("Y%1").arg(c - 1);
        resize_column(&column, rows);
        if (result.texts_from_numbers()) {
            // A text file: every cell shows its number.
            const int line = c == 0 ? 0 : c - 1;
            if (line >= result.lines.size()) {
                continue;
            }
            const QList<QPointF> &points = result.lines.at(line);
            const int count = std::min(rows, static_cast<int>(points.size()));
            for (int r = 0; r < count; ++r) {
                const QPointF &point = points.at(r);
                column.values[r] = c == 0 ? point.x() : point.y();
                column.kinds[r] = EKind::General6;
            }
        }
    }
    if (!result.texts_from_numbers()) {
        // A spreadsheet: every cell shows its own text. Rows the sheet's
        // range counts beyond its cells stay empty.
        const int count = std::min(rows, static_cast<int>(result.cells.size()));
        for (int r = 0; r < count; ++r) {
            if (r % k_rows_per_look == 0 && qv_import_stopped(stop)) {
                return QVector<SColumn>();
            }
            const QStringList &texts = result.cells.at(r);
            const int width = std::min(static_cast<int>(columns.size()), static_cast<int>(texts.size()));
            for (int c = 0; c < width; ++c) {
                // Empty texts are left out so that the cell stays Empty, in keeping with the rule
                // that a cell of another kind has a text.
                if (!texts.at(c).isEmpty()) {
                    SColumn &column = columns[c];
                    column.values[r] = result.cell_value(r, c);
                    column.kinds[r] = EKind::Given;
                    column.texts.insert(r, texts.at(c));
                }
            }
        }
    }
    return columns;
}

// Swaps the prepared columns in without copying cells and returns the former ones, so the caller
// decides when and where their memory is freed. With rows 100000 and shown 500, the views see 500
// rows while the columns hold all 100000.
QVector<CQvDataTableModel::SColumn> CQvDataTableModel::take_columns(QVector<SColumn> columns, int rows, int shown)
{
    beginResetModel();
    std::swap(columns, m_columns);
    m_data_rows = std::max(0, rows);
    m_rows = std::min(m_data_rows, std::max(0, shown));
    for (SColumn &column : m_columns) {
        if (column.values.size() != m_data_rows) {
            resize_column(&column, m_data_rows);
        }
    }
    endResetModel();
    return columns;
}

// Tells the views of up to count more held rows and returns whether some remain. With 1000 held
// and 400 shown, a count of 500 gives 900 and true, the next call 1000 and false. The cells are in
// place already, so just m_rows moves.
bool CQvDataTableModel::show_rows(int count)
{
    // The sum is made in 64 bits so that a very large count can't overflow int; a negative count
    // adds nothing.
    const int rows = static_cast<int>(std::min<qint64>(m_data_rows, static_cast<qint64>(m_rows) + std::max(0, count)));
    if (rows > m_rows) {
        beginInsertRows(QModelIndex(), m_rows, rows - 1);
        m_rows = rows;
        endInsertRows();
    }
    return m_rows < m_data_rows;
}
