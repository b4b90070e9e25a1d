// The velto executable's command line: version and help, save paths that are refused before
// any frame, the store's start-up errors in the event stream after "ready", installation.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <linux/fs.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <set>

#include <nlohmann/json.hpp>

#include "tests/odd_files.h"

namespace fs = std::filesystem;
using nlohmann::json;

namespace {

// What one run left behind. The status stays -1 when the process could not be started or did not
// exit normally, so a check against 0 or 2 fails in both cases.
struct Result {
  int status = -1;
  std::string out;  // standard output and standard error
  // Standard error is mixed into the output, so text that does not parse as JSON is dropped
  // without an exception. Indices into the result therefore count JSON lines, not output lines. A
  // last line with no newline is still taken.
  std::vector<json> lines() const {
    std::vector<json> v;
    size_t at = 0;
    while (at < out.size()) {
      size_t end = out.find('\n', at);
      if (end == std::string::npos) end = out.size();
      json j = json::parse(out.substr(at, end - at), nullptr, false);
      if (!j.is_discarded()) v.push_back(std::move(j));
      at = end + 1;
    }
    return v;
  }
};

// Runs the command through a shell, which splits args at spaces: a path passed in must hold no
// spaces or shell characters. Input comes from a file, so the program meets end of input after the
// last command. The file is named by process id alone, so two calls in one process must not
// overlap.
Result velto(const std::string& args, const std::string& input = "", const std::string& binary = VELTO_BINARY) {
  fs::path in = fs::temp_directory_path() / ("velto-cli-in-" + std::to_string(::getpid()));
  // The unnamed stream is closed at the end of this statement, which puts the input on disk before
  // the shell opens it.
  std::ofstream(in) << input;
  Result r;
  FILE* p = popen((binary + " " + args + " < " + in.string() + " 2>&1").c_str(), "r");
  if (!p) return r;
  char buf[4096];
  size_t n;
  while ((n = fread(buf, 1, sizeof buf, p)) > 0) r.out.append(buf, n);
  // Reading to the end of the output comes first: a child still writing to a full pipe would never
  // exit, and this call waits for it.
  int st = pclose(p);
  r.status = WIFEXITED(st) ? WEXITSTATUS(st) : -1;
  fs::remove(in);
  return r;
}

struct TempDir {
  fs::path dir;
  explicit TempDir(const char* what) : dir(fs::temp_directory_path() / ("velto-cli-" + std::string(what) + "-" +
                                                                        std::to_string(::getpid()))) {
    // A run that died early may have left a directory under a reused process id; each test starts
    // from an empty one.
    fs::remove_all(dir);
    fs::create_directories(dir);
  }
  ~TempDir() { fs::remove_all(dir); }
  std::set<std::string> entries() const {
    std::set<std::string> s;
    for (auto& f : fs::directory_iterator(dir)) s.insert(f.path().filename().string());
    return s;
  }
};

/// As root, chmod does not stop writes: the file is made immutable instead. False when the
/// file cannot be made to refuse an ordinary write.
bool makeReadOnly(const fs::path& p, bool on = true) {
  if (::geteuid() == 0) {
    int fd = ::open(p.c_str(), O_RDONLY | O_CLOEXEC);
    if (fd < 0) return false;
    int flags = 0;
    bool ok = ::ioctl(fd, FS_IOC_GETFLAGS, &flags) == 0;
    // Setting flags replaces the whole set, so the ones just read are kept and only the immutable
    // bit changes.
    flags = on ? flags | FS_IMMUTABLE_FL : flags & ~FS_IMMUTABLE_FL;
    ok = ok && ::ioctl(fd, FS_IOC_SETFLAGS, &flags) == 0;
    ::close(fd);
    if (!ok) return false;
  } else {
    fs::permissions(p, on ? fs::perms::owner_read : fs::perms::owner_read | fs::perms::owner_write);
  }
  if (!on) return true;
  // The outcome is probed rather than assumed. Append mode without truncation leaves the content
  // alone if the open does succeed.
  int fd = ::open(p.c_str(), O_WRONLY | O_APPEND | O_CLOEXEC);
  if (fd >= 0) { ::close(fd); return false; }
  return true;
}

bool has(const std::string& s, const char* part) { return s.find(part) != std::string::npos; }

}  // namespace

TEST(Cli, VersionAndAHelpLineForEveryOption) {
  Result v = velto("--version");
  EXPECT_EQ(v.status, 0);
  EXPECT_EQ(v.out, "velto 0.1.0\n");
  Result h = velto("--help");
  EXPECT_EQ(h.status, 0);
  for (const char* option : {"--headless", "--scene NAME", "--build-index N", "--seed N", "--save PATH",
                             "--dt SECONDS", "--width W, --height H", "--network MODE", "--memory-mb N", "--ads JSON",
                             "--script FILE", "--screenshot FILE", "--frames N", "--version", "-h, --help"}) {
    // Each on its own line, followed by what it does.
    size_t at = h.out.find("\n  " + std::string(option) + " ");
    ASSERT_NE(at, std::string::npos) << option;
    size_t end = h.out.find('\n', at + 1);
    std::string line = h.out.substr(at + 1, end - at - 1);
    // The name starts after two spaces, so the search for the description starts right behind it:
    // for "--seed N", 8 characters long, at column 10. The description has to begin beyond column
    // 20.
    EXPECT_GT(line.find_first_not_of(' ', 2 + std::string(option).size()), 20u) << line;
  }
  Result bad = velto("--fly");
  EXPECT_EQ(bad.status, 2);
  EXPECT_EQ(bad.out, "velto: unknown option --fly\nvelto --help lists the options.\n");
}

