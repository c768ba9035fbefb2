#include "scripts/line_match.h"

#include <QHash>

#include <algorithm>
#include <vector>

namespace {

using Pairs = std::vector<std::pair<int, int>>;

// Steps (diagonals and equal lines looked at) that the exact search may
// take in one stretch between lines that anchor both texts: so many per
// line of the stretch, and at least enough for any stretch of some hundred
// lines. Past them the stretch's boxes split as the bounded search does, so
// that no stretch takes time from another and all of them together take
// time linear in the number of lines.
constexpr qint64 k_steps_per_line = 256;
constexpr qint64 k_least_steps = qint64(1) << 16;

// Passes that look for anchors may read each line of both texts so many
// times in all; past that the stretches left go to the search as they are.
constexpr qint64 k_anchor_reads_per_line = 32;

// The id of a line that was not looked at (in the common start or end).
constexpr int k_no_id = -2;

// Steps that runs of changed lines may slide over equal lines, in all.
constexpr qint64 k_slides_per_line = 8;

// A box of the two id lists still to compare, or, with x1 < 0, a run of y1
// equal ids from (x0, y0) to hand out. Tasks are kept in order: the last
// pushed is the next.
struct Task
{
    int x0, x1, y0, y1;
};

// Takes the next task: a run is handed out to pairs; a box hands out its
// common start and pushes its common end as a run. True with the box left
// between them when it holds ids of both lists.
bool next_box(const std::vector<int> &a, const std::vector<int> &b, std::vector<Task> &tasks, Pairs &pairs, Task *box)
{
    const Task task = tasks.back();
    tasks.pop_back();
    if (task.x1 < 0) {
        for (int i = 0; i < task.y1; ++i)
            pairs.emplace_back(task.x0 + i, task.y0 + i);
        return false;
    }
    int x0 = task.x0, x1 = task.x1, y0 = task.y0, y1 = task.y1;
    while (x0 < x1 && y0 < y1 && a[size_t(x0)] == b[size_t(y0)])
        pairs.emplace_back(x0++, y0++);
    int tail = 0;
    while (x0 < x1 - tail && y0 < y1 - tail && a[size_t(x1 - tail - 1)] == b[size_t(y1 - tail - 1)])
        ++tail;
    if (tail > 0)
        tasks.push_back({x1 - tail, -1, y1 - tail, tail});
    *box = {x0, x1 - tail, y0, y1 - tail};
    return box->x0 < box->x1 && box->y0 < box->y1;  // else only lines removed, or only lines new
}

// The longest common subsequence of two id lists within a box, as pairs
// (index in a, index in b) in order: the shortest edit script found by
// meeting in the middle (the search for the furthest reaching paths runs
// from both ends of a box at once; where they meet, the box splits in two
// around a run of equal ids), in space linear in the lengths. Past the
// rounds or the steps given, a box splits at a point far along instead.
class Differ
{
public:
    Differ(const std::vector<int> &a, const std::vector<int> &b, int exact_rounds, qint64 step_budget)
        : m_a(a), m_b(b), m_exact_rounds(std::max(exact_rounds, 1)), m_step_budget(step_budget)
    {
    }

