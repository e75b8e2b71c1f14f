#pragma once

#include <deque>
#include <optional>

#include "pc/bios_key.h"

namespace pc {

// The BIOS keyboard buffer: keys typed ahead wait here in order until the program takes them.
// Unlike the PC's 15-key ring it never drops a key, so a long paste arrives whole.
class KeyboardBuffer {
 public:
  void Push(BiosKey key) { keys_.push_back(key); }
  std::optional<BiosKey> Take() {
    if (keys_.empty()) return std::nullopt;
    BiosKey key = keys_.front();
    keys_.pop_front();
    return key;
  }
  bool Empty() const { return keys_.empty(); }
  size_t Size() const { return keys_.size(); }
  void Clear() { keys_.clear(); }

 private:
  std::deque<BiosKey> keys_;
};

}  // namespace pc
