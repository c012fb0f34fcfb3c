// Rng: the generator's own seeded random numbers. The standard library's
// distributions differ between library versions; these do not, so a seed
// gives the same source folder everywhere. Streams are derived from the
// seed and an id (StreamRng), so every entity and every file draws its own
// numbers and the output does not depend on the order threads run in.
#ifndef ORVAN_TOOLS_JVGEN_RNG_H_
#define ORVAN_TOOLS_JVGEN_RNG_H_

#include <cstdint>

namespace orvan {

inline uint64_t SplitMix64(uint64_t* state) {
  uint64_t z = (*state += 0x9E3779B97F4A7C15ull);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ull;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBull;
  return z ^ (z >> 31);
}

// A stream id from the seed and up to three numbers.
inline uint64_t MixIds(uint64_t seed, uint64_t a, uint64_t b = 0, uint64_t c = 0) {
  uint64_t s = seed;
  uint64_t h = SplitMix64(&s);
  for (uint64_t v : {a, b, c}) {
    s = h ^ (v + 0x632BE59BD9B4E019ull);
    h = SplitMix64(&s);
  }
  return h;
}

// xoshiro256**.
class Rng {
 public:
  explicit Rng(uint64_t seed) {
    uint64_t s = seed;
    for (uint64_t& v : s_) v = SplitMix64(&s);
  }

  uint64_t Next() {
    const uint64_t result = Rotl(s_[1] * 5, 7) * 9;
    const uint64_t t = s_[1] << 17;
    s_[2] ^= s_[0];
    s_[3] ^= s_[1];
    s_[1] ^= s_[2];
    s_[0] ^= s_[3];
    s_[2] ^= t;
    s_[3] = Rotl(s_[3], 45);
    return result;
  }

  // 0 <= x < n (n > 0); the bias of 2^64 mod n is far below what matters here.
  uint32_t Below(uint32_t n) { return static_cast<uint32_t>((Next() >> 32) * n >> 32); }
  // lo <= x <= hi.
  int32_t Between(int32_t lo, int32_t hi) {
    return lo + static_cast<int32_t>(Below(static_cast<uint32_t>(hi - lo + 1)));
  }
  // 0 <= x < 1, 53 bits.
  double Unit() { return static_cast<double>(Next() >> 11) * 0x1.0p-53; }
  bool Chance(double p) { return Unit() < p; }
  // 0 <= x < n, small x more likely: x = n * u^power.
  uint32_t Skewed(uint32_t n, int power) {
    double v = 1.0;
    for (int p = 0; p < power; ++p) v *= Unit();
    uint32_t x = static_cast<uint32_t>(v * n);
    return x < n ? x : n - 1;
  }

 private:
  static uint64_t Rotl(uint64_t x, int k) { return (x << k) | (x >> (64 - k)); }
  uint64_t s_[4];
};

// The stream of one entity or file: kind names what it is, index which one.
inline Rng StreamRng(uint64_t seed, uint64_t kind, uint64_t index, uint64_t extra = 0) {
  return Rng(MixIds(seed, kind, index, extra));
}

}  // namespace orvan

#endif  // ORVAN_TOOLS_JVGEN_RNG_H_
