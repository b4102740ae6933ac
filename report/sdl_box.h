// SDL's own modal box with one OK button, which Return and Escape press.
#pragma once

#include <string>

namespace report {

// Returns once the box has been closed; false, with SDL's reason, when it could not be shown.
[[nodiscard]] bool ShowSdlBox(const std::string& title, const std::string& text, std::string& why);

}  // namespace report
