// Save paths that name something other than a regular file, made for a test to point at.
// Outside namespace velto: the command-line tests name their runner function velto.
#pragma once
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <string>

namespace test_paths {

struct OddFile {
  const char* name;
  std::filesystem::file_type type;
};

inline constexpr OddFile kOddFiles[] = {{"directory", std::filesystem::file_type::directory},
                                        {"FIFO", std::filesystem::file_type::fifo},
                                        {"device like /dev/null", std::filesystem::file_type::character}};

/// Makes `path` a `type` (directory, FIFO or character device). A device is a private copy of
/// /dev/null as root; otherwise `path` becomes the real one, which a user cannot move.
inline void makeOddFile(std::string& path, std::filesystem::file_type type) {
  if (type == std::filesystem::file_type::directory) std::filesystem::create_directory(path);
  if (type == std::filesystem::file_type::fifo) {
    ASSERT_EQ(::mkfifo(path.c_str(), 0644), 0);
  }
  if (type == std::filesystem::file_type::character &&
      (::geteuid() != 0 || ::mknod(path.c_str(), S_IFCHR | 0666, ::makedev(1, 3)) != 0))
    path = "/dev/null";
}

/// Sets or clears the file's immutable flag, which refuses writes to root too; false when this
/// file system or user cannot.
inline bool setImmutable(const std::filesystem::path& p, bool on) {
  int fd = ::open(p.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (fd < 0) return false;
  int flags = 0;
  bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
  if (ok) {
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
  }
  ::close(fd);
  return ok;
}

}  // namespace test_paths
