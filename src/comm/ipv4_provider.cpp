/*
 * Gives the PC's IPv4 addresses through a provider that can be swapped for the whole process. One
 * atomic pointer holds the installed provider, and null there makes current fall back to the
 * system one.
 */
#include "comm/ipv4_provider.h"

#include <QNetworkInterface>

#include <atomic>

namespace {

std::atomic<const CQvIpv4Provider *> &installed()
{
    static std::atomic<const CQvIpv4Provider *> provider{nullptr};
    return provider;
}

}  // namespace

CQvIpv4Provider::~CQvIpv4Provider() = default;

QStringList CQvIpv4Provider::addresses() const
{
    QStringList result;
    const QList<QNetworkInterface> interfaces = QNetworkInterface::allInterfaces();
    for (const QNetworkInterface &interface : interfaces) {
        const QNetworkInterface::InterfaceFlags flags = interface.flags();
        if (!flags.testFlag(QNetworkInterface::IsUp) || !flags.testFlag(QNetworkInterface::IsRunning)
            || flags.testFlag(QNetworkInterface::IsLoopBack))
            continue;
        for (const QNetworkAddressEntry &entry : interface.addressEntries()) {
            const QHostAddress address = entry.ip();
            // Checked per address too, since a loopback address can sit on an interface without
            // the loopback flag.
            if (address.protocol() == QAbstractSocket::IPv4Protocol && !address.isLoopback())
                result.append(address.toString());
        }
    }
    return result;
}

const CQvIpv4Provider *CQvIpv4Provider::current()
{
    static const CQvIpv4Provider system;
    const CQvIpv4Provider *provider = installed().load();
    return provider != nullptr ? provider : &system;
}

const CQvIpv4Provider *CQvIpv4Provider::install(const CQvIpv4Provider *provider)
{
    // Only the pointer is kept: the provider stays the caller's and must outlive its use.
    return installed().exchange(provider);
}
