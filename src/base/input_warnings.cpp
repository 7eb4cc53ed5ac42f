/*
 * Wraps another WarningSink for one input. warn() names each message through name(). Without frame
 * naming it passes the message straight on; otherwise it holds one message per kind and counts
 * repeats in more_frames, so flush() is needed once the input is done. set_frame() goes before
 * each frame's warnings.
 */
#include "base/input_warnings.h"

#include <algorithm>
#include <utility>

namespace zoetrix {
namespace {

// Warnings about the input as a whole, not one of its frames.
bool is_about_whole_input(MessageKind kind) {
  return kind == MessageKind::MoreThanOneImage || kind == MessageKind::StrayBytesSkipped ||
         kind == MessageKind::StrayBytesEndFrames || kind == MessageKind::NotAGif ||
         kind == MessageKind::HoldsNoImage || kind == MessageKind::CannotOpenInput ||
         kind == MessageKind::CannotRead || kind == MessageKind::EmptyInput ||
         kind == MessageKind::EndsWithoutTrailer;
}

}  // namespace

InputWarnings::InputWarnings(WarningSink& out, std::string name, bool name_frames)
    : out_(out), name_(std::move(name)), name_frames_(name_frames) {}

void InputWarnings::name(Message& message) const {
  // Kinds not about an input, and messages that already name a subject, are left as they are.
  if (!is_about_input(message.kind) || !message.subject.empty()) return;
  message.subject = name_;
  if (name_frames_ && !is_about_whole_input(message.kind)) message.frame = frame_;
}

void InputWarnings::warn(const Message& message) {
  Message named = message;
  name(named);
  if (!name_frames_) {
    out_.warn(named);
    return;
  }
  // Matched by kind alone, so the held message keeps the first frame's details, and later frames
  // only raise its count.
  const auto same = std::find_if(held_.begin(), held_.end(),
                                 [&](const Message& m) { return m.kind == named.kind; });
  if (same != held_.end()) {
    ++same->more_frames;
  } else {
    held_.push_back(std::move(named));
  }
}

void InputWarnings::flush() {
  for (const Message& message : held_)
    out_.warn(message);
  held_.clear();
}

}  // namespace zoetrix
