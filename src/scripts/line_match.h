#ifndef QV_SCRIPTS_LINE_MATCH_H
#define QV_SCRIPTS_LINE_MATCH_H

#include <QStringList>
#include <QVector>

// Which line of an earlier text each line of a later text continues, for
// writing a file back with the bytes of the lines that stayed.
//
// Lines that stayed as they were are found as the longest run of equal
// lines in order (a line difference). Between two such lines the changed
// lines are paired from the end of the stretch: the last changed line
// continues the last line it replaced, the one before it the one before,
// so an edited line, a line split in two (its second part) and two lines
// joined (with the second one's end) keep the line end that follows them.
// Lines left over at the start of a stretch are new: -1.
//
// A difference of more than a few thousand lines is not searched for: the
// lines between the common start and the common end are then paired from
// the end as one stretch.
QVector<int> qv_match_lines(const QStringList &earlier, const QStringList &later);

#endif
