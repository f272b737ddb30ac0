/*
 * Replaces a file in two steps: StageFile writes and flushes a temp file beside the target, and
 * CommitStagedFile renames it into place and flushes the folder. Failures surface as exceptions
 * built by Fail. Until the rename succeeds the target is not touched.
 */
#include "platform/storage/AtomicFile.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "platform/storage/BrowserStorage.h"

namespace Engine {

namespace {

[[noreturn]] void Fail(const std::string& path, const char* step, int err) {
    throw std::runtime_error(path + ": cannot " + step + ": " + std::strerror(err));
}

// A bare name such as "save.json" has an empty parent path, which open() would reject, so it
// becomes ".".
std::string FolderOf(const std::string& path) {
    const std::filesystem::path parent = std::filesystem::path(path).parent_path();
    return parent.empty() ? std::string(".") : parent.string();
}

void SyncFolder(const std::string& path) {
    const std::string folder = FolderOf(path);
    const int fd = ::open(folder.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
    if (fd < 0) Fail(folder, "open the folder to flush it", errno);
    const int rc = ::fsync(fd);
    // Saved before close(), which may overwrite errno.
    const int err = errno;
    ::close(fd);
    if (rc != 0) Fail(folder, "flush the folder", err);
}

}  // namespace

std::string StageFile(const std::string& path, std::string_view bytes) {
    std::string name = path + ".tmp-XXXXXX";
    // mkostemp replaces the X characters in place, so it needs a writable, null-terminated buffer.
    std::vector<char> templ(name.begin(), name.end());
    templ.push_back('\0');
    const int fd = ::mkostemp(templ.data(), O_CLOEXEC);
    if (fd < 0) Fail(path, "create a temp file beside it", errno);
    name.assign(templ.data());
    // Never returns, because Fail throws. The error code arrives by value, so close and unlink
    // cannot change it.
    const auto abandon = [&](const char* step, int err) {
        ::close(fd);
        ::unlink(name.c_str());
        Fail(name, step, err);
    };
    std::size_t done = 0;
    while (done < bytes.size()) {
        // write() may accept only part of the buffer; done advances by what was taken and the loop
        // sends the rest.
        const ssize_t n = ::write(fd, bytes.data() + done, bytes.size() - done);
        if (n < 0) {
            if (errno == EINTR) continue;
            abandon("write", errno);
        }
        done += static_cast<std::size_t>(n);
    }
    if (::fsync(fd) != 0) abandon("flush", errno);
    if (::close(fd) != 0) {
        const int err = errno;
        ::unlink(name.c_str());
        Fail(name, "close", err);
    }
    return name;
}

void CommitStagedFile(const std::string& stagedPath, const std::string& path) {
    if (::rename(stagedPath.c_str(), path.c_str()) != 0) {
        const int err = errno;
        ::unlink(stagedPath.c_str());
        Fail(path, "replace", err);
    }
    SyncFolder(path);
    SyncBrowserStorage();
}

void WriteFileAtomically(const std::string& path, std::string_view bytes) {
    CommitStagedFile(StageFile(path, bytes), path);
}

}  // namespace Engine
