#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <string_view>

namespace tovrin_base {

namespace detail {

// SipHash with `compression_rounds` rounds per 8-byte block and `finalization_rounds` at the end,
// fed in pieces of any size: feeding "ab" then "c" gives what feeding "abc" gives.
template <int compression_rounds, int finalization_rounds>
class SipHasher {
 public:
  SipHasher(std::uint64_t key0, std::uint64_t key1)
      : v0_(key0 ^ 0x736f6d6570736575ULL),
        v1_(key1 ^ 0x646f72616e646f6dULL),
        v2_(key0 ^ 0x6c7967656e657261ULL),
        v3_(key1 ^ 0x7465646279746573ULL) {}

  void write(std::string_view bytes) {
    length_ += bytes.size();
    while (!bytes.empty()) {
      pending_[pending_count_++] = static_cast<std::uint8_t>(bytes.front());
      bytes.remove_prefix(1);
      if (pending_count_ == 8) {
        compress(load_little_endian(pending_.data()));
        pending_count_ = 0;
      }
      // Whole blocks straight from the input once nothing is pending.
      while (pending_count_ == 0 && bytes.size() >= 8) {
        compress(load_little_endian(reinterpret_cast<const std::uint8_t*>(bytes.data())));
        bytes.remove_prefix(8);
      }
    }
  }

  // The 64-bit hash of everything fed so far; the hasher can be fed further afterwards.
  [[nodiscard]] std::uint64_t finish() const {
    SipHasher copy = *this;
    std::uint64_t last = static_cast<std::uint64_t>(length_ & 0xff) << 56;
    for (std::size_t index = 0; index < copy.pending_count_; ++index) {
      last |= static_cast<std::uint64_t>(copy.pending_[index]) << (8 * index);
    }
    copy.compress(last);
    copy.v2_ ^= 0xff;
    for (int round = 0; round < finalization_rounds; ++round) copy.round();
    return copy.v0_ ^ copy.v1_ ^ copy.v2_ ^ copy.v3_;
  }

 private:
  static std::uint64_t rotate(std::uint64_t value, int bits) { return (value << bits) | (value >> (64 - bits)); }

  static std::uint64_t load_little_endian(const std::uint8_t* bytes) {
    std::uint64_t value = 0;
    for (int index = 7; index >= 0; --index) value = (value << 8) | bytes[index];
    return value;
  }

  void round() {
    v0_ += v1_;
    v1_ = rotate(v1_, 13);
    v1_ ^= v0_;
    v0_ = rotate(v0_, 32);
    v2_ += v3_;
    v3_ = rotate(v3_, 16);
    v3_ ^= v2_;
    v0_ += v3_;
    v3_ = rotate(v3_, 21);
    v3_ ^= v0_;
    v2_ += v1_;
    v1_ = rotate(v1_, 17);
    v1_ ^= v2_;
    v2_ = rotate(v2_, 32);
  }

  void compress(std::uint64_t block) {
    v3_ ^= block;
    for (int round_index = 0; round_index < compression_rounds; ++round_index) round();
    v0_ ^= block;
  }

  std::uint64_t v0_, v1_, v2_, v3_;
  std::array<std::uint8_t, 8> pending_{};        // the start of a block not yet complete
  std::size_t pending_count_ = 0;
  std::uint64_t length_ = 0;                     // only its low byte enters the hash
};

}  // namespace detail

// SipHash-1-3 (one compression round per block, three finalization rounds) under a 128-bit key
// given as two 64-bit halves: `key0` is the key's first 8 bytes read little-endian, `key1` the
// last 8. A keyed hash, not a cryptographic digest: stable across processes and machines for
// one key, so it can name things that must come out the same in every run.
class SipHasher13 {
 public:
  SipHasher13(std::uint64_t key0, std::uint64_t key1) : hasher_(key0, key1) {}

  void write(std::string_view bytes) { hasher_.write(bytes); }
  void write_u8(std::uint8_t value) { write(std::string_view(reinterpret_cast<const char*>(&value), 1)); }
  // The 8 bytes of `value`, least significant first, whatever the machine's byte order.
  void write_u64_le(std::uint64_t value) {
    std::array<char, 8> bytes{};
    for (std::size_t index = 0; index < bytes.size(); ++index) bytes[index] = static_cast<char>(value >> (8 * index));
    write(std::string_view(bytes.data(), bytes.size()));
  }

  [[nodiscard]] std::uint64_t finish() const { return hasher_.finish(); }

 private:
  detail::SipHasher<1, 3> hasher_;
};

// SipHash-1-3 of `bytes` in one call.
[[nodiscard]] inline std::uint64_t siphash13(std::uint64_t key0, std::uint64_t key1, std::string_view bytes) {
  SipHasher13 hasher(key0, key1);
  hasher.write(bytes);
  return hasher.finish();
}

}  // namespace tovrin_base
