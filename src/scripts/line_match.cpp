#include "scripts/line_match.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace {

// Largest number of inserted and removed lines searched for; the search
// keeps about its square in memory (a few megabytes).
constexpr int k_max_difference = 1024;

// Pairs (index in a, index in b) of the longest common subsequence of the
// two id lists, in order, by the greedy forward search of the shortest
// edit script. Empty when the edit script would be longer than the limit.
std::vector<std::pair<int, int>> common_pairs(const std::vector<int> &a, const std::vector<int> &b)
{
    const int n = static_cast<int>(a.size());
    const int m = static_cast<int>(b.size());
    const int limit = std::min(n + m, k_max_difference);
    // v[k + offset]: the furthest x on diagonal k (x - y = k).
    const int offset = limit + 1;
    std::vector<int> v(static_cast<size_t>(2 * offset + 1), 0);
    // trace[d]: v on the diagonals -d-1 .. d+1 as it was before round d.
    std::vector<std::vector<int>> trace;
    int rounds = -1;
    for (int d = 0; d <= limit && rounds < 0; ++d) {
        trace.emplace_back(v.begin() + (offset - d - 1), v.begin() + (offset + d + 2));
        for (int k = -d; k <= d; k += 2) {
            int x = (k == -d || (k != d && v[offset + k - 1] < v[offset + k + 1])) ? v[offset + k + 1]
                                                                                   : v[offset + k - 1] + 1;
            int y = x - k;
            while (x < n && y < m && a[static_cast<size_t>(x)] == b[static_cast<size_t>(y)]) {
                ++x;
                ++y;
            }
            v[offset + k] = x;
            if (x >= n && y >= m) {
                rounds = d;
                break;
            }
        }
    }
    std::vector<std::pair<int, int>> pairs;
    if (rounds < 0)
        return pairs;
    int x = n;
    int y = m;
    for (int d = rounds; d >= 0; --d) {
        const std::vector<int> &before = trace[static_cast<size_t>(d)];
        const auto at = [&before, d](int k) { return before[static_cast<size_t>(k + d + 1)]; };
        const int k = x - y;
        const int previous_k = (k == -d || (k != d && at(k - 1) < at(k + 1))) ? k + 1 : k - 1;
        const int previous_x = at(previous_k);
        const int previous_y = previous_x - previous_k;
        while (x > previous_x && y > previous_y) {
            --x;
            --y;
            pairs.emplace_back(x, y);
        }
        x = previous_x;
        y = previous_y;
    }
    std::reverse(pairs.begin(), pairs.end());
    return pairs;
}

}  // namespace

QVector<int> qv_match_lines(const QStringList &earlier, const QStringList &later)
{
    const int n = earlier.size();
    const int m = later.size();
    QVector<int> match(m, -1);

    // Equal lines share an id.
    QHash<QString, int> ids;
    const auto id_of = [&ids](const QString &line) { return *ids.insert(line, ids.value(line, ids.size())); };

    // The common start and end need no search.
    int start = 0;
    while (start < n && start < m && earlier.at(start) == later.at(start))
        ++start;
    int end = 0;
    while (end < n - start && end < m - start && earlier.at(n - 1 - end) == later.at(m - 1 - end))
        ++end;

    std::vector<std::pair<int, int>> pairs;
    for (int i = 0; i < start; ++i)
        pairs.emplace_back(i, i);
    std::vector<int> a;
    std::vector<int> b;
    for (int i = start; i < n - end; ++i)
        a.push_back(id_of(earlier.at(i)));
    for (int i = start; i < m - end; ++i)
        b.push_back(id_of(later.at(i)));
    for (const auto &pair : common_pairs(a, b))
        pairs.emplace_back(pair.first + start, pair.second + start);
    for (int i = end; i > 0; --i)
        pairs.emplace_back(n - i, m - i);

    // The stretches between equal lines, paired from their ends.
    int from_a = 0;
    int from_b = 0;
    pairs.emplace_back(n, m);
    for (const auto &pair : pairs) {
        for (int i = pair.first - 1, j = pair.second - 1; i >= from_a && j >= from_b; --i, --j)
            match[j] = i;
        if (pair.second < m)
            match[pair.second] = pair.first;
        from_a = pair.first + 1;
        from_b = pair.second + 1;
    }
    return match;
}
