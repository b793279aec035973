/*
 * Turns the kinds of unkept detail noted during a run into their sentences, each given once
 * however often noted, in a fixed order.
 */
#include "Executor/UnkeptNotices.h"

namespace kolvar {

std::string UnkeptNotices::text(UnkeptDetail detail)
{
    switch (detail) {
    case UnkeptDetail::extendedAttributes: return "Extended attributes are not kept on this drive";
    case UnkeptDetail::accessControlLists: return "ACLs are not kept on this drive";
    }
    // A value outside the listed kinds yields an empty string.
    return {};
}

std::vector<std::string> UnkeptNotices::texts() const
{
    std::vector<std::string> texts;
    const unsigned seen = seen_.load(std::memory_order_relaxed);
    for (const UnkeptDetail detail : {UnkeptDetail::extendedAttributes, UnkeptDetail::accessControlLists})
        if ((seen & bitOf(detail)) != 0) texts.push_back(text(detail));
    return texts;
}

}  // namespace kolvar
