// Finding zenity and asking it for an error box.
#include "report/zenity_command.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <string_view>

namespace report {

std::string FindOnPath(const std::string& name) {
  const char* path = std::getenv("PATH");
  if (path == nullptr) return {};
  std::string_view folders = path;
  for (;;) {
    const std::size_t end = folders.find(':');
    const std::string_view entry = folders.substr(0, end);
    // An empty entry is the working folder, as for a shell.
    const std::string folder = entry.empty() ? std::string(".") : std::string(entry);
    const std::string candidate = folder + "/" + name;
    struct stat info {};
    if (::stat(candidate.c_str(), &info) == 0 && S_ISREG(info.st_mode) &&
        ::access(candidate.c_str(), X_OK) == 0)
      return candidate;
    if (end == std::string_view::npos) return {};
    folders.remove_prefix(end + 1);
  }
}

std::vector<std::string> ZenityErrorArguments(const std::string& zenity, const std::string& title,
                                              const std::string& text) {
  // Each value travels in one argument of its own, so no character of it is ever taken for
  // an option or for shell syntax.
  return {zenity, "--error", "--no-markup", "--title=" + title, "--text=" + text};
}

}  // namespace report
