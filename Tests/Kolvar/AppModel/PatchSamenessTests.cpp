// Runs started by changes re-list only the folders the watcher names and
// patch the trees the pair holds. These tests make seeded random bursts of
// edits in watched pairs of each mode, let the real watcher start the runs,
// and after every burst check that the held trees are what a full scan finds
// and that both folders are what a run from full scans makes of the same
// edits. The seed is printed; KOLVAR_SEED repeats a run.

#include <QSignalSpy>
#include <filesystem>
#include <fstream>
#include <map>
#include <random>
#include <fcntl.h>
#include <sys/stat.h>

#include "Executor/SyncEngine.h"
#include "ModelTestSupport.h"

using namespace kolvar;
using namespace kolvar::test;
namespace fs = std::filesystem;

Q_DECLARE_METATYPE(kolvar::SyncMode)

namespace {

QString path(const TempFolder& folder) { return QString::fromStdString(folder.path()); }

// One edit, done the same way in the watched pair and in its shadow.
struct Edit {
    enum class Kind { addFile, editFile, removeFile, renameFile, makeFolder, removeFolder, renameFolder, addLink };
    Kind kind;
    std::string path;
    std::string to;
    std::string contents;
    double modified = 0;
};

void writeFile(const std::string& file, const std::string& contents, double modified)
{
    fs::create_directories(fs::path(file).parent_path());
    std::ofstream(file, std::ios::binary | std::ios::trunc) << contents;
    const timespec times[2] = {{static_cast<time_t>(modified), 0}, {static_cast<time_t>(modified), 0}};
    utimensat(AT_FDCWD, file.c_str(), times, 0);
}

void carryOut(const Edit& edit, const std::string& root)
{
    const std::string at = root + "/" + edit.path;
    switch (edit.kind) {
    case Edit::Kind::addFile:
    case Edit::Kind::editFile:
        writeFile(at, edit.contents, edit.modified);
        break;
    case Edit::Kind::removeFile:
    case Edit::Kind::removeFolder:
        fs::remove_all(at);
        break;
    case Edit::Kind::renameFile:
    case Edit::Kind::renameFolder:
        fs::create_directories(fs::path(root + "/" + edit.to).parent_path());
        fs::rename(at, root + "/" + edit.to);
        break;
    case Edit::Kind::makeFolder:
        fs::create_directories(at);
        if (!edit.contents.empty()) writeFile(at + "/inside.txt", edit.contents, edit.modified);
        break;
    case Edit::Kind::addLink:
        fs::create_symlink(edit.to, at);
        break;
    }
}

// What a folder holds, as far as syncing goes: each file's bytes and time to
// the second, each folder's presence.
std::map<std::string, std::string> contentsOf(const std::string& root)
{
    std::map<std::string, std::string> contents;
    for (const auto& item : fs::recursive_directory_iterator(root)) {
        const std::string relative = fs::relative(item.path(), root).string();
        if (item.is_directory()) {
            contents[relative] = "folder";
            continue;
        }
        std::ifstream file(item.path(), std::ios::binary);
        std::string bytes((std::istreambuf_iterator<char>(file)), std::istreambuf_iterator<char>());
        struct stat details {};
        stat(item.path().c_str(), &details);
        contents[relative] = bytes + "@" + std::to_string(details.st_mtim.tv_sec);
    }
    return contents;
}

// Says where two folders differ, and whether they do.
bool sameContents(const std::string& watched, const std::string& shadow)
{
    const auto one = contentsOf(watched);
    const auto other = contentsOf(shadow);
    if (one == other) return true;
    for (const auto& [path, value] : one)
        if (!other.contains(path) || other.at(path) != value)
            qWarning("%s: %s, full-scan run: %s", path.c_str(), value.c_str(),
                     other.contains(path) ? other.at(path).c_str() : "missing");
    for (const auto& item : other)
        if (!one.contains(item.first)) qWarning("%s: missing, full-scan run: %s", item.first.c_str(), item.second.c_str());
    return false;
}

void copyFolder(const std::string& from, const std::string& to)
{
    fs::remove_all(to);
    fs::copy(from, to, fs::copy_options::recursive | fs::copy_options::copy_symlinks);
    // std::filesystem copies no times: put each file's back.
    for (const auto& item : fs::recursive_directory_iterator(from)) {
        if (!item.is_regular_file()) continue;
        struct stat details {};
        stat(item.path().c_str(), &details);
        const timespec times[2] = {details.st_atim, details.st_mtim};
        const std::string target = to + "/" + fs::relative(item.path(), from).string();
        utimensat(AT_FDCWD, target.c_str(), times, 0);
    }
}

// Makes random edits below the top folders given to each side.
class EditMaker {
public:
    explicit EditMaker(unsigned seed) : random_(seed), start_(static_cast<double>(time(nullptr))) {}

