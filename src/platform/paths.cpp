// The path rules of both styles.
#include "platform/paths.h"

namespace fileclerk {

namespace {

bool isLetter(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }

char upper(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 'a' + 'A') : c; }

// The end of the path component that starts at from (the next separator or
// the end of path).
std::size_t componentEnd(std::string_view path, std::size_t from, PathStyle style) {
  while (from < path.size() && !isPathSeparator(path[from], style)) ++from;
  return from;
}

std::size_t windowsRootLength(std::string_view path) {
  const auto sep = [&](std::size_t i) { return i < path.size() && isPathSeparator(path[i], PathStyle::Windows); };
  if (path.size() >= 2 && isLetter(path[0]) && path[1] == ':') return sep(2) ? 3 : 2;
  if (sep(0) && sep(1)) {
    // "\\?\" and "\\.\" name a device or a long path: what follows is the
    // root of a drive ("\\?\C:\") or a share ("\\?\UNC\server\share\").
    if (path.size() >= 4 && (path[2] == '?' || path[2] == '.') && sep(3)) {
      const std::string_view rest = path.substr(4);
      if (rest.size() >= 2 && isLetter(rest[0]) && rest[1] == ':') return 4 + (sep(6) ? 3 : 2);
      if (rest.size() >= 4 && upper(rest[0]) == 'U' && upper(rest[1]) == 'N' &&
          upper(rest[2]) == 'C' && sep(7)) {
        std::size_t end = componentEnd(path, 8, PathStyle::Windows);
        if (end < path.size()) end = componentEnd(path, end + 1, PathStyle::Windows);
        return end < path.size() ? end + 1 : end;
      }
      return 4;
    }
    // "\\server\share\": the server and the share are the root.
    std::size_t end = componentEnd(path, 2, PathStyle::Windows);
    if (end < path.size()) end = componentEnd(path, end + 1, PathStyle::Windows);
    return end < path.size() ? end + 1 : end;
  }
  return sep(0) ? 1 : 0;
}

}  // namespace

bool isPathSeparator(char c, PathStyle style) {
  return c == '/' || (style == PathStyle::Windows && c == '\\');
}

char preferredSeparator(PathStyle style) { return style == PathStyle::Windows ? '\\' : '/'; }

std::size_t pathRootLength(std::string_view path, PathStyle style) {
  if (style == PathStyle::Windows) return windowsRootLength(path);
  return !path.empty() && path[0] == '/' ? 1 : 0;
}

std::string_view pathNamePart(std::string_view path, PathStyle style) {
  return path.substr(pathDirectoryPart(path, style).size());
}

std::string_view pathDirectoryPart(std::string_view path, PathStyle style) {
  const std::size_t root = pathRootLength(path, style);
  std::size_t end = path.size();
  while (end > root && !isPathSeparator(path[end - 1], style)) --end;
  return path.substr(0, end);
}

std::string withoutTrailingSeparators(std::string_view path, PathStyle style) {
  const std::size_t root = pathRootLength(path, style);
  std::size_t end = path.size();
  while (end > root && end > 1 && isPathSeparator(path[end - 1], style)) --end;
  return std::string(path.substr(0, end));
}

std::string joinPath(std::string_view folder, std::string_view name, PathStyle style) {
  std::string joined(folder);
  if (!joined.empty() && !isPathSeparator(joined.back(), style) &&
      pathRootLength(joined, style) != joined.size())
    joined += preferredSeparator(style);
  joined += name;
  return joined;
}

bool isReservedDeviceName(std::string_view name, PathStyle style) {
  if (style != PathStyle::Windows) return false;
  // The device is named by what comes before the first dot; the system
  // drops trailing spaces and dots, and spaces before the extension.
  std::string_view base = name.substr(0, name.find('.'));
  while (!base.empty() && base.back() == ' ') base.remove_suffix(1);
  std::string up;
  for (char c : base) up += upper(c);
  if (up == "NUL" || up == "CON" || up == "PRN" || up == "AUX") return true;
  if (up.size() == 4 && (up.starts_with("COM") || up.starts_with("LPT")))
    return up[3] >= '1' && up[3] <= '9';
  // "CONIN$" and "CONOUT$" open the console as well.
  return up == "CONIN$" || up == "CONOUT$";
}

}  // namespace fileclerk
