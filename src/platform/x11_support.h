#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <xcb/xcb.h>

namespace orvi::x11 {

// The application's X connection, or null when Qt does not run on xcb.
xcb_connection_t *connection();
xcb_window_t root();
xcb_atom_t atom(const char *name);

// An X session inside Wayland (XWayland): grabs fire only while an X window has the focus, and
// screenshots come back black.
bool isWaylandSession();

// Empty when an EWMH window manager runs, else why not.
QString windowManagerProblem();

// A message to the window manager about `window`, as EWMH asks for it.
void sendToWindowManager(xcb_window_t window, xcb_atom_t type, std::array<uint32_t, 5> data);

// Adds or removes an atom in a window's _NET_WM_STATE property directly: for a window that is
// not mapped, where the window manager does not listen for messages.
void setStateProperty(xcb_window_t window, xcb_atom_t state, bool on);
bool hasState(xcb_window_t window, xcb_atom_t state);

// Waits for the server to have handled everything sent so far.
void sync();

} // namespace orvi::x11
