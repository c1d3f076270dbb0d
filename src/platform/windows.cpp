// The platform layer on Windows: the UTF-16 ("W") calls of the system, with
// every name converted from and to UTF-8 here; descriptors of the C runtime
// that wrap handles, always in binary mode; CNG (bcrypt) for SHA-256.
#include "platform/platform.h"
#include "platform/paths.h"

#ifndef WIN32_LEAN_AND_MEAN
#define WIN32_LEAN_AND_MEAN
#endif
#ifndef NOMINMAX
#define NOMINMAX
#endif
#include <windows.h>
#include <bcrypt.h>
#include <fcntl.h>
#include <io.h>
#include <shellapi.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstdlib>
#include <cstring>
#include <limits>
#include <thread>
#include <utility>

namespace fileclerk {

PathStyle systemPathStyle() { return PathStyle::Windows; }

namespace platform {

namespace {

// ---- UTF-8 and UTF-16 -------------------------------------------------------

std::wstring wide(std::string_view text) {
  if (text.empty()) return {};
  const int n = ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0);
  if (n <= 0) return {};
  std::wstring out(static_cast<std::size_t>(n), L'\0');
  ::MultiByteToWideChar(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n);
  return out;
}

std::string narrow(std::wstring_view text) {
  if (text.empty()) return {};
  const int n = ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), nullptr, 0,
                                      nullptr, nullptr);
  if (n <= 0) return {};
  std::string out(static_cast<std::size_t>(n), '\0');
  ::WideCharToMultiByte(CP_UTF8, 0, text.data(), static_cast<int>(text.size()), out.data(), n, nullptr,
                        nullptr);
  return out;
}

// The name as the W calls take it. A path too long for the plain form gets
// the "\\?\" prefix, which takes only absolute paths with backslashes.
std::wstring widePath(const std::string& path) {
  std::wstring name = wide(path.empty() ? std::string(".") : path);
  if (name.size() < MAX_PATH - 12 || name.starts_with(L"\\\\?\\")) return name;
  const DWORD need = ::GetFullPathNameW(name.c_str(), 0, nullptr, nullptr);
  if (need == 0) return name;
  std::wstring full(need, L'\0');
  const DWORD got = ::GetFullPathNameW(name.c_str(), need, full.data(), nullptr);
  if (got == 0 || got >= need) return name;
  full.resize(got);
  if (full.starts_with(L"\\\\")) return L"\\\\?\\UNC\\" + full.substr(2);
  return L"\\\\?\\" + full;
}

// ---- Errors -----------------------------------------------------------------

void setErrno(DWORD code, bool onPipe = false) { errno = errnoOfWindowsError(code, onPipe); }

HANDLE handleOf(int fd) { return reinterpret_cast<HANDLE>(::_get_osfhandle(fd)); }

bool isPipe(HANDLE h) { return ::GetFileType(h) == FILE_TYPE_PIPE; }

// A descriptor of the C runtime that owns h (binary, as every descriptor
// of the program is); -1, with h closed, when none can be had.
int descriptorOf(HANDLE h, int flags) {
  if (h == INVALID_HANDLE_VALUE) {
    setErrno(::GetLastError());
    return -1;
  }
  const int fd = ::_open_osfhandle(reinterpret_cast<intptr_t>(h), flags | _O_BINARY | _O_NOINHERIT);
  if (fd < 0) {
    ::CloseHandle(h);
    errno = EMFILE;
  }
  return fd;
}

constexpr DWORD kShareAll = FILE_SHARE_READ | FILE_SHARE_WRITE | FILE_SHARE_DELETE;

// ---- File facts -------------------------------------------------------------

// 100-nanosecond steps since 1601 into seconds and nanoseconds since 1970.
void setTime(const FILETIME& time, FileInfo& info) {
  const std::int64_t steps = static_cast<std::int64_t>((static_cast<std::uint64_t>(time.dwHighDateTime) << 32) |
                                                       time.dwLowDateTime) -
                             116444736000000000LL;
  std::int64_t seconds = steps / 10'000'000;
  std::int64_t rest = steps % 10'000'000;
  if (rest < 0) {
    rest += 10'000'000;
    --seconds;
  }
  info.modifiedSeconds = seconds;
  info.modifiedNanoseconds = rest * 100;
}

