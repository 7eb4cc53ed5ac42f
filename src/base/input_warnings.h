// The warnings about one input while it is merged.
//
// Each names the input, and the frame where the input's frames are told
// apart (merging every image). The same warning about several frames of one
// input is said once, when the input is done, with the number of frames
// after the first that gave it.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <vector>

#include "base/message.h"

namespace zoetrix {

class InputWarnings final : public WarningSink {
 public:
  // Passes the warnings on to `out`; `name` is the input as messages show
  // it.
  InputWarnings(WarningSink& out, std::string name, bool name_frames);
  InputWarnings(const InputWarnings&) = delete;
  InputWarnings& operator=(const InputWarnings&) = delete;

  // The frame the warnings from now on are about, counted from 0; none for
  // warnings about the input as a whole.
  void set_frame(std::optional<std::size_t> frame) { frame_ = frame; }

  void warn(const Message& message) override;

  // Gives a message the input's name, and its frame where there is one.
  void name(Message& message) const;

  // Passes on what is held back, in the order it first came.
  void flush();

 private:
  WarningSink& out_;
  std::string name_;
  bool name_frames_;
  std::optional<std::size_t> frame_;
  std::vector<Message> held_;
};

}  // namespace zoetrix
