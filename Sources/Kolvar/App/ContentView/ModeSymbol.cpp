/*
 * Maps each sync mode to the symbol name shown in its tile; a value outside the three cases gets
 * the mirror symbol.
 */
#include "ContentView/ModeSymbol.h"

namespace kolvar::app {

QString ModeSymbol::of(SyncMode mode)
{
    switch (mode) {
    case SyncMode::mirror: return QStringLiteral("square.on.square");
    case SyncMode::update: return QStringLiteral("arrow.up.doc");
    case SyncMode::twoWay: return QStringLiteral("arrow.triangle.2.circlepath");
    }
    return QStringLiteral("square.on.square");
}

}  // namespace kolvar::app
