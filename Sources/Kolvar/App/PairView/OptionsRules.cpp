/*
 * Supplies the option card's texts and converts between schedules and list indices.
 * scheduleLabels, scheduleIndex and scheduleAt all walk allSchedules in the same order, so an
 * index into the label list maps back to its schedule.
 */
#include "PairView/OptionsRules.h"

namespace kolvar::app {

QString OptionsRules::watchDetail(SyncMode mode)
{
    // Two-way pairs watch both folders; every other mode watches only the source.
    return mode == SyncMode::twoWay ? tr("Watches both folders.")
                                    : tr("Watches the source folder.");
}

QStringList OptionsRules::scheduleLabels()
{
    QStringList labels;
    for (Schedule schedule : allSchedules) labels << label(schedule);
    return labels;
}

int OptionsRules::scheduleIndex(Schedule schedule)
{
    for (std::size_t i = 0; i < allSchedules.size(); ++i) {
        if (allSchedules[i] == schedule) return static_cast<int>(i);
    }
    // A schedule not found in allSchedules falls back to index 0.
    return 0;
}

std::optional<Schedule> OptionsRules::scheduleAt(int index)
{
    // An index outside the list gives no schedule instead of an out-of-range read.
    if (index < 0 || index >= static_cast<int>(allSchedules.size())) return std::nullopt;
    return allSchedules[static_cast<std::size_t>(index)];
}

std::optional<QString> OptionsRules::patternToAdd(const QString& text, const QStringList& excludes)
{
    // Only spaces and tabs are trimmed, so "  *.tmp\t" becomes "*.tmp", while other whitespace
    // stays part of the pattern.
    const auto blank = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char('\t'); };
    qsizetype first = 0;
    qsizetype last = text.size();
    while (first < last && blank(text[first])) ++first;
    while (last > first && blank(text[last - 1])) --last;
    const QString pattern = text.mid(first, last - first);
    // A blank text is refused, and so is an exact duplicate. The comparison is case-sensitive, so
    // "*.TMP" can be added beside "*.tmp".
    if (pattern.isEmpty() || excludes.contains(pattern, Qt::CaseSensitive)) return std::nullopt;
    return pattern;
}

QString OptionsRules::watchNotice(const SyncPair& pair, const PairRuntime& state)
{
    // The notice shows only when watching is on and the runtime reports that watching is
    // incomplete.
    if (!pair.watch || !state.watchIncomplete) return {};
    return tr("Some folders here can't be watched, so changes in them wait for the next scheduled or manual sync.");
}

}  // namespace kolvar::app
