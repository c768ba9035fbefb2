#ifndef QV_DATAFIT_DATA_INPUT_H
#define QV_DATAFIT_DATA_INPUT_H

#include <QFuture>
#include <QList>
#include <QPair>
#include <QPointF>
#include <QSet>
#include <QVector>
#include <QWidget>

#include "core/log_operate.h"
#include "datafit/data_table_model.h"
#include "datafit/fit/import_result.h"
#include "datafit/fit/point_rows.h"
#include "datafit/fit/unread_cell.h"

class QAction;
class QCheckBox;
class QComboBox;
class QLineEdit;
class QMenu;
class QMessageBox;
class QPushButton;
class QTableView;
class CQvDataTableModel;
struct SQvImportOutcome;

// "Data" tab of the fitting tool: the measurement table (column 0 X, one Y
// column per data line, and after a calculation one calculated column behind
// each data column), the two unit choices and the Reverse switch. The page
// keeps the data lines that the chart and the formula page work on and
// rebuilds them from the table after every edit. It never logs itself: its
// messages leave through sig_print_log.
//
// The table shows a CQvDataTableModel. Numbers written by the program
// (imported or calculated) keep their full value while the cell shows a
// short text; a cell reads back as that value until its text is edited.
//
// File Import reads the chosen file on the global thread pool while the wait
// box is up, builds the table's columns there too, and the GUI thread takes
// them over whole. The wait box blocks nothing and takes no focus: the
// window's close (which gives the read up), its menus and keys and the
// page's buttons stay usable. One import runs at a time: the button stays
// disabled until the import has ended. From the moment the read table replaces the
// old one until the wait box closes, the table takes no edit (no editor
// opens, the header menus do not open): the import hands its lines on in
// that time, and what an edit made of them would race it. The lines are
// always read from every row the table holds, also rows an import has not
// shown yet.
//
// No work of the page runs the event loop. The lines of a table with a new
// calculated column are read on the global thread pool from a copy of the
// cells, and reach the chart when they are read; a change of the table
// meanwhile has the copy read again, and a table replaced or read anew
// (an edit, Clear, an import) drops them.
class CQvDataInput : public QWidget
{
    Q_OBJECT

public:
    explicit CQvDataInput(QWidget *parent = nullptr);
    // Cuts the page off from its widgets' signals, then gives up a running
    // import task and waits for it: it still reports to the page, and its
    // reader ends at its next look at the stop flag. The lines still being
    // read for the chart are dropped.
    ~CQvDataInput() override;

    QString get_v_unit() const;
    QString get_target_unit() const;
    bool is_reverse() const;

    // Whether `lines` are the data lines as the page holds them now: the
    // ones it last handed on, not replaced or changed since.
    bool holds_lines(const QList<QList<QPointF>> &lines) const;
    // Whether the lines of a new calculated column are still being read for
    // the chart.
    bool chart_pending() const;

    // When `lines` are the chart lines that the last import handed on, moves
    // their points as the import task prepared them for the chart into
    // *points and returns true; false (and nothing moved) otherwise.
    bool take_chart_points(const QList<QList<QPointF>> &lines, QVector<QVector<QPointF>> *points);

    // Empties the calculated column of the line ("Calac_Y<line>" or
    // "Calac_X<line>"): the column is replaced by an empty one with the
    // same header.
    void clear_calac_column(int line);
    // The same, and the chart gets the column's line emptied (read on the
    // pool, as after calculated values).
    void empty_calac_column(int line);

    // Writes a program-made number into a cell: `text` is shown, `value` is
    // what the cell reads as until its text changes. The lines are not
    // rebuilt.
    void set_number_cell(int row, int column, const QString &text, double value);

