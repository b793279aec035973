#pragma once

#include <QCoreApplication>
#include <QString>
#include <QVariantList>
#include <cstdint>
#include <vector>

#include "Models/SyncPlan.h"
#include "RunRecord.h"
#include "Theme/DotTone.h"

namespace kolvar::app {

// The rows that name single items on the pair screen and in an opened
// history row: what a run could not sync, left alone or kept both copies
// of, and the folders a comparison could not read. Pure functions.
class NoteRows {
    Q_DECLARE_TR_FUNCTIONS(NoteRows)

public:
    struct Row {
        QString symbol;
        DotTone tone = DotTone::removed;
        QString path;
        QString reason;
        friend bool operator==(const Row&, const Row&) = default;
    };

    // One row for each note, in the order given, and a last row "and {n}
    // more items" when `leftOut` is above 0.
    static std::vector<Row> ofRun(const std::vector<RunNote>& notes, std::int64_t leftOut);
    // One row for each folder the plan's scans could not read: "Couldn't
    // read this folder on the {side}: {reason}", its path ending in "/".
    static std::vector<Row> ofPlan(const SyncPlan& plan, bool twoWay);
    // The run's notes without the failures that name a folder the plan on
    // screen could not read: a run reports each such folder as a failure,
    // and the unread list above already names it.
    static std::vector<RunNote> besideUnread(const std::vector<RunNote>& notes, const SyncPlan* plan);
    // The titles over the lists: "{n} items couldn't be read, so they were
    // not compared"; "The last sync: {n} failed, {n} left alone, {n} kept
    // twice", counts of 0 left out. Empty for no rows.
    static QString unreadTitle(std::size_t unread);
    static QString runTitle(const std::vector<RunNote>& notes, std::int64_t leftOut);
    // The rows as QML reads them: maps with "symbol", "tone", "path" and
    // "reason".
    static QVariantList toVariant(const std::vector<Row>& rows);
};

}  // namespace kolvar::app
