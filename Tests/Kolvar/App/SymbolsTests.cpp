#include <gtest/gtest.h>

#include <QFont>
#include <QTextLayout>

#include "ContentView/ModeSymbol.h"
#include "Theme/Symbols.h"

using namespace kolvar;
using namespace kolvar::app;

namespace {

// How many glyphs the bundled icon font draws for `text`: one when the font
// has a ligature of that name, one per letter when it has none.
int glyphCount(const QString& text)
{
    QFont font(Symbols::fontFamily());
    font.setPixelSize(24);
    QTextLayout layout(text, font);
    layout.beginLayout();
    layout.createLine();
    layout.endLayout();
    int count = 0;
    for (const QGlyphRun& run : layout.glyphRuns()) count += static_cast<int>(run.glyphIndexes().size());
    return count;
}

}  // namespace

TEST(SymbolsTest, EveryNameDrawsOneIconOfTheBundledFont)
{
    ASSERT_GT(glyphCount("sync"), 0) << "the icon font is not loaded";
    for (const QString& name : Symbols::names()) {
        EXPECT_EQ(glyphCount(Symbols::glyph(name)), 1) << name.toStdString() << " -> "
                                                        << Symbols::glyph(name).toStdString();
    }
    EXPECT_EQ(glyphCount(Symbols::glyph("no.such.symbol")), 1);
}

TEST(SymbolsTest, EveryModeHasAKnownSymbol)
{
    EXPECT_EQ(ModeSymbol::of(SyncMode::mirror), "square.on.square");
    EXPECT_EQ(ModeSymbol::of(SyncMode::update), "arrow.up.doc");
    EXPECT_EQ(ModeSymbol::of(SyncMode::twoWay), "arrow.triangle.2.circlepath");
    for (SyncMode mode : allSyncModes) EXPECT_TRUE(Symbols::knows(ModeSymbol::of(mode)));
}
