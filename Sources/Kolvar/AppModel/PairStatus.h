#pragma once

#include <QCoreApplication>
#include <QString>
#include <functional>
#include <optional>

#include "Models/Timestamp.h"
#include "PairRuntime.h"
#include "SyncPair.h"

namespace kolvar {

// The one-line status of a pair, as the sidebar row, the menu-bar panel and
// `kolvar-cli pairs` show it. The first rule that matches decides.
class PairStatus {
    Q_DECLARE_TR_FUNCTIONS(PairStatus)

public:
    enum class Kind {
        comparing,       // "Comparing…"
        syncing,         // "Syncing {percent}%"
        chooseFolders,   // "Choose folders"
        needsAttention,  // "Needs attention"
        notSynced,       // "Not synced yet"
        even,            // "Even · synced {ago}", or "{count} conflicts
                         // kept · synced {ago}" when the last sync kept
                         // both copies of items changed on both sides
        changesWaiting,  // "{count} changes waiting", each item a removed
                         // folder holds counted (SyncPlan::changedItems)
    };

    // Turns a time (Unix seconds) into a phrase such as "5 minutes ago".
    using AgoFormatter = std::function<QString(Timestamp)>;

    // All that the status line is told from: what a process that knows a
    // pair's state only from the owner's answer (kolvar-cli) words alike.
    struct Facts {
        Kind kind = Kind::notSynced;
        int percent = 0;
        long long conflictsKept = 0;
        long long changesWaiting = 0;
        std::optional<Timestamp> lastSync;

        friend bool operator==(const Facts&, const Facts&) = default;
    };
    static Facts facts(const SyncPair& pair, const PairRuntime& state);

    static Kind kind(const SyncPair& pair, const PairRuntime& state);
    // The progress as a whole percentage, the fraction dropped (99.9 gives
    // 99); 0 before the first report.
    // The items the last sync kept both copies of.
    static long long conflictsKept(const PairRuntime& state);
    static int percent(const PairRuntime& state);
    // Counts are formatted for the current locale.
    static QString text(const SyncPair& pair, const PairRuntime& state, const AgoFormatter& ago);
    static QString text(const Facts& facts, const AgoFormatter& ago);
};

}  // namespace kolvar
