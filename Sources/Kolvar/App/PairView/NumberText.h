#pragma once

#include <QString>
#include <cstdint>

namespace kolvar::app {

// Numbers as the pair screen writes them, in the user's locale (QLocale's
// default): integers with the locale's grouping, byte counts in decimal
// units the way a file manager shows file sizes. Any thread.
class NumberText {
public:
    // 1234 reads "1,234" in English (United States).
    static QString integer(std::int64_t value);
    // 6 reads "6 bytes", 1500000 "1.5 MB".
    static QString bytes(std::int64_t value);
};

}  // namespace kolvar::app
