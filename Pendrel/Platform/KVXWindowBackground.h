#pragma once
// The colour the display server fills a window with where the program has
// not drawn yet: a window the moment it is shown, before its first paint,
// shows that colour instead of whatever the screen held there before (the
// picture of a dialog that just closed, say). On X11 the toolkit's windows
// have no such colour of their own; on other platforms the call does
// nothing.

#include <QColor>

#include "Pendrel/PendrelApi.h"

class QWidget;

// Makes the window's native window (when it has none yet) and gives it the
// colour, and the native windows its children have as well. Set it again
// after anything that makes the native window anew (a new parent, the
// window destroyed). True when the colour was set.
PENDREL_API bool KVXSetWindowBackground(QWidget* window, const QColor& color);
