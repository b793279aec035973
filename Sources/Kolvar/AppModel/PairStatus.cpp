#include "PairStatus.h"

#include <QLocale>
#include <cmath>

namespace kolvar {

PairStatus::Kind PairStatus::kind(const SyncPair& pair, const PairRuntime& state)
{
    if (state.phase == PairRuntime::Phase::scanning) return Kind::comparing;
    if (state.phase == PairRuntime::Phase::syncing) return Kind::syncing;
    if (!pair.hasBothFolders()) return Kind::chooseFolders;
    if (state.error) return Kind::needsAttention;
    if (!state.plan || state.plan->isEmpty()) return pair.lastSync ? Kind::even : Kind::notSynced;
    return Kind::changesWaiting;
}

int PairStatus::percent(const PairRuntime& state)
{
    if (!state.progress) return 0;
    return static_cast<int>(std::floor(state.progress->fraction() * 100.0));
}

QString PairStatus::text(const SyncPair& pair, const PairRuntime& state, const AgoFormatter& ago)
{
    switch (kind(pair, state)) {
    case Kind::comparing: return QStringLiteral("Comparing\u2026");
    case Kind::syncing: return QStringLiteral("Syncing %1%").arg(percent(state));
    case Kind::chooseFolders: return QStringLiteral("Choose folders");
    case Kind::needsAttention: return QStringLiteral("Needs attention");
    case Kind::notSynced: return QStringLiteral("Not synced yet");
    case Kind::even: return QStringLiteral("Even \u00B7 synced ") + ago(*pair.lastSync);
    case Kind::changesWaiting:
        return QLocale().toString(static_cast<qlonglong>(state.plan->changedItems())) +
               QStringLiteral(" changes waiting");
    }
    return {};
}

}  // namespace kolvar
