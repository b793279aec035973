#pragma once

#include <QCoreApplication>
#include <QString>
#include <QStringList>
#include <optional>

#include "Models/SyncMode.h"
#include "PairRuntime.h"
#include "SyncPair.h"

namespace kolvar::app {

// The rules of the options card: the watch row's explanation, the schedule
// picker's entries, the add-pattern field and the notice for folders that go
// unwatched. Pure functions.
class OptionsRules {
    Q_DECLARE_TR_FUNCTIONS(OptionsRules)

public:
    // "Watches both folders." in two-way mode, else "Watches the source folder."
    static QString watchDetail(SyncMode mode);

    // The schedule picker's entries, in the order off, every 15 minutes,
    // hourly, daily, each by its label; and the entry of a schedule.
    static QStringList scheduleLabels();
    static int scheduleIndex(Schedule schedule);
    static std::optional<Schedule> scheduleAt(int index);

    // The pattern that the add-pattern field adds: its text without leading
    // and trailing spaces and tabs (line breaks stay). Nothing for a text
    // that is empty once trimmed or a pattern the pair already has (exact,
    // case-sensitive): the field then keeps its text.
    static std::optional<QString> patternToAdd(const QString& text, const QStringList& excludes);

    // When watching is on but some folders below the pair's could not be
    // watched (the system's limit, or a folder that cannot be read), what
    // the options card tells the user; else empty.
    static QString watchNotice(const SyncPair& pair, const PairRuntime& state);
};

}  // namespace kolvar::app
