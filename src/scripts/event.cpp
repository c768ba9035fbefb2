/*
 * Obtains a free event number from Qt during static initialisation.
 */
#include "scripts/event.h"

const int custom_event_type = QEvent::registerEventType();

CQvEvent::CQvEvent(QEvent::Type type) : QEvent(type) { }

CQvEvent::~CQvEvent() = default;