    std::vector<Edit> burst(const std::string& root, const std::string& top)
    {
        std::vector<Edit> edits;
        const int count = pick(1, 6);
        for (int i = 0; i < count; ++i) {
            const std::vector<std::string> files = below(root, top, false);
            const std::vector<std::string> folders = below(root, top, true);
            Edit edit;
            edit.modified = start_ + 10.0 * static_cast<double>(++clock_);
            edit.contents = "v" + std::to_string(clock_) + std::string(static_cast<std::size_t>(pick(0, 40)), 'x');
            const std::string folder = folders[static_cast<std::size_t>(pick(0, static_cast<int>(folders.size()) - 1))];
            switch (pick(0, 11)) {
            case 0:
            case 1:
            case 2:
                edit.kind = Edit::Kind::addFile;
                edit.path = folder + "/f" + std::to_string(clock_) + ".txt";
                break;
            case 10:
                // An item the pair's patterns leave out.
                edit.kind = Edit::Kind::addFile;
                edit.path = folder + "/._f" + std::to_string(clock_);
                break;
            case 11:
                // A link, which is never synced, to a file or to nothing.
                edit.kind = Edit::Kind::addLink;
                edit.path = folder + "/l" + std::to_string(clock_);
                edit.to = files.empty() || pick(0, 1) ? "missing" : fs::path(any(files)).filename().string();
                break;
            case 3:
            case 4:
                if (files.empty()) continue;
                edit.kind = Edit::Kind::editFile;
                edit.path = any(files);
                break;
            case 5:
                if (files.empty()) continue;
                edit.kind = Edit::Kind::removeFile;
                edit.path = any(files);
                break;
            case 6:
                if (files.empty()) continue;
                edit.kind = Edit::Kind::renameFile;
                edit.path = any(files);
                edit.to = folder + "/moved" + std::to_string(clock_) + ".txt";
                break;
            case 7:
                edit.kind = Edit::Kind::makeFolder;
                edit.path = folder + "/d" + std::to_string(clock_);
                if (pick(0, 1)) edit.contents.clear();
                break;
            case 8:
            case 9: {
                // Never the top folder itself, never into itself.
                std::vector<std::string> inner;
                for (const std::string& candidate : folders)
                    if (candidate != top) inner.push_back(candidate);
                if (inner.empty()) continue;
                edit.path = any(inner);
                if (pick(0, 1)) {
                    edit.kind = Edit::Kind::removeFolder;
                } else {
                    edit.kind = Edit::Kind::renameFolder;
                    edit.to = top + "/r" + std::to_string(clock_);
                }
                break;
            }
            }
            carryOut(edit, root);
            edits.push_back(edit);
        }
        return edits;
    }

private:
    int pick(int low, int high) { return std::uniform_int_distribution<int>(low, high)(random_); }
    const std::string& any(const std::vector<std::string>& items)
    {
        return items[static_cast<std::size_t>(pick(0, static_cast<int>(items.size()) - 1))];
    }
    static std::vector<std::string> below(const std::string& root, const std::string& top, bool folders)
    {
        std::vector<std::string> found;
        if (folders) found.push_back(top);
        for (const auto& item : fs::recursive_directory_iterator(root + "/" + top))
            if (item.is_directory() == folders) found.push_back(fs::relative(item.path(), root).string());
        std::sort(found.begin(), found.end());
        return found;
    }

    std::mt19937 random_;
    // Edits are dated apart from each other and from the files made before.
    double start_;
    long clock_ = 0;
};

std::vector<std::string> sortedPaths(const std::vector<SkippedItem>& items)
{
    std::vector<std::string> paths;
    for (const SkippedItem& item : items) paths.push_back(item.path);
    std::sort(paths.begin(), paths.end());
    return paths;
}

unsigned seed()
{
    if (const char* given = std::getenv("KOLVAR_SEED")) return static_cast<unsigned>(std::strtoul(given, nullptr, 10));
    return std::random_device{}();
}

}  // namespace

class PatchSamenessTests : public QObject {
    Q_OBJECT

private slots:
    void burstsOfEditsLeaveWhatFullScansWould_data()
    {
        QTest::addColumn<SyncMode>("mode");
        QTest::newRow("mirror") << SyncMode::mirror;
        QTest::newRow("update") << SyncMode::update;
        QTest::newRow("twoWay") << SyncMode::twoWay;
    }