    // Appends the pairs of the box to pairs.
    void common(int box_x0, int box_x1, int box_y0, int box_y1, Pairs &pairs)
    {
        const size_t size = size_t(box_x1 - box_x0) + size_t(box_y1 - box_y0) + 3;
        for (Search *search : {&m_forward, &m_backward}) {
            search->reach.assign(size, 0);
            search->start.assign(size, 0);
        }
        std::vector<Task> tasks{{box_x0, box_x1, box_y0, box_y1}};
        Task box;
        while (!tasks.empty()) {
            if (!next_box(m_a, m_b, tasks, pairs, &box))
                continue;
            const int x0 = box.x0, x1 = box.x1, y0 = box.y0, y1 = box.y1;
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
            if (d >= m_exact_rounds || (d >= 1 && m_steps > m_step_budget))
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
    const qint64 m_step_budget;
    qint64 m_steps = 0;  // taken by the search so far
    Search m_forward;
    Search m_backward;
};

// The ids of one box that occur once in either list and the positions of
// those that occur once in both, as pairs (index in a, index in b) in
// the order of a. Scratch counts are kept per id between calls and cleared
// for the ids looked at.
class UniqueLines
{
public:
    explicit UniqueLines(int kinds) : m_count_a(size_t(kinds), 0), m_count_b(size_t(kinds), 0), m_at_b(size_t(kinds), 0)
    {
    }

    Pairs in_box(const std::vector<int> &a, const std::vector<int> &b, int x0, int x1, int y0, int y1)
    {
        for (int y = y0; y < y1; ++y) {
            const size_t id = size_t(b[size_t(y)]);
            if (m_count_b[id] < 2)
                ++m_count_b[id];
            m_at_b[id] = y;
        }
        for (int x = x0; x < x1; ++x) {
            const size_t id = size_t(a[size_t(x)]);
            if (m_count_a[id] < 2)
                ++m_count_a[id];
        }
        Pairs unique;
        for (int x = x0; x < x1; ++x) {
            const size_t id = size_t(a[size_t(x)]);
            if (m_count_a[id] == 1 && m_count_b[id] == 1)
                unique.emplace_back(x, m_at_b[id]);
        }
        for (int y = y0; y < y1; ++y)
            m_count_b[size_t(b[size_t(y)])] = 0;
        for (int x = x0; x < x1; ++x)
            m_count_a[size_t(a[size_t(x)])] = 0;
        return unique;
    }

private:
    std::vector<quint8> m_count_a;
    std::vector<quint8> m_count_b;
    std::vector<int> m_at_b;
};

// The longest run of the pairs (in the order of a) whose b indexes rise
// too: the lines that occur once in both texts and stayed in order.
Pairs longest_rising(const Pairs &pairs)
{
    // tails[k]: the pair that ends the best run of k + 1 pairs found so far
    // (the one with the lowest b); before[i]: the pair before pair i in its
    // run, or -1.
    std::vector<int> tails;
    std::vector<int> before(pairs.size(), -1);
    for (size_t i = 0; i < pairs.size(); ++i) {
        const int y = pairs[i].second;
        const auto at = std::lower_bound(tails.begin(), tails.end(), y,
                                         [&pairs](int tail, int value) { return pairs[size_t(tail)].second < value; });
        if (at != tails.begin())
            before[i] = *(at - 1);
        if (at == tails.end())
            tails.push_back(int(i));
        else
            *at = int(i);
    }
    Pairs run(tails.size());
    for (int i = tails.empty() ? -1 : tails.back(), k = int(tails.size()) - 1; i >= 0; i = before[size_t(i)], --k)
        run[size_t(k)] = pairs[size_t(i)];
    return run;
}

// A common run of two id lists, as pairs in order. Lines that occur once in
// both lists and stayed in order anchor the run first (the longest such
// run of them), and the stretches between them are looked at alike, each
// on its own; a stretch without such lines goes to the search for the
// longest common run with a budget of its own.
Pairs common_run(const std::vector<int> &a, const std::vector<int> &b, int kinds, int exact_rounds)
{
    Pairs pairs;
    UniqueLines unique(kinds);
    qint64 anchor_reads = k_anchor_reads_per_line * qint64(a.size() + b.size());
    std::vector<Task> tasks{{0, int(a.size()), 0, int(b.size())}};
    Task box;
    while (!tasks.empty()) {
        if (!next_box(a, b, tasks, pairs, &box))
            continue;
        const int x0 = box.x0, x1 = box.x1, y0 = box.y0, y1 = box.y1;
        Pairs anchors;
        if (anchor_reads > 0) {
            anchor_reads -= qint64(x1 - x0) + (y1 - y0);
            anchors = longest_rising(unique.in_box(a, b, x0, x1, y0, y1));
        }
        if (anchors.empty()) {
            const qint64 budget = std::max(k_least_steps, k_steps_per_line * (qint64(x1 - x0) + (y1 - y0)));
            Differ(a, b, exact_rounds, budget).common(x0, x1, y0, y1, pairs);
            continue;
        }
        // The stretches and the anchors between them, the last pushed first.
        anchors.emplace_back(x1, y1);
        for (size_t k = anchors.size(); k-- > 0;) {
            const int before_x = k > 0 ? anchors[k - 1].first + 1 : x0;
            const int before_y = k > 0 ? anchors[k - 1].second + 1 : y0;
            if (k + 1 < anchors.size())
                tasks.push_back({anchors[k].first, -1, anchors[k].second, 1});
            tasks.push_back({before_x, anchors[k].first, before_y, anchors[k].second});
        }
    }
    return pairs;
}

// Changed lines beside lines equal to them can be told apart in more than
// one way: of "d d" made "e d", the first "d" may be the one edited or the
// one kept. A run of lines that one text has and the other lacks slides
// over the equal lines around it (the pairs around it move with it) to the
// last place where the other text has lines of its own beside it too, so
// that an edited line is taken for the edit of the line it stood for and
// the line beside it for itself; a run with no such place ends up as far
// down as it slides. x: the lines of the text with the runs, ids: their
// ids (k_no_id where none was given: then the texts are compared); x_pairs
// and y_pairs: each line's partner in the other text, or -1. Each step of a
// run takes one of the slides left.
void align_changes(const QStringList &x, const std::vector<int> &ids, std::vector<int> &x_pairs,
                   std::vector<int> &y_pairs, qint64 &slides_left)
{
    const int nx = int(x_pairs.size());
    const int ny = int(y_pairs.size());
    // Of two lines compared, one is paired (its id, where it has one, is
    // that of a line both texts have).
    const auto equal = [&](int a, int b) {
        const int id_a = ids[size_t(a)];
        const int id_b = ids[size_t(b)];
        return id_a != k_no_id && id_b != k_no_id ? id_a == id_b : x.at(a) == x.at(b);
    };
    // The lines of the other text between the partners of the lines
    // around the run [s, e) are all unpaired.
    const auto aligned = [&](int s, int e) {
        const int before = s > 0 ? x_pairs[size_t(s - 1)] : -1;
        const int after = e < nx ? x_pairs[size_t(e)] : ny;
        return after - before > 1;
    };
    const auto move_pair = [&](int from_line, int to_line) {
        const int partner = x_pairs[size_t(from_line)];
        x_pairs[size_t(to_line)] = partner;
        y_pairs[size_t(partner)] = to_line;
        x_pairs[size_t(from_line)] = -1;
        --slides_left;
    };
    // One line up or down; a run it then touches joins it.
    const auto slide_up = [&](int &s, int &e) {
        if (s == 0 || slides_left <= 0 || !equal(s - 1, e - 1))
            return false;
        move_pair(s - 1, e - 1);
        --s;
        --e;
        while (s > 0 && x_pairs[size_t(s - 1)] < 0)
            --s;
        return true;
    };
    const auto slide_down = [&](int &s, int &e) {
        if (e == nx || slides_left <= 0 || !equal(s, e))
            return false;
        move_pair(e, s);
        ++s;
        ++e;
        while (e < nx && x_pairs[size_t(e)] < 0)
            ++e;
        return true;
    };
    for (int s = 0; s < nx && slides_left > 0;) {
        if (x_pairs[size_t(s)] >= 0) {
            ++s;
            continue;
        }
        int e = s;
        while (e < nx && x_pairs[size_t(e)] < 0)
            ++e;
        int aligned_end = -1;
        int size = 0;
        do {
            size = e - s;
            while (slide_up(s, e)) { }
            aligned_end = aligned(s, e) ? e : -1;
            while (slide_down(s, e)) {
                if (aligned(s, e))
                    aligned_end = e;
            }
        } while (size != e - s);
        while (aligned_end >= 0 && e > aligned_end && slide_up(s, e)) { }
        s = e;
    }
}

// A common run of two texts, with the ids of their lines (equal lines have
// equal ids).
struct SCommonRun
{
    int kinds = 0;                   // ids given to the earlier lines
    std::vector<int> earlier_ids;    // per earlier line: its id, or k_no_id
    std::vector<int> later_ids;      // per later line: its id, -1 for a text the earlier lines lack, or k_no_id
    std::vector<int> earlier_pairs;  // per earlier line: the later line of its pair, or -1
    std::vector<int> later_pairs;    // per later line: the earlier line of its pair, or -1
};

SCommonRun find_common_run(const QStringList &earlier, const QStringList &later, int exact_rounds)
{
    const int n = earlier.size();
    const int m = later.size();
    SCommonRun run;
    run.earlier_pairs.assign(size_t(n), -1);
    run.later_pairs.assign(size_t(m), -1);
    run.earlier_ids.assign(size_t(n), k_no_id);
    run.later_ids.assign(size_t(m), k_no_id);
    const auto pair_up = [&run](int i, int j) {
        run.earlier_pairs[size_t(i)] = j;
        run.later_pairs[size_t(j)] = i;
    };

    // The common start and end need no search (nor ids).
    int start = 0;
    while (start < n && start < m && earlier.at(start) == later.at(start))
        ++start;
    int end = 0;
    while (end < n - start && end < m - start && earlier.at(n - 1 - end) == later.at(m - 1 - end))
        ++end;
    for (int i = 0; i < start; ++i)
        pair_up(i, i);
    for (int i = end; i > 0; --i)
        pair_up(n - i, m - i);

    // Equal lines share an id. A line that only one of the two texts has
    // between the common start and end is in no common subsequence: it
    // is left out of the search, which then only sees lines both have.
    QHash<QString, int> ids;
    const auto earlier_id = [&](int i) {
        return run.earlier_ids[size_t(i)] = *ids.insert(earlier.at(i), ids.value(earlier.at(i), ids.size()));
    };
    const auto later_id = [&](int j) {
        const auto found = ids.constFind(later.at(j));
        return run.later_ids[size_t(j)] = found != ids.constEnd() ? found.value() : -1;
    };
    for (int i = start; i < n - end; ++i)
        earlier_id(i);
    for (int j = start; j < m - end; ++j)
        later_id(j);
    run.kinds = ids.size();
    std::vector<char> in_later(size_t(run.kinds), 0);
    for (int j = start; j < m - end; ++j) {
        if (run.later_ids[size_t(j)] >= 0)
            in_later[size_t(run.later_ids[size_t(j)])] = 1;
    }
    std::vector<int> a;
    std::vector<int> a_index;
    for (int i = start; i < n - end; ++i) {
        if (in_later[size_t(run.earlier_ids[size_t(i)])] != 0) {
            a.push_back(run.earlier_ids[size_t(i)]);
            a_index.push_back(i);
        }
    }
    std::vector<int> b;
    std::vector<int> b_index;
    for (int j = start; j < m - end; ++j) {
        if (run.later_ids[size_t(j)] >= 0) {
            b.push_back(run.later_ids[size_t(j)]);
            b_index.push_back(j);
        }
    }
    if (!a.empty() && !b.empty()) {
        for (const auto &pair : common_run(a, b, run.kinds, exact_rounds))
            pair_up(a_index[size_t(pair.first)], b_index[size_t(pair.second)]);
    }

    qint64 slides_left = k_slides_per_line * (qint64(n) + m);
    align_changes(earlier, run.earlier_ids, run.earlier_pairs, run.later_pairs, slides_left);
    align_changes(later, run.later_ids, run.later_pairs, run.earlier_pairs, slides_left);

    // A run that slid into the common start or end leaves lines there
    // unpaired: every line gets its id then.
    bool unpaired_without_id = false;
    for (int i = 0; i < n && !unpaired_without_id; ++i)
        unpaired_without_id = run.earlier_pairs[size_t(i)] < 0 && run.earlier_ids[size_t(i)] == k_no_id;
    for (int j = 0; j < m && !unpaired_without_id; ++j)
        unpaired_without_id = run.later_pairs[size_t(j)] < 0 && run.later_ids[size_t(j)] == k_no_id;
    if (unpaired_without_id) {
        for (int i = 0; i < n; ++i) {
            if (run.earlier_ids[size_t(i)] == k_no_id)
                earlier_id(i);
        }
        for (int j = 0; j < m; ++j) {
            if (run.later_ids[size_t(j)] < 0)
                later_id(j);
        }
        run.kinds = ids.size();
    }
    return run;
}

}  // namespace

QVector<QPair<int, int>> qv_common_lines(const QStringList &earlier, const QStringList &later, int exact_rounds)
{
    const SCommonRun run = find_common_run(earlier, later, exact_rounds);
    QVector<QPair<int, int>> pairs;
    for (int i = 0; i < earlier.size(); ++i) {
        if (run.earlier_pairs[size_t(i)] >= 0)
            pairs.append({i, run.earlier_pairs[size_t(i)]});
    }
    return pairs;
}

QVector<int> qv_match_lines(const QStringList &earlier, const QStringList &later)
{
    const int n = earlier.size();
    const int m = later.size();
    const SCommonRun run = find_common_run(earlier, later, qv_line_match_exact_rounds);
    QVector<int> match(m, -1);
    std::vector<char> used(size_t(n), 0);
    // The ids of the lines: an unpaired line has one (-1 for a later line of
    // a text the earlier lines lack), a paired line maybe not.
    const auto earlier_id = [&](int i) { return i >= 0 && i < n ? run.earlier_ids[size_t(i)] : -1; };
    const auto later_id = [&](int j) { return j >= 0 && j < m ? run.later_ids[size_t(j)] : -1; };

    // A pair with no pair beside it, a line between changed ones, may be two
    // lines that a script repeats and only meet by chance (a "delay" among
    // moved lines): it is set apart while the moved lines are paired, and
    // stays a pair where neither of its lines was taken by then.
    std::vector<int> lone;        // earlier lines of such pairs
    std::vector<int> left_over;   // earlier lines continued by no line of the common run, in order
    std::vector<int> later_free;  // later lines alike
    for (int i = 0; i < n; ++i) {
        const int j = run.earlier_pairs[size_t(i)];
        if (j < 0) {
            left_over.push_back(i);
            continue;
        }
        const bool after = i > 0 && j > 0 && run.earlier_pairs[size_t(i - 1)] == j - 1;
        const bool before = i + 1 < n && run.earlier_pairs[size_t(i + 1)] == j + 1;
        if (!after && !before && earlier_id(i) >= 0 && later_id(j) >= 0) {
            lone.push_back(i);
            left_over.push_back(i);
            continue;
        }
        match[j] = i;
        used[size_t(i)] = 1;
    }
    if (left_over.empty())
        return match;  // every earlier line is continued: the other lines are new
    for (int j = 0; j < m; ++j) {
        if (match.at(j) < 0)
            later_free.push_back(j);
    }

    // Lines moved, which the common run leaves out, continue left-over
    // lines of the same text: first where a text is left over once in
    // either text; then beside every pair, the lines left over beside both
    // of its lines (a block moved or turned round keeps its lines together,
    // repeated lines in it included); then the rest in order, each line
    // the first left-over one of its text.
    std::vector<int> first_left(size_t(run.kinds), -1);    // per id: its first left-over line (index in left_over)
    std::vector<int> next_left(left_over.size(), -1);      // per left-over line: the next one of its id
    std::vector<int> earlier_count(size_t(run.kinds), 0);  // per id: left-over earlier lines
    std::vector<int> later_count(size_t(run.kinds), 0);    // per id: free later lines
    for (size_t k = left_over.size(); k-- > 0;) {
        const int id = earlier_id(left_over[k]);
        if (id < 0)
            continue;
        next_left[k] = first_left[size_t(id)];
        first_left[size_t(id)] = int(k);
        ++earlier_count[size_t(id)];
    }
    for (const int j : later_free) {
        if (later_id(j) >= 0)
            ++later_count[size_t(later_id(j))];
    }
    struct SPaired
    {
        int i, j;
        int turn;  // 1: in the order of the earlier text, -1: against it, 0: either
    };
    std::vector<SPaired> paired;
    const auto pair_up = [&](int i, int j, int turn) {
        match[j] = i;
        used[size_t(i)] = 1;
        paired.push_back({i, j, turn});
    };
    // Beside a line of the common run, a moved line can only continue the
    // line in the same place beside its earlier line; the lines moved first
    // are looked at first.
    for (const int j : later_free) {
        for (const int beside : {j - 1, j + 1}) {
            if (beside >= 0 && beside < m && match.at(beside) >= 0)
                paired.push_back({match.at(beside), beside, 1});
        }
    }
    for (const int j : later_free) {
        const int id = later_id(j);
        if (id >= 0 && earlier_count[size_t(id)] == 1 && later_count[size_t(id)] == 1)
            pair_up(left_over[size_t(first_left[size_t(id)])], j, 0);
    }
    while (!paired.empty()) {
        const SPaired pair = paired.back();
        paired.pop_back();
        for (const int step : {1, -1}) {
            const int j = pair.j + step;
            const int id = later_id(j);
            if (id < 0 || match.at(j) >= 0)
                continue;
            // A line reached in one direction goes on in it; a line moved
            // alone may have been moved in either.
            for (const int turn : {1, -1}) {
                const int i = pair.i + turn * step;
                if ((pair.turn == 0 || pair.turn == turn) && earlier_id(i) == id && used[size_t(i)] == 0) {
                    pair_up(i, j, turn);
                    break;
                }
            }
        }
    }
    for (const int i : lone) {
        const int j = run.earlier_pairs[size_t(i)];
        if (match.at(j) < 0 && used[size_t(i)] == 0) {
            match[j] = i;
            used[size_t(i)] = 1;
        }
    }
    for (const int j : later_free) {
        const int id = later_id(j);
        if (match.at(j) >= 0 || id < 0)
            continue;
        int &k = first_left[size_t(id)];
        while (k >= 0 && used[size_t(left_over[size_t(k)])] != 0)
            k = next_left[size_t(k)];
        if (k >= 0)
            pair_up(left_over[size_t(k)], j, 0);
    }

    // The lines left in each stretch between the pairs of the common run
    // that stand, paired from the stretch's end.
    int from_a = 0;
    int from_b = 0;
    for (int k = 0; k <= n; ++k) {
        const int j = k < n ? run.earlier_pairs[size_t(k)] : m;
        if (j < 0 || (k < n && match.at(j) != k))
            continue;
        int i = k - 1;
        int b = j - 1;
        for (;;) {
            while (i >= from_a && used[size_t(i)] != 0)
                --i;
            while (b >= from_b && match.at(b) >= 0)
                --b;
            if (i < from_a || b < from_b)
                break;
            match[b] = i;
            used[size_t(i)] = 1;
        }
        from_a = k + 1;
        from_b = j + 1;
    }
    return match;
}
