// A run over a folder of 50,000 files holds the list of its files in a few
// bytes a file: the memory of the run grows little with the number of files.
#include <fcntl.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include <gtest/gtest.h>

#include "support/test_support.h"

namespace fileclerk {
namespace {

// Empty files 000000, 000001, ... in the folder "files" of dir. They are no
// filing-cabinet files: each is opened and passed over quickly.
void makeFiles(const test::TempDir& dir, int count) {
  ASSERT_EQ(::mkdir(dir.file("files").c_str(), 0755), 0);
  char name[32];
  for (int i = 0; i < count; ++i) {
    std::snprintf(name, sizeof name, "files/%06d", i);
    const int fd = ::open(dir.file(name).c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0644);
    ASSERT_GE(fd, 0) << name;
    ::close(fd);
  }
}

// The peak resident memory in KiB of the program run with args in the
// folder cwd, its output thrown away; -1 when it did not exit with 0.
long peakKiB(const std::vector<std::string>& args, const std::string& cwd) {
  const pid_t pid = ::fork();
  if (pid < 0) return -1;
  if (pid == 0) {
    const int null = ::open("/dev/null", O_RDWR);
    ::dup2(null, 0);
    ::dup2(null, 1);
    ::dup2(null, 2);
    // A sanitizer build would hold on to freed memory for a while.
    std::string sanitizer = std::getenv("ASAN_OPTIONS") ? std::getenv("ASAN_OPTIONS") : "";
    sanitizer += sanitizer.empty() ? "quarantine_size_mb=0" : ":quarantine_size_mb=0";
    ::setenv("ASAN_OPTIONS", sanitizer.c_str(), 1);
    if (::chdir(cwd.c_str()) != 0) ::_exit(126);
    std::string binary = FILECLERK_BINARY;
    std::vector<std::string> copies(args);
    std::vector<char*> argv{binary.data()};
    for (std::string& a : copies) argv.push_back(a.data());
    argv.push_back(nullptr);
    ::execv(binary.c_str(), argv.data());
    ::_exit(127);
  }
  int status = 0;
  rusage usage{};
  if (::wait4(pid, &status, 0, &usage) != pid) return -1;
  // Files of no known kind named by a wildcard end the run with 1.
  if (!WIFEXITED(status) || WEXITSTATUS(status) > 1) return -1;
  return usage.ru_maxrss;
}

TEST(LargeFolder, RunMemoryGrowsByFewBytesAFile) {
  constexpr int kFiles = 50000;
  test::TempDir one;
  test::TempDir many;
  makeFiles(one, 1);
  makeFiles(many, kFiles);
  // The folder walked in the report, and its wildcard expanded by the
  // program itself in the CSV. A list of a string per file took about 150
  // bytes a file here; the compact one about 50, and 85 in a sanitizer
  // build, whose allocations and shadow memory cost more. On one worker:
  // the workers' memory is bounded by their read-ahead, not by the count of
  // files, but a sanitizer's allocator keeps freed blocks in caches of each
  // thread, which would be counted here as if they were the list's.
  const std::vector<std::vector<std::string>> runs = {{"-r", "files", "--jobs", "1"},
                                                      {"files/*", "/DB", "--jobs", "1"}};
  for (const auto& args : runs) {
    const std::string label = args[0] + " " + args[1];
    const long base = peakKiB(args, one.path());
    const long large = peakKiB(args, many.path());
    ASSERT_GT(base, 0) << label;
    ASSERT_GT(large, 0) << label;
    const long perFile = (large - base) * 1024 / kFiles;
    EXPECT_LT(perFile, 110) << label << ": " << large << " KiB, " << base << " KiB for one file";
  }
}

}  // namespace
}  // namespace fileclerk
