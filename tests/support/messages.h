// Messages as tests look at them: recorded as they come, matched by kind and
// facts, and printed by kind and wording when a test fails.
#pragma once

#include <algorithm>
#include <cstdint>
#include <initializer_list>
#include <ostream>
#include <string>
#include <vector>

#include "base/message.h"

namespace zoetrix {

inline void PrintTo(MessageKind kind, std::ostream* os) {
  *os << kind_name(kind);
}

inline void PrintTo(const Message& message, std::ostream* os) {
  *os << kind_name(message.kind) << " \"" << wording(message) << "\"";
}

}  // namespace zoetrix

namespace fixture {

// Keeps every warning it is given.
struct RecordedWarnings final : zoetrix::WarningSink {
  std::vector<zoetrix::Message> messages;
  void warn(const zoetrix::Message& message) override { messages.push_back(message); }
};

inline std::vector<zoetrix::MessageKind> kinds_of(const std::vector<zoetrix::Message>& messages) {
  std::vector<zoetrix::MessageKind> kinds;
  for (const auto& m : messages)
    kinds.push_back(m.kind);
  return kinds;
}

}  // namespace fixture

namespace fixture {

// A message of `kind` about `subject` with the facts `numbers`.
inline zoetrix::Message message(zoetrix::MessageKind kind, const std::string& subject = {},
                                std::initializer_list<std::int64_t> numbers = {}) {
  zoetrix::Message m(kind, subject);
  std::copy(numbers.begin(), numbers.end(), m.number.begin());
  return m;
}

// The line standard error shows for that message, without its line feed.
inline std::string line_of(zoetrix::MessageKind kind, const std::string& subject = {},
                           std::initializer_list<std::int64_t> numbers = {}) {
  std::string text = zoetrix::wording(message(kind, subject, numbers));
  text.pop_back();
  return text;
}

}  // namespace fixture
