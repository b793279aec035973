#pragma once

#include <QMetaType>
#include <QString>
#include <QUuid>
#include <optional>

#include "RunRecord.h"

namespace kolvar {

// How one sync ended, as AppModel::syncFinished announces it.
struct SyncResult {
    QUuid pairId;
    QString trigger;
    // The run's record when it was recorded (it applied its plan or found
    // nothing to do); none when it failed, was cancelled or was held back.
    // A recorded all-zero run sets lastSync but may stay out of the history.
    std::optional<RunRecord> record;
    // What the pair's state shows after the run, if anything.
    std::optional<QString> error;
    // The run was an automatic one held back for its removals.
    bool heldBack = false;
    // The run was stopped from its pair's Stop button or by the app's end.
    bool stopped = false;
};

}  // namespace kolvar

Q_DECLARE_METATYPE(kolvar::SyncResult)
