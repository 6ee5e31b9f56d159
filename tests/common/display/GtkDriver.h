// Drives the GTK window system from tests: waiting for windows, real key
// and button events, screenshots.
#pragma once

#include "platform/gtk/GtkWindows.h"

#include <functional>

namespace velk::test {

// Runs GTK's loop until `done` (false after `timeoutMs`).
bool RunUntil(const std::function<bool()>& done, int timeoutMs = 5000);
// Waits until the top-level window is mapped and has been drawn.
bool WaitUntilDrawn(GtkWidget* top);
// A press and release of mouse button 1 at (x, y) of the widget's own area.
void Click(GtkWidget* widget, int x, int y);
void ClickCentre(GtkWidget* widget);
// A key press and release sent to the top-level window of `widget`.
void PressKey(GtkWidget* widget, guint keyval);
// The message box on the screen (the last one mapped), or null.
GtkWidget* MappedMessageBox();
// Runs `action` on the next message box once it is mapped (from GTK's loop,
// while the box waits).
void OnNextMessageBox(std::function<void(GtkWidget* box)> action);
// The window's pixels (a new image).
GdkPixbuf* Capture(GtkWidget* top);
// The colour at (x, y) as 0xRRGGBB.
unsigned PixelAt(GdkPixbuf* image, int x, int y);
// Each channel within `tolerance`.
bool Near(unsigned colour, unsigned expected, int tolerance = 12);

} // namespace velk::test
