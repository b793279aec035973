#pragma once

#include <QString>
#include <QStringList>
#include <QUuid>
#include <optional>
#include <vector>

#include "Models/SyncMode.h"
#include "Models/Timestamp.h"
#include "RunRecord.h"
#include "Schedule.h"

namespace kolvar {

// One pair's configuration, with the time of its last run and its history.
// A plain value: the model copies it freely and compares whole pairs.
struct SyncPair {
    // Most records a history keeps, newest first.
    static constexpr int historyLimit = 50;

    QUuid id;
    QString name;
    // Absolute path of the source (left) folder; none until chosen.
    std::optional<QString> leftPath;
    // Absolute path of the destination (right) folder; none until chosen.
    std::optional<QString> rightPath;
    SyncMode mode = SyncMode::mirror;
    // Exclusion patterns, handed to the engine as they stand.
    QStringList excludes;
    bool useTrash = true;
    bool watch = false;
    Schedule schedule = Schedule::off;
    // Unix seconds of the last recorded run.
    std::optional<Timestamp> lastSync;
    // Newest first.
    std::vector<RunRecord> history;

    // A new pair with a fresh id, named after the left folder ("New pair"
    // without one), mirroring, with the scanner's default exclusions, the
    // Trash on, no watching and no schedule.
    static SyncPair make(const std::optional<QString>& left, const std::optional<QString>& right);
    // The name of a pair made without a left folder, "New pair".
    static QString defaultName();

    // Both folders are chosen: only such a pair can be previewed or synced.
    bool hasBothFolders() const { return leftPath.has_value() && rightPath.has_value(); }

    friend bool operator==(const SyncPair&, const SyncPair&) = default;
};

// The settings of `edited` with what runs keep in `stored`: its id, its last
// sync and its history. An edit made elsewhere (kolvar-cli, on a copy of the
// pair) changes a stored pair this way, and never loses a run recorded
// meanwhile.
SyncPair withHistoryOf(const SyncPair& edited, const SyncPair& stored);

// The last component of a path, a trailing "/" ignored: "/home/a/Photos/"
// gives "Photos".
QString lastPathComponent(const QString& path);
// A pair's name taken from its folder: the last component, as text.
QString nameOfFolder(const QString& path);

}  // namespace kolvar
