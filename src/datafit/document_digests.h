#ifndef QV_DATAFIT_DOCUMENT_DIGESTS_H
#define QV_DATAFIT_DOCUMENT_DIGESTS_H

#include <QMap>
#include <QString>

// The files delivered in the program folder that the data-fitting tool
// checks before use: relative path -> MD5 digest (32 lower-case hexadecimal
// digits) of the file as delivered. The definition is generated when the
// program is built, from the user guides and the bar layout that go into
// the program folder, and is compiled into the executable (and into the
// target qv_document_digests); the library itself only declares it.
extern QMap<QString, QString> g_document_digests;

#endif
