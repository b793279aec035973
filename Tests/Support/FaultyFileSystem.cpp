/*
 * Wraps the real POSIX file system with injectable errors and one-time actions for tests. Each
 * overridden operation first calls check with an operation kind and a path string, then falls
 * through to PosixFileSystem only if check succeeds. check runs the first matching hook once, then
 * returns the errno of the first matching rule. A rule matches when its operation is the same and
 * its pathPart is a substring of the path. A mutex guards the rule and hook lists, so they can be
 * changed while a run uses the file system.
 */
#include "FaultyFileSystem.h"

#include <algorithm>

namespace kolvar::test {

// Rules are tried in the order added, and the first match wins. A positive `times` counts down to
// zero and then stops matching; a negative one never reaches zero, so it fails every time; zero
// never fires.
void FaultyFileSystem::fail(Operation operation, int error, std::string pathPart, int times)
{
    std::lock_guard lock(mutex_);
    rules_.push_back({operation, error, std::move(pathPart), times});
}

// Each hook fires at most once, because check erases it on its first match.
void FaultyFileSystem::before(Operation operation, std::string pathPart, std::function<void()> action)
{
    std::lock_guard lock(mutex_);
    hooks_.push_back({operation, std::move(pathPart), std::move(action)});
}

void FaultyFileSystem::clear()
{
    std::lock_guard lock(mutex_);
    rules_.clear();
    hooks_.clear();
}

FsStatus FaultyFileSystem::check(Operation operation, const std::string& path)
{
    std::function<void()> action;
    {
        std::lock_guard lock(mutex_);
        // Only the first matching hook runs per call. It is moved out and erased under the lock,
        // so two threads cannot both run it.
        const auto hook = std::find_if(hooks_.begin(), hooks_.end(), [&](const Hook& candidate) {
            return candidate.operation == operation && path.find(candidate.pathPart) != std::string::npos;
        });
        if (hook != hooks_.end()) {
            action = std::move(hook->action);
            hooks_.erase(hook);
        }
    }
    // Outside the lock: the action may use this file system itself.
    if (action) action();
    std::lock_guard lock(mutex_);
    for (Rule& rule : rules_) {
        if (rule.operation != operation || rule.times == 0) continue;
        if (path.find(rule.pathPart) == std::string::npos) continue;
        // A negative count is left as it is, so that rule keeps failing.
        if (rule.times > 0) --rule.times;
        return FsStatus::fromErrno(rule.error);
    }
    return FsStatus::success();
}

FsStatus FaultyFileSystem::list(const FolderHandle& folder, const ListingVisitor& visitor)
{
    // A walk fault fails the listing of the named folder before any entry is visited.
    if (auto status = check(Operation::walk, folder.path()); !status) return status;
    return PosixFileSystem::list(folder, visitor);
}

FsStatus FaultyFileSystem::makeFolderAt(const FolderHandle& folder, const std::string& name)
{
    if (auto status = check(Operation::createDirectories, folder.pathOf(name)); !status) return status;
    return PosixFileSystem::makeFolderAt(folder, name);
}

FsStatus FaultyFileSystem::copyFileAt(const FolderHandle& fromFolder, const std::string& fromName, const FolderHandle& toFolder,
                                      const std::string& toName, const CopyWatch& watch)
{
    // Source and destination are joined with a newline, so one pathPart can match either end;
    // "f3", for instance, hits a copy from or to any path containing it.
    if (auto status = check(Operation::copyFile, fromFolder.pathOf(fromName) + "\n" + toFolder.pathOf(toName)); !status)
        return status;
    return PosixFileSystem::copyFileAt(fromFolder, fromName, toFolder, toName, watch);
}

FsStatus FaultyFileSystem::renameAt(const FolderHandle& fromFolder, const std::string& fromName, const FolderHandle& toFolder,
                                    const std::string& toName, RenameMode mode)
{
    // Renames that replace a file are checked as `replace`; all other renames are checked as
    // `move`.
    const Operation operation = mode == RenameMode::replaceFile ? Operation::replace : Operation::move;
    if (auto status = check(operation, fromFolder.pathOf(fromName) + "\n" + toFolder.pathOf(toName)); !status) return status;
    return PosixFileSystem::renameAt(fromFolder, fromName, toFolder, toName, mode);
}

FsStatus FaultyFileSystem::removeAt(const FolderHandle& folder, const std::string& name, bool isFolder)
{
    // Files and folders both go through removeAt, so one removeTree rule covers removing either.
    if (auto status = check(Operation::removeTree, folder.pathOf(name)); !status) return status;
    return PosixFileSystem::removeAt(folder, name, isFolder);
}

FsStatus FaultyFileSystem::setModificationTimeAt(const FolderHandle& folder, const std::string& name, timespec time)
{
    if (auto status = check(Operation::setModificationTime, folder.pathOf(name)); !status) return status;
    return PosixFileSystem::setModificationTimeAt(folder, name, time);
}

FsStatus FaultyFileSystem::trashAt(const FolderHandle& folder, const std::string& name)
{
    if (auto status = check(Operation::trash, folder.pathOf(name)); !status) return status;
    return PosixFileSystem::trashAt(folder, name);
}

FsStatus FaultyFileSystem::readFile(const std::string& path, std::string& contents)
{
    if (auto status = check(Operation::readFile, path); !status) return status;
    return PosixFileSystem::readFile(path, contents);
}

FsStatus FaultyFileSystem::writeFileAtomically(const std::string& path, std::string_view contents)
{
    if (auto status = check(Operation::writeFile, path); !status) return status;
    return PosixFileSystem::writeFileAtomically(path, contents);
}

}  // namespace kolvar::test
