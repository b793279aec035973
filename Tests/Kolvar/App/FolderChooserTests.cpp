/*
 * Tests FolderChooser in two layers: the pure helpers startFolder and chosenFolder are fed paths
 * directly, and the dialog itself is driven through chooseWith. chooseWith calls choose with an
 * answer callback and a close callback, then polls the top-level widgets for the shown
 * QFileDialog. It lets the test work that dialog, then pumps events until the answer arrives or 5
 * s pass. That polling only works if choose returns before the dialog is answered. type() plays a
 * user typing a path and pressing Return.
 */
#include <gtest/gtest.h>

#include <QApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFileDialog>
#include <QLineEdit>
#include <QTemporaryDir>
#include <QTest>

#include "KolvarApp/FolderChooser.h"

using namespace kolvar::app;

namespace {

// Polls for up to 5000 ms, handing the event loop 20 ms slices so the dialog can appear, and
// returns the first visible QFileDialog among the top-level widgets; nullptr on timeout.
QFileDialog* openDialog()
{
    QElapsedTimer timer;
    timer.start();
    while (timer.elapsed() < 5000) {
        for (QWidget* widget : QApplication::topLevelWidgets()) {
            // Only a shown dialog counts, so one that exists but is not yet visible keeps the loop
            // waiting.
            if (auto* dialog = qobject_cast<QFileDialog*>(widget); dialog && dialog->isVisible()) return dialog;
        }
        QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    }
    return nullptr;
}

// done turns true only when the answer callback runs. closedFirst is true only if the close
// callback had already run by then. folder holds the answer, where nullopt means nothing was
// chosen.
struct Outcome {
    bool done = false;
    bool closedFirst = false;
    std::optional<QString> folder;
};

// Opens the chooser on `current`, lets `act` work the dialog as a user
// would, and returns what the chooser answered.
Outcome chooseWith(const QString& current, const std::function<void(QFileDialog&)>& act)
{
    Outcome outcome;
    // The close callback sets this and the answer callback reads it, so the two callbacks can be
    // ordered.
    bool closed = false;
    FolderChooser::choose(
        "Use Folder", current,
        [&](std::optional<QString> folder) {
            outcome.done = true;
            outcome.closedFirst = closed;
            outcome.folder = std::move(folder);
        },
        [&] { closed = true; });
    QFileDialog* dialog = openDialog();
    // With no dialog found, the outcome goes back with done still false, so the calling test fails
    // on that check rather than hanging.
    if (!dialog) return outcome;
    act(*dialog);
    // A second 5 s bound, so a dialog that never answers ends the wait instead of blocking the
    // suite.
    QElapsedTimer timer;
    timer.start();
    while (!outcome.done && timer.elapsed() < 5000) QCoreApplication::processEvents(QEventLoop::AllEvents, 20);
    return outcome;
}

void type(QFileDialog& dialog, const QString& text)
{
    // The path field is looked up by object name in Qt's widget dialog; an ASSERT in a void helper
    // returns only from this helper, not from the test.
    auto* field = dialog.findChild<QLineEdit*>("fileNameEdit");
    ASSERT_TRUE(field);
    // As a user's typing would, the field has the focus: the dialog then
    // lets go of what the list had highlighted.
    dialog.activateWindow();
    EXPECT_TRUE(QTest::qWaitForWindowActive(&dialog));
    field->setFocus();
    // Cleared so the typed text replaces whatever name the highlighted entry put in the field.
    field->clear();
    QTest::keyClicks(field, text);
    // Return accepts the dialog with the field's text as the path.
    QTest::keyClick(field, Qt::Key_Return);
}

}  // namespace

