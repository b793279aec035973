#pragma once

#include <QCoreApplication>
#include <QString>

#include "Models/Change.h"
#include "Models/SyncMode.h"
#include "Theme/DotTone.h"

namespace kolvar::app {

// How one planned change shows in the changes card: the colour and symbol of
// its kind, its file or folder symbol, the arrow towards the side it changes
// and its size column. Pure functions.
class ChangePresentation {
    Q_DECLARE_TR_FUNCTIONS(ChangePresentation)

public:
    // add: added; update: accent (the updated colour); remove: removed;
    // conflict: conflict.
    static DotTone tone(Change::Kind kind);
    static QString symbol(Change::Kind kind);
    static QString itemSymbol(const Change& change);
    // Only two-way plans change both sides, so only they show an arrow:
    // "arrow.right" towards the right side, "arrow.left" towards the left.
    static QString arrowSymbol(const Change& change, SyncMode mode);
    // Empty for a removal, "Folder" for a folder, else the bytes it copies.
    static QString sizeText(const Change& change);
    // The row's text: the item's path, and for a conflict which copy keeps
    // the name and why ("Notes.md — the right copy wins (newer); the left
    // one is kept as a conflict copy").
    static QString rowText(const Change& change);
};

}  // namespace kolvar::app
