#include "scripts/line_match.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<int, int>>;

// Steps (diagonals and equal lines looked at) that the exact search may
// take in all, a fraction of a second: past them every box splits as the
// bounded search does, so that lines both texts have, shuffled at large,
// cost time linear in their number.
constexpr qint64 k_step_budget = qint64(1) << 26;

// The longest common subsequence of two id lists as pairs (index in a,
// index in b) in order: the shortest edit script found by meeting in the
// middle (the search for the furthest reaching paths runs from both ends
// of a box at once; where they meet, the box splits in two around a run of
// equal ids), in space linear in the lengths.
class Differ
{
public:
    Differ(const std::vector<int> &a, const std::vector<int> &b, int exact_rounds)
        : m_a(a), m_b(b), m_exact_rounds(std::max(exact_rounds, 1))
    {
        const size_t size = a.size() + b.size() + 3;
        for (Search *search : {&m_forward, &m_backward}) {
            search->reach.assign(size, 0);
            search->start.assign(size, 0);
        }
    }

    Pairs common()
    {
        Pairs pairs;
        // Boxes still to compare, and runs of equal lines to hand out, in
        // order: the last pushed is the next.
        struct Task
        {
            int x0, x1, y0, y1;  // a box; or, with x1 < 0, a run of y1 pairs from (x0, y0)
        };
        std::vector<Task> tasks{{0, int(m_a.size()), 0, int(m_b.size())}};
        while (!tasks.empty()) {
            Task task = tasks.back();
            tasks.pop_back();
            if (task.x1 < 0) {
                for (int i = 0; i < task.y1; ++i)
                    pairs.emplace_back(task.x0 + i, task.y0 + i);
                continue;
            }
            int x0 = task.x0, x1 = task.x1, y0 = task.y0, y1 = task.y1;
            while (x0 < x1 && y0 < y1 && m_a[size_t(x0)] == m_b[size_t(y0)])
                pairs.emplace_back(x0++, y0++);
            int tail = 0;
            while (x0 < x1 - tail && y0 < y1 - tail && m_a[size_t(x1 - tail - 1)] == m_b[size_t(y1 - tail - 1)])
                ++tail;
            if (tail > 0)
                tasks.push_back({x1 - tail, -1, y1 - tail, tail});
            x1 -= tail;
            y1 -= tail;
            if (x0 == x1 || y0 == y1)
                continue;  // only lines removed, or only lines new
            Split split;
            const bool smaller = find_split(x0, x1, y0, y1, &split) && (split.x_end > x0 || split.y_end > y0)
                                 && (split.x < x1 || split.y < y1);
            if (!smaller)
                continue;  // cannot happen; the box is left as changed
            tasks.push_back({split.x_end, x1, split.y_end, y1});
            if (split.x_end > split.x)
                tasks.push_back({split.x, -1, split.y, split.x_end - split.x});
            tasks.push_back({x0, split.x, y0, split.y});
        }
        return pairs;
    }

private:
    // A run of equal ids from (x, y) to (x_end, y_end) that a shortest
    // edit script of the box passes through (or, in a large box, a point
    // far along a path: an empty run).
    struct Split
    {
        int x, y, x_end, y_end;
    };

    // The furthest reaching paths from one corner of a box with a given
    // number of lines removed or new, one per diagonal k = x - y of the box
    // (x, y counted from that corner): reach[k] is the x where the path
    // ends, start[k] where its last run of equal ids starts; -1 on a
    // diagonal no such path reaches.
    struct Search
    {
        std::vector<int> reach;
        std::vector<int> start;
        int low = 0;   // the diagonals of the last round: low, low + 2, ... high
        int high = -1;
        int offset = 0;  // index of diagonal 0
    };