Kind kindOfAttributes(DWORD attributes) {
  if ((attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) return Kind::Link;
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) != 0) return Kind::Folder;
  if ((attributes & FILE_ATTRIBUTE_DEVICE) != 0) return Kind::Other;
  return Kind::Regular;
}

bool statHandle(HANDLE h, FileInfo& info, bool linkItself) {
  info = FileInfo{};
  switch (::GetFileType(h)) {
    case FILE_TYPE_DISK: break;
    case FILE_TYPE_PIPE: info.kind = Kind::Pipe; return true;
    case FILE_TYPE_UNKNOWN:
      if (::GetLastError() != NO_ERROR) {
        setErrno(::GetLastError());
        return false;
      }
      info.kind = Kind::Other;
      return true;
    default: info.kind = Kind::Other; return true;  // a console, the null device, a port
  }
  BY_HANDLE_FILE_INFORMATION facts{};
  if (!::GetFileInformationByHandle(h, &facts)) {
    setErrno(::GetLastError());
    return false;
  }
  info.kind = kindOfAttributes(facts.dwFileAttributes);
  // A reparse point that was followed is what it points to.
  if (!linkItself && info.kind == Kind::Link)
    info.kind = (facts.dwFileAttributes & FILE_ATTRIBUTE_DIRECTORY) != 0 ? Kind::Folder : Kind::Regular;
  info.size = (static_cast<std::uint64_t>(facts.nFileSizeHigh) << 32) | facts.nFileSizeLow;
  setTime(facts.ftLastWriteTime, info);
  info.id.volume = facts.dwVolumeSerialNumber;
  info.id.index = (static_cast<std::uint64_t>(facts.nFileIndexHigh) << 32) | facts.nFileIndexLow;
  // The 128-bit identity where the file system has one (ReFS): the 64-bit
  // index alone may be shared there.
  FILE_ID_INFO id{};
  if (::GetFileInformationByHandleEx(h, FileIdInfo, &id, sizeof id)) {
    std::uint64_t low = 0;
    std::uint64_t high = 0;
    static_assert(sizeof id.FileId.Identifier == 16);
    std::memcpy(&low, id.FileId.Identifier, 8);
    std::memcpy(&high, id.FileId.Identifier + 8, 8);
    if (low != 0 || high != 0) {
      info.id.volume = id.VolumeSerialNumber;
      info.id.index = low;
      info.id.indexHigh = high;
    }
  }
  info.permissions = (facts.dwFileAttributes & FILE_ATTRIBUTE_READONLY) != 0 ? 0444u : 0666u;
  return true;
}

HANDLE openForFacts(const std::wstring& name, bool followLinks) {
  return ::CreateFileW(name.c_str(), FILE_READ_ATTRIBUTES, kShareAll, nullptr, OPEN_EXISTING,
                       FILE_FLAG_BACKUP_SEMANTICS | (followLinks ? 0 : FILE_FLAG_OPEN_REPARSE_POINT),
                       nullptr);
}

bool statWide(const std::string& path, FileInfo& info, bool followLinks) {
  // A device name is never opened to be looked at: a port may answer late.
  const std::string_view last = pathNamePart(path);
  if (isReservedDeviceName(last)) {
    // One device is one file wherever it is named ("NUL", "C:\x\nul.txt"):
    // its identity is its name, on a volume of no disk.
    info = FileInfo{};
    info.kind = Kind::Other;
    info.id.volume = std::numeric_limits<std::uint64_t>::max();
    info.id.index = 14695981039346656037ull;
    for (char c : last.substr(0, last.find('.'))) {
      if (c == ' ') break;
      info.id.index = (info.id.index ^ static_cast<unsigned char>(c >= 'a' && c <= 'z' ? c - 'a' + 'A' : c)) *
                      1099511628211ull;
    }
    return true;
  }
  const std::wstring name = widePath(path);
  const HANDLE h = openForFacts(name, followLinks);
  // Reading a file's attributes is allowed whoever holds it open; a file
  // whose identity cannot be had is not taken for any other.
  if (h == INVALID_HANDLE_VALUE) {
    setErrno(::GetLastError());
    return false;
  }
  const bool ok = statHandle(h, info, !followLinks);
  ::CloseHandle(h);
  return ok;
}

