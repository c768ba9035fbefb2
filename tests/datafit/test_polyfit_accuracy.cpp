// Accuracy of the least-squares fit on reference data sets with certified
// coefficients (the Pontius and Wampler sets of the NIST statistical
// reference data, in tests/datafit/data). Each coefficient must keep at
// least the number of correct significant digits the fit reaches today, so
// that a change which loses digits fails here.

#include "datafit/polyfit_algo.h"

#include <QFile>
#include <QtTest>

#include <algorithm>
#include <cmath>

namespace {

struct SReferenceSet
{
    QList<double> x;
    QList<double> y;
    QList<double> certified; // B0, B1, ...: constant first
};

bool read_reference_set(const QString &path, SReferenceSet *set)
{
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly | QIODevice::Text))
        return false;
    while (!file.atEnd()) {
        const QString line = QString::fromLatin1(file.readLine()).trimmed();
        if (line.isEmpty() || line.startsWith(QLatin1Char('#')))
            continue;
        const QStringList fields = line.split(QLatin1Char(' '), Qt::SkipEmptyParts);
        bool ok = false;
        if (line.startsWith(QLatin1Char('B'))) {
            if (fields.size() < 2)
                return false;
            set->certified << fields.at(1).toDouble(&ok);
        } else {
            if (fields.size() != 2)
                return false;
            set->x << fields.at(0).toDouble(&ok);
            if (ok)
                set->y << fields.at(1).toDouble(&ok);
        }
        if (!ok)
            return false;
    }
    return !set->certified.isEmpty() && !set->x.isEmpty() && set->x.size() == set->y.size();
}

// Correct significant digits of an estimate (log relative error), at most
// 15; for a certified 0 the absolute error counts.
double correct_digits(double estimate, double certified)
{
    const double error = std::fabs(estimate - certified);
    if (error == 0.0)
        return 15.0;
    const double relative = certified == 0.0 ? error : error / std::fabs(certified);
    return std::min(15.0, -std::log10(relative));
}

} // namespace

class TestPolyfitAccuracy : public QObject
{
    Q_OBJECT

private slots:
    void certified_coefficients_data();
    void certified_coefficients();
};

void TestPolyfitAccuracy::certified_coefficients_data()
{
    QTest::addColumn<QString>("file");
    QTest::addColumn<QList<double>>("digits"); // at least, per coefficient, constant first

    // Whole digits reached by the fit (power sums, Gaussian elimination on
    // the normal equations) when these thresholds were set.
    QTest::newRow("Pontius, degree 2") << "Pontius.txt" << QList<double>{11, 14, 12};
    QTest::newRow("Wampler1, degree 5") << "Wampler1.txt" << QList<double>{6, 6, 7, 7, 9, 10};
    QTest::newRow("Wampler2, degree 5") << "Wampler2.txt" << QList<double>{11, 10, 9, 9, 9, 10};
}

void TestPolyfitAccuracy::certified_coefficients()
{
    QFETCH(QString, file);
    QFETCH(QList<double>, digits);

    SReferenceSet set;
    QVERIFY2(read_reference_set(QStringLiteral(QV_TEST_DATA_DIR "/") + file, &set), qPrintable(file));
    QCOMPARE(set.certified.size(), digits.size());

    const int unknowns = set.certified.size();
    CQvPolyfitAlgo fit;
    double coefficients[CQvPolyfitAlgo::k_max_unknowns + 2] = {};
    QString error;
    QVERIFY(fit.polyfit(set.x, set.y, coefficients, static_cast<qint8>(unknowns), error));

    for (int k = 0; k < unknowns; ++k) {
        const double estimate = coefficients[k + 1];
        const double reached = correct_digits(estimate, set.certified.at(k));
        QVERIFY2(reached >= digits.at(k),
                 qPrintable(QStringLiteral("B%1 = %2 has %3 correct digits, expected at least %4")
                                .arg(k)
                                .arg(estimate, 0, 'g', 17)
                                .arg(reached, 0, 'f', 2)
                                .arg(digits.at(k))));
    }
}

QTEST_GUILESS_MAIN(TestPolyfitAccuracy)
#include "test_polyfit_accuracy.moc"
