#include <QSignalSpy>
#include <QtTest>

#include "datafit/data_table_model.h"
#include "datafit/fit/import_result.h"

using EKind = CQvDataTableModel::EKind;

// The data table's cells: texts and numbers stay with their rows and
// columns through row and column changes, an edit is told only when the
// user makes it, and an imported table shows its rows as they are asked for.
class TestDataTableModel : public QObject
{
    Q_OBJECT

private slots:
    void rows_keep_their_cells_data();
    void rows_keep_their_cells();
    void edits_keep_numbers_until_the_text_changes();
    void relayout_moves_cells_and_headers();
    void imported_rows_are_shown_as_asked();

private:
    // Column 0: typed texts "t0".."t4"; column 1: the numbers 0.5 * r in
    // general form; column 2: numbers with given texts "g0".."g4".
    static void fill(CQvDataTableModel *model);
    static QStringList column_texts(const CQvDataTableModel &model, int column);
};

void TestDataTableModel::fill(CQvDataTableModel *model)
{
    for (int r = 0; r < model->rowCount(); ++r) {
        model->set_text(r, 0, QStringLiteral("t%1").arg(r));
        model->set_number(r, 1, 0.5 * r, EKind::General6);
        model->set_number(r, 2, 100.0 + r, QStringLiteral("g%1").arg(r));
    }
}

QStringList TestDataTableModel::column_texts(const CQvDataTableModel &model, int column)
{
    QStringList texts;
    for (int r = 0; r < model.rowCount(); ++r) {
        texts << model.data(model.index(r, column)).toString();
    }
    return texts;
}

void TestDataTableModel::rows_keep_their_cells_data()
{
    QTest::addColumn<bool>("insert");
    QTest::addColumn<int>("row");
    QTest::addColumn<QStringList>("typed");
    QTest::addColumn<QStringList>("numbers");
    QTest::addColumn<QStringList>("given");

    QTest::newRow("insert in the middle")
        << true << 2 << QStringList{"t0", "t1", "", "t2", "t3", "t4"} << QStringList{"0", "0.5", "", "1", "1.5", "2"}
        << QStringList{"g0", "g1", "", "g2", "g3", "g4"};
    QTest::newRow("insert at the end") << true << 5 << QStringList{"t0", "t1", "t2", "t3", "t4", ""}
                                       << QStringList{"0", "0.5", "1", "1.5", "2", ""}
                                       << QStringList{"g0", "g1", "g2", "g3", "g4", ""};
    QTest::newRow("remove the first") << false << 0 << QStringList{"t1", "t2", "t3", "t4"}
                                      << QStringList{"0.5", "1", "1.5", "2"} << QStringList{"g1", "g2", "g3", "g4"};
    QTest::newRow("remove in the middle") << false << 3 << QStringList{"t0", "t1", "t2", "t4"}
                                          << QStringList{"0", "0.5", "1", "2"} << QStringList{"g0", "g1", "g2", "g4"};
}

void TestDataTableModel::rows_keep_their_cells()
{
    QFETCH(bool, insert);
    QFETCH(int, row);
    QFETCH(QStringList, typed);
    QFETCH(QStringList, numbers);
    QFETCH(QStringList, given);

    CQvDataTableModel model(5, 3);
    fill(&model);
    if (insert) {
        model.insert_row(row);
    } else {
        model.remove_row(row);
    }
    QCOMPARE(column_texts(model, 0), typed);
    QCOMPARE(column_texts(model, 1), numbers);
    QCOMPARE(column_texts(model, 2), given);
    // A given text still stands for its number.
    QCOMPARE(model.number(static_cast<int>(given.indexOf(QStringLiteral("g4"))), 2), 104.0);
    QVERIFY(!insert || !model.has_text(row, 0));
    // Rows cut off take their texts with them.
    model.set_row_count(1);
    model.set_row_count(3);
    QCOMPARE(column_texts(model, 0), (QStringList{typed.first(), "", ""}));
    QCOMPARE(column_texts(model, 2), (QStringList{given.first(), "", ""}));
}

void TestDataTableModel::edits_keep_numbers_until_the_text_changes()
{
    CQvDataTableModel model(2, 2);
    QSignalSpy edited(&model, &CQvDataTableModel::sig_cell_edited);
    model.set_number(0, 0, 1234567.25, EKind::General6);
    model.set_number(0, 1, 0.00000012345, EKind::Fixed6);
    model.set_text(1, 0, QStringLiteral("2.50"));
    QCOMPARE(edited.count(), 0);  // the program's writes

    // Each shows a text that reads back as its number (six digits would
    // show "1.23457e+06" and "0").
    QCOMPARE(model.text(0, 0), QStringLiteral("1234567.25"));
    QCOMPARE(model.text(0, 1), QStringLiteral("1.2345e-07"));
    QCOMPARE(model.data(model.index(0, 1), Qt::EditRole).toString(), QStringLiteral("1.2345e-07"));
    QCOMPARE(model.number(0, 1), 0.00000012345);
    QCOMPARE(model.text(1, 0), QStringLiteral("2.50"));  // as typed
    QCOMPARE(model.number(1, 0), 2.5);
    QVERIFY(model.is_number(1, 0));

    // The shown text typed again changes nothing.
    QVERIFY(model.setData(model.index(0, 0), QStringLiteral("1234567.25")));
    QCOMPARE(model.number(0, 0), 1234567.25);
    QCOMPARE(edited.count(), 0);
    // Another text counts as typed; one that is no number is no number.
    QVERIFY(model.setData(model.index(0, 0), QStringLiteral("abc")));
    QCOMPARE(edited.count(), 1);
    QCOMPARE(model.text(0, 0), QStringLiteral("abc"));
    QCOMPARE(model.number(0, 0), 0.0);
    QVERIFY(model.has_text(0, 0));
    QVERIFY(!model.is_number(0, 0));
    // An emptied cell is an empty cell.
    QVERIFY(model.setData(model.index(0, 1), QString()));
    QCOMPARE(edited.count(), 2);
    QVERIFY(!model.has_text(0, 1));
    QVERIFY(!model.data(model.index(0, 1)).isValid());
    QCOMPARE(model.number(0, 1), 0.0);
}