// ---- The console ------------------------------------------------------------

UINT savedOutputCodePage = 0;

void restoreConsole() {
  if (savedOutputCodePage != 0) ::SetConsoleOutputCP(savedOutputCodePage);
}

// Ctrl+C and a closed console window end the process without its exit
// functions: the console gets its code page back here, and the ending goes
// on as it would.
BOOL WINAPI restoreOnBreak(DWORD) {
  restoreConsole();
  return FALSE;
}

// ---- SHA-256 ----------------------------------------------------------------

// The algorithm's provider, opened once for the process; its hashes are made
// on any thread.
BCRYPT_ALG_HANDLE sha256Provider() {
  static const BCRYPT_ALG_HANDLE provider = [] {
    BCRYPT_ALG_HANDLE alg = nullptr;
    if (!BCRYPT_SUCCESS(::BCryptOpenAlgorithmProvider(&alg, BCRYPT_SHA256_ALGORITHM, nullptr, 0)))
      return static_cast<BCRYPT_ALG_HANDLE>(nullptr);
    return alg;
  }();
  return provider;
}

std::atomic<unsigned> uniqueCounter{0};

// The six characters that make a name unique, different at each try.
std::string uniqueSuffix() {
  static constexpr char kLetters[] = "abcdefghijklmnopqrstuvwxyz0123456789";
  std::uint64_t seed = (static_cast<std::uint64_t>(::GetCurrentProcessId()) << 32) ^ ::GetTickCount64() ^
                       (static_cast<std::uint64_t>(uniqueCounter.fetch_add(1)) * 0x9E3779B97F4A7C15ull);
  std::string suffix;
  for (int i = 0; i < 6; ++i) {
    seed ^= seed >> 29;
    seed *= 0xBF58476D1CE4E5B9ull;
    suffix += kLetters[seed % 36];
  }
  return suffix;
}

// A new file named stem and six characters, made with flags; the name it
// got in stem.
int createUniqueWith(std::string& stem, DWORD access, DWORD flags) {
  for (int attempt = 0; attempt < 100; ++attempt) {
    const std::string name = stem + uniqueSuffix();
    const HANDLE h = ::CreateFileW(widePath(name).c_str(), access, kShareAll, nullptr, CREATE_NEW, flags, nullptr);
    if (h != INVALID_HANDLE_VALUE) {
      stem = name;
      return descriptorOf(h, _O_RDWR);
    }
    const DWORD code = ::GetLastError();
    if (code != ERROR_FILE_EXISTS && code != ERROR_ALREADY_EXISTS) {
      setErrno(code);
      return -1;
    }
  }
  errno = EEXIST;
  return -1;
}

std::string entryPath(const std::string& folder, const std::string& name) { return joinPath(folder, name); }

}  // namespace

// ---- Start-up ---------------------------------------------------------------

void startUp() {
  // Every descriptor binary, the standard ones included: one LF byte stays
  // one LF byte.
  _fmode = _O_BINARY;
  for (int fd = 0; fd <= 2; ++fd) ::_setmode(fd, _O_BINARY);
  // No dialog box for a drive without a disk: the call fails, and the run
  // says so.
  ::SetErrorMode(SEM_FAILCRITICALERRORS | SEM_NOOPENFILEERRORBOX);
  // The console shows the UTF-8 that the program writes, for this run.
  const UINT current = ::GetConsoleOutputCP();
  if (current != 0 && current != CP_UTF8 && ::SetConsoleOutputCP(CP_UTF8)) {
    savedOutputCodePage = current;
    std::atexit(restoreConsole);
    ::SetConsoleCtrlHandler(restoreOnBreak, TRUE);
  }
}

