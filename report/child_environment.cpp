// The game's own environment variables, left out of the report's children.
#include "report/child_environment.h"

#include <cstdlib>
#include <string>
#include <vector>

namespace report {

namespace {

std::vector<std::string>& Own() {
  static std::vector<std::string> own;
  return own;
}

}  // namespace

void KeepFromChildren(const std::string& variable) {
  for (const std::string& known : Own()) {
    if (known == variable) return;
  }
  Own().push_back(variable);
}

void LeaveOutTheGamesOwn() {
#ifndef _WIN32
  for (const std::string& variable : Own()) ::unsetenv(variable.c_str());
#endif
}

}  // namespace report
