/*
 * Checks generated C function text in two ways: against exact expected lines, and by compiling it
 * with the system's cc and comparing what the program prints with polynomials evaluated here in
 * double. Qt Test feeds a slot from the one with the same name plus _data, row by row. The compile
 * test runs from raw coefficients through polynomial_text and gen_piecewise_code into a program,
 * so it covers both text stages together and needs cc on the path.
 */
#include <QProcess>
#include <QTemporaryDir>
#include <QtTest>

#include <cmath>

#include "datafit/code_text.h"
#include "datafit/formula_text.h"

// The C function text of the code pane, and that the text is C that
// computes the formulas.
class TestCodeText : public QObject
{
    Q_OBJECT

private slots:
    void code_lines_data();
    void code_lines();
    void compiled_code_computes_the_formulas_data();
    void compiled_code_computes_the_formulas();
};

void TestCodeText::code_lines_data()
{
    // QFETCH finds a column by name and type, so these must match the variables fetched in
    // code_lines.
    QTest::addColumn<int>("line");
    QTest::addColumn<QStringList>("formulas");
    QTest::addColumn<QList<QPointF>>("bounds");
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<QStringList>("code");

    // The first bounds come high end first, {5, 1}, yet the condition must read 1 to 5. Both
    // ranges include 5, where the second if overwrites the first: y0 ends as 15, not 12.5.
    QTest::newRow("two ranges")
        << 0 << QStringList{"0.5 * x^2", "3 * x"} << QList<QPointF>{{5, 1}, {5, 9}} << false
        << QStringList{"float piecewise0(float x0) {",
                       "\tfloat y0 = 0;",
                       "\tif (x0 >= 1 && x0 <= 5) {",
                       "\t\ty0 = 0.5 * pow(x0, 2);",
                       "\t}",
                       "\tif (x0 >= 5 && x0 <= 9) {",
                       "\t\ty0 = 3 * x0;",
                       "\t}",
                       "\treturn y0;",
                       "}"};
    // Reverse swaps the roles of the names: y1 is the argument and x1 the result.
    QTest::newRow("reverse")
        << 1 << QStringList{"0.25 * y^3"} << QList<QPointF>{{7.5, 2}} << true
        << QStringList{"float piecewise1(float y1) {",
                       "\tfloat x1 = 0;",
                       "\tif (y1 >= 2 && y1 <= 7.5) {",
                       "\t\tx1 = 0.25 * pow(y1, 3);",
                       "\t}",
                       "\treturn x1;",
                       "}"};
    // Bounds are written with six significant digits, so 1234567 becomes 1.23457e+06, slightly
    // above the bound given. Only powers written with ^ turn into pow calls, and the formula's
    // uneven spacing is kept.
    QTest::newRow("line 12, every power")
        << 12 << QStringList{"1 * x^5+2 * x^4-3 * x^3+4 * x^2-5 * x + 6"} << QList<QPointF>{{0, 1234567}} << false
        << QStringList{"float piecewise12(float x12) {",
                       "\tfloat y12 = 0;",
                       "\tif (x12 >= 0 && x12 <= 1.23457e+06) {",
                       "\t\ty12 = 1 * pow(x12, 5)+2 * pow(x12, 4)-3 * pow(x12, 3)+4 * pow(x12, 2)-5 * x12 + 6;",
                       "\t}",
                       "\treturn y12;",
                       "}"};
}

void TestCodeText::code_lines()
{
    QFETCH(int, line);
    QFETCH(QStringList, formulas);
    QFETCH(QList<QPointF>, bounds);
    QFETCH(bool, reverse);
    QFETCH(QStringList, code);
    QCOMPARE(gen_piecewise_code(line, formulas, bounds, reverse), code);
}

namespace {

// The index is the exponent: {3.5, -2.25, 0.125} at 2.5 gives 3.5 - 5.625 + 0.78125 = -1.34375. At
// v = 0 the constant survives because std::pow(0, 0) is 1.
double evaluate(const QList<double> &coefficients, double v)
{
    double sum = 0.0;
    for (int k = 0; k < coefficients.size(); ++k) {
        sum += coefficients.at(k) * std::pow(v, k);
    }
    return sum;
}

} // namespace

void TestCodeText::compiled_code_computes_the_formulas_data()
{
    QTest::addColumn<bool>("reverse");
    QTest::addColumn<int>("line");
    QTest::addRow("x to y, line 0") << false << 0;
    QTest::addRow("y to x, line 3") << true << 3;
}

