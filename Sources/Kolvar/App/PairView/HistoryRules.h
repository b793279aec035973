#pragma once

#include <QCoreApplication>
#include <QString>

#include "RunRecord.h"
#include "Theme/DotTone.h"

namespace kolvar::app {

// The texts and mark of one run in the history card. Pure functions.
class HistoryRules {
    Q_DECLARE_TR_FUNCTIONS(HistoryRules)

public:
    // The most recent runs the card lists.
    static constexpr int rowLimit = 6;

    // "3 added, 1 removed", ..., "2 conflicts kept, 1 failed"; counts of 0
    // are left out; "Already even" when every count is 0.
    static QString summary(const RunRecord& record);
    // "{date} · {trigger} · {duration}": the date abbreviated with a short
    // time in the user's locale (QLocale's default), the duration by
    // Format::duration in `icuLocale`.
    static QString detail(const RunRecord& record, const QString& icuLocale);
    // The bytes copied; empty for a run that copied none.
    static QString bytesText(const RunRecord& record);
    // Why a run ran, as its detail line says it: the stored "Manual",
    // "Changes" or "Schedule" in the user's language.
    static QString triggerText(const QString& trigger);

    // A run with failures is marked in the removed colour, else in added.
    static QString markSymbol(const RunRecord& record);
    static DotTone markTone(const RunRecord& record);
};

}  // namespace kolvar::app
