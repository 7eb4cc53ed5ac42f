#include "platform/platform.h"

namespace zoetrix {

// Only a carriage return directly before a line feed is dropped: "a\r\r\n" becomes "a\r\n".
std::string text_mode(std::string raw) {
  if (!raw.empty() && raw.back() == '\x1A') raw.pop_back();
  std::string text;
  text.reserve(raw.size());
  for (std::size_t i = 0; i < raw.size(); ++i) {
    if (raw[i] == '\r' && i + 1 < raw.size() && raw[i + 1] == '\n') continue;
    text.push_back(raw[i]);
  }
  return text;
}

}  // namespace zoetrix
