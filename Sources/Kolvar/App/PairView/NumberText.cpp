#include "PairView/NumberText.h"

#include <QLocale>

namespace kolvar::app {

QString NumberText::integer(std::int64_t value)
{
    return QLocale().toString(static_cast<qlonglong>(value));
}

QString NumberText::bytes(std::int64_t value)
{
    return QLocale().formattedDataSize(value, 1, QLocale::DataSizeSIFormat);
}

}  // namespace kolvar::app
