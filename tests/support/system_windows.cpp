// What the test support asks of Windows: a temporary folder below the
// user's temporary folder, the program started by CreateProcessW with its
// standard output and error read through pipes, and commands run by cmd.
// Names cross the boundary as UTF-16 and are UTF-8 everywhere else.
#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#include <windows.h>

#include <array>
#include <cstdio>
#include <cstdlib>
#include <stdexcept>
#include <thread>

#include "support/test_support.h"

namespace fileclerk::test {

namespace {

std::wstring wide(const std::string& text) {
  if (text.empty()) return {};
  const int size = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0);
  std::wstring out(static_cast<std::size_t>(size), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size);
  return out;
}

std::string narrow(const std::wstring& text) {
  if (text.empty()) return {};
  const int size = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()),
                                         nullptr, 0, nullptr, nullptr);
  std::string out(static_cast<std::size_t>(size), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), size,
                        nullptr, nullptr);
  return out;
}

// One argument as the C runtime's command-line parser takes it back: in
// double quotes, a quote after n backslashes written as 2n+1 backslashes and
// the quote, backslashes before the closing quote doubled.
void appendQuoted(std::wstring& line, const std::wstring& arg) {
  line += L'"';
  std::size_t backslashes = 0;
  for (const wchar_t c : arg) {
    if (c == L'\\') {
      ++backslashes;
      continue;
    }
    if (c == L'"') backslashes = backslashes * 2 + 1;
    line.append(backslashes, L'\\');
    backslashes = 0;
    line += c;
  }
  line.append(backslashes * 2, L'\\');
  line += L'"';
}

// Everything readable from a pipe until its writer closes it.
std::string drain(HANDLE pipe) {
  std::string bytes;
  std::array<char, 65536> buf{};
  DWORD n = 0;
  while (::ReadFile(pipe, buf.data(), static_cast<DWORD>(buf.size()), &n, nullptr) && n > 0)
    bytes.append(buf.data(), n);
  return bytes;
}

RunOutcome runBinary(const std::vector<std::string>& args, const std::string& cwd) {
  SECURITY_ATTRIBUTES inherit{};
  inherit.nLength = sizeof inherit;
  inherit.bInheritHandle = TRUE;
  HANDLE outRead = nullptr, outWrite = nullptr, errRead = nullptr, errWrite = nullptr;
  if (!::CreatePipe(&outRead, &outWrite, &inherit, 0) ||
      !::CreatePipe(&errRead, &errWrite, &inherit, 0))
    throw std::runtime_error("CreatePipe failed");
  // Only the child's ends are inherited.
  ::SetHandleInformation(outRead, HANDLE_FLAG_INHERIT, 0);
  ::SetHandleInformation(errRead, HANDLE_FLAG_INHERIT, 0);
  HANDLE input = ::CreateFileW(L"NUL", GENERIC_READ, FILE_SHARE_READ | FILE_SHARE_WRITE, &inherit,
                               OPEN_EXISTING, 0, nullptr);

  // A cross build names the program by the build machine's path; the full
  // path of it is what Windows (or wine) opens.
  const std::wstring binary = wide(FILECLERK_BINARY);
  std::array<wchar_t, 32768> full{};
  const DWORD fullLength =
      ::GetFullPathNameW(binary.c_str(), static_cast<DWORD>(full.size()), full.data(), nullptr);
  const std::wstring program =
      fullLength > 0 && fullLength < full.size() ? std::wstring(full.data(), fullLength) : binary;
  std::wstring line;
  appendQuoted(line, program);
  for (const std::string& arg : args) {
    line += L' ';
    appendQuoted(line, wide(arg));
  }

  STARTUPINFOW startup{};
  startup.cb = sizeof startup;
  startup.dwFlags = STARTF_USESTDHANDLES;
  startup.hStdInput = input;
  startup.hStdOutput = outWrite;
  startup.hStdError = errWrite;
  PROCESS_INFORMATION process{};
  const std::wstring folder = wide(cwd);
  const BOOL started =
      ::CreateProcessW(program.c_str(), line.data(), nullptr, nullptr, TRUE, 0, nullptr,
                       folder.empty() ? nullptr : folder.c_str(), &startup, &process);
  ::CloseHandle(outWrite);
  ::CloseHandle(errWrite);
  if (input != INVALID_HANDLE_VALUE) ::CloseHandle(input);
  RunOutcome outcome;
  if (!started) {
    ::CloseHandle(outRead);
    ::CloseHandle(errRead);
    outcome.err = "cannot start " + narrow(program) + " (error " +
                  std::to_string(::GetLastError()) + ")";
    return outcome;
  }
  std::string err;
  std::thread errReader([&] { err = drain(errRead); });
  outcome.out = drain(outRead);
  errReader.join();
  ::WaitForSingleObject(process.hProcess, INFINITE);
  DWORD code = 0;
  if (::GetExitCodeProcess(process.hProcess, &code)) outcome.status = static_cast<int>(code);
  outcome.err = std::move(err);
  ::CloseHandle(process.hThread);
  ::CloseHandle(process.hProcess);
  ::CloseHandle(outRead);
  ::CloseHandle(errRead);
  return outcome;
}

}  // namespace

TempDir::TempDir() {
  std::string base;
  if (const char* tmpdir = std::getenv("TMPDIR"); tmpdir && *tmpdir) {
    base = tmpdir;
  } else {
    std::array<wchar_t, MAX_PATH + 1> buf{};
    const DWORD n = ::GetTempPathW(static_cast<DWORD>(buf.size()), buf.data());
    if (n == 0 || n >= buf.size()) throw std::runtime_error("GetTempPathW failed");
    base = narrow(std::wstring(buf.data(), n));
  }
  while (!base.empty() && (base.back() == '\\' || base.back() == '/')) base.pop_back();
  // A name no other test (in this process or another) has: the process id,
  // the tick count and a counter; CreateDirectoryW fails on one that exists.
  static unsigned counter = 0;
  for (int attempt = 0; attempt < 1000; ++attempt) {
    const std::string candidate = base + "\\fileclerk-test-" +
                                  std::to_string(::GetCurrentProcessId()) + "-" +
                                  std::to_string(::GetTickCount64()) + "-" +
                                  std::to_string(counter++);
    if (::CreateDirectoryW(wide(candidate).c_str(), nullptr)) {
      path_ = candidate;
      return;
    }
    if (::GetLastError() != ERROR_ALREADY_EXISTS) break;
  }
  throw std::runtime_error("cannot make a temporary folder in " + base);
}

RunOutcome runFileclerk(const std::vector<std::string>& args, const std::string& cwd) {
  return runBinary(args, cwd);
}

// Windows has no user without privileges to become; the tests that need
// one are POSIX tests.
RunOutcome runFileclerkAsUser(const std::vector<std::string>& args, const std::string& cwd) {
  return runBinary(args, cwd);
}

std::pair<int, std::string> runCommand(const std::string& command) {
  std::string output;
  FILE* pipe = ::_wpopen(wide(command).c_str(), L"rb");
  if (pipe == nullptr) return {-1, output};
  std::array<char, 4096> buf{};
  std::size_t n = 0;
  while ((n = std::fread(buf.data(), 1, buf.size(), pipe)) > 0) output.append(buf.data(), n);
  return {::_pclose(pipe), output};
}

}  // namespace fileclerk::test
