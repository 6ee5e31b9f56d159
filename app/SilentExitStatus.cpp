// The exit status of a "/silent" run.
#include "app/SilentExitStatus.h"

#include "engine/UpdateResult.h"

int SilentExitStatus(const std::optional<int>& runResult)
{
    if (!runResult)
        return UpdateResult::NotCompleted;
    const int result = *runResult;
    if (result == UpdateResult::UpToDate || result == UpdateResult::Updated)
        return 0;
    // 404 -> 148; 256 and 513 would read as success.
    const int status = result & 0xFF;
    return status > 1 ? status : 255;
}
