#ifndef QV_TESTS_SUPPORT_DEFAULT_LOCALE_H
#define QV_TESTS_SUPPORT_DEFAULT_LOCALE_H

#include <QLocale>
#include <QString>

// The default locale of the widgets made while it lives, by name ("de_DE",
// "C"). Qt carries the data of every locale: none needs to be installed.
class CQvDefaultLocale
{
public:
    explicit CQvDefaultLocale(const QString &name) { QLocale::setDefault(QLocale(name)); }
    ~CQvDefaultLocale() { QLocale::setDefault(m_before); }
    CQvDefaultLocale(const CQvDefaultLocale &) = delete;
    CQvDefaultLocale &operator=(const CQvDefaultLocale &) = delete;

private:
    QLocale m_before;
};

#endif