    void burstsOfEditsLeaveWhatFullScansWould()
    {
        QFETCH(SyncMode, mode);
        const unsigned runSeed = seed();
        qInfo("seed %u (set KOLVAR_SEED=%u to repeat)", runSeed, runSeed);
        EditMaker maker(runSeed);

        SupportFolder support;
        TempFolder left, right, shadowLeft, shadowRight;
        for (const char* top : {"L1", "L2", "R1", "R2"}) {
            for (int i = 0; i < 3; ++i) writeSame(left, right, std::string(top) + "/sub" + std::to_string(i) + "/a.txt");
            writeSame(left, right, std::string(top) + "/b.txt");
        }
        // Something to copy, so that the first sync writes a two-way
        // baseline: without one, an edit reads as a conflict.
        left.write("L1/start.txt", "start");
        AppModel model(watchedOptions(support.path()));
        const QUuid id = model.addPair(path(left), path(right));
        model.update(id, [&](SyncPair& pair) {
            pair.mode = mode;
            pair.watch = true;
            pair.useTrash = false;
        });
        model.start();
        QTRY_VERIFY(!model.state(id).isBusy());
        QVERIFY(model.sync(id, AppModel::manualTrigger));
        QTRY_VERIFY_WITH_TIMEOUT(!model.state(id).isBusy(), 10'000);
        QSignalSpy runs(&model, &AppModel::syncFinished);
        QSignalSpy checks(&model, &AppModel::previewFinished);

        const SyncPair pair = *model.pair(id);
        std::vector<std::string> excludes;
        for (const QString& pattern : pair.excludes) excludes.push_back(pattern.toStdString());
        const Scanner scanner(excludes);
        const std::string baseline = model.baselinePath(id).toStdString();
        const std::string shadowBaseline = support.path().toStdString() + "/shadow-baseline.json";
        int patchedRests = 0;

        for (int burst = 0; burst < 8; ++burst) {
            qInfo("burst %d", burst);
            // The shadow starts where the pair is, and gets the same edits.
            copyFolder(left.path(), shadowLeft.path());
            copyFolder(right.path(), shadowRight.path());
            fs::remove(shadowBaseline);
            if (fs::exists(baseline)) fs::copy_file(baseline, shadowBaseline);

            const qsizetype started = runs.count() + checks.count();
            std::vector<std::pair<Edit, bool>> edits;  // true: on the right
            for (const Edit& edit : maker.burst(left.path(), burst % 2 ? "L1" : "L2")) edits.push_back({edit, false});
            if (mode == SyncMode::twoWay)
                for (const Edit& edit : maker.burst(right.path(), burst % 2 ? "R2" : "R1")) edits.push_back({edit, true});

            // Wait for the runs the edits start, and the checks those runs'
            // own changes start.
            QVERIFY(waitForRest(model, id));
            QVERIFY2(runs.count() + checks.count() > started, "the edits started nothing");
            QVERIFY2(!model.state(id).error, qPrintable(model.state(id).error.value_or(QString())));

            // The held trees are what full scans find.
            const HeldScan* held = model.heldScan(id);
            QVERIFY(held);
            if (held->patches > 0) ++patchedRests;
            QVERIFY2(held->left.tree == scanner.scan(left.path()).tree, "left tree differs from a full scan");
            QVERIFY2(held->right.tree == scanner.scan(right.path()).tree, "right tree differs from a full scan");
            const std::vector<SkippedItem> skipped = scanner.scan(left.path(), {}, 1).skipped;
            QCOMPARE(sortedPaths(held->left.skipped), sortedPaths(skipped));
            QCOMPARE(held->left.totals, TreeTotals::of(held->left.tree));

            // The folders are what a run from full scans makes of the edits.
            for (const auto& [edit, onRight] : edits) carryOut(edit, onRight ? shadowRight.path() : shadowLeft.path());
            const SyncEngine shadow(shadowLeft.path(), shadowRight.path(), mode, excludes, false, shadowBaseline);
            shadow.run(shadow.preview());
            QVERIFY2(sameContents(left.path(), shadowLeft.path()), "left differs from the full-scan run's");
            QVERIFY2(sameContents(right.path(), shadowRight.path()), "right differs from the full-scan run's");
        }
        // Patching did the work, and no full scan due on the way found the
        // patched trees wrong.
        QVERIFY(patchedRests > 0);
        QCOMPARE(model.patchDifferences(), 0);
    }
};

KOLVAR_TEST_MAIN(PatchSamenessTests)
#include "PatchSamenessTests.moc"
