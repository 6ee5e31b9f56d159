// Driving the main dialog on a display as its user would: a script run once
// the dialog is shown, what its widgets show, and the message boxes it
// raises, each looked at and answered by a click.
#pragma once

#include "platform/afx/afxwin.h"
#include "tests/common/display/GtkDriver.h"

#include <functional>
#include <string>
#include <vector>

namespace velk::test {

// The widget of control `id` of the dialog (0: the dialog's window).
GtkWidget* Widget(HWND dialog, int id);
std::string LabelText(HWND dialog, int id);
std::string ButtonLabel(HWND dialog, int id);
bool Visible(HWND dialog, int id);

// Runs `script` from GTK's loop once the dialog is on the screen and drawn;
// a watchdog ends the dialog with -2 after a minute.
class WhenShown {
public:
    WhenShown(CDialog& dialog, std::function<void()> script);
    ~WhenShown();
    WhenShown(const WhenShown&) = delete;
    WhenShown& operator=(const WhenShown&) = delete;

private:
    static gboolean Poll(gpointer data);
    static gboolean Expire(gpointer data);

    CDialog& m_dialog;
    std::function<void()> m_script;
    guint m_poll = 0;
    guint m_watchdog = 0;
};

// A message box as its user saw it.
struct SeenBox {
    std::string text;  // as shown (no CR)
    std::string icon;  // its icon's name in the theme; "" without one
};

// Answers every message box from now on for the object's life: `answer`
// gets the box's number (from 0) and what it shows, and returns the button
// to click. The boxes seen so far are in Boxes().
class BoxAnswers {
public:
    explicit BoxAnswers(std::function<int(int number, const SeenBox& box)> answer);
    ~BoxAnswers();
    BoxAnswers(const BoxAnswers&) = delete;
    BoxAnswers& operator=(const BoxAnswers&) = delete;

    const std::vector<SeenBox>& Boxes() const { return m_boxes; }

private:
    static gboolean Poll(gpointer data);

    std::function<int(int, const SeenBox&)> m_answer;
    std::vector<SeenBox> m_boxes;
    GtkWidget* m_current = nullptr;
    guint m_poll = 0;
};

} // namespace velk::test
