// What the test support asks of a POSIX system: a temporary folder made by
// mkdtemp, the program started by fork and exec (as "nobody" when asked),
// and commands run by sh.
#include <fcntl.h>
#include <grp.h>
#include <poll.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>

#include "support/test_support.h"

namespace fileclerk::test {

TempDir::TempDir() {
  const char* base = std::getenv("TMPDIR");
  std::string templ = std::string(base && *base ? base : "/tmp") + "/fileclerk-test-XXXXXX";
  if (::mkdtemp(templ.data()) == nullptr) throw std::runtime_error("mkdtemp failed");
  path_ = templ;
}

namespace {

RunOutcome runBinary(const std::vector<std::string>& args, const std::string& cwd, bool asUser) {
  // Everything the child needs is made before the fork: a test may run the
  // program from several threads at once, and a child that allocated could
  // wait for ever on a lock that another thread held at the fork. Between
  // fork and exec the child only makes system calls.
  std::string binary = FILECLERK_BINARY;
  std::vector<std::string> copies(args);
  std::vector<char*> argv;
  argv.push_back(binary.data());
  for (std::string& a : copies) argv.push_back(a.data());
  argv.push_back(nullptr);
  const bool dropped = asUser && ::geteuid() == 0;
  // Opened while still root: the build folder may be closed to "nobody",
  // the program itself is not.
  const int program = dropped ? ::open(binary.c_str(), O_RDONLY | O_CLOEXEC) : -1;
  // Close-on-exec, so that a child started meanwhile by another thread
  // keeps no end of these pipes open.
  std::array<int, 2> outPipe{}, errPipe{};
  if (::pipe2(outPipe.data(), O_CLOEXEC) != 0 || ::pipe2(errPipe.data(), O_CLOEXEC) != 0)
    throw std::runtime_error("pipe failed");
  pid_t pid = ::fork();
  if (pid < 0) throw std::runtime_error("fork failed");
  if (pid == 0) {
    int devnull = ::open("/dev/null", O_RDONLY);
    ::dup2(devnull, 0);
    ::dup2(outPipe[1], 1);
    ::dup2(errPipe[1], 2);
    if (dropped) {
      // Root may open every file: the run becomes "nobody" to meet refusals.
      const gid_t nogroup = 65534;
      if (::setgroups(0, nullptr) != 0 || ::setgid(nogroup) != 0 || ::setuid(65534) != 0)
        ::_exit(125);
    }
    if (!cwd.empty() && ::chdir(cwd.c_str()) != 0) ::_exit(126);
    if (program >= 0) {
      ::fexecve(program, argv.data(), environ);
    } else {
      ::execv(binary.c_str(), argv.data());
    }
    ::_exit(127);
  }
  if (program >= 0) ::close(program);
  ::close(outPipe[1]);
  ::close(errPipe[1]);
  RunOutcome outcome;
  std::array<pollfd, 2> fds{{{outPipe[0], POLLIN, 0}, {errPipe[0], POLLIN, 0}}};
  int open = 2;
  std::array<char, 65536> buf{};
  while (open > 0) {
    if (::poll(fds.data(), fds.size(), -1) < 0) break;
    for (std::size_t i = 0; i < fds.size(); ++i) {
      if (fds[i].fd < 0 || !(fds[i].revents & (POLLIN | POLLHUP | POLLERR))) continue;
      ssize_t n = ::read(fds[i].fd, buf.data(), buf.size());
      if (n <= 0) {
        ::close(fds[i].fd);
        fds[i].fd = -1;
        --open;
        continue;
      }
      (i == 0 ? outcome.out : outcome.err).append(buf.data(), static_cast<std::size_t>(n));
    }
  }
  int wstatus = 0;
  ::waitpid(pid, &wstatus, 0);
  outcome.status = WIFEXITED(wstatus) ? WEXITSTATUS(wstatus) : -1;
  return outcome;
}

}  // namespace

RunOutcome runFileclerk(const std::vector<std::string>& args, const std::string& cwd) {
  return runBinary(args, cwd, false);
}

std::pair<int, std::string> runCommand(const std::string& command) {
  std::string output;
  FILE* pipe = ::popen(command.c_str(), "r");
  if (pipe == nullptr) return {-1, output};
  std::array<char, 4096> buf{};
  std::size_t n = 0;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) output.append(buf.data(), n);
  const int status = ::pclose(pipe);
  return {WIFEXITED(status) ? WEXITSTATUS(status) : -1, output};
}

RunOutcome runFileclerkAsUser(const std::vector<std::string>& args, const std::string& cwd) {
  return runBinary(args, cwd, true);
}

}  // namespace fileclerk::test
