#include "tovrin-base/siphash.h"

#include <gtest/gtest.h>

#include <string>

namespace tovrin_base {
namespace {

// Bytes 00 01 02 … (length - 1), the message form of the published test vectors.
std::string counting_bytes(std::size_t length) {
  std::string bytes(length, '\0');
  for (std::size_t index = 0; index < length; ++index) bytes[index] = static_cast<char>(index);
  return bytes;
}

TEST(SipHash, SipHash24MatchesThePublishedVectors) {
  // Key 00 01 … 0f. From the SipHash paper (15-byte message) and the reference implementation's
  // vectors (empty message). The 1-3 hasher shares every step with this one except the number of
  // rounds, so these check the key setup, the block reading and the final block.
  const std::uint64_t key0 = 0x0706050403020100ULL;
  const std::uint64_t key1 = 0x0f0e0d0c0b0a0908ULL;
  const struct {
    std::size_t length;
    std::uint64_t hash;
  } cases[] = {{0, 0x726fdb47dd0e0e31ULL}, {15, 0xa129ca6149be45e5ULL}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.length);
    detail::SipHasher<2, 4> hasher(key0, key1);
    hasher.write(counting_bytes(c.length));
    EXPECT_EQ(hasher.finish(), c.hash);
  }
}

// SipHash-1-3 values computed by CPython 3.11, whose hash() of a non-empty bytes object is
// SipHash-1-3 under its hash secret: PYTHONHASHSEED=0 makes that key zero, and
// PYTHONHASHSEED=42 makes it the second key below (the first 16 bytes CPython's seeded
// generator gives, x = x * 214013 + 2531011, byte = (x >> 16) & 0xff).
struct Vector {
  std::uint64_t key0;
  std::uint64_t key1;
  std::string message;
  std::uint64_t hash;
};

constexpr std::uint64_t seed42_key0 = 0xdc504fd368cd90afULL;
constexpr std::uint64_t seed42_key1 = 0xb920bb9ffe99e9c1ULL;

const Vector vectors[] = {
    {0, 0, counting_bytes(1), 0x68a914128e01e473ULL},
    {0, 0, counting_bytes(7), 0x2f098ab0c751325aULL},
    {0, 0, counting_bytes(8), 0xead411e67ebe2eeaULL},
    {0, 0, counting_bytes(9), 0x75927f9d95124362ULL},
    {0, 0, counting_bytes(15), 0xf30eb725bb91c9eaULL},
    {0, 0, counting_bytes(16), 0x8972188433a5c5b7ULL},
    {0, 0, counting_bytes(17), 0x4883c49a2c009c1dULL},
    {0, 0, counting_bytes(63), 0x385d3e39e5f37359ULL},
    {0, 0, counting_bytes(64), 0x75e05fd5bbc870c6ULL},
    {0, 0, "tool_name\xff", 0xead1a90ef25bfad2ULL},
    {0, 0, "tovrin \xec\x84\xb8\xec\x85\x98", 0xb84353cc0cb04797ULL},
    {seed42_key0, seed42_key1, counting_bytes(1), 0xce880c366bcf3489ULL},
    {seed42_key0, seed42_key1, counting_bytes(7), 0xce280fabc397fbdaULL},
    {seed42_key0, seed42_key1, counting_bytes(8), 0x60866c3c108c6afbULL},
    {seed42_key0, seed42_key1, counting_bytes(9), 0x68814005f7469e03ULL},
    {seed42_key0, seed42_key1, counting_bytes(15), 0x94ace24d68c18cf8ULL},
    {seed42_key0, seed42_key1, counting_bytes(16), 0x339176f3ac59ce05ULL},
    {seed42_key0, seed42_key1, counting_bytes(17), 0xed2706b414c296f1ULL},
    {seed42_key0, seed42_key1, counting_bytes(63), 0x06e24d6f0d014c37ULL},
    {seed42_key0, seed42_key1, counting_bytes(64), 0x91639ef7de8d52cbULL},
    {seed42_key0, seed42_key1, "tool_name\xff", 0xfcf307cca7053993ULL},
    {seed42_key0, seed42_key1, "tovrin \xec\x84\xb8\xec\x85\x98", 0xbd01ce6d103ad17cULL},
};

TEST(SipHash, SipHash13MatchesAnIndependentImplementation) {
  for (const Vector& v : vectors) {
    SCOPED_TRACE(testing::Message() << "key0 " << v.key0 << ", " << v.message.size() << " bytes");
    EXPECT_EQ(siphash13(v.key0, v.key1, v.message), v.hash);
  }
}

TEST(SipHash, FeedingInPiecesGivesTheSameHash) {
  for (const Vector& v : vectors) {
    SCOPED_TRACE(v.message.size());
    for (std::size_t split = 0; split <= v.message.size(); ++split) {
      SipHasher13 hasher(v.key0, v.key1);
      hasher.write(std::string_view(v.message).substr(0, split));
      for (const char byte : std::string_view(v.message).substr(split)) hasher.write_u8(static_cast<std::uint8_t>(byte));
      ASSERT_EQ(hasher.finish(), v.hash) << "split at " << split;
    }
  }
}

TEST(SipHash, IntegersAreFedLittleEndian) {
  SipHasher13 by_integer(0, 0);
  by_integer.write_u64_le(0x0706050403020100ULL);
  by_integer.write_u8(8);
  EXPECT_EQ(by_integer.finish(), 0x75927f9d95124362ULL);   // the 9-byte counting message
  const std::uint64_t early = by_integer.finish();
  by_integer.write("");
  EXPECT_EQ(by_integer.finish(), early);         // finish leaves the hasher as it was
}

}  // namespace
}  // namespace tovrin_base
