#ifndef QV_SCRIPTS_LINE_MATCH_H
#define QV_SCRIPTS_LINE_MATCH_H

#include <QPair>
#include <QStringList>
#include <QVector>

// Which line of an earlier text each line of a later text continues, for
// writing a file back with the bytes of the lines that stayed.
//
// Lines that stayed in order are found as a common run of lines (see
// qv_common_lines). A line left out of it whose text the earlier text has
// left over too was moved (cut and pasted, a block turned round): it
// continues a left-over line of the same text, the one beside the line
// that its neighbour continues where there is one, else the first one in
// order. Between two lines of the common run the changed lines left are
// paired from the end of the stretch: the last changed line continues the
// last line it replaced, the one before it the one before, so an edited
// line, a line split in two (its second part) and two lines joined (with
// the second one's end) keep the line end that follows them. Lines left
// over at the start of a stretch are new: -1.
//
// Every earlier line is continued by one later line at most. Time and
// space grow about linearly with the number of lines however large the
// edit.
QVector<int> qv_match_lines(const QStringList &earlier, const QStringList &later);

// Rounds of the search for equal lines from either end of a stretch before
// it settles for a common run that is maybe not the longest: up to twice
// as many changed lines that both texts have are matched exactly. The
// search costs about the square of the rounds in steps.
constexpr int qv_line_match_exact_rounds = 8192;

// A common run of the two texts' lines, as pairs (index in earlier, index
// in later) in ascending order. Lines that occur once in each text (in the
// stretch looked at) and stayed in order anchor it first: the longest run
// of them that keeps its order in both. The stretches between anchors are
// looked at alike, and a stretch without such lines is searched for its
// longest common run, with a budget of steps of its own (proportional to
// its lines): past the budget or the rounds above it settles for a common
// run that is maybe not the longest. Where changed lines stand beside lines
// equal to them, the run is moved along those lines to put the changed
// lines of both texts side by side (of "d d" made "e d", the "e" replaces
// the first "d").
QVector<QPair<int, int>> qv_common_lines(const QStringList &earlier, const QStringList &later,
                                         int exact_rounds = qv_line_match_exact_rounds);

#endif
