#include "common/cp932.h"

#include <string>
#include <thread>
#include <vector>

#include "gtest/gtest.h"

namespace orvan {
namespace {

struct DecodeCase {
  std::string_view cp932;
  std::string_view utf8;
};

TEST(Cp932Test, DecodesAndReplacesWhatIsNotCp932) {
  const DecodeCase cases[] = {
      {"", ""},
      {"RA 0123 \\~", "RA 0123 \\~"},          // ASCII as it is
      {"\x8F\x49\x82\xED\x82\xE8", "終わり"},  // full-width
      {"\xB1\xB2\xB3", "ｱｲｳ"},                 // half-width katakana
      {"\x83\x5C\x83\x41", "ソア"},            // trail byte 0x5C
      {"\x87\x40\xED\x40", "①纊"},             // NEC and IBM extensions
      {"\x80", "\xEF\xBF\xBD"},                // no character at all
      {"A\xA0"
       "B\xFD\xFE\xFF",
       "A\xEF\xBF\xBD"
       "B\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},
      {"\x82", "\xEF\xBF\xBD"},  // lead byte cut off at the end
      {"\x82\xA0\x82", "あ\xEF\xBF\xBD"},
      {"\x81\x20X", "\xEF\xBF\xBD X"},  // lead byte, then no trail byte
      {std::string_view("\x00\x8F\x49", 3), std::string_view("\x00終", 4)},  // NUL kept
  };
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(Cp932ToUtf8(c.cp932), c.utf8);
  }
  std::string out = "keep:";
  AppendCp932ToUtf8("\x93\xFA", &out);
  EXPECT_EQ(out, "keep:日");
}

TEST(Cp932Test, EncodesLiteralsAndMarksWhatHasNoCp932Form) {
  const DecodeCase cases[] = {
      {"RA \x8F\x49\x82\xED\x82\xE8", "RA 終わり"},
      {"JVInit\x83\x47\x83\x89\x81\x5B\x81\x42RC=", "JVInitエラー。RC="},
      {"2020\x94\x4E"
       "1\x8C\x8E"
       "1\x93\xFA",
       "2020年1月1日"},
      {"\x92\x85\x8D\xB7", "着差"},
      {"\x81\x60\x81\x7C", "～−"},
      {"a?b",
       "a\xF0\x9F\x98\x80"
       "b"},                              // emoji: no CP932 form
      {"?", "é"},                         // no CP932 form
      {"?x??", "\xFFx\xE3\x81"},          // invalid UTF-8: one mark per byte
      {"???\x82\xA0", "\xED\xA0\x80あ"},  // an encoded surrogate is not UTF-8
      {"a?b?",
       "a\xF3\xA0\x80\x93"
       "b\xF3\xA0\x81\xBF"},  // tag characters, which iconv drops silently
  };
  for (const DecodeCase& c : cases) {
    EXPECT_EQ(Utf8ToCp932(c.utf8), c.cp932) << c.utf8;
  }
}

TEST(Cp932Test, RoundTripOfEveryValidDoubleByteCharacter) {
  // Every two-byte sequence that decodes without a replacement decodes to
  // one character that encodes to two bytes again.
  int checked = 0;
  for (int lead = 0x81; lead <= 0xFC; ++lead) {
    for (int trail = 0x40; trail <= 0xFC; ++trail) {
      const char bytes[2] = {static_cast<char>(lead), static_cast<char>(trail)};
      const std::string utf8 = Cp932ToUtf8(std::string_view(bytes, 2));
      if (utf8.find("\xEF\xBF\xBD") != std::string::npos) continue;
      EXPECT_EQ(Utf8ToCp932(utf8).size(), 2u) << std::hex << lead << " " << trail;
      ++checked;
    }
  }
  EXPECT_GT(checked, 7000);
}

TEST(Cp932Test, ThreadsDecodeIndependently) {
  const std::string input = std::string("SE\x8F\x49\x82\xED\x82\xE8\x80 ") + "\xB1";
  const std::string want = Cp932ToUtf8(input);
  std::vector<std::thread> threads;
  std::vector<int> mismatches(4, 0);
  for (int t = 0; t < 4; ++t) {
    threads.emplace_back([&, t] {
      for (int i = 0; i < 2000; ++i) {
        if (Cp932ToUtf8(input) != want || Utf8ToCp932("終わり") != "\x8F\x49\x82\xED\x82\xE8") {
          ++mismatches[t];
        }
      }
    });
  }
  for (std::thread& th : threads) th.join();
  for (int m : mismatches) EXPECT_EQ(m, 0);
}

}  // namespace
}  // namespace orvan
