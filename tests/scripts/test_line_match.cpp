// The line matcher of the script editor: the lines it finds equal are a
// longest common run (against a plain table of common lengths), a bounded
// search still gives a common run, and untouched lines are found however
// many lines changed around them.
#include "common_run.h"

#include "scripts/line_match.h"

#include <QRandomGenerator>
#include <QtTest>


namespace {

QStringList random_lines(QRandomGenerator &random, int count, int kinds)
{
    QStringList lines;
    for (int i = 0; i < count; ++i)
        lines << QStringLiteral("print_%1").arg(random.bounded(kinds));
    return lines;
}

// The lines with some removed, replaced and put in at random places.
QStringList edited(QRandomGenerator &random, QStringList lines, int kinds)
{
    const int edits = random.bounded(lines.size() + 2);
    for (int i = 0; i < edits; ++i) {
        const int at = random.bounded(lines.size() + 1);
        const int kind = random.bounded(3);
        if (kind == 0 && at < lines.size())
            lines.removeAt(at);
        else if (kind == 1 && at < lines.size())
            lines[at] = QStringLiteral("print_%1").arg(random.bounded(kinds));
        else
            lines.insert(at, QStringLiteral("print_%1").arg(random.bounded(kinds)));
    }
    return lines;
}

}  // namespace

class CQvLineMatchTest : public QObject
{
    Q_OBJECT

private slots:
    void common_lines_data()
    {
        QTest::addColumn<int>("kinds");   // different lines
        QTest::addColumn<int>("rounds");  // of the exact search
        QTest::newRow("two kinds of line") << 2 << qv_line_match_exact_rounds;
        QTest::newRow("five kinds") << 5 << qv_line_match_exact_rounds;
        QTest::newRow("mostly different lines") << 60 << qv_line_match_exact_rounds;
        QTest::newRow("bounded search, two kinds") << 2 << 1;
        QTest::newRow("bounded search, five kinds") << 5 << 2;
        QTest::newRow("bounded search, mostly different lines") << 60 << 3;
    }

    // Random texts and edits of them: the pairs are equal lines in order,
    // as many as the longest common run has (the bounded search: at most
    // as many); every pair is kept by the line matching.
    void common_lines()
    {
        QFETCH(int, kinds);
        QFETCH(int, rounds);
        QRandomGenerator random(quint32(kinds * 1000 + rounds));
        for (int round = 0; round < 1000; ++round) {
            const QStringList earlier = random_lines(random, random.bounded(40), kinds);
            const QStringList later = round % 3 == 0 ? random_lines(random, random.bounded(40), kinds)
                                                     : edited(random, earlier, kinds);
            const QVector<QPair<int, int>> pairs = qv_common_lines(earlier, later, rounds);
            const int longest = qv_longest_common_length(earlier, later);
            const bool exact = rounds == qv_line_match_exact_rounds;
            bool ok = qv_is_common_run(earlier, later, pairs)
                      && (exact ? pairs.size() == longest : pairs.size() <= longest);
            if (ok && exact) {
                // The pairing of every line keeps the pairs, in order.
                const QVector<int> match = qv_match_lines(earlier, later);
                ok = match.size() == later.size();
                int last = -1;
                for (int j = 0; ok && j < match.size(); ++j) {
                    ok = match.at(j) < 0 || (match.at(j) > last && match.at(j) < earlier.size());
                    last = std::max(last, match.at(j));
                }
                for (const QPair<int, int> &pair : pairs)
                    ok = ok && match.at(pair.second) == pair.first;
            }
            QVERIFY2(ok, qPrintable(earlier.join(QLatin1Char(' ')) + QStringLiteral(" | ") + later.join(QLatin1Char(' '))));
        }
    }

    void untouched_lines_are_found_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("every");  // one line in so many changed
        QTest::newRow("20,000 lines, one in three changed") << 20000 << 3;
        QTest::newRow("200,000 lines, one in fifty changed") << 200000 << 50;
    }

    // Lines of their own, removed, replaced and put in all over the text,
    // thousands more than the search for equal lines once took: every
    // untouched line continues itself.
    void untouched_lines_are_found()
    {
        QFETCH(int, lines);
        QFETCH(int, every);
        QRandomGenerator random(7);
        QStringList earlier;
        QStringList later;
        QVector<int> expected;  // for each later line: the earlier one it is, or -1
        for (int i = 0; i < lines; ++i) {
            const QString line = QStringLiteral("write_regs_0x%1_1_0x5A").arg(i, 0, 16);
            earlier << line;
            const int change = random.bounded(every) == 0 ? 1 + random.bounded(3) : 0;
            if (change == 1)
                continue;  // removed
            if (change == 2) {
                later << line + QStringLiteral(" // new");
                expected << -1;
                continue;
            }
            if (change == 3) {
                later << QStringLiteral("print_new_%1").arg(i);
                expected << -1;
            }
            later << line;
            expected << i;
        }
        const QVector<int> match = qv_match_lines(earlier, later);
        for (int j = 0; j < later.size(); ++j) {
            if (expected.at(j) >= 0)
                QCOMPARE(match.at(j), expected.at(j));
        }
    }

    // Lines both texts have, in another order far past the exact search
    // (here cut to a few rounds): the bounded search still pairs equal
    // lines in order.
    void lines_shuffled_past_the_exact_search()
    {
        QStringList earlier;
        for (int i = 0; i < 40000; ++i)
            earlier << QStringLiteral("print_%1").arg(i % 7000);
        QStringList later = earlier;
        std::reverse(later.begin(), later.end());
        const QVector<QPair<int, int>> pairs = qv_common_lines(earlier, later, 64);
        QVERIFY(!pairs.isEmpty());
        QVERIFY(qv_is_common_run(earlier, later, pairs));
    }
};

QTEST_GUILESS_MAIN(CQvLineMatchTest)
#include "test_line_match.moc"
