// The cue pack of the Windows display language.
#include "shell/language_pack.h"

#ifdef _WIN32
#include <windows.h>
#endif

namespace shell {

namespace {

bool AllOf(const std::string& text, bool upper) {
  for (const char c : text) {
    if (upper ? (c < 'A' || c > 'Z') : (c < 'a' || c > 'z')) return false;
  }
  return true;
}

std::vector<std::string> Split(const std::string& text) {
  std::vector<std::string> parts(1);
  for (const char c : text) {
    if (c == '-' || c == '_') {
      parts.emplace_back();
    } else {
      parts.back() += c;
    }
  }
  return parts;
}

}  // namespace

std::vector<std::string> PackNamesFor(const std::string& tag) {
  // "pt_BR.UTF-8@euro" is pt_BR; "sr-Latn-RS" is sr with the region RS.
  const auto parts = Split(tag.substr(0, tag.find_first_of(".@")));
  const std::string& language = parts.front();
  if (language.size() < 2 || language.size() > 3 || !AllOf(language, false) || language == "en") return {};
  for (const auto& part : parts) {
    if (part.empty()) return {};
  }
  std::vector<std::string> names;
  const std::string& region = parts.back();
  if (parts.size() > 1 && region.size() == 2 && AllOf(region, true)) names.push_back(language + "_" + region);
  names.push_back(language);
  return names;
}

#ifdef _WIN32

namespace {

// The display language, as "de-DE"; empty when Windows cannot name it, and English then speaks.
std::string DisplayLanguage() {
  wchar_t name[LOCALE_NAME_MAX_LENGTH] = L"";
  if (LCIDToLocaleName(MAKELCID(GetUserDefaultUILanguage(), SORT_DEFAULT), name, LOCALE_NAME_MAX_LENGTH, 0) ==
      0) {
    return {};
  }
  std::string tag;
  for (const wchar_t* c = name; *c != L'\0'; ++c) {
    if (*c > 0x7f) return {};  // a language tag is plain ASCII
    tag += static_cast<char>(*c);
  }
  return tag;
}

}  // namespace

bool EnterLanguagePack(std::string& why) {
  for (const auto& name : PackNamesFor(DisplayLanguage())) {
    const DWORD attributes = GetFileAttributesA(name.c_str());
    if (attributes == INVALID_FILE_ATTRIBUTES || (attributes & FILE_ATTRIBUTE_DIRECTORY) == 0) continue;
    if (SetCurrentDirectoryA(name.c_str()) == 0) {
      why = "cannot enter the folder \"" + name + "\": Windows error " + std::to_string(GetLastError());
      return false;
    }
    return true;
  }
  return true;
}

#else

bool EnterLanguagePack(std::string&) { return true; }

#endif

}  // namespace shell
