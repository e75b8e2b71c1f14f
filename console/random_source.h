#pragma once

#include <cstdint>

namespace console {

// Where RandomUnit draws from; tests supply their own sequence.
class RandomSource {
 public:
  virtual ~RandomSource() = default;
  virtual void Seed(double seed) = 0;
  // Uniform in [0, 1), single precision.
  virtual float Next() = 0;
};

// A small, well-known generator: xorshift32, whose top 24 bits make an exact single-precision
// fraction, so 1.0 is never returned.
class XorshiftRandom : public RandomSource {
 public:
  void Seed(double seed) override;
  float Next() override;

 private:
  uint32_t state_ = 0x2545F491u;
};

}  // namespace console
