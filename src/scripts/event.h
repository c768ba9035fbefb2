#ifndef QV_SCRIPTS_EVENT_H
#define QV_SCRIPTS_EVENT_H

#include <QEvent>

// The event type of the script unit, registered once at program start with
// no preferred number.
extern const int custom_event_type;

// An event of the script unit; it carries nothing but its type.
class CQvEvent : public QEvent
{
public:
    explicit CQvEvent(QEvent::Type type);
    ~CQvEvent() override;
};

#endif
