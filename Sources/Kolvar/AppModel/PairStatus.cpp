/*
 * Turns a pair and its transient state into a status kind, the numbers that go with it, and the
 * line of text shown for them. kind() picks the first matching rule, facts() bundles that kind
 * with the numbers, and text() words a Facts value, so a Facts received from elsewhere reads the
 * same as one built here.
 */
#include "PairStatus.h"

#include <algorithm>
#include <cmath>

#include "Words.h"

namespace kolvar {

// A running phase wins over everything else: a pair that is scanning reads as comparing even
// without folders or with an error set. Otherwise missing folders outrank an error, and an error
// outranks the plan.
PairStatus::Kind PairStatus::kind(const SyncPair& pair, const PairRuntime& state)
{
    if (state.phase == PairRuntime::Phase::scanning) return Kind::comparing;
    if (state.phase == PairRuntime::Phase::syncing) return Kind::syncing;
    if (!pair.hasBothFolders()) return Kind::chooseFolders;
    if (state.error) return Kind::needsAttention;
    if (!state.plan || state.plan->isEmpty()) return pair.lastSync ? Kind::even : Kind::notSynced;
    return Kind::changesWaiting;
}

long long PairStatus::conflictsKept(const PairRuntime& state)
{
    return std::count_if(state.runNotes.begin(), state.runNotes.end(),
                         [](const RunNote& note) { return note.kind == RunNote::Kind::conflict; });
}

int PairStatus::percent(const PairRuntime& state)
{
    if (!state.progress) return 0;
    return static_cast<int>(std::floor(state.progress->fraction() * 100.0));
}

PairStatus::Facts PairStatus::facts(const SyncPair& pair, const PairRuntime& state)
{
    const Kind stateKind = kind(pair, state);
    // kind() returns changesWaiting only when state.plan is present and not empty, so the plan is
    // dereferenced only in that case; every other kind reports 0 waiting.
    const long long waiting =
        stateKind == Kind::changesWaiting ? static_cast<long long>(state.plan->changedItems()) : 0;
    return {stateKind, percent(state), conflictsKept(state), waiting, pair.lastSync};
}

QString PairStatus::text(const SyncPair& pair, const PairRuntime& state, const AgoFormatter& ago)
{
    return text(facts(pair, state), ago);
}

QString PairStatus::text(const Facts& facts, const AgoFormatter& ago)
{
    switch (facts.kind) {
    case Kind::comparing: return tr("Comparing\u2026");
    case Kind::syncing: return tr("Syncing %1%").arg(facts.percent);
    case Kind::chooseFolders: return tr("Choose folders");
    case Kind::needsAttention: return tr("Needs attention");
    case Kind::notSynced: return tr("Not synced yet");
    case Kind::even:
        // facts() chooses even only when pair.lastSync holds a time.
        if (facts.conflictsKept == 0) return tr("Even \u00B7 synced %1").arg(ago(*facts.lastSync));
        return QString::fromStdString(
            words::format("{n, plural, one {# conflict} other {# conflicts}} kept \u00B7 synced {ago}",
                          {{"n", facts.conflictsKept}, {"ago", ago(*facts.lastSync).toStdString()}}));
    case Kind::changesWaiting:
        return QString::fromStdString(
            words::count("{n, plural, one {# change} other {# changes}} waiting", facts.changesWaiting));
    }
    // Every case above returns, so this is reached only for a value outside the listed kinds.
    return {};
}

}  // namespace kolvar
