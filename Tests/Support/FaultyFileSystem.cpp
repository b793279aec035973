#include "FaultyFileSystem.h"

namespace kolvar::test {

void FaultyFileSystem::fail(Operation operation, int error, std::string pathPart, int times)
{
    std::lock_guard lock(mutex_);
    rules_.push_back({operation, error, std::move(pathPart), times});
}

void FaultyFileSystem::clear()
{
    std::lock_guard lock(mutex_);
    rules_.clear();
}

FsStatus FaultyFileSystem::check(Operation operation, const std::string& path)
{
    std::lock_guard lock(mutex_);
    for (Rule& rule : rules_) {
        if (rule.operation != operation || rule.times == 0) continue;
        if (path.find(rule.pathPart) == std::string::npos) continue;
        if (rule.times > 0) --rule.times;
        return FsStatus::fromErrno(rule.error);
    }
    return FsStatus::success();
}

bool FaultyFileSystem::isDirectory(const std::string& path) { return real_.isDirectory(path); }
std::optional<ItemInfo> FaultyFileSystem::info(const Place& place) { return real_.info(place); }

FsStatus FaultyFileSystem::walk(const std::string& root, const WalkVisitor& visitor)
{
    if (auto status = check(Operation::walk, root); !status) return status;
    return real_.walk(root, visitor);
}

FsStatus FaultyFileSystem::createDirectories(const Place& place)
{
    if (auto status = check(Operation::createDirectories, place.fullPath()); !status) return status;
    return real_.createDirectories(place);
}

FsStatus FaultyFileSystem::copyFile(const Place& from, const Place& to)
{
    if (auto status = check(Operation::copyFile, from.fullPath() + "\n" + to.fullPath()); !status) return status;
    return real_.copyFile(from, to);
}

FsStatus FaultyFileSystem::replace(const Place& from, const Place& to)
{
    if (auto status = check(Operation::replace, from.fullPath() + "\n" + to.fullPath()); !status) return status;
    return real_.replace(from, to);
}

FsStatus FaultyFileSystem::move(const Place& from, const Place& to)
{
    if (auto status = check(Operation::move, from.fullPath() + "\n" + to.fullPath()); !status) return status;
    return real_.move(from, to);
}

FsStatus FaultyFileSystem::trash(const Place& place)
{
    if (auto status = check(Operation::trash, place.fullPath()); !status) return status;
    return real_.trash(place);
}

FsStatus FaultyFileSystem::removeTree(const Place& place)
{
    if (auto status = check(Operation::removeTree, place.fullPath()); !status) return status;
    return real_.removeTree(place);
}

std::optional<timespec> FaultyFileSystem::modificationTime(const Place& place) { return real_.modificationTime(place); }

FsStatus FaultyFileSystem::setModificationTime(const Place& place, timespec time)
{
    if (auto status = check(Operation::setModificationTime, place.fullPath()); !status) return status;
    return real_.setModificationTime(place, time);
}

FsStatus FaultyFileSystem::readFile(const std::string& path, std::string& contents)
{
    if (auto status = check(Operation::readFile, path); !status) return status;
    return real_.readFile(path, contents);
}

FsStatus FaultyFileSystem::writeFileAtomically(const std::string& path, std::string_view contents)
{
    if (auto status = check(Operation::writeFile, path); !status) return status;
    return real_.writeFileAtomically(path, contents);
}

}  // namespace kolvar::test
