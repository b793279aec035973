/*
 * Words a pair's status through PairStatus, handing it a formatter that dates the last sync
 * against `now` in `locale`.
 */
#include "ContentView/PairRow.h"

#include "PairStatus.h"
#include "Theme/Format.h"

namespace kolvar::app {

QString PairRow::status(const SyncPair& pair, const PairRuntime& state, double now, const QString& locale)
{
    return PairStatus::text(pair, state, [&](Timestamp date) { return Format::ago(date, now, locale); });
}

}  // namespace kolvar::app
