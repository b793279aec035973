#pragma once

#include <QString>
#include <QUuid>
#include <cstdint>
#include <optional>

#include "Models/Timestamp.h"

namespace kolvar {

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

    // added + updated + removed + conflicts + failures.
    std::int64_t itemCount() const { return added + updated + removed + conflicts + failures; }

    friend bool operator==(const RunRecord&, const RunRecord&) = default;
};

}  // namespace kolvar
