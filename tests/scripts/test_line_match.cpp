// The line matcher of the script editor: the lines it finds equal are a
// common run, lines that only moved are found wherever they went, changed
// lines beside equal ones are taken for edits of the lines they replaced,
// and untouched lines are found however many lines changed or moved around
// them.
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
    // at most as many as the longest common run has. Each earlier line is
    // continued once at most, at least as many lines continue an equal line
    // as the common run has, and no later line is left new or given a line
    // of another text while a line of its own text is left over.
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
            bool ok = qv_is_common_run(earlier, later, pairs)
                      && pairs.size() <= qv_longest_common_length(earlier, later);
            if (ok && rounds == qv_line_match_exact_rounds) {
                const QVector<int> match = qv_match_lines(earlier, later);
                ok = match.size() == later.size();
                QVector<bool> used(earlier.size(), false);
                for (int j = 0; ok && j < match.size(); ++j) {
                    const int i = match.at(j);
                    ok = i < earlier.size() && (i < 0 || !used.at(i));
                    if (ok && i >= 0)
                        used[i] = true;
                }
                int equal = 0;
                for (int j = 0; j < match.size(); ++j)
                    equal += match.at(j) >= 0 && earlier.at(match.at(j)) == later.at(j) ? 1 : 0;
                ok = ok && equal >= pairs.size();
                for (int j = 0; ok && j < match.size(); ++j) {
                    if (match.at(j) >= 0 && earlier.at(match.at(j)) == later.at(j))
                        continue;
                    for (int i = 0; ok && i < earlier.size(); ++i)
                        ok = used.at(i) || earlier.at(i) != later.at(j);
                }
            }
            QVERIFY2(ok, qPrintable(earlier.join(QLatin1Char(' ')) + QStringLiteral(" | ") + later.join(QLatin1Char(' '))));
        }
    }

    void changed_lines_beside_equal_ones_data()
    {
        QTest::addColumn<QString>("earlier");
        QTest::addColumn<QString>("later");
        QTest::addColumn<QVector<int>>("match");
        // The common run could take either "d" of "d  d": the one that
        // stayed in its place is the second, "d x" the edit of the first.
        QTest::newRow("line edited, the next removed, an equal one kept")
            << "A d  d B Z"
            << "A d_x new d B Y" << QVector<int>{0, 1, 2, 3, 4, 5};
        QTest::newRow("two equal lines, one removed before a new one")
            << "A d d d B Z"
            << "A d d new B Y" << QVector<int>{0, 1, 2, 3, 4, 5};
        QTest::newRow("a new line before equal ones")
            << "A d d B Z"
            << "A new d d B Y" << QVector<int>{0, -1, 1, 2, 3, 4};
    }

    // Where the common run could pair an untouched line with another line
    // of the same text, it keeps the changed lines of both texts side by
    // side: each line continues the one it stood for.
    void changed_lines_beside_equal_ones()
    {
        QFETCH(QString, earlier);
        QFETCH(QString, later);
        QFETCH(QVector<int>, match);
        const auto lines = [](const QString &words) {
            return words.split(QLatin1Char(' ')).replaceInStrings(QStringLiteral("_"), QStringLiteral(" "));
        };
        QCOMPARE(qv_match_lines(lines(earlier), lines(later)), match);
    }

    void moved_lines_are_found_data()
    {
        QTest::addColumn<int>("lines");
        QTest::addColumn<int>("from");   // the first line moved
        QTest::addColumn<int>("count");  // lines moved to the end
        QTest::addColumn<int>("fixed");  // else: every so many lines stay, the others turn round
        QTest::newRow("9,000 of 19,100 lines cut and pasted at the end") << 19100 << 5000 << 9000 << 0;
        QTest::newRow("20,000 of 80,000 lines") << 80000 << 10000 << 20000 << 0;
        QTest::newRow("60,000 of 80,000 lines") << 80000 << 5000 << 60000 << 0;
        QTest::newRow("19,100 lines turned round about every tenth") << 19100 << 0 << 0 << 10;
        QTest::newRow("80,000 lines turned round") << 80000 << 0 << 0 << 80000;
    }

    // Lines moved as a block or turned round, every fifth one a line that
    // the script repeats: every line continues the line it was, moved or
    // not.
    void moved_lines_are_found()
    {
        QFETCH(int, lines);
        QFETCH(int, from);
        QFETCH(int, count);
        QFETCH(int, fixed);
        QStringList earlier;
        for (int i = 0; i < lines; ++i)
            earlier << (i % 5 == 4 ? QStringLiteral("delay_10") : QStringLiteral("write_regs_0x%1_1_0x5A").arg(i, 0, 16));
        QVector<int> order;
        for (int i = 0; i < lines; ++i)
            order << i;
        if (fixed == 0) {
            const QVector<int> block = order.mid(from, count);
            order.remove(from, count);
            order += block;
        } else {
            QVector<int> turning;
            for (int i = 0; i < lines; ++i) {
                if (i % fixed != 0)
                    turning << i;
            }
            std::reverse(turning.begin(), turning.end());
            for (int i = 0, k = 0; i < lines; ++i) {
                if (i % fixed != 0)
                    order[i] = turning.at(k++);
            }
        }
        QStringList later;
        for (const int i : qAsConst(order))
            later << earlier.at(i);
        const QVector<int> match = qv_match_lines(earlier, later);
        int wrong = 0;
        for (int j = 0; j < later.size(); ++j)
            wrong += match.at(j) != order.at(j) ? 1 : 0;
        QCOMPARE(wrong, 0);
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
