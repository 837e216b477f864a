#pragma once

// Which window system a program draws on, chosen before the application
// object is made, and a German message instead of an abort where there is
// none.
//
// Where an X display is there (an X11 desktop, or Xwayland in a GNOME or
// KDE session on Wayland), the program draws on it: there a window can ask
// to stay on top of the others and keep its size, which Wayland's own
// protocol leaves to the desktop. On Wayland without X, or where the X
// display does not answer, it draws on Wayland. A platform named in
// QT_QPA_PLATFORM is left as it is.
//
// The display is asked before Qt is: where it cannot be reached, the
// program says so in German alone, with the display's name and why, not in
// Qt's English (whose advice, to install the program again, does not help).
// Returns false, having said why on standard error, where the program has
// no screen to draw on; the program then ends with exit code 1.
bool ChooseDisplayPlatform(const char* programName);
