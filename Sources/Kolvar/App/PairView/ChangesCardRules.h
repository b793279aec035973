#pragma once

#include <QCoreApplication>
#include <QString>
#include <cstddef>
#include <cstdint>
#include <vector>

#include "Models/Change.h"
#include "PairRuntime.h"
#include "SyncPair.h"

namespace kolvar::app {

// What the changes card shows for a pair and its state: which content, the
// title's detail, the counters, how many rows the list holds and the
// show-all button. Pure functions.
class ChangesCardRules {
    Q_DECLARE_TR_FUNCTIONS(ChangesCardRules)

public:
    // The card's content, decided in this order: a folder missing, the first
    // comparison running, a sync applying a plan the card does not hold (a
    // run started by a change or the schedule after an even preview), no
    // plan otherwise, an empty plan, a plan. "Everything's even" never shows
    // while a sync still copies, nor for a plan that leaves items out
    // because a drive cannot hold them: those are listed as a plan's rows.
    enum class Content { needsFolders, comparing, syncing, nothing, even, plan };

    struct StatTile {
        Change::Kind kind;
        QString label;
        std::int64_t value;
        friend bool operator==(const StatTile&, const StatTile&) = default;
    };

    static constexpr std::size_t collapsedLimit = 8;
    static constexpr std::size_t expandedLimit = 2000;

    static Content content(const SyncPair& pair, const PairRuntime& state);
    // "{bytes} to copy" for a plan that copies something; else empty.
    static QString detail(const PairRuntime& state);
    // New, Updated, "To Trash" or "Removed", and Conflicts only when there
    // are any. The removal tile counts every item that goes, all that
    // removed folders hold included; the others count changes. Update mode
    // never removes, so it has no removal tile.
    static std::vector<StatTile> statTiles(const SyncPlan& plan, bool useTrash, SyncMode mode = SyncMode::mirror);

    // The items only the destination holds, each folder counted once with
    // what is in it: what update mode leaves where it is.
    static std::int64_t onlyOnDestination(const SyncPlan& plan);

    // What the card says when the plan has nothing to do. It claims that
    // both folders match only when that is so: every folder was read, the
    // destination holds nothing update mode leaves behind
    // (`onlyOnDestination`), and every folder of a watched pair is watched.
    struct Even {
        bool matches = false;
        QString symbol;
        QString title;
        QString detail;
        friend bool operator==(const Even&, const Even&) = default;
    };
    static Even even(const SyncPair& pair, const PairRuntime& state, std::int64_t onlyOnDestination);

    // Rows the list shows: at most 8, or 2000 once "show all" is on.
    static std::size_t visibleRows(std::size_t changes, bool showAll);
    // The button appears once the plan has more changes than the first 8.
    static bool showsToggle(std::size_t changes) { return changes > collapsedLimit; }
    // "Show all {count} changes" or "Show fewer".
    static QString toggleTitle(std::size_t changes, bool showAll);

    static QString needsFoldersText();
    static QString comparingText();
    static QString syncingText();
};

}  // namespace kolvar::app
