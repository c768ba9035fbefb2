#ifndef QV_WIDGETS_LAYOUT_FILE_H
#define QV_WIDGETS_LAYOUT_FILE_H

#include <QDomElement>
#include <QList>
#include <QString>

class CQvXmlOperate;

// Reading of the bar and control layout files.

// A reader with the layout file loaded (plain or enciphered), or null when
// the file cannot be loaded or, with a digest given, its MD5 differs from
// the digest (lower-case hexadecimal). The caller owns the reader.
CQvXmlOperate *load_checked_layout(const QString &path, const QString &digest);

// The element children of an element, in file order; comments and text
// are no entries.
QList<QDomElement> element_children(const QDomElement &element);

#endif
