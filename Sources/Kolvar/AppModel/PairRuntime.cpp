/*
 * Gives each runtime phase its lower-case word for the list roles; a value outside the enum gets
 * an empty string.
 */
#include "PairRuntime.h"

namespace kolvar {

QString toText(PairRuntime::Phase phase)
{
    switch (phase) {
    case PairRuntime::Phase::idle: return QStringLiteral("idle");
    case PairRuntime::Phase::scanning: return QStringLiteral("scanning");
    case PairRuntime::Phase::syncing: return QStringLiteral("syncing");
    }
    return {};
}

}  // namespace kolvar
