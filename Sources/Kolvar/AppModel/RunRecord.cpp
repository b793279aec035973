/*
 * Maps a run note's kind to its stored text and back; parsing reuses toText, so both directions
 * always agree.
 */
#include "RunRecord.h"

namespace kolvar {

QString toText(RunNote::Kind kind)
{
    switch (kind) {
    case RunNote::Kind::failed: return QStringLiteral("failed");
    case RunNote::Kind::skipped: return QStringLiteral("skipped");
    case RunNote::Kind::conflict: return QStringLiteral("conflict");
    }
    return {};
}

std::optional<RunNote::Kind> runNoteKindFromText(const QString& text)
{
    for (auto kind : {RunNote::Kind::failed, RunNote::Kind::skipped, RunNote::Kind::conflict}) {
        if (toText(kind) == text) return kind;
    }
    // Unknown text, or text that differs only in case, gives no kind.
    return std::nullopt;
}

}  // namespace kolvar
