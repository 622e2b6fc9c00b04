/*
 * Turns a name into a path on disk one component at a time, then hands it to fopen, mkdir or
 * remove. PlatformResolvePath walks the name from the left, and FindComponent looks up each part
 * in the folder resolved so far, so a part must be settled before the next one can be searched.
 * Nothing is cached: each call looks at the disk again.
 */
#include "platform/files.h"

#include <dirent.h>
#include <strings.h>
#include <sys/stat.h>

#include <cerrno>

namespace {

bool IsDirectory(const std::string& path) {
  struct stat st;
  // An empty path stands for the current folder, which is where a relative name starts.
  return stat(path.empty() ? "." : path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

bool Exists(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0;
}

// Finds the entry of folder `dir` whose name equals `component` without
// regard to case. An exact match wins; otherwise the first in sorted order,
// so that the choice does not depend on the folder's listing order.
bool FindComponent(const std::string& dir, const std::string& component, std::string& found) {
  std::string exact = dir.empty() ? component : (dir == "/" ? "/" + component : dir + "/" + component);
  if (Exists(exact)) {
    found = component;
    return true;
  }
  DIR* d = opendir(dir.empty() ? "." : dir.c_str());
  if (!d) return false;
  bool any = false;
  while (dirent* e = readdir(d)) {
    if (strcasecmp(e->d_name, component.c_str()) == 0) {
      // The comparison goes by bytes, so of "Save" and "SAVE" the second is kept.
      if (!any || found.compare(e->d_name) > 0) found = e->d_name;
      any = true;
    }
  }
  closedir(d);
  return any;
}

}  // namespace

std::string PlatformResolvePath(const char* name) {
  std::string in = name ? name : "";
  for (char& c : in)
    if (c == '\\') c = '/';
  std::string out;
  size_t i = 0;
  if (!in.empty() && in[0] == '/') {
    out = "/";
    i = 1;
  }
  bool resolving = true;
  while (i <= in.size()) {
    size_t j = in.find('/', i);
    if (j == std::string::npos) j = in.size();
    std::string comp = in.substr(i, j - i);
    bool last = j == in.size();
    // Doubled and trailing slashes give empty components, which are dropped: "a//b/" comes out as
    // "a/b".
    if (!comp.empty()) {
      std::string actual = comp;
      if (resolving && comp != "." && comp != "..") {
        if (!FindComponent(out, comp, actual)) {
          actual = comp;
          resolving = false;  // nothing below a missing folder can exist
        } else if (!last && !IsDirectory(out.empty() ? actual : (out == "/" ? "/" + actual : out + "/" + actual))) {
          // A plain file in the middle of a path has nothing below it, so the remaining parts are
          // copied as written.
          resolving = false;
        }
      }
      if (!out.empty() && out != "/") out += '/';
      out += actual;
    }
    i = j + 1;
  }
  return out;
}

FILE* PlatformOpenFile(const char* name, const char* mode) {
  if (!name || !*name) return nullptr;
  return std::fopen(PlatformResolvePath(name).c_str(), mode);
}

int PlatformMakeDirectory(const char* name) {
  if (!name || !*name) return 0;
  return mkdir(PlatformResolvePath(name).c_str(), 0777) == 0 ? 1 : 0;
}

int PlatformRemoveFile(const char* name) {
  if (!name || !*name) return 0;
  return std::remove(PlatformResolvePath(name).c_str()) == 0 ? 1 : 0;
}
