#ifndef QV_DATAFIT_DATA_TABLE_MODEL_H
#define QV_DATAFIT_DATA_TABLE_MODEL_H

#include <QAbstractTableModel>
#include <QHash>
#include <QString>
#include <QStringList>
#include <QVector>

class QFutureInterfaceBase;
struct SQvImportResult;

// The cells of the data page's table, column by column: per column the
// number behind each cell, what kind of cell it is, and the texts of the
// cells that show a text of their own. A cell is empty, a number the
// program wrote (its text made from the number when it is shown, or given
// with it), or a text the user typed (it reads as the number it spells, 0
// when it is none). A cell of a million-row table costs 9 bytes and no
// allocation of its own, and an imported table is built away from the GUI
// thread (columns_of) and taken over whole (take_columns).
//
// Only a user's edit (setData, as the view's editor writes) emits
// sig_cell_edited; the program's own writes only tell the views. While the
// table takes no edits (set_editable), the views open no editor and setData
// changes nothing.
class CQvDataTableModel : public QAbstractTableModel
{
    Q_OBJECT

public:
    // How a cell's text is made.
    enum class EKind : quint8 {
        Empty,      // no text
        General6,   // from the number, 6 significant digits ("2.5"), more where
                    // they would not give the number back ("1234567")
        Fixed6,     // from the number, 6 decimals, trailing zeros removed ("2.5"),
                    // more where they would not give the number back
        Given,      // a text written with the number
        Typed,      // a text typed by the user; the number is what it reads as
        NotNumber,  // a text typed by the user that is no number
    };

    struct SColumn
    {
        QString header;  // null: the column shows its number
        QVector<double> values;
        QVector<EKind> kinds;
        QHash<int, QString> texts;  // rows of kind Given or Typed

        // What has_text, is_number and number say of a cell of the column.
        bool has_text(int row) const { return kinds.at(row) != EKind::Empty; }
        bool is_number(int row) const { return has_text(row) && kinds.at(row) != EKind::NotNumber; }
        double number(int row) const;
    };

    explicit CQvDataTableModel(int rows, int columns, QObject *parent = nullptr);

    int rowCount(const QModelIndex &parent = QModelIndex()) const override;
    int columnCount(const QModelIndex &parent = QModelIndex()) const override;
    QVariant data(const QModelIndex &index, int role = Qt::DisplayRole) const override;
    bool setData(const QModelIndex &index, const QVariant &value, int role = Qt::EditRole) override;
    QVariant headerData(int section, Qt::Orientation orientation, int role = Qt::DisplayRole) const override;
    Qt::ItemFlags flags(const QModelIndex &index) const override;

    // Whether the user may edit the cells (true at construction).
    void set_editable(bool editable);
    bool is_editable() const { return m_editable; }

    // New rows and columns are empty; rows and columns beyond the new
    // count go.
    void set_row_count(int rows);
    void set_column_count(int columns);
    void insert_row(int row);
    void remove_row(int row);

    // The header text of a column; empty for one that shows its number.
    QString header_text(int column) const;
    void set_header_text(int column, const QString &text);
    // The headers of the first columns, as many as there are texts.
    void set_header_labels(const QStringList &texts);

    // The text a cell shows, and whether it shows one.
    QString text(int row, int column) const;
    bool has_text(int row, int column) const;
    // The number a cell stands for: the number the program wrote with it,
    // else its text read as a number (0 when it is none or not finite:
    // "nan", "inf", "1e309").
    double number(int row, int column) const;
    // Whether a cell holds a number: a text that is none is no point of a
    // line.
    bool is_number(int row, int column) const;

    // Writes a cell as the user's edit does, without sig_cell_edited.
    void set_text(int row, int column, const QString &text);
    // Writes a program-made number, shown as `kind` makes it.
    void set_number(int row, int column, double value, EKind kind);
    // Writes a program-made number that shows `text`.
    void set_number(int row, int column, double value, const QString &text);
    // Writes the numbers values[i] into the rows rows[i] of a column, as
    // many as both hold, the views told once.
    void set_numbers(int column, const QVector<int> &rows, const QVector<double> &values, EKind kind);

    // Empties every cell; rows, columns and headers stay.
    void clear_contents();
    void clear_column(int column);

    // Rebuilds the columns: new column c is old column sources[c] (with
    // header headers[c] when there is one), or an empty one for -1.
    void relayout_columns(const QVector<int> &sources, const QStringList &headers = QStringList());

    // The cells as they stand, for reading away from the GUI thread: the
    // columns share their data with the table until either changes. The
    // columns may hold more rows than are shown (rowCount()).
    QVector<SColumn> columns() const { return m_columns; }

    // The columns of an imported table, headers "X", "Y0", "Y1", ...: plain
    // work on values that any thread may do. None once `stop` is given up
    // (qv_import_stopped).
    static QVector<SColumn> columns_of(const SQvImportResult &result, const QFutureInterfaceBase *stop = nullptr);
    // Replaces the whole table, of which the first `shown` rows are shown
    // (show_rows shows the others); the old columns are handed back.
    QVector<SColumn> take_columns(QVector<SColumn> columns, int rows, int shown);
    // Shows up to `count` more of the rows that take_columns kept back;
    // false when none is left. A view lays out each row it is told of: a
    // million rows told at once kept the window from painting for most of
    // a tenth of a second.
    bool show_rows(int count);

signals:
    void sig_cell_edited(int row, int column);

private:
    bool valid(int row, int column) const;
    void store(int row, int column, EKind kind, double value, const QString &text);
    void cell_changed(int row, int column);
    static void resize_column(SColumn *column, int rows);

    int m_rows = 0;       // the rows shown
    int m_data_rows = 0;  // the rows the columns hold: the shown ones, then those kept back
    bool m_editable = true;
    QVector<SColumn> m_columns;
};

#endif
