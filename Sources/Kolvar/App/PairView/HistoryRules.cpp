#include "PairView/HistoryRules.h"

#include <QDateTime>
#include <QLocale>
#include <QRegularExpression>
#include <QStringList>

#include "PairView/NumberText.h"
#include "Theme/Format.h"
#include "Words.h"

namespace kolvar::app {

namespace {

// The locale's long date without the weekday and with the month's short
// name: "Dec 16, 2026" in English (United States), "16. Dez. 2026" in German.
QString abbreviatedDate(const QDate& date, const QLocale& locale)
{
    QString format = locale.dateFormat(QLocale::LongFormat);
    format.remove(QRegularExpression(QStringLiteral("dddd[,.]?\\s*")));
    format.replace(QStringLiteral("MMMM"), QStringLiteral("MMM"));
    return locale.toString(date, format.trimmed());
}

}  // namespace

QString HistoryRules::triggerText(const QString& trigger)
{
    // The stored words, each translated as shown; one this version does not
    // know is shown as stored.
    if (trigger == QLatin1String("Manual")) return tr("Manual");
    if (trigger == QLatin1String("Changes")) return tr("Changes");
    if (trigger == QLatin1String("Schedule")) return tr("Schedule");
    return trigger;
}

QString HistoryRules::summary(const RunRecord& record)
{
    QStringList pieces;
    const auto add = [&](std::int64_t count, const char* pattern) {
        if (count > 0) pieces << QString::fromStdString(words::count(pattern, static_cast<long long>(count)));
    };
    add(record.added, "{n, plural, one {# added} other {# added}}");
    add(record.updated, "{n, plural, one {# updated} other {# updated}}");
    add(record.removed, "{n, plural, one {# removed} other {# removed}}");
    add(record.conflicts, "{n, plural, one {# conflict kept} other {# conflicts kept}}");
    add(record.failures, "{n, plural, one {# failed} other {# failed}}");
    return pieces.isEmpty() ? tr("Already even") : pieces.join(QStringLiteral(", "));
}

QString HistoryRules::detail(const RunRecord& record, const QString& icuLocale)
{
    const QDateTime date = QDateTime::fromMSecsSinceEpoch(static_cast<qint64>(record.date * 1000.0));
    // The date and the short time both in the user's locale: "2:07 PM" in
    // English (United States), "14:07" in English (United Kingdom).
    const QLocale locale(icuLocale);
    const QString when = abbreviatedDate(date.date(), locale) + QStringLiteral(", ") +
                         locale.toString(date.time(), QLocale::ShortFormat);
    return QStringList{when, triggerText(record.trigger), Format::duration(record.duration, icuLocale)}.join(
        QStringLiteral(" \u00B7 "));
}

QString HistoryRules::bytesText(const RunRecord& record)
{
    return record.bytes > 0 ? NumberText::bytes(record.bytes) : QString();
}

QString HistoryRules::markSymbol(const RunRecord& record)
{
    return record.failures > 0 ? QStringLiteral("exclamationmark.circle.fill") : QStringLiteral("checkmark.circle.fill");
}

DotTone HistoryRules::markTone(const RunRecord& record)
{
    return record.failures > 0 ? DotTone::removed : DotTone::added;
}

}  // namespace kolvar::app
