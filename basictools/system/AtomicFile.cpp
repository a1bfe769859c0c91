#include "basictools/system/AtomicFile.h"

#include <atomic>
#include <cerrno>
#include <filesystem>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

namespace Orvessa {

namespace {

bool WriteAll(int fd, std::string_view data)
{
    while (!data.empty())
    {
        const ssize_t written = ::write(fd, data.data(), data.size());
        if (written < 0)
        {
            if (errno == EINTR)
                continue;
            return false;
        }
        data.remove_prefix(static_cast<std::size_t>(written));
    }
    return true;
}

} // namespace

bool WriteFileAtomically(const std::string& path, std::string_view content,
                         const std::function<bool(const std::string& writtenPath)>& check)
{
    namespace fs = std::filesystem;
    std::error_code error;
    fs::path target(path);
    if (target.empty())
        return false;
    // Saving through a symbolic link updates the file it points to, as writing in place would.
    if (fs::is_symlink(fs::symlink_status(target, error)))
    {
        target = fs::weakly_canonical(target, error);
        if (error)
            return false;
    }

    struct stat info {};
    const bool exists = ::stat(target.c_str(), &info) == 0;
    if (exists && !S_ISREG(info.st_mode))
        return false;

    fs::path folder = target.parent_path();
    if (folder.empty())
        folder = ".";
    static std::atomic<unsigned> sCounter { 0 };
    const std::string prefix = "." + target.filename().string() + ".tmp-" + std::to_string(::getpid()) + "-";
    std::string tempPath;
    int fd = -1;
    for (int attempt = 0; attempt < 100 && fd < 0; ++attempt)
    {
        tempPath = (folder / (prefix + std::to_string(sCounter.fetch_add(1)))).string();
        fd = ::open(tempPath.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
        if (fd < 0 && errno != EEXIST)
            return false;
    }
    if (fd < 0)
        return false;

    bool ok = WriteAll(fd, content);
    if (ok && exists)
        ok = ::fchmod(fd, info.st_mode & 07777) == 0;
    if (ok)
        ok = ::fsync(fd) == 0;
    if (::close(fd) != 0)
        ok = false;
    if (ok && check)
    {
        try
        {
            ok = check(tempPath);
        }
        catch (...)
        {
            ::unlink(tempPath.c_str());
            throw;
        }
    }
    if (ok)
        ok = ::rename(tempPath.c_str(), target.c_str()) == 0;
    if (!ok)
        ::unlink(tempPath.c_str());
    return ok;
}

} // namespace Orvessa