TEST(Cli, ASavePathThatIsNotARegularFileIsRefusedBeforeAnyFrame) {
  for (const test_paths::OddFile& c : test_paths::kOddFiles) {
    SCOPED_TRACE(c.name);
    TempDir t("save");
    std::string path = (t.dir / "progress.db").string();
    ASSERT_NO_FATAL_FAILURE(test_paths::makeOddFile(path, c.type));
    // Taken once the odd file exists, so a later difference can only be something the refused run
    // created or removed next to it.
    const auto before = t.entries();
    for (const char* mode : {"--headless", "--frames 1 --screenshot never.png"}) {
      SCOPED_TRACE(mode);
      // The step command would yield output in headless mode if the run got past the path check.
      Result r = velto(std::string(mode) + " --save " + path, "{\"cmd\":\"step\"}\n");
      EXPECT_EQ(r.status, 2);
      EXPECT_TRUE(has(r.out, "not a regular file")) << r.out;
      EXPECT_TRUE(r.lines().empty()) << r.out;  // no "ready", no frame
      EXPECT_EQ(fs::status(path).type(), c.type);
      EXPECT_EQ(t.entries(), before);
    }
  }
}

TEST(Cli, TheStoresStartUpErrorsFollowReadyAsLogEvents) {
  struct Case {
    const char* name;
    bool damaged;  // else read-only
    const char* said;
  };
  for (const Case c : {Case{"damaged file", true, "moved aside"}, Case{"read-only file", false, "cannot be written"}}) {
    SCOPED_TRACE(c.name);
    TempDir t("startup");
    fs::path save = t.dir / "progress.db";
    if (c.damaged) {
      std::ofstream(save) << "no database here" << std::string(2000, '\x01');
    } else {
      // A first ordinary run creates a valid store, so the second one meets a file whose only
      // trouble is that it cannot be written.
      ASSERT_EQ(velto("--headless --save " + save.string(), "{\"cmd\":\"pref_set\",\"key\":\"Level\",\"int\":3}\n").status, 0);
      if (!makeReadOnly(save)) GTEST_SKIP() << "cannot make a read-only file here";
    }
    Result r = velto("--headless --save " + save.string(),
                  "{\"cmd\":\"pref_set\",\"key\":\"MoneyAmount\",\"int\":7}\n{\"cmd\":\"quit\"}\n");
    // Undone before any assertion can leave the test: as root the file is immutable, and TempDir
    // could not delete it.
    if (!c.damaged) makeReadOnly(save, false);
    EXPECT_EQ(r.status, 0);
    auto lines = r.lines();
    // Positions are kept as index + 1, so 0 means the event was never seen.
    size_t ready = 0, said = 0;
    for (size_t i = 0; i < lines.size(); ++i) {
      if (lines[i].value("event", "") == "ready") ready = i + 1;
      if (lines[i].value("event", "") == "log" && lines[i].value("level", "") == "error" &&
          has(lines[i].value("text", ""), c.said))
        said = i + 1;
    }
    ASSERT_GT(ready, 0u) << r.out;
    EXPECT_GT(said, ready) << r.out;
    ASSERT_GE(lines.size(), 2u);
    // Two commands were sent; the last line belongs to quit, which leaves the one before it as the
    // answer to pref_set.
    const json& answer = lines[lines.size() - 2];
    EXPECT_EQ(answer.value("ok", true), c.damaged) << answer.dump();  // a refused write is no save
  }
}

TEST(Cli, InstallPutsTheExecutableADesktopEntryAndAnIconInPlace) {
  TempDir t("install");
  fs::path build = fs::path(VELTO_BINARY).parent_path();
  // The same helper drives cmake, with the directory holding the tested executable as the build
  // tree.
  Result r = velto("--install " + build.string() + " --prefix " + t.dir.string(), "", "cmake");
  ASSERT_EQ(r.status, 0) << r.out;
  fs::path bin = t.dir / "bin" / "velto";
  fs::path desktop = t.dir / "share" / "applications" / "velto.desktop";
  EXPECT_TRUE(fs::is_regular_file(t.dir / "share/icons/hicolor/scalable/apps/velto.svg"));
  EXPECT_TRUE(fs::is_regular_file(t.dir / "share/icons/hicolor/256x256/apps/velto.png"));
  ASSERT_TRUE(fs::is_regular_file(desktop));
  std::ifstream f(desktop);
  std::string entry((std::istreambuf_iterator<char>(f)), std::istreambuf_iterator<char>());
  // The leading newline ties a key to the start of its line, so "Exec=velto" inside a longer key
  // does not match.
  for (const char* line : {"[Desktop Entry]\n", "\nType=Application\n", "\nExec=velto\n", "\nIcon=velto\n"})
    EXPECT_TRUE(has(entry, line)) << line;
  EXPECT_EQ(velto("--version", "", bin.string()).out, "velto 0.1.0\n");
}
