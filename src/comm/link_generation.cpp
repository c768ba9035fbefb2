#include "comm/link_generation.h"

#include <QMutexLocker>

quint64 CQvLinkGeneration::next()
{
    QMutexLocker locker(&m_lock);
    m_link_up.store(false);
    m_chip_connected.store(false);
    return ++m_generation;
}

void CQvLinkGeneration::device_lost()
{
    // The link first: whoever sees the new device generation sees the link
    // ended too.
    next();
    ++m_device;
}

bool CQvLinkGeneration::set_link_up(quint64 generation)
{
    QMutexLocker locker(&m_lock);
    if (m_generation.load() != generation)
        return false;
    m_link_up.store(true);
    return true;
}

bool CQvLinkGeneration::set_chip_connected(bool connected, quint64 generation)
{
    QMutexLocker locker(&m_lock);
    if (m_generation.load() != generation)
        return false;
    m_chip_connected.store(connected);
    return true;
}