    // Runs round d of the search over a box of n by m from one corner;
    // at(x, y) compares the ids x and y counted from that corner.
    template <class Equal>
    void advance(Search &s, int d, int n, int m, const Equal &equal)
    {
        const int low = d <= m ? -d : -m + ((d - m) & 1);
        const int high = d <= n ? d : n - ((d - n) & 1);
        for (int k = low; k <= high; k += 2) {
            int x = -1;
            if (d == 0) {
                x = 0;
            } else {
                // One line new (down from diagonal k + 1) or one removed
                // (right from diagonal k - 1), whichever gets further.
                if (k + 1 >= s.low && k + 1 <= s.high) {
                    const int from = s.reach[size_t(s.offset + k + 1)];
                    if (from >= 0 && from - k <= m)
                        x = from;
                }
                if (k - 1 >= s.low && k - 1 <= s.high) {
                    const int from = s.reach[size_t(s.offset + k - 1)];
                    if (from >= 0 && from + 1 <= n && from + 1 > x)
                        x = from + 1;
                }
            }
            s.start[size_t(s.offset + k)] = x;
            if (x >= 0) {
                const int from = x;
                while (x < n && x - k < m && equal(x, x - k))
                    ++x;
                m_steps += x - from;
            }
            s.reach[size_t(s.offset + k)] = x;
        }
        m_steps += (high - low) / 2 + 1;
        s.low = low;
        s.high = high;
    }

    bool find_split(int x0, int x1, int y0, int y1, Split *split)
    {
        const int n = x1 - x0;
        const int m = y1 - y0;
        const int delta = n - m;
        const auto forward = [this, x0, y0](int x, int y) { return m_a[size_t(x0 + x)] == m_b[size_t(y0 + y)]; };
        const auto backward = [this, x1, y1](int x, int y) {
            return m_a[size_t(x1 - 1 - x)] == m_b[size_t(y1 - 1 - y)];
        };
        // Diagonal k of the forward search is diagonal delta - k of the
        // backward one; a point x of the backward search is n - x forward.
        for (Search *search : {&m_forward, &m_backward}) {
            search->offset = m + 1;
            search->low = 0;
            search->high = -1;
        }
        const auto in_last_round = [](const Search &s, int k) {
            return k >= s.low && k <= s.high && ((k - s.low) & 1) == 0 && s.reach[size_t(s.offset + k)] >= 0;
        };
        for (int d = 0; d <= (n + m + 1) / 2; ++d) {
            advance(m_forward, d, n, m, forward);
            if ((delta & 1) != 0) {
                for (int k = m_forward.low; k <= m_forward.high; k += 2) {
                    const int x = m_forward.reach[size_t(m_forward.offset + k)];
                    if (x < 0 || !in_last_round(m_backward, delta - k))
                        continue;
                    if (x + m_backward.reach[size_t(m_backward.offset + delta - k)] >= n) {
                        const int from = m_forward.start[size_t(m_forward.offset + k)];
                        *split = {x0 + from, y0 + from - k, x0 + x, y0 + x - k};
                        return true;
                    }
                }
            }
            advance(m_backward, d, n, m, backward);
            if ((delta & 1) == 0) {
                for (int k = m_backward.low; k <= m_backward.high; k += 2) {
                    const int x = m_backward.reach[size_t(m_backward.offset + k)];
                    if (x < 0 || !in_last_round(m_forward, delta - k))
                        continue;
                    if (x + m_forward.reach[size_t(m_forward.offset + delta - k)] >= n) {
                        const int from = m_backward.start[size_t(m_backward.offset + k)];
                        const int y = x - k;
                        *split = {x1 - x, y1 - y, x1 - from, y1 - (from - k)};
                        return true;
                    }
                }
            }
            if (d >= m_exact_rounds || (d >= 1 && m_steps > k_step_budget))
                return split_far_along(x0, x1, y0, y1, split);
        }
        return false;
    }

