/*
 * Tests LoginItem, which writes or removes a desktop entry at a given path for a given program.
 * contents and execLine read the written file back and pull out its Exec value. execWord's quoting
 * is checked case by case, and where the desktop-file-validate tool exists, the written entry is
 * checked by it.
 */
#include <gtest/gtest.h>

#include <QDir>
#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include "KolvarApp/LoginItem.h"

using namespace kolvar::app;

namespace {

// A missing or unreadable file reads as empty, so execLine then gives an empty value.
QByteArray contents(const QString& path)
{
    QFile file(path);
    return file.open(QIODevice::ReadOnly) ? file.readAll() : QByteArray();
}

QByteArray execLine(const QByteArray& entry)
{
    for (const QByteArray& line : entry.split('\n')) {
        // Only the first Exec line is used; mid(5) drops the five characters of "Exec=".
        if (line.startsWith("Exec=")) return line.mid(5);
    }
    return {};
}

}  // namespace

TEST(LoginItemTest, SwitchingOnWritesTheEntryAndOffRemovesIt)
{
    QTemporaryDir home;
    const QString path = home.filePath("config/autostart/kolvar.desktop");
    LoginItem item(path, "/usr/bin/kolvar");
    EXPECT_FALSE(item.isEnabled());

    ASSERT_TRUE(item.setEnabled(true));  // makes the missing autostart folder
    EXPECT_TRUE(item.isEnabled());
    // The entry runs the program with --background; a fresh LoginItem on the same path must see it
    // too.
    EXPECT_EQ(execLine(contents(path)), "/usr/bin/kolvar --background");
    EXPECT_TRUE(LoginItem(path, "/usr/bin/kolvar").isEnabled());  // what a later launch reads

    // Switching off deletes the file; switching off again still reports success.
    ASSERT_TRUE(item.setEnabled(false));
    EXPECT_FALSE(QFile::exists(path));
    EXPECT_FALSE(item.isEnabled());
    EXPECT_TRUE(item.setEnabled(false));  // already off
}

TEST(LoginItemTest, AnEntryTheDesktopHidOrThatCannotBeWrittenReadsAsOff)
{
    QTemporaryDir home;
    const QString path = home.filePath("autostart/kolvar.desktop");
    LoginItem item(path, "/usr/bin/kolvar");
    ASSERT_TRUE(item.setEnabled(true));
    QFile entry(path);
    ASSERT_TRUE(entry.open(QIODevice::Append));
    // Hidden=true is appended after the written lines, and an entry carrying it must read as off.
    entry.write("Hidden=true\n");
    entry.close();
    EXPECT_FALSE(item.isEnabled());

    // "autostart" is a file here, so no entry can be made below it.
    QFile blocker(home.filePath("blocked"));
    ASSERT_TRUE(blocker.open(QIODevice::WriteOnly));
    blocker.close();
    // The entry's folder would have to sit below the plain file made above, so creating it fails
    // and setEnabled reports false.
    LoginItem blocked(home.filePath("blocked/kolvar.desktop"), "/usr/bin/kolvar");
    EXPECT_FALSE(blocked.setEnabled(true));
    EXPECT_FALSE(blocked.isEnabled());
}

TEST(LoginItemTest, TheProgramIsQuotedAsTheDesktopEntryFormatAsks)
{
    struct Case {
        QString program;
        QString word;
    };
    // Plain paths stay bare. A space quotes the whole word, and % is doubled. Inside quotes, " and
    // $ each get two backslashes, so a"b becomes "/opt/a\\"b/kolvar".
    const Case cases[] = {
        {"/usr/bin/kolvar", "/usr/bin/kolvar"},
        {"/opt/My Apps/kolvar", "\"/opt/My Apps/kolvar\""},
        {"/opt/100%/kolvar", "/opt/100%%/kolvar"},
        {"/opt/a\"b/kolvar", "\"/opt/a\\\\\"b/kolvar\""},
        {"/opt/$HOME/kolvar", "\"/opt/\\\\$HOME/kolvar\""},
    };
    for (const Case& c : cases) EXPECT_EQ(LoginItem::execWord(c.program), c.word) << c.program.toStdString();
}

// The desktop's own checker accepts the entry, also for a program path that
// needs quoting.
TEST(LoginItemTest, TheEntryIsAValidDesktopEntry)
{
    const QString validator = QStandardPaths::findExecutable("desktop-file-validate");
    // Without the validator on PATH the test is skipped rather than failed.
    if (validator.isEmpty()) GTEST_SKIP() << "desktop-file-validate is not installed";
    QTemporaryDir home;
    // The second path needs every kind of quoting at once: spaces, %, and double quotes.
    for (const QString program : {"/usr/bin/kolvar", "/home/someone/My Builds/100% \"new\"/kolvar"}) {
        const QString path = home.filePath("kolvar.desktop");
        ASSERT_TRUE(LoginItem(path, program).setEnabled(true));
        QProcess check;
        check.start(validator, {path});
        ASSERT_TRUE(check.waitForFinished(10000));
        EXPECT_EQ(check.exitCode(), 0) << program.toStdString() << ": " << check.readAllStandardOutput().toStdString();
        // Empty output means the validator raised no warnings either, beyond a zero exit code.
        EXPECT_TRUE(check.readAllStandardOutput().isEmpty()) << program.toStdString();
    }
}
