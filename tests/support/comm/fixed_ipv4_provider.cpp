/*
 * Swaps itself in as provider and back out; nested instances must end in reverse order.
 */
#include "support/comm/fixed_ipv4_provider.h"

CQvFixedIpv4Provider::CQvFixedIpv4Provider(const QStringList &addresses) : m_addresses(addresses)
{
    m_previous = CQvIpv4Provider::install(this);
}

CQvFixedIpv4Provider::~CQvFixedIpv4Provider()
{
    CQvIpv4Provider::install(m_previous);
}
