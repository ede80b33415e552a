/*
 * Defines the event records' virtual destructors out of line, all defaulted.
 */
#include "gui/WidgetEvent.h"

WidgetEvent::~WidgetEvent() = default;
StylusEvent::~StylusEvent() = default;
FocusEvent::~FocusEvent() = default;
ChangeEvent::~ChangeEvent() = default;
KeyEvent::~KeyEvent() = default;
