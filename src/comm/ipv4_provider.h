#ifndef QV_COMM_IPV4_PROVIDER_H
#define QV_COMM_IPV4_PROVIDER_H

#include <QStringList>

// The PC's own IPv4 addresses, which the adb link compares with the
// phone's to find a shared Wi-Fi network. The process-wide provider reads
// the network interfaces that are up and running (loopback left out);
// tests install one of their own in its place.
class CQvIpv4Provider
{
public:
    virtual ~CQvIpv4Provider();

    // The addresses as dotted texts ("192.168.3.9"), in interface order.
    virtual QStringList addresses() const;

    // The process-wide provider: the installed one, else the system's.
    static const CQvIpv4Provider *current();
    // Installs a provider (null: the system's again) and returns the one
    // installed before (null for the system's).
    static const CQvIpv4Provider *install(const CQvIpv4Provider *provider);
};

#endif