TEST(FolderChooserTest, OpensInTheTilesFolderOrTheHomeFolder)
{
    // The expected rule: an existing folder is used as given, while an empty path, a missing one
    // or a plain file falls back to the home folder.
    QTemporaryDir folder;
    // Made so that one case points at something that exists but is not a folder.
    QFile file(folder.filePath("file.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    struct Case {
        const char* what;
        QString current;
        QString start;
    };
    const Case cases[] = {
        {"a chosen folder", folder.path(), folder.path()},
        {"no folder yet", "", QDir::homePath()},
        {"a folder that is gone", folder.filePath("gone"), QDir::homePath()},
        {"a file where the folder was", folder.filePath("file.txt"), QDir::homePath()},
    };
    for (const Case& c : cases) EXPECT_EQ(FolderChooser::startFolder(c.current), c.start) << c.what;
}

TEST(FolderChooserTest, TakesOnlyAnExistingFolderFromTheSelection)
{
    QTemporaryDir folder;
    QDir(folder.path()).mkdir("Photos");
    QFile file(folder.filePath("file.txt"));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    const QString photos = folder.filePath("Photos");
    struct Case {
        const char* what;
        QStringList selected;
        std::optional<QString> chosen;
    };
    // Only the first entry counts, and it is cleaned to a canonical absolute path, so
    // ".../Photos/../Photos" and "Photos/" both come back as photos. Relative, empty, missing and
    // non-folder entries give nullopt.
    const Case cases[] = {
        {"a folder", {photos}, photos},
        {"a trailing slash", {photos + "/"}, photos},
        {"dot parts", {folder.path() + "/./Photos/../Photos"}, photos},
        {"the first of two", {photos, folder.path()}, photos},
        {"nothing", {}, std::nullopt},
        {"an empty path", {""}, std::nullopt},
        {"a relative path", {"Photos"}, std::nullopt},
        {"a missing folder", {folder.filePath("gone")}, std::nullopt},
        {"a file", {folder.filePath("file.txt")}, std::nullopt},
    };
    for (const Case& c : cases) EXPECT_EQ(FolderChooser::chosenFolder(c.selected), c.chosen) << c.what;
}

// The desktop's dialog, worked as a user would: it opens where the tile
// points, and answers exactly the folder typed into its path field, not
// the subfolder that happens to be highlighted.
TEST(FolderChooserTest, TheDialogAnswersTheTypedFolder)
{
    QTemporaryDir folder;
    QDir(folder.path()).mkpath("Start/Highlighted");
    QDir(folder.path()).mkpath("Typed here");
    const QString start = folder.filePath("Start");
    const QString typed = folder.filePath("Typed here");

    const Outcome outcome = chooseWith(start, [&](QFileDialog& dialog) {
        // Compared through absolutePath so the dialog's directory has the same form as the start
        // string.
        EXPECT_EQ(QDir(dialog.directory()).absolutePath(), start);
        EXPECT_EQ(dialog.fileMode(), QFileDialog::Directory);
        EXPECT_EQ(dialog.labelText(QFileDialog::Accept), "Use Folder");
        // Highlights a different subfolder first, so the answer can only match typed if the field
        // wins over the highlight.
        dialog.selectFile(folder.filePath("Start/Highlighted"));
        type(dialog, typed);
    });
    EXPECT_TRUE(outcome.done);
    EXPECT_TRUE(outcome.closedFirst);
    // value_or and toStdString make a missing or wrong answer print as readable text.
    EXPECT_EQ(outcome.folder.value_or("(none)").toStdString(), typed.toStdString());
}

TEST(FolderChooserTest, CancellingAnswersNothing)
{
    QTemporaryDir folder;
    // Escape on the dialog rejects it, which must still produce an answer, with no folder.
    const Outcome outcome = chooseWith(folder.path(), [](QFileDialog& dialog) { QTest::keyClick(&dialog, Qt::Key_Escape); });
    EXPECT_TRUE(outcome.done);
    EXPECT_TRUE(outcome.closedFirst);
    EXPECT_EQ(outcome.folder, std::nullopt);
}

// Qt's own dialog (no desktop portal here) offers a new folder: the user can
// make the destination without leaving the app.
TEST(FolderChooserTest, TheFallbackDialogCanCreateAFolder)
{
    QTemporaryDir folder;
    const Outcome outcome = chooseWith(folder.path(), [](QFileDialog& dialog) {
        EXPECT_FALSE(dialog.testOption(QFileDialog::ReadOnly));
        EXPECT_TRUE(dialog.findChild<QWidget*>("newFolderButton"));
        EXPECT_TRUE(dialog.findChild<QWidget*>("newFolderButton")->isEnabled());
        // Rejecting ends the dialog so chooseWith's wait returns.
        dialog.reject();
    });
    EXPECT_TRUE(outcome.done);
}
