#include "PairView/NumberText.h"

#include <QLocale>

#include "Words.h"

namespace kolvar::app {

QString NumberText::integer(std::int64_t value)
{
    return QLocale().toString(static_cast<qlonglong>(value));
}

QString NumberText::bytes(std::int64_t value)
{
    // Qt words sizes under a kilobyte as "{n} bytes" whatever n is; those
    // take the language's plural forms here.
    if (value < 1000 && value > -1000)
        return QString::fromStdString(words::count("{n, plural, one {# byte} other {# bytes}}", static_cast<long long>(value)));
    return QLocale().formattedDataSize(value, 1, QLocale::DataSizeSIFormat);
}

}  // namespace kolvar::app
