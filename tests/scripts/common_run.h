#ifndef QV_TESTS_SCRIPTS_COMMON_RUN_H
#define QV_TESTS_SCRIPTS_COMMON_RUN_H

// The yardsticks of the line matcher's checks (its test and its fuzz
// target): the length of a longest common run of two texts' lines, by the
// plain table of common lengths, and whether pairs of lines are a common
// run at all.

#include <QPair>
#include <QStringList>
#include <QVector>

#include <algorithm>
#include <vector>

inline int qv_longest_common_length(const QStringList &a, const QStringList &b)
{
    std::vector<int> row(size_t(b.size() + 1), 0);
    for (int i = 1; i <= a.size(); ++i) {
        int diagonal = 0;
        for (int j = 1; j <= b.size(); ++j) {
            const int above = row[size_t(j)];
            row[size_t(j)] = a.at(i - 1) == b.at(j - 1) ? diagonal + 1 : std::max(above, row[size_t(j - 1)]);
            diagonal = above;
        }
    }
    return row[size_t(b.size())];
}

// The pairs (index in earlier, index in later) are equal lines of the two
// texts, in order in both.
inline bool qv_is_common_run(const QStringList &earlier, const QStringList &later,
                             const QVector<QPair<int, int>> &pairs)
{
    for (int i = 0; i < pairs.size(); ++i) {
        const QPair<int, int> &pair = pairs.at(i);
        if (pair.first < 0 || pair.first >= earlier.size() || pair.second < 0 || pair.second >= later.size()
            || earlier.at(pair.first) != later.at(pair.second))
            return false;
        if (i > 0 && (pair.first <= pairs.at(i - 1).first || pair.second <= pairs.at(i - 1).second))
            return false;
    }
    return true;
}

#endif
