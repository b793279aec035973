/*
 * Maps the views' symbol names to the ligature names of the icon font, with one lookup table
 * shared by all three queries. glyph gives a fallback ligature for unknown names. knows reports
 * whether a name is in the table, so callers can tell a real entry from that fallback. names lists
 * the table's keys.
 */
#include "Theme/Symbols.h"

#include <QHash>

namespace kolvar::app {

namespace {

const QHash<QString, QString>& table()
{
    // A function-local static, built once on the first call; C++ makes that first initialisation
    // thread-safe, and afterwards the table is only read.
    static const QHash<QString, QString> ligatures{
        {QStringLiteral("arrow.triangle.2.circlepath"), QStringLiteral("sync")},
        {QStringLiteral("arrow.triangle.2.circlepath.circle.fill"), QStringLiteral("change_circle")},
        {QStringLiteral("plus"), QStringLiteral("add")},
        {QStringLiteral("plus.circle.fill"), QStringLiteral("add_circle")},
        {QStringLiteral("square.on.square"), QStringLiteral("filter_none")},
        {QStringLiteral("arrow.up.doc"), QStringLiteral("upload_file")},
        {QStringLiteral("arrow.clockwise"), QStringLiteral("refresh")},
        {QStringLiteral("arrow.left"), QStringLiteral("arrow_back")},
        {QStringLiteral("arrow.right"), QStringLiteral("arrow_forward")},
        {QStringLiteral("arrow.left.arrow.right"), QStringLiteral("sync_alt")},
        {QStringLiteral("checkmark.circle.fill"), QStringLiteral("check_circle")},
        {QStringLiteral("checkmark.seal.fill"), QStringLiteral("verified")},
        {QStringLiteral("circle"), QStringLiteral("radio_button_unchecked")},
        {QStringLiteral("clock"), QStringLiteral("schedule")},
        {QStringLiteral("eye"), QStringLiteral("visibility")},
        {QStringLiteral("exclamationmark.triangle.fill"), QStringLiteral("warning")},
        {QStringLiteral("exclamationmark.circle.fill"), QStringLiteral("error")},
        {QStringLiteral("folder.badge.plus"), QStringLiteral("create_new_folder")},
        {QStringLiteral("folder.fill"), QStringLiteral("folder")},
        {QStringLiteral("doc"), QStringLiteral("insert_drive_file")},
        {QStringLiteral("line.3.horizontal.decrease"), QStringLiteral("filter_list")},
        {QStringLiteral("trash"), QStringLiteral("delete")},
        {QStringLiteral("trash.circle.fill"), QStringLiteral("remove_circle")},
        {QStringLiteral("xmark"), QStringLiteral("close")},
        {QStringLiteral("ellipsis"), QStringLiteral("more_horiz")},
        // Linux-only chrome: the settings window and the folder menu.
        {QStringLiteral("gearshape"), QStringLiteral("settings")},
        {QStringLiteral("folder"), QStringLiteral("folder_open")},
    };
    return ligatures;
}

}  // namespace

QString Symbols::glyph(const QString& name)
{
    // value with a default does a single lookup and never adds the missing name to the table.
    return table().value(name, QStringLiteral("help_outline"));
}

bool Symbols::knows(const QString& name)
{
    return table().contains(name);
}

// The keys come in QHash's unspecified order, not in the order they are written above.
QStringList Symbols::names()
{
    return table().keys();
}

}  // namespace kolvar::app
