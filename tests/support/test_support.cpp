// Temporary folders, output capture and running the program: the parts that
// are the same on every system (what differs is in system_posix.cpp and
// system_windows.cpp).
#include "support/test_support.h"

#include <filesystem>
#include <fstream>
#include <iterator>
#include <stdexcept>

#include "driver/driver.h"
#include "driver/settings.h"
#include "export/csv_sink.h"
#include "report/output.h"

namespace fileclerk::test {

TempDir::~TempDir() {
  std::error_code ec;
  // Tests may leave read-only folders behind; make them writable to remove them.
  std::filesystem::permissions(path_, std::filesystem::perms::owner_all,
                               std::filesystem::perm_options::add, ec);
  for (auto it = std::filesystem::recursive_directory_iterator(path_, ec);
       it != std::filesystem::recursive_directory_iterator(); it.increment(ec)) {
    if (it->is_directory(ec) && !it->is_symlink(ec))
      std::filesystem::permissions(it->path(), std::filesystem::perms::owner_all,
                                   std::filesystem::perm_options::add, ec);
  }
  std::filesystem::remove_all(path_, ec);
}

std::string TempDir::file(const std::string& name) const { return path_ + "/" + name; }

std::string TempDir::write(const std::string& name, const std::string& bytes) const {
  std::string p = file(name);
  std::ofstream out(p, std::ios::binary | std::ios::trunc);
  out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
  if (!out.flush()) throw std::runtime_error("cannot write " + p);
  return p;
}

std::string readFile(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>());
}

bool fileExists(const std::string& path) {
  // A link counts, wherever it points.
  std::error_code ec;
  return std::filesystem::exists(std::filesystem::symlink_status(path, ec));
}

bool makeFolder(const std::string& path) {
  std::error_code ec;
  return std::filesystem::create_directory(path, ec);
}

CapturedOutput::CapturedOutput(const CommandLine& cl) {
  outSink_.toMemory(&out_);
  errSink_.toMemory(&err_);
  // The character set and style as the run resolves them; the margin and
  // line length as given, so that a printer can be tried in any layout.
  OutputLayout layout = resolveSettings(cl).layout;
  layout.margin = cl.margin;
  layout.lineLength = cl.lineLength;
  outSink_.setLayout(layout);
  errSink_.setLayout(layout);
}

FileRun runFileAs(FileType kind, const std::string& path, const CommandLine& cl) {
  const RunSettings settings = resolveSettings(cl);
  CapturedOutput captured(cl);
  WorkBuffers buffers;
  FileRun run;
  if (settings.csv) {
    RunOutput output{captured.outSink()};
    CsvSink csv(output, settings.isoDates);
    run.status = recordFile(kind, path, buffers, settings.translate(), csv);
  } else {
    run.status = reportFile(captured.outSink(), kind, path, buffers, settings.report);
  }
  run.out = captured.out();
  run.err = captured.err();
  return run;
}

std::string commandOutput(const std::string& command) { return runCommand(command).second; }

std::string shellQuoted(const std::string& s) {
  std::string quoted = "'";
  for (char c : s) quoted += c == '\'' ? std::string("'\\''") : std::string(1, c);
  return quoted + "'";
}

}  // namespace fileclerk::test
