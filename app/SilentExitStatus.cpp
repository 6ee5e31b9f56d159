// The exit status of a "/silent" run.
#include "app/SilentExitStatus.h"

#include "engine/UpdateResult.h"

int SilentExitStatus(const std::optional<int>& runResult, HandOver handOver)
{
    if (handOver == HandOver::Started)
        return kHandOverStatus;
    if (!runResult || handOver == HandOver::NotStarted)
        return UpdateResult::NotCompleted;
    const int result = *runResult;
    if (result == UpdateResult::UpToDate || result == UpdateResult::Updated)
        return 0;
    // 404 -> 148; 256 and 513 would read as success, 265 as a hand-over.
    const int status = result & 0xFF;
    return status > 1 && status != kHandOverStatus ? status : 255;
}
