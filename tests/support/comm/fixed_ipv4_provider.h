#ifndef QV_TESTS_FIXED_IPV4_PROVIDER_H
#define QV_TESTS_FIXED_IPV4_PROVIDER_H

#include <QStringList>

#include "comm/ipv4_provider.h"

// The PC's IPv4 addresses as a test says, installed as the process-wide
// provider while it lives:
//
//     CQvFixedIpv4Provider pc({"10.0.0.5", "192.168.3.9"});
class CQvFixedIpv4Provider : public CQvIpv4Provider
{
public:
    explicit CQvFixedIpv4Provider(const QStringList &addresses);
    ~CQvFixedIpv4Provider() override;

    QStringList addresses() const override { return m_addresses; }

private:
    QStringList m_addresses;
    const CQvIpv4Provider *m_previous = nullptr;
};

#endif