    // A large box splits at the point furthest from its corner that either
    // search reached: a common subsequence, no longer the longest one
    // maybe, in time that grows with the box's size only.
    bool split_far_along(int x0, int x1, int y0, int y1, Split *split) const
    {
        const int n = x1 - x0;
        const int m = y1 - y0;
        int best = -1;
        for (const Search *search : {&m_forward, &m_backward}) {
            for (int k = search->low; k <= search->high; k += 2) {
                const int x = search->reach[size_t(search->offset + k)];
                if (x < 0 || 2 * x - k <= best || 2 * x - k >= n + m)
                    continue;
                best = 2 * x - k;
                if (search == &m_forward)
                    *split = {x0 + x, y0 + x - k, x0 + x, y0 + x - k};
                else
                    *split = {x1 - x, y1 - (x - k), x1 - x, y1 - (x - k)};
            }
        }
        return best > 0;
    }

    const std::vector<int> &m_a;
    const std::vector<int> &m_b;
    const int m_exact_rounds;
    qint64 m_steps = 0;  // taken by the search so far
    Search m_forward;
    Search m_backward;
};

}  // namespace

QVector<QPair<int, int>> qv_common_lines(const QStringList &earlier, const QStringList &later, int exact_rounds)
{
    const int n = earlier.size();
    const int m = later.size();

    // The common start and end need no search.
    int start = 0;
    while (start < n && start < m && earlier.at(start) == later.at(start))
        ++start;
    int end = 0;
    while (end < n - start && end < m - start && earlier.at(n - 1 - end) == later.at(m - 1 - end))
        ++end;

    // Equal lines share an id. A line that only one of the two texts has
    // between the common start and end is in no common subsequence: it
    // is left out of the search, which then only sees lines both have.
    QHash<QString, int> ids;
    std::vector<int> earlier_ids;
    std::vector<int> later_ids;
    for (int i = start; i < n - end; ++i)
        earlier_ids.push_back(*ids.insert(earlier.at(i), ids.value(earlier.at(i), ids.size())));
    const int earlier_kinds = ids.size();
    for (int i = start; i < m - end; ++i) {
        const auto found = ids.constFind(later.at(i));
        later_ids.push_back(found != ids.constEnd() ? found.value() : -1);
    }
    std::vector<char> in_later(size_t(earlier_kinds), 0);
    for (const int id : later_ids) {
        if (id >= 0)
            in_later[size_t(id)] = 1;
    }
    std::vector<int> a;
    std::vector<int> a_index;
    for (size_t i = 0; i < earlier_ids.size(); ++i) {
        if (in_later[size_t(earlier_ids[i])] != 0) {
            a.push_back(earlier_ids[i]);
            a_index.push_back(start + int(i));
        }
    }
    std::vector<int> b;
    std::vector<int> b_index;
    for (size_t i = 0; i < later_ids.size(); ++i) {
        if (later_ids[i] >= 0) {
            b.push_back(later_ids[i]);
            b_index.push_back(start + int(i));
        }
    }

    QVector<QPair<int, int>> pairs;
    for (int i = 0; i < start; ++i)
        pairs.append({i, i});
    for (const auto &pair : Differ(a, b, exact_rounds).common())
        pairs.append({a_index[size_t(pair.first)], b_index[size_t(pair.second)]});
    for (int i = end; i > 0; --i)
        pairs.append({n - i, m - i});
    return pairs;
}

QVector<int> qv_match_lines(const QStringList &earlier, const QStringList &later)
{
    const int n = earlier.size();
    const int m = later.size();
    QVector<int> match(m, -1);
    QVector<QPair<int, int>> pairs = qv_common_lines(earlier, later);

    // The stretches between equal lines, paired from their ends.
    int from_a = 0;
    int from_b = 0;
    pairs.append({n, m});
    for (const auto &pair : qAsConst(pairs)) {
        for (int i = pair.first - 1, j = pair.second - 1; i >= from_a && j >= from_b; --i, --j)
            match[j] = i;
        if (pair.second < m)
            match[pair.second] = pair.first;
        from_a = pair.first + 1;
        from_b = pair.second + 1;
    }
    return match;
}
