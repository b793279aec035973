/*
 * Turns a progress report into a fraction done: by bytes when the plan copies any, else by
 * changes.
 */
#include "Executor/SyncProgress.h"

#include <algorithm>

namespace kolvar {

double SyncProgress::fraction() const
{
    if (bytesTotal > 0) return std::min(1.0, static_cast<double>(bytesDone) / static_cast<double>(bytesTotal));
    if (total != 0) return static_cast<double>(completed) / static_cast<double>(total);
    return 1.0;
}

}  // namespace kolvar
