// The exit status of a "/silent" run, for the script that started it.
#pragma once

#include <optional>

// 0 when the run ended up to date or updated (results 0 and 1); the result
// code otherwise, in the 8 bits an exit status holds (an HTTP status 403
// gives 147), 255 where those bits would read as 0 or 1; 4 ("not completed")
// when no run started (a start check refused it). 1 is also the status of a
// window that could not be shown.
int SilentExitStatus(const std::optional<int>& runResult);
