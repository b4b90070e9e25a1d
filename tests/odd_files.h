// Save paths that name something other than a regular file, made for a test to point at.
// Outside namespace velto: the command-line tests name their runner function velto.
#pragma once
#include <gtest/gtest.h>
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

}  // namespace test_paths
