#pragma once

#include <QString>
#include <QUuid>
#include <cstdint>
#include <optional>
#include <vector>

#include "Models/Timestamp.h"

namespace kolvar {

// One item a run names in its record: one it could not sync, one it left
// alone on purpose, or one changed on both sides whose other copy it kept.
struct RunNote {
    enum class Kind { failed, skipped, conflict };

    Kind kind = Kind::failed;
    QString path;
    // The system's text for a failure, or why an item was left alone; for a
    // conflict, the name its other copy was kept under, in the same folder
    // (empty in records from before runs said it).
    QString reason;

    friend bool operator==(const RunNote&, const RunNote&) = default;
};

// "failed", "skipped", "conflict", as "pairs.json" stores them.
QString toText(RunNote::Kind kind);
std::optional<RunNote::Kind> runNoteKindFromText(const QString& text);

// The result of one finished sync run, as a pair's history shows it.
struct RunRecord {
    QUuid id;
    // When the run ended, in Unix seconds.
    Timestamp date = 0;
    std::int64_t added = 0;
    std::int64_t updated = 0;
    std::int64_t removed = 0;
    std::int64_t conflicts = 0;
    std::int64_t failures = 0;
    std::int64_t bytes = 0;
    // Seconds from the sync request to the end of the run.
    double duration = 0;
    // "Manual", "Changes" or "Schedule".
    QString trigger;
    // For a run with failures, the first one as "{path}: {message}".
    std::optional<QString> message;
    // The items the run names, failures first, at most `noteLimit` of them;
    // `notesLeftOut` says how many more there were.
    std::vector<RunNote> notes;
    std::int64_t notesLeftOut = 0;
    static constexpr std::size_t noteLimit = 100;

    // added + updated + removed + conflicts + failures.
    std::int64_t itemCount() const { return added + updated + removed + conflicts + failures; }

    friend bool operator==(const RunRecord&, const RunRecord&) = default;
};

}  // namespace kolvar