std::vector<std::string> arguments(int, char**) {
  // argv holds the arguments in the ANSI code page, where a name outside it
  // is lost: the UTF-16 command line holds them all.
  std::vector<std::string> args;
  int count = 0;
  LPWSTR* list = ::CommandLineToArgvW(::GetCommandLineW(), &count);
  if (list == nullptr) return args;
  for (int i = 1; i < count; ++i) args.push_back(narrow(list[i]));
  ::LocalFree(list);
  return args;
}

// ---- Files ------------------------------------------------------------------

int openRegular(const std::string& path) {
  // A device name ("NUL", "COM1.MSG") is no file, whatever folder it is in.
  if (isReservedDeviceName(pathNamePart(path))) {
    errno = EINVAL;
    return -1;
  }
  const HANDLE h = ::CreateFileW(widePath(path).c_str(), GENERIC_READ, kShareAll, nullptr, OPEN_EXISTING,
                                 FILE_FLAG_BACKUP_SEMANTICS, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    setErrno(::GetLastError());
    return -1;
  }
  FileInfo info;
  if (!statHandle(h, info, false) || !info.regular()) {
    ::CloseHandle(h);
    errno = EINVAL;  // there, but no file to read
    return -1;
  }
  return descriptorOf(h, _O_RDONLY);
}

bool statPath(const std::string& path, FileInfo& info, bool followLinks) {
  return statWide(path, info, followLinks);
}

bool statDescriptor(int fd, FileInfo& info) {
  const HANDLE h = handleOf(fd);
  if (h == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return false;
  }
  return statHandle(h, info, false);
}

std::int64_t readSome(int fd, void* buffer, std::size_t n) {
  const HANDLE h = handleOf(fd);
  DWORD got = 0;
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
  if (::ReadFile(h, buffer, want, &got, nullptr)) return got;
  const DWORD code = ::GetLastError();
  // A pipe whose writer went away has simply ended.
  if (code == ERROR_BROKEN_PIPE || code == ERROR_HANDLE_EOF) return 0;
  setErrno(code);
  return -1;
}

std::int64_t readAt(int fd, void* buffer, std::size_t n, std::uint64_t offset) {
  // No file reaches that far: a read there finds nothing.
  if (offset > static_cast<std::uint64_t>(std::numeric_limits<std::int64_t>::max())) return 0;
  const HANDLE h = handleOf(fd);
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD got = 0;
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
  if (::ReadFile(h, buffer, want, &got, &at)) return got;
  const DWORD code = ::GetLastError();
  if (code == ERROR_HANDLE_EOF) return 0;
  setErrno(code);
  return -1;
}

std::int64_t writeSome(int fd, const void* buffer, std::size_t n) {
  const HANDLE h = handleOf(fd);
  if (h == INVALID_HANDLE_VALUE) {
    errno = EBADF;
    return -1;
  }
  DWORD put = 0;
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
  if (::WriteFile(h, buffer, want, &put, nullptr)) return put;
  setErrno(::GetLastError(), isPipe(h));
  return -1;
}

std::int64_t writeAt(int fd, const void* buffer, std::size_t n, std::uint64_t offset) {
  const HANDLE h = handleOf(fd);
  OVERLAPPED at{};
  at.Offset = static_cast<DWORD>(offset & 0xFFFFFFFFu);
  at.OffsetHigh = static_cast<DWORD>(offset >> 32);
  DWORD put = 0;
  const DWORD want = static_cast<DWORD>(std::min<std::size_t>(n, 1u << 30));
  if (::WriteFile(h, buffer, want, &put, &at)) return put;
  setErrno(::GetLastError());
  return -1;
}

bool closeFile(int fd) { return ::_close(fd) == 0; }

