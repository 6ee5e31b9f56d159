// The exit status of a "/silent" run, for the script that started it.
#pragma once

#include <optional>

// What became of the batch file that a run handed over ("update.bat").
enum class HandOver {
    None,       // the run asked for none
    Started,    // the shell started it: the updater it starts again goes on
    NotStarted, // the shell could not start it: nothing goes on
};

// The status of a hand-over that started: the update goes on in the
// updater that the batch file starts again, whose own status nobody
// receives. No run result ever gives it.
inline constexpr int kHandOverStatus = 9;

// kHandOverStatus for a hand-over that started; 4 ("not completed") for one
// that did not, and when no run started (a start check refused it). Else 0
// when the run ended up to date or updated (results 0 and 1), and the
// result code otherwise, in the 8 bits an exit status holds (an HTTP status
// 403 gives 147), 255 where those bits would read as 0, 1 or the hand-over.
// 1 is also the status of a window that could not be shown.
int SilentExitStatus(const std::optional<int>& runResult, HandOver handOver);
