/*
 * Moves the link and device generations and keeps the flags that belong to them.
 */
#include "comm/link_generation.h"

#include <QMutexLocker>

std::atomic<quint64> CQvLinkGeneration::s_connection_clock{0};

void CQvLinkGeneration::end_chip_connection()
{
    // The exchange lets one caller alone record an end: with the clock at 4 it becomes 5, and a
    // second call leaves it there. A job asked at 4 then counts as before the end.
    if (m_chip_connected.exchange(false))
        m_connection_ended.store(++s_connection_clock);
}

quint64 CQvLinkGeneration::next()
{
    QMutexLocker locker(&m_lock);
    m_link_up.store(false);
    end_chip_connection();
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
    // Compared under the lock next takes, so the generation cannot move before the store.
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
    if (connected)
        m_chip_connected.store(true);
    else
        end_chip_connection();
    return true;
}

void CQvLinkGeneration::set_chip_connected(bool connected)
{
    if (connected)
        m_chip_connected.store(true);
    else
        end_chip_connection();
}
