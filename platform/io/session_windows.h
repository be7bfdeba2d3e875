// The top-level windows of the user's graphical session, as its window manager keeps them: which
// one is in front, whose they are, what they are called, and bringing one to the front. On X11 it
// speaks to the server named by DISPLAY over a connection of its own, so it needs no application
// object and works from any thread; it follows DISPLAY when that changes.
//
// Without a display (or with a window manager that keeps no such lists) every question answers
// "none": no window, no process, no caption, no windows, and a window is not brought forward. A
// server that does not answer within two seconds counts as no display, and is not asked again for
// ten seconds, so that no caller (a payment among them) waits on a hung or unreachable display.
#pragma once

#include <QString>
#include <cstdint>
#include <vector>

namespace tillon {

// A window of the session; 0 is none.
using WindowId = uint64_t;

// One window that the window manager keeps, shown or minimized.
struct SessionWindow {
  WindowId id = 0;
  // The window it belongs to (a dialog's main window), 0 when it stands on its own. Only another
  // kept window counts: a window made to belong to the screen or to an unseen window stands alone.
  WindowId owner = 0;
  bool dialog = false;  // a dialog frame, as a modal box has
  bool minimized = false;
};

// The window in front; a minimized window is not.
WindowId ForegroundWindow();

// The process that the window says it belongs to; 0 when it says none.
uint32_t WindowProcess(WindowId window);

// Its caption; empty when it has none.
QString WindowCaption(WindowId window);

// The kept window that `window` belongs to, 0 when it stands on its own.
WindowId WindowOwner(WindowId window);

// The kept windows of the process, the front one first.
std::vector<SessionWindow> ProcessWindows(uint32_t process_id);

// Whether the window manager keeps the window now, shown or minimized.
bool IsWindowKept(WindowId window);

// Asks the window manager to make the window the one in front. False when it is not kept.
bool ActivateWindow(WindowId window);

// Shows it at its normal size: out of the task bar when minimized, no longer maximized. False when
// it is not kept.
bool ShowWindowNormal(WindowId window);

// Lets the programs of the local account `account` open windows on this session's display, as the X
// server's access list admits a local user ("localuser:<account>"): no cookie of this session is
// handed over. True when this call granted it: the grant then lasts until EndDisplayGrant ends it,
// or the server resets. False without a display or when it cannot be reached, and when the list
// admitted the account before this process granted it, which leaves that entry another's to end.
// Raises Error when the server refuses to change its list.
bool GrantDisplay(const QString& account);

// Ends a grant for which GrantDisplay returned true: the account's programs open no more windows
// on the display, though those it shows already stay. The grants of one process are counted, and
// the list loses the entry with the last of them. False without a grant of this process's, or
// when the display cannot be reached; raises Error when the server refuses to change its list.
bool EndDisplayGrant(const QString& account);

}  // namespace tillon
