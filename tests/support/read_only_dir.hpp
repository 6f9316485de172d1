// Makes a folder refuse new files for one test: by its permissions, or, for root (whom
// permissions do not stop), by the file system's immutable flag where that is supported.
#pragma once

#include <fcntl.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <filesystem>

namespace pelmora::storage {

class ReadOnlyDir {
  public:
    explicit ReadOnlyDir(std::filesystem::path dir) : dir_(std::move(dir)) {
        if (::geteuid() != 0) {
            std::filesystem::permissions(
                dir_, std::filesystem::perms::owner_read | std::filesystem::perms::owner_exec);
            active_ = true;
        } else {
            active_ = set_immutable(true);
        }
    }
    ~ReadOnlyDir() {
        if (!active_) return;
        if (::geteuid() != 0) {
            std::filesystem::permissions(dir_, std::filesystem::perms::owner_all);
        } else {
            set_immutable(false);
        }
    }
    ReadOnlyDir(const ReadOnlyDir&) = delete;
    ReadOnlyDir& operator=(const ReadOnlyDir&) = delete;

    // False when this machine offers no way to make the folder read-only.
    bool active() const { return active_; }

  private:
    bool set_immutable(bool on) {
        const int fd = ::open(dir_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
        if (fd < 0) return false;
        int flags = 0;
        bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
        if (ok) {
            flags = on ? (flags | FS_IMMUTABLE_FL) : (flags & ~FS_IMMUTABLE_FL);
            ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
        }
        ::close(fd);
        return ok;
    }

    std::filesystem::path dir_;
    bool active_ = false;
};

}  // namespace pelmora::storage