void TestCodeText::compiled_code_computes_the_formulas()
{
    QFETCH(bool, reverse);
    QFETCH(int, line);

    // Two ranges with a gap between them; coefficients constant first.
    const QList<QList<double>> ranges{{3.5, -2.25, 0.125}, {-12.5, 4.75, -0.0375, 0.0025}};
    const QList<QPointF> bounds{{10, 0}, {15, 30}};
    QStringList formulas;
    for (const QList<double> &coefficients : ranges) {
        double buffer[8] = {};
        for (int k = 0; k < coefficients.size(); ++k) {
            // Coefficients sit one slot up, so the first range fills the buffer as 0, 3.5, -2.25,
            // 0.125. Eight slots leave room for seven coefficients; a longer range would write
            // past the end.
            buffer[k + 1] = coefficients.at(k);
        }
        formulas << polynomial_text(coefficients.size() - 1, buffer, reverse);
    }

    // -1 and 31 lie outside both ranges and 12 in the gap, so they must give 0; 0, 10, 15 and 30
    // test that the ends are inclusive. The values are exact in float, so the cast in the program
    // adds no error.
    const QList<double> samples{-1, 0, 2.5, 7, 10, 12, 15, 21.25, 30, 31};
    QString program = QStringLiteral("#include <math.h>\n#include <stdio.h>\n\n");
    program += gen_piecewise_code(line, formulas, bounds, reverse).join(QLatin1Char('\n'));
    program += QStringLiteral("\n\nint main(void) {\n");
    for (const double v : samples) {
        // Nine significant digits are enough to carry a float through text unchanged.
        program += QStringLiteral("\tprintf(\"%.9g\\n\", piecewise%1((float)%2));\n").arg(line).arg(v);
    }
    program += QStringLiteral("\treturn 0;\n}\n");

    QTemporaryDir dir;
    QVERIFY(dir.isValid());
    QFile source(dir.filePath(QStringLiteral("piecewise.c")));
    QVERIFY(source.open(QIODevice::WriteOnly | QIODevice::Text));
    source.write(program.toUtf8());
    source.close();

    QProcess compiler;
    // With -Werror a mere warning in the generated text fails the test. The math library follows
    // the source file because linkers may resolve symbols in order.
    compiler.start(QStringLiteral("cc"), {QStringLiteral("-std=c99"), QStringLiteral("-Wall"), QStringLiteral("-Werror"),
                                          QStringLiteral("-o"), dir.filePath(QStringLiteral("piecewise")),
                                          source.fileName(), QStringLiteral("-lm")});
    QVERIFY2(compiler.waitForFinished(60000), "cc did not finish");
    QVERIFY2(compiler.exitStatus() == QProcess::NormalExit && compiler.exitCode() == 0,
             qPrintable(QString::fromLocal8Bit(compiler.readAllStandardError()) + QLatin1Char('\n') + program));

    QProcess run;
    run.start(dir.filePath(QStringLiteral("piecewise")), QStringList());
    QVERIFY(run.waitForFinished(30000));
    QCOMPARE(run.exitCode(), 0);
    const QStringList out = QString::fromLatin1(run.readAllStandardOutput()).split(QLatin1Char('\n'), Qt::SkipEmptyParts);
    // One printed line per sample, which also keeps out.at(i) below in range.
    QCOMPARE(out.size(), samples.size());

    for (int i = 0; i < samples.size(); ++i) {
        const double v = samples.at(i);
        double expected = 0.0; // outside every range
        for (int r = 0; r < ranges.size(); ++r) {
            const double low = std::min(bounds.at(r).x(), bounds.at(r).y());
            const double high = std::max(bounds.at(r).x(), bounds.at(r).y());
            if (v >= low && v <= high) {
                expected = evaluate(ranges.at(r), v); // a later range wins, as in the C code
            }
        }
        const double got = out.at(i).toDouble();
        // The tolerance is relative above 1 and absolute below it, since float holds only about
        // seven digits. At 30 the expected 163.75 allows a difference of about 0.0016.
        QVERIFY2(std::fabs(got - expected) <= 1e-5 * std::max(1.0, std::fabs(expected)),
                 qPrintable(QStringLiteral("at %1: %2, expected %3").arg(v).arg(got).arg(expected)));
    }
}

QTEST_GUILESS_MAIN(TestCodeText)
#include "test_code_text.moc"