void TestDataTableModel::relayout_moves_cells_and_headers()
{
    CQvDataTableModel model(5, 3);
    model.set_header_labels({QStringLiteral("X"), QStringLiteral("Y0"), QStringLiteral("Y1")});
    fill(&model);
    // X, new, Y1 (renamed), Y0 kept with its header; no column for a source
    // beyond the table.
    model.relayout_columns({0, -1, 2, 1}, {QString("X"), QString("C"), QString("Z")});
    QCOMPARE(model.columnCount(), 4);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("C"));
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Z"));
    QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Y0"));
    QCOMPARE(column_texts(model, 1), (QStringList{"", "", "", "", ""}));
    QCOMPARE(column_texts(model, 2), (QStringList{"g0", "g1", "g2", "g3", "g4"}));
    QCOMPARE(model.number(4, 2), 104.0);
    QCOMPARE(column_texts(model, 3), (QStringList{"0", "0.5", "1", "1.5", "2"}));
    // A column without a header shows its number.
    model.set_column_count(5);
    QCOMPARE(model.header_text(4), QString());
    QCOMPARE(model.headerData(4, Qt::Horizontal).toInt(), 5);

    // Columns only put in, or only taken out, keep the others' cells and
    // headers and are told one by one (no reset: the rows stay laid out).
    QSignalSpy reset(&model, &QAbstractItemModel::modelReset);
    QSignalSpy inserted(&model, &QAbstractItemModel::columnsInserted);
    QSignalSpy removed(&model, &QAbstractItemModel::columnsRemoved);
    model.relayout_columns({0, 1, -1, 2, 3, -1, 4}, {QString("X"), QString("C"), QString("N")});
    QCOMPARE(model.columnCount(), 7);
    QCOMPARE(inserted.count(), 2);
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("N"));
    QCOMPARE(model.headerData(3, Qt::Horizontal).toString(), QStringLiteral("Z"));
    QCOMPARE(column_texts(model, 2), (QStringList{"", "", "", "", ""}));
    QCOMPARE(column_texts(model, 3), (QStringList{"g0", "g1", "g2", "g3", "g4"}));
    QCOMPARE(model.number(4, 3), 104.0);
    model.relayout_columns({0, 3, 4});
    QCOMPARE(model.columnCount(), 3);
    QCOMPARE(removed.count(), 4);
    QCOMPARE(model.headerData(1, Qt::Horizontal).toString(), QStringLiteral("Z"));
    QCOMPARE(column_texts(model, 1), (QStringList{"g0", "g1", "g2", "g3", "g4"}));
    QCOMPARE(column_texts(model, 2), (QStringList{"0", "0.5", "1", "1.5", "2"}));
    QCOMPARE(reset.count(), 0);
}

void TestDataTableModel::imported_rows_are_shown_as_asked()
{
    SQvImportResult result;
    result.row_count = 5;
    result.column_count = 3;
    for (int line = 0; line < 2; ++line) {
        QList<QPointF> points;
        for (int r = 0; r < 5; ++r)
            points << QPointF(r, 10 * (line + 1) + r);
        result.lines << points;
    }
    CQvDataTableModel model(16, 3);
    model.take_columns(CQvDataTableModel::columns_of(result), result.row_count, 2);
    QCOMPARE(model.rowCount(), 2);
    QCOMPARE(model.headerData(2, Qt::Horizontal).toString(), QStringLiteral("Y1"));
    QSignalSpy inserted(&model, &QAbstractItemModel::rowsInserted);
    QVERIFY(model.show_rows(2));
    QCOMPARE(model.rowCount(), 4);
    QCOMPARE(inserted.count(), 1);
    QCOMPARE(inserted.last().at(1).toInt(), 2);
    QCOMPARE(inserted.last().at(2).toInt(), 3);
    // A row added meanwhile keeps the rows kept back behind it.
    model.insert_row(0);
    QVERIFY(!model.show_rows(10));
    QCOMPARE(model.rowCount(), 6);
    QCOMPARE(column_texts(model, 2), (QStringList{"", "20", "21", "22", "23", "24"}));
    QCOMPARE(model.number(5, 0), 4.0);

    // Rows set by count drop what is kept back: new rows are empty.
    model.take_columns(CQvDataTableModel::columns_of(result), result.row_count, 1);
    model.set_row_count(3);
    QCOMPARE(column_texts(model, 1), (QStringList{"10", "", ""}));
}

QTEST_MAIN(TestDataTableModel)
#include "test_data_table_model.moc"
