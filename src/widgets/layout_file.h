#ifndef QV_WIDGETS_LAYOUT_FILE_H
#define QV_WIDGETS_LAYOUT_FILE_H

#include <QByteArray>
#include <QDomElement>
#include <QList>
#include <QString>

class CQvXmlOperate;

// Reading of the bar and control layout files.

// A reader with the layout file loaded (plain or enciphered), or null when
// the file cannot be read or loaded or, with a digest given, its MD5 differs
// from the digest (lower-case hexadecimal). The digest is compared on the
// bytes read, before anything parses them, and the same bytes are parsed.
// The caller owns the reader.
CQvXmlOperate *load_checked_layout(const QString &path, const QString &digest);

// The same for a layout file's bytes already read; `path` is only the name
// the reader keeps.
CQvXmlOperate *load_checked_layout_bytes(const QByteArray &bytes, const QString &digest, const QString &path);

// The element children of an element, in file order; comments and text
// are no entries.
QList<QDomElement> element_children(const QDomElement &element);

#endif
