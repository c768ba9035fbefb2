// The save dialog of the dialog seam with a chosen filter: the filter is
// reported, and a name chosen without a suffix gets the filter's suffix.

#include <QtTest>

#include "widgets/dialog_seam.h"

// Checks how the dialog seam derives a suffix from a filter and applies it to a chosen save name.
// A handler installed in the seam answers in place of a dialog, so each row sets the answer and
// compares the name and filter that come back. The handler is state shared through static calls,
// so it is reset between tests.
class CQvDialogSeamTest : public QObject
{
    Q_OBJECT

private slots:
    // Qt Test runs this after every data row, also a failed one. The handler of save_names
    // captures locals of that call by reference and must not outlive it for long.
    void cleanup() { CQvDialogSeam::set_handler({}); }

    void filter_suffixes()
    {
        QFETCH(QString, filter);
        QFETCH(QString, suffix);
        QCOMPARE(CQvDialogSeam::filter_suffix(filter), suffix);
    }

    void filter_suffixes_data()
    {
        QTest::addColumn<QString>("filter");
        QTest::addColumn<QString>("suffix");
        QTest::newRow("bin") << "bin files (*.bin)"
                             << "bin";
        // The ampersand belongs to the suffix: all of "bin&csv" is expected, not just "bin".
        QTest::newRow("bin&csv") << "data files (*.bin&csv)"
                                 << "bin&csv";
        QTest::newRow("first of several") << "images (*.png *.jpg)"
                                          << "png";
        QTest::newRow("bare pattern") << "*.csv"
                                      << "csv";
        QTest::newRow("any file") << "all (*)"
                                  << "";
        // A wildcard after the dot names no suffix, so nothing could be appended.
        QTest::newRow("any suffix") << "all (*.*)"
                                    << "";
        QTest::newRow("empty") << ""
                               << "";
    }

    void save_names()
    {
        QFETCH(QVariant, answer);
        QFETCH(QString, name);
        QFETCH(QString, chosen);
        const QString filters = QStringLiteral("bin files (*.bin);;form files (*.csv);;data files (*.bin&csv)");
        CQvDialogSeam::SRequest asked;
        CQvDialogSeam::set_handler([&](const CQvDialogSeam::SRequest &request) {
            asked = request;
            return answer;
        });
        // A start value that no row expects, so the comparison fails if the call leaves the filter
        // unwritten.
        QString filter = QStringLiteral("untouched");
        QCOMPARE(CQvDialogSeam::save_file_name(nullptr, "Save", "/start", filters, &filter), name);
        QCOMPARE(filter, chosen);
        QCOMPARE(int(asked.kind), int(CQvDialogSeam::EKind::SaveFile));
        QCOMPARE(asked.title, QString("Save"));
        QCOMPARE(asked.dir, QString("/start"));
        QCOMPARE(asked.filter, filters);
    }

    void save_names_data()
    {
        QTest::addColumn<QVariant>("answer");
        QTest::addColumn<QString>("name");
        QTest::addColumn<QString>("chosen");
        // A plain string answer carries no filter, so the first of the list counts: "/d/x" becomes
        // "/d/x.bin".
        QTest::newRow("name alone: first filter") << QVariant("/d/x") << "/d/x.bin"
                                                  << "bin files (*.bin)";
        QTest::newRow("with filter") << QVariant(QStringList{"/d/x", "data files (*.bin&csv)"}) << "/d/x.bin&csv"
                                     << "data files (*.bin&csv)";
        QTest::newRow("has a suffix") << QVariant(QStringList{"/d/x.txt", "form files (*.csv)"}) << "/d/x.txt"
                                      << "form files (*.csv)";
        // Only a dot in the last path part counts as a suffix; the one in "/d.v2" must not stop
        // ".csv" from being added.
        QTest::newRow("dot in a folder only") << QVariant(QStringList{"/d.v2/x", "form files (*.csv)"}) << "/d.v2/x.csv"
                                              << "form files (*.csv)";
        // An empty name must stay empty and not turn into ".csv"; the filter is still reported.
        QTest::newRow("cancelled") << QVariant(QStringList{"", "form files (*.csv)"}) << ""
                                   << "form files (*.csv)";
    }

    void without_the_filter_nothing_changes()
    {
        // With no filter pointer passed, "/d/x" comes back without ".bin", although the filter
        // list offers it.
        CQvDialogSeam::set_handler([](const CQvDialogSeam::SRequest &) { return QVariant("/d/x"); });
        QCOMPARE(CQvDialogSeam::save_file_name(nullptr, "Save", QString(), "bin files (*.bin)"), QString("/d/x"));
    }
};

QTEST_MAIN(CQvDialogSeamTest)
#include "test_dialog_seam.moc"
