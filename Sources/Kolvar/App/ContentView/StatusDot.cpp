/*
 * Picks a row's dot tone by the first case that matches; a missing plan reads as settled, like an
 * empty one.
 */
#include "ContentView/StatusDot.h"

namespace kolvar::app {

DotTone StatusDot::color(const SyncPair& pair, const PairRuntime& state)
{
    if (state.isBusy()) return DotTone::accent;
    if (state.error) return DotTone::removed;
    if (!pair.hasBothFolders()) return DotTone::muted;
    if (!state.plan || state.plan->isEmpty()) return DotTone::added;
    return DotTone::conflict;
}

}  // namespace kolvar::app
