/*
 * Turns times and durations into locale text through ICU. ago picks the largest unit the elapsed
 * time fills at least once, floors the count and lets ICU's relative formatter word it in the
 * past. duration splits rounded seconds into hours, minutes and seconds and lets ICU's measure
 * formatter join the non-zero ones. Each falls back to a fixed translatable phrase when ICU
 * reports failure.
 */
#include "Theme/Format.h"

#include <QLocale>
#include <array>
#include <cmath>
#include <unicode/measfmt.h>
#include <unicode/measunit.h>
#include <unicode/measure.h>
#include <unicode/reldatefmt.h>
#include <unicode/unistr.h>
#include <vector>

namespace kolvar::app {

namespace {

QString toQString(const icu::UnicodeString& text)
{
    return QString(reinterpret_cast<const QChar*>(text.getBuffer()), text.length());
}

struct RelativeUnit {
    double seconds;
    URelativeDateTimeUnit unit;
};

// Largest first. Months and years are calendar averages: the phrase names a
// whole number of them, so the average is all the precision it shows.
constexpr std::array<RelativeUnit, 7> relativeUnits{{
    {365.2425 * 86400, UDAT_REL_UNIT_YEAR},
    {30.436875 * 86400, UDAT_REL_UNIT_MONTH},
    {7 * 86400, UDAT_REL_UNIT_WEEK},
    {86400, UDAT_REL_UNIT_DAY},
    {3600, UDAT_REL_UNIT_HOUR},
    {60, UDAT_REL_UNIT_MINUTE},
    {1, UDAT_REL_UNIT_SECOND},
}};

}  // namespace

QString Format::ago(double date, double now, const QString& locale)
{
    const double elapsed = now - date;
    // A date after now gives a negative elapsed time and lands here too.
    if (elapsed < 45) return tr("just now");

    const RelativeUnit* chosen = &relativeUnits.back();
    for (const auto& unit : relativeUnits) {
        if (elapsed >= unit.seconds) {
            chosen = &unit;
            break;
        }
    }
    // Example: 7200 s first matches the hour unit and gives a count of 2; 50 s matches only the
    // second unit and gives 50.
    const double count = std::floor(elapsed / chosen->seconds);

    UErrorCode status = U_ZERO_ERROR;
    icu::RelativeDateTimeFormatter formatter(icu::Locale(locale.toUtf8().constData()), nullptr, UDAT_STYLE_LONG,
                                             UDISPCTX_CAPITALIZATION_NONE, status);
    icu::UnicodeString text;
    // The negated count asks for a time in the past.
    formatter.format(-count, chosen->unit, text, status);
    if (U_FAILURE(status)) return tr("just now");
    return toQString(text);
}

QString Format::duration(double seconds, const QString& locale)
{
    // Written as a negated test so that NaN takes this branch as well.
    if (!(seconds >= 1)) return tr("under a second");

    // Example: 3725.4 rounds to 3725, which gives 1 h, 2 min and 5 s; 59.6 rounds to 60 and keeps
    // only the minute.
    const auto total = static_cast<long long>(std::llround(seconds));
    const std::array<std::pair<long long, icu::MeasureUnit>, 3> parts{{
        {total / 3600, icu::MeasureUnit::getHour()},
        {total / 60 % 60, icu::MeasureUnit::getMinute()},
        {total % 60, icu::MeasureUnit::getSecond()},
    }};

    UErrorCode status = U_ZERO_ERROR;
    std::vector<icu::Measure> measures;
    for (const auto& [amount, unit] : parts) {
        if (amount == 0) continue;
        // Each Measure takes ownership of its cloned unit.
        measures.emplace_back(icu::Formattable(static_cast<int64_t>(amount)), unit.clone(), status);
    }
    icu::MeasureFormat formatter(icu::Locale(locale.toUtf8().constData()), UMEASFMT_WIDTH_SHORT, status);
    icu::UnicodeString text;
    icu::FieldPosition position;
    formatter.formatMeasures(measures.data(), static_cast<int32_t>(measures.size()), text, position, status);
    if (U_FAILURE(status)) return tr("%1 sec").arg(total);
    return toQString(text);
}

QString Format::ago(const QDateTime& date)
{
    return ago(date.toMSecsSinceEpoch() / 1000.0, QDateTime::currentMSecsSinceEpoch() / 1000.0, userLocale());
}

QString Format::duration(double seconds)
{
    return duration(seconds, userLocale());
}

QString Format::userLocale()
{
    const QString name = QLocale().name();
    // QLocale names look like de_DE, which ICU accepts as locale ids; only the C locale is
    // replaced.
    return name == QLatin1String("C") ? QStringLiteral("en_US") : name;
}

}  // namespace kolvar::app