int openOutput(const std::string& path, OutputMode mode) {
  // Appending asks for adding only: every write then goes to the end.
  DWORD access = mode.append ? (FILE_APPEND_DATA | SYNCHRONIZE | FILE_READ_ATTRIBUTES) : GENERIC_WRITE;
  if (mode.readable) access |= GENERIC_READ;
  const HANDLE h = ::CreateFileW(widePath(path).c_str(), access, kShareAll, nullptr,
                                 mode.exclusive ? CREATE_NEW : OPEN_ALWAYS, FILE_ATTRIBUTE_NORMAL, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    setErrno(::GetLastError());
    return -1;
  }
  if (mode.truncate && ::GetFileType(h) == FILE_TYPE_DISK) {
    LARGE_INTEGER zero{};
    if (!::SetFilePointerEx(h, zero, nullptr, FILE_BEGIN) || !::SetEndOfFile(h)) {
      setErrno(::GetLastError());
      ::CloseHandle(h);
      return -1;
    }
  }
  return descriptorOf(h, mode.readable ? _O_RDWR : _O_WRONLY);
}

int createUnique(std::string& stem) {
  return createUniqueWith(stem, GENERIC_READ | GENERIC_WRITE, FILE_ATTRIBUTE_NORMAL);
}

int createScratch(std::string& stem) {
  // Windows removes no open file from its folder: the file goes when it is
  // closed, or when the process ends however it ends.
  return createUniqueWith(stem, GENERIC_READ | GENERIC_WRITE | DELETE,
                          FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE);
}

std::string temporaryFolder() {
  std::wstring buffer(MAX_PATH + 1, L'\0');
  const DWORD n = ::GetTempPathW(static_cast<DWORD>(buffer.size()), buffer.data());
  if (n == 0 || n > buffer.size()) return ".";
  buffer.resize(n);
  return narrow(buffer);
}

unsigned newFilePermissions() { return 0666; }

void setPermissions(int, unsigned) {}

bool removeFile(const std::string& path) {
  if (::DeleteFileW(widePath(path).c_str())) return true;
  setErrno(::GetLastError());
  return false;
}

bool renameFile(const std::string& from, const std::string& to) {
  if (::MoveFileExW(widePath(from).c_str(), widePath(to).c_str(), MOVEFILE_REPLACE_EXISTING)) return true;
  setErrno(::GetLastError());
  return false;
}

int makeFolder(const std::string& path) {
  if (::CreateDirectoryW(widePath(path).c_str(), nullptr)) return 0;
  setErrno(::GetLastError());
  return -1;
}

std::optional<std::string> resolvedPath(const std::string& path) {
  const HANDLE h = openForFacts(widePath(path), true);
  if (h == INVALID_HANDLE_VALUE) {
    setErrno(::GetLastError());
    return std::nullopt;
  }
  std::wstring name(MAX_PATH, L'\0');
  DWORD n = ::GetFinalPathNameByHandleW(h, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
  if (n >= name.size()) {
    name.resize(n + 1);
    n = ::GetFinalPathNameByHandleW(h, name.data(), static_cast<DWORD>(name.size()), FILE_NAME_NORMALIZED);
  }
  const DWORD code = ::GetLastError();
  ::CloseHandle(h);
  if (n == 0 || n >= name.size()) {
    setErrno(code);
    return std::nullopt;
  }
  name.resize(n);
  // "\\?\C:\..." and "\\?\UNC\server\..." as a user writes them.
  if (name.starts_with(L"\\\\?\\UNC\\"))
    name = L"\\\\" + name.substr(8);
  else if (name.starts_with(L"\\\\?\\"))
    name = name.substr(4);
  return narrow(name);
}

std::string currentFolder() {
  const DWORD need = ::GetCurrentDirectoryW(0, nullptr);
  if (need == 0) return {};
  std::wstring name(need, L'\0');
  const DWORD n = ::GetCurrentDirectoryW(need, name.data());
  if (n == 0 || n >= need) return {};
  name.resize(n);
  return narrow(name);
}

bool utcParts(std::time_t seconds, std::tm& parts) { return ::gmtime_s(&parts, &seconds) == 0; }

long processId() { return static_cast<long>(::GetCurrentProcessId()); }

int availableCores() {
  DWORD_PTR process = 0, system = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0) {
    int count = 0;
    for (DWORD_PTR mask = process; mask != 0; mask &= mask - 1) ++count;
    return count;
  }
  const unsigned count = std::thread::hardware_concurrency();
  return count > 0 ? static_cast<int>(count) : 1;
}

