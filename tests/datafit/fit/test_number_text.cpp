// The short number texts of the data table, made without the locale
// machinery, against the texts Qt's number formatting gives: the same
// characters for every value, ties and signs included; and a value rounded
// to 6 decimals as its text reads back.
#include "datafit/fit/number_text.h"

#include <QRandomGenerator>
#include <QRegularExpression>
#include <QtTest>

#include <cmath>
#include <cstring>
#include <limits>

namespace {

QString qt_general(double value)
{
    return QString::number(value, 'g', 6);
}

// 6 decimals, then trailing zeros of the fraction and a bare point removed.
QString qt_fixed(double value)
{
    QString text = QString::number(value, 'f', 6);
    if (text.contains(QLatin1Char('.')))
        text.remove(QRegularExpression(QStringLiteral("(\\.){0,1}0+$")));
    return text;
}

}  // namespace

class TestNumberText : public QObject
{
    Q_OBJECT

private slots:
    void same_as_qt_data();
    void same_as_qt();
    void same_as_qt_for_many_values();
};

void TestNumberText::same_as_qt_data()
{
    QTest::addColumn<double>("value");
    QTest::addColumn<QString>("general");
    QTest::addColumn<QString>("fixed");
    QTest::newRow("short decimal") << 2.5 << "2.5"
                                   << "2.5";
    QTest::newRow("integer") << 3.0 << "3"
                             << "3";
    QTest::newRow("seven digits") << 1234567.0 << "1.23457e+06"
                                  << "1234567";
    QTest::newRow("small") << 0.00001 << "1e-05"
                           << "0.00001";
    QTest::newRow("negative zero") << -0.0 << "0"
                                   << "0";
    QTest::newRow("tiny negative") << -1e-300 << "-1e-300"
                                   << "-0";
    // Exactly halfway: Qt rounds away from zero, not to the even digit.
    QTest::newRow("tie at the sixth digit") << 1234565.0 << "1.23457e+06"
                                            << "1234565";
    QTest::newRow("tie, even digit before") << 5556005.0 << "5.55601e+06"
                                            << "5556005";
    QTest::newRow("negative tie") << -5556005.0 << "-5.55601e+06"
                                  << "-5556005";
    QTest::newRow("tie at the sixth decimal") << 0.0078125 << "0.0078125"
                                              << "0.007813";
    QTest::newRow("negative tie at the sixth decimal") << -0.0078125 << "-0.0078125"
                                                       << "-0.007813";
    QTest::newRow("tie that carries") << 999999.5 << "1e+06"
                                      << "999999.5";
    QTest::newRow("near a tie, below") << std::nextafter(1234565.0, 0.0) << "1.23456e+06"
                                       << "1234565";
    QTest::newRow("largest") << std::numeric_limits<double>::max() << "1.79769e+308"
                             << QString::number(std::numeric_limits<double>::max(), 'f', 0);
    QTest::newRow("smallest subnormal") << std::numeric_limits<double>::denorm_min() << "4.94066e-324"
                                        << "0";
}

void TestNumberText::same_as_qt()
{
    QFETCH(double, value);
    QFETCH(QString, general);
    QFETCH(QString, fixed);
    QCOMPARE(general_number_text(value), general);
    QCOMPARE(general_number_text(value), qt_general(value));
    QCOMPARE(fixed_number_text(value), fixed);
    QCOMPARE(fixed_number_text(value), qt_fixed(value));
    QCOMPARE(fixed_text_value(value), QString::number(value, 'f', 6).toDouble());
}

void TestNumberText::same_as_qt_for_many_values()
{
    QRandomGenerator random(16);
    for (int i = 0; i < 40000; ++i) {
        double value = 0;
        switch (i % 4) {
        case 0:  // any bit pattern that is a finite number
            do {
                const quint64 bits = random.generate64();
                std::memcpy(&value, &bits, sizeof value);
            } while (!std::isfinite(value));
            break;
        case 1:  // measured-like values
            value = (random.generateDouble() - 0.5) * std::pow(10.0, random.bounded(-8, 12));
            break;
        case 2:  // a few decimals, as typed
            value = double(qint64(random.bounded(2000000)) - 1000000) / std::pow(10.0, random.bounded(0, 8));
            break;
        default:  // dyadic values, among them every kind of tie
            value = double(qint64(random.bounded(1 << 24)) - (1 << 23)) / double(1 << random.bounded(0, 24));
            break;
        }
        const QString general = general_number_text(value);
        const QString fixed = fixed_number_text(value);
        const double read = QString::number(value, 'f', 6).toDouble();
        if (fixed_text_value(value) != read || std::signbit(fixed_text_value(value)) != std::signbit(read))
            QFAIL(qPrintable(
                QStringLiteral("%1 reads back as %2").arg(value, 0, 'g', 17).arg(fixed_text_value(value), 0, 'g', 17)));
        if (general != qt_general(value) || fixed != qt_fixed(value))
            QFAIL(qPrintable(QStringLiteral("%1: %2 / %3, Qt gives %4 / %5")
                                 .arg(value, 0, 'g', 17)
                                 .arg(general, fixed, qt_general(value), qt_fixed(value))));
    }
}

QTEST_GUILESS_MAIN(TestNumberText)
#include "test_number_text.moc"
