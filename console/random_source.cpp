#include "console/random_source.h"

#include <bit>
#include <cstring>

namespace console {

void XorshiftRandom::Seed(double seed) {
  // Fold every bit of the seed into the state; xorshift must never start at zero.
  uint64_t bits = std::bit_cast<uint64_t>(seed);
  uint32_t folded = static_cast<uint32_t>(bits) ^ static_cast<uint32_t>(bits >> 32);
  state_ = folded ? folded : 0x2545F491u;
}

float XorshiftRandom::Next() {
  state_ ^= state_ << 13;
  state_ ^= state_ >> 17;
  state_ ^= state_ << 5;
  return static_cast<float>(state_ >> 8) / 16777216.0f;
}

}  // namespace console
