#include "console/random_source.h"

#include <cstring>

namespace console {

void XorshiftRandom::Seed(double seed) {
  // Seeds are times of day: near one another, with few bits set. A splitmix64 step spreads every
  // bit of the seed over the whole state, so neighbouring seeds start unrelated sequences;
  // xorshift must never start at zero.
  // The seed's bits as they lie in memory (std::bit_cast, which the page's library lacks).
  uint64_t bits = 0;
  static_assert(sizeof bits == sizeof seed);
  std::memcpy(&bits, &seed, sizeof bits);
  uint64_t mixed = bits + 0x9E3779B97F4A7C15ull;
  mixed = (mixed ^ (mixed >> 30)) * 0xBF58476D1CE4E5B9ull;
  mixed = (mixed ^ (mixed >> 27)) * 0x94D049BB133111EBull;
  mixed ^= mixed >> 31;
  const auto state = static_cast<uint32_t>(mixed >> 32);
  state_ = state ? state : 0x2545F491u;
}

float XorshiftRandom::Next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return static_cast<float>(state_ >> 8) / 16777216.0f;
}

}  // namespace console
