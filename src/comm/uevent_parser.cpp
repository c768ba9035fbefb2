/*
 * Turns the raw bytes of one device event into a plug decision in two steps. The parse step splits
 * them at zero bytes into a local record, and plug_event then matches that record's subsystem,
 * device type and action. No state is kept between calls, so each datagram is judged alone.
 */
#include "comm/uevent_parser.h"

#include <cstring>

bool CQvUeventParser::parse(const char *data, qsizetype size, SQvUevent *event)
{
    if (data == nullptr || size <= 0 || event == nullptr)
        return false;

    SQvUevent fields;
    bool have_action = false;
    bool have_subsystem = false;
    bool have_devtype = false;
    QByteArray header_action;
    qsizetype pos = 0;
    bool first = true;
    while (pos < size) {
        const void *end = std::memchr(data + pos, '\0', static_cast<size_t>(size - pos));
        if (end == nullptr)
            break;  // cut off: the text has no end
        const qsizetype length = static_cast<const char *>(end) - (data + pos);
        const QByteArray text(data + pos, length);
        // Steps over the text and its zero byte: after "add@/devices/x", 14 bytes long, the next
        // text starts at 15.
        pos += length + 1;

        if (first) {
            first = false;
            const int at = text.indexOf('@');
            // A missing '@' gives -1, so an empty first text fails here too.
            if (at <= 0 || at == text.size() - 1)
                return false;
            header_action = text.left(at);
            fields.devpath = text.mid(at + 1);
            continue;
        }
        const int equals = text.indexOf('=');
        // Such a text is skipped without failing the datagram.
        if (equals <= 0)
            continue;
        const QByteArray key = text.left(equals);
        const QByteArray value = text.mid(equals + 1);
        // The first ACTION wins, even with an empty value; the flag keeps a later duplicate from
        // replacing it.
        if (key == "ACTION" && !have_action) {
            fields.action = value;
            have_action = true;
        } else if (key == "SUBSYSTEM" && !have_subsystem) {
            fields.subsystem = value;
            have_subsystem = true;
        } else if (key == "DEVTYPE" && !have_devtype) {
            fields.devtype = value;
            have_devtype = true;
        }
    }
    // Here first is still true when no text had a closing zero byte. The caller's record is
    // written only past this check, so a failed parse leaves it unchanged.
    if (first || !have_action || !have_subsystem || !have_devtype || fields.action != header_action)
        return false;
    *event = fields;
    return true;
}

bool CQvUeventParser::parse(const QByteArray &datagram, SQvUevent *event)
{
    return parse(datagram.constData(), datagram.size(), event);
}

EQvPlugEvent CQvUeventParser::plug_event(const char *data, qsizetype size)
{
    SQvUevent event;
    if (!parse(data, size, &event))
        return EQvPlugEvent::None;
    // A USB disk that sends both kinds of event gives two arrivals, one for each datagram.
    const bool usb_device = event.subsystem == "usb" && event.devtype == "usb_device";
    const bool disk = event.subsystem == "block" && event.devtype == "disk";
    if (!usb_device && !disk)
        return EQvPlugEvent::None;
    if (event.action == "add")
        return EQvPlugEvent::Arrival;
    if (event.action == "remove")
        return EQvPlugEvent::Removal;
    return EQvPlugEvent::None;
}

EQvPlugEvent CQvUeventParser::plug_event(const QByteArray &datagram)
{
    return plug_event(datagram.constData(), datagram.size());
}
