// The way every call that can fail reports it (platform.h): false, with the reason in words in
// `why`, for the caller to decide whether it is fatal.
#pragma once

#include <string>
#include <utility>

namespace core {

[[nodiscard]] inline bool Refuse(std::string reason, std::string& why) {
  why = std::move(reason);
  return false;
}

}  // namespace core