// ---- Stopping a run ---------------------------------------------------------

namespace {

std::atomic<int> stopsSeen{0};

// Ctrl+C, Ctrl+Break and a closed console window: the first is noted and
// the run stops after its file; a second one ends the process as the
// system would (the handler after this one gives the console its code page
// back).
BOOL WINAPI noteStop(DWORD) { return stopsSeen.fetch_add(1) == 0 ? TRUE : FALSE; }

}  // namespace

void catchStopSignals() { ::SetConsoleCtrlHandler(noteStop, TRUE); }

bool stopRequested() { return stopsSeen.load() != 0; }

void endByStopSignal() {
  if (stopsSeen.load() == 0) return;
  // The exit status of a process that Ctrl+C ended; exit() runs the exit
  // functions, which give the console its code page back.
  std::exit(static_cast<int>(0xC000013Au));
}

// ---- Folders ----------------------------------------------------------------

namespace {

// Whether path names a folder (through a link or a junction only when
// followLinks); errno says why not.
bool isFolderAt(const std::string& path, bool followLinks) {
  const DWORD attributes = ::GetFileAttributesW(widePath(path).c_str());
  if (attributes == INVALID_FILE_ATTRIBUTES) {
    setErrno(::GetLastError());
    return false;
  }
  if (!followLinks && (attributes & FILE_ATTRIBUTE_REPARSE_POINT) != 0) {
    errno = ELOOP;
    return false;
  }
  if ((attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) {
    errno = ENOTDIR;
    return false;
  }
  return true;
}

}  // namespace

void Folder::close() {
  if (lock_ != -1) {
    const HANDLE mutex = reinterpret_cast<HANDLE>(lock_);
    ::ReleaseMutex(mutex);
    ::CloseHandle(mutex);
    lock_ = -1;
  }
  fd_ = -1;
}

Folder Folder::open(const std::string& path) {
  Folder folder;
  const std::string name = path.empty() ? std::string(".") : path;
  if (!isFolderAt(name, true)) return folder;
  folder.fd_ = 0;
  folder.path_ = name;
  return folder;
}

Folder Folder::child(const std::string& name) const {
  Folder folder;
  if (fd_ < 0) {
    errno = EBADF;
    return folder;
  }
  const std::string path = entryPath(path_, name);
  // A link or a junction to a folder is not followed.
  if (!isFolderAt(path, false)) return folder;
  folder.fd_ = 0;
  folder.path_ = path;
  return folder;
}

Folder Folder::parent() const {
  Folder folder;
  if (fd_ < 0) {
    errno = EBADF;
    return folder;
  }
  folder.fd_ = 0;
  folder.path_ = entryPath(path_, "..");
  return folder;
}

bool Folder::info(FileInfo& info) const {
  if (fd_ < 0) {
    errno = EBADF;
    return false;
  }
  return statWide(path_, info, true);
}

bool Folder::statEntry(const std::string& name, FileInfo& info, bool followLinks) const {
  return statWide(entryPath(path_, name), info, followLinks);
}

int Folder::openEntry(const std::string& name) const {
  const HANDLE h = ::CreateFileW(widePath(entryPath(path_, name)).c_str(), GENERIC_READ, kShareAll, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    setErrno(::GetLastError());
    return -1;
  }
  FileInfo info;
  if (statHandle(h, info, true) && info.kind == Kind::Link) {
    ::CloseHandle(h);
    errno = ELOOP;  // a link is not followed
    return -1;
  }
  return descriptorOf(h, _O_RDONLY);
}

int Folder::createEntry(const std::string& name, bool readable, unsigned) const {
  // CREATE_NEW fails on anything of that name, a link included.
  const HANDLE h = ::CreateFileW(widePath(entryPath(path_, name)).c_str(),
                                 GENERIC_WRITE | (readable ? GENERIC_READ : 0), kShareAll, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_NORMAL, nullptr);
  return descriptorOf(h, readable ? _O_RDWR : _O_WRONLY);
}

int Folder::appendEntry(const std::string& name) const {
  const HANDLE h = ::CreateFileW(widePath(entryPath(path_, name)).c_str(),
                                 FILE_APPEND_DATA | SYNCHRONIZE | FILE_READ_ATTRIBUTES, kShareAll, nullptr,
                                 OPEN_EXISTING, FILE_FLAG_OPEN_REPARSE_POINT, nullptr);
  if (h == INVALID_HANDLE_VALUE) {
    setErrno(::GetLastError());
    return -1;
  }
  FileInfo info;
  if (statHandle(h, info, true) && info.kind == Kind::Link) {
    ::CloseHandle(h);
    errno = ELOOP;
    return -1;
  }
  return descriptorOf(h, _O_WRONLY | _O_APPEND);
}

int Folder::createScratch(const std::string& name) const {
  const HANDLE h = ::CreateFileW(widePath(entryPath(path_, name)).c_str(), GENERIC_READ | GENERIC_WRITE | DELETE,
                                 kShareAll, nullptr, CREATE_NEW,
                                 FILE_ATTRIBUTE_TEMPORARY | FILE_FLAG_DELETE_ON_CLOSE, nullptr);
  return descriptorOf(h, _O_RDWR);
}

bool Folder::removeEntry(const std::string& name) const { return removeFile(entryPath(path_, name)); }

bool Folder::replaceEntry(const std::string& from, const std::string& to) const {
  // One call: a file removed first would keep its name until every handle
  // on it is closed, and the rename would find it in the way.
  return renameEntry(from, to);
}

bool Folder::renameEntry(const std::string& from, const std::string& to, const Folder* into) const {
  return renameFile(entryPath(path_, from), entryPath(into != nullptr ? into->path_ : path_, to));
}

Folder::LockResult Folder::tryLock() {
  if (lock_ != -1) return LockResult::Held;
  // A folder handle takes no lock of its own on Windows, and a lock file
  // would be a file in the folder: the lock is a mutex of the system named
  // after the folder's resolved path, which goes with the process however
  // it ends.
  const std::optional<std::string> resolved = resolvedPath(path_);
  if (!resolved) return LockResult::Failed;
  std::string key;
  for (char c : *resolved) key += (c >= 'a' && c <= 'z') ? static_cast<char>(c - 'a' + 'A') : c;
  Sha256Context digest;
  digest.update(key.data(), key.size());
  Sha256Digest bytes{};
  if (!digest.finish(bytes)) return LockResult::Failed;
  static constexpr char kHex[] = "0123456789abcdef";
  std::wstring name = L"Global\\fileclerk-folder-";
  for (std::uint8_t b : bytes) {
    name += static_cast<wchar_t>(kHex[b >> 4]);
    name += static_cast<wchar_t>(kHex[b & 0x0F]);
  }
  HANDLE mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
  if (mutex == nullptr) {
    name.replace(0, 6, L"Local");
    mutex = ::CreateMutexW(nullptr, FALSE, name.c_str());
  }
  if (mutex == nullptr) return LockResult::Failed;
  switch (::WaitForSingleObject(mutex, 0)) {
    case WAIT_OBJECT_0:
    case WAIT_ABANDONED:  // a run that ended without letting go
      lock_ = reinterpret_cast<std::intptr_t>(mutex);
      return LockResult::Held;
    case WAIT_TIMEOUT: ::CloseHandle(mutex); return LockResult::Busy;
    default: ::CloseHandle(mutex); return LockResult::Failed;
  }
}

namespace {

struct Listing {
  HANDLE find = INVALID_HANDLE_VALUE;
  WIN32_FIND_DATAW data{};
  bool pending = false;  // data holds an entry not handed on yet
};

}  // namespace

FolderReader::FolderReader(const Folder& folder) {
  if (folder.fd_ < 0) {
    error_ = EBADF;
    return;
  }
  auto* listing = new Listing;
  const std::wstring pattern = widePath(joinPath(folder.path_, "*"));
  listing->find = ::FindFirstFileExW(pattern.c_str(), FindExInfoBasic, &listing->data, FindExSearchNameMatch,
                                     nullptr, FIND_FIRST_EX_LARGE_FETCH);
  if (listing->find == INVALID_HANDLE_VALUE) {
    const DWORD code = ::GetLastError();
    // The root of a drive without entries has not even "." and "..".
    if (code != ERROR_FILE_NOT_FOUND) {
      setErrno(code);
      error_ = errno;
      delete listing;
      return;
    }
  } else {
    listing->pending = true;
  }
  state_ = listing;
}

FolderReader::~FolderReader() {
  auto* listing = static_cast<Listing*>(state_);
  if (listing == nullptr) return;
  if (listing->find != INVALID_HANDLE_VALUE) ::FindClose(listing->find);
  delete listing;
}

bool FolderReader::next(FolderEntry& entry) {
  auto* listing = static_cast<Listing*>(state_);
  if (listing == nullptr || listing->find == INVALID_HANDLE_VALUE) return false;
  for (;;) {
    if (!listing->pending) {
      if (!::FindNextFileW(listing->find, &listing->data)) {
        const DWORD code = ::GetLastError();
        if (code != ERROR_NO_MORE_FILES) {
          setErrno(code);
          error_ = errno;
        }
        return false;
      }
    }
    listing->pending = false;
    const std::wstring_view name = listing->data.cFileName;
    if (name == L"." || name == L"..") continue;
    entry.name = narrow(name);
    entry.kind = kindOfAttributes(listing->data.dwFileAttributes);
    return true;
  }
}

// ---- Terminal ---------------------------------------------------------------

bool isTerminal(int fd) {
  // A console only: the null device and other character devices are none.
  DWORD mode = 0;
  return ::GetConsoleMode(handleOf(fd), &mode) != 0;
}

std::size_t terminalWidth(int fd) {
  CONSOLE_SCREEN_BUFFER_INFO screen{};
  if (!::GetConsoleScreenBufferInfo(handleOf(fd), &screen)) return 0;
  const int width = screen.srWindow.Right - screen.srWindow.Left + 1;
  return width > 0 ? static_cast<std::size_t>(width) : 0;
}

void enableControlSequences(int fd) {
  const HANDLE h = handleOf(fd);
  DWORD mode = 0;
  if (::GetConsoleMode(h, &mode)) ::SetConsoleMode(h, mode | ENABLE_VIRTUAL_TERMINAL_PROCESSING);
}

// ---- SHA-256 ----------------------------------------------------------------

Sha256Context::Sha256Context() {
  const BCRYPT_ALG_HANDLE provider = sha256Provider();
  BCRYPT_HASH_HANDLE hash = nullptr;
  ok_ = provider != nullptr && BCRYPT_SUCCESS(::BCryptCreateHash(provider, &hash, nullptr, 0, nullptr, 0, 0));
  state_ = ok_ ? hash : nullptr;
}

Sha256Context::~Sha256Context() {
  if (state_ != nullptr) ::BCryptDestroyHash(static_cast<BCRYPT_HASH_HANDLE>(state_));
}

void Sha256Context::update(const void* bytes, std::size_t n) {
  const auto* at = static_cast<const unsigned char*>(bytes);
  while (ok_ && n > 0) {
    const ULONG part = static_cast<ULONG>(std::min<std::size_t>(n, 1u << 30));
    ok_ = BCRYPT_SUCCESS(::BCryptHashData(static_cast<BCRYPT_HASH_HANDLE>(state_),
                                          const_cast<PUCHAR>(at), part, 0));
    at += part;
    n -= part;
  }
}

bool Sha256Context::finish(Sha256Digest& digest) {
  ok_ = ok_ && BCRYPT_SUCCESS(::BCryptFinishHash(static_cast<BCRYPT_HASH_HANDLE>(state_), digest.data(),
                                                 static_cast<ULONG>(digest.size()), 0));
  return ok_;
}

}  // namespace platform
}  // namespace fileclerk
