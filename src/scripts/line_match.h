#ifndef QV_SCRIPTS_LINE_MATCH_H
#define QV_SCRIPTS_LINE_MATCH_H

#include <QPair>
#include <QStringList>
#include <QVector>

// Which line of an earlier text each line of a later text continues, for
// writing a file back with the bytes of the lines that stayed.
//
// Lines that stayed as they were are found as the longest run of equal
// lines in order (a line difference, in time about the number of lines
// times the number of changed lines that both texts have, and in space
// linear in the number of lines, however large the edit). Between two such
// lines the changed lines are paired from the end of the stretch: the last
// changed line continues the last line it replaced, the one before it the
// one before, so an edited line, a line split in two (its second part) and
// two lines joined (with the second one's end) keep the line end that
// follows them. Lines left over at the start of a stretch are new: -1.
//
// Lines that only one of the texts has cost the search nothing. When the
// lines both texts have are shuffled beyond some sixteen thousand moves,
// the search takes a common run that is not the longest maybe, to keep its
// time bounded (see qv_common_lines).
QVector<int> qv_match_lines(const QStringList &earlier, const QStringList &later);

// Rounds of the search for equal lines from either end of a stretch before
// it settles for a common run that is maybe not the longest: up to twice
// as many changed lines that both texts have are matched exactly. The
// search costs about the square of the rounds in steps.
constexpr int qv_line_match_exact_rounds = 8192;

// The lines of the longest run of equal lines in order, as pairs (index in
// earlier, index in later) in ascending order; past the rounds above, a
// common run that is maybe not the longest.
QVector<QPair<int, int>> qv_common_lines(const QStringList &earlier, const QStringList &later,
                                         int exact_rounds = qv_line_match_exact_rounds);

#endif
