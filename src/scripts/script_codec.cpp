#include "scripts/script_codec.h"

#include <QTextCodec>

QTextCodec *qv_script_codec()
{
    static QTextCodec *const codec = [] {
        QTextCodec *gbk = QTextCodec::codecForName("GBK");
        return gbk != nullptr ? gbk : QTextCodec::codecForLocale();
    }();
    return codec;
}

QString qv_script_decode(const QByteArray &bytes)
{
    return qv_script_codec()->toUnicode(bytes);
}

QByteArray qv_script_encode(const QString &text)
{
    return qv_script_codec()->fromUnicode(text);
}