    // The import tasks, run on the global thread pool by File Import (any
    // thread will do). Each opens the wait box, reads the file, reports
    // through sig_print_log and hands a read table to the page's thread,
    // where it replaces the table and the lines; the wait box closes once
    // that is done, or at once when there is nothing to hand over. True when
    // the file was read. Once `stop` is given up the task ends without a
    // table and without a message.
    bool import_txt_file(const QString &path, const QFutureInterfaceBase *stop = nullptr);
    bool import_excel_file(const QString &path, const QFutureInterfaceBase *stop = nullptr);
    // Both tasks: `read` turns the file into an outcome, looking at `stop`
    // as it goes; an exception out of it, or a path that is no regular
    // file (a named pipe, a socket, a device), ends the import with "Open
    // the file %0 error".
    using Reader = SQvImportOutcome (*)(const QString &, const QFutureInterfaceBase *);
    bool run_import(const QString &path, Reader read, const QFutureInterfaceBase *stop = nullptr);

signals:
    void sig_print_log(QString text, EQvLogType type);
    void sig_change_x_title(QString unit);
    void sig_change_y_title(QString unit);
    void sig_update_chart(QList<QList<QPointF>> lines);
    void sig_update_calac_chart(QList<QList<QPointF>> lines);
    void sig_set_formula_data(QList<QList<QPointF>> lines);
    // The cells of the data lines that are no number and the rows of their
    // points, sent just before every sig_set_formula_data (the lines they
    // belong to).
    void sig_set_unread_cells(QList<SQvUnreadCell> cells);
    void sig_set_point_rows(QList<SQvPointRows> rows);
    void sig_set_line(int count);
    void sig_show_box(bool show);
    void sig_clear_callout();
    void sig_update_formula_code_flag(bool reverse);
    void sig_clear_formula_code();

public slots:
    void on_combo_target_unit_currentTextChanged(const QString &text);
    void on_combo_v_unit_currentTextChanged(const QString &text);
    void slot_change_unit_option();
    void on_checkBox_reverse_clicked(bool checked);
    void on_pbtn_file_import_clicked();
    void on_pbtn_clear_clicked();
    void on_tableWidget_data_cellChanged(int row, int column);
    void slot_insert_row(int row);
    void slot_insert_column(int column);
    void slot_add_calac_table_data(int line, QList<QPointF> points, QPair<qint32, qint32> range);
    void slot_show_box(bool show);
    // Columns in view get the width of their texts (cells read "1.23456e+06",
    // not "1...."), each once until the table is filled again.
    void size_shown_columns();

private:
    void setup_form();
    void init_units();
    void init_table();
    void init_wait_box();
    void init_connections();

    // Runs a header menu (made with the page as parent) at the cursor. The
    // event loop runs meanwhile: false when the page went with its window
    // (then nothing of it may be touched), else *chosen is the entry
    // chosen, or none when the table changed meanwhile or nothing was.
    bool exec_menu(QMenu *menu, QAction **chosen);

    QString header_text(int column) const;
    void set_header_text(int column, const QString &text);
    bool has_calac_column() const;
    // Removes every column whose header contains `part`.
    void remove_columns_containing(const QString &part);
    void remove_column(int column);
    // Rebuilds the table's columns: new column c takes the cells (and, when
    // `headers` has no entry c, the header) of old column sources[c], or is
    // empty for -1.
    void relayout_columns(const QVector<int> &sources, const QStringList &headers = QStringList());

    // The rows of the points `first` to `last` of data line `line`: the
    // rows whose X cell and cell of the line's column hold numbers.
    QVector<int> line_rows(int line, int first, int last) const;

    // sig_set_unread_cells, sig_set_point_rows, then sig_set_formula_data.
    void emit_formula_data();
    void rebuild_lines();
    void emit_lines(bool calculated_view);
    // Reads the chart lines of the table as it stands on the pool; they
    // replace m_chart_lines when read, unless the table was replaced or
    // read anew meanwhile (drop_chart_lines).
    void read_chart_lines();
    void drop_chart_lines();

    // GUI thread: replaces table and lines by a read table and its columns;
    // the lines reach the chart in a later turn of the event loop, then the
    // wait box closes.
    void apply_import_result(SQvImportResult result, QVector<CQvDataTableModel::SColumn> columns);
    void show_import_rows();
    void finish_import();
    void chart_import();

    QList<QList<QPointF>> m_lines;        // one per data column, in column order
    QList<QList<QPointF>> m_chart_lines;  // one per column after X, as last drawn
    QList<SQvUnreadCell> m_unread;        // cells of m_lines that are no number
    QList<SQvPointRows> m_point_rows;     // the rows of the points of m_lines

    QComboBox *m_combo_target_unit = nullptr;
    QComboBox *m_combo_v_unit = nullptr;
    QLineEdit *m_edit_target_unit = nullptr;
    QLineEdit *m_edit_v_unit = nullptr;
    QCheckBox *m_check_reverse = nullptr;
    QPushButton *m_pbtn_file_import = nullptr;
    QPushButton *m_pbtn_clear = nullptr;
    QTableView *m_table = nullptr;
    CQvDataTableModel *m_model = nullptr;
    QMessageBox *m_wait_box = nullptr;

    QFuture<bool> m_import_task;
    bool m_table_held = false;  // an import fills the table: it takes no edit
    // The chart lines being read on the pool, which reading it is (a later
    // one, or a drop, makes an earlier one's lines worthless) and the
    // change of the table it read (counted at every change).
    struct SChartRead
    {
        QList<QList<QPointF>> lines;
        QVector<QVector<QPointF>> points;  // the same, as the chart takes them
    };
    QFuture<SChartRead> m_chart_read;
    quint64 m_chart_reading = 0;
    bool m_chart_pending = false;
    quint64 m_table_changes = 0;
    QSet<int> m_sized_columns;  // columns made as wide as their texts
    // The chart's copy of the lines of the last import, made by its task,
    // and the lines it belongs to.
    QVector<QVector<QPointF>> m_chart_points;
    QList<QList<QPointF>> m_chart_points_lines;
};

#endif
