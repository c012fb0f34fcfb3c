/*
 * Checks the index on a small table worked out by hand and then on 100000 keys. The key strings
 * are declared before the index and left unchanged once adding starts, since the index holds only
 * views of them.
 */
#include "history/key_index.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace orvan {
namespace {

std::vector<uint32_t> Rows(const KeyIndex& index, std::string_view key) {
  std::vector<uint32_t> rows;
  for (uint32_t n = index.First(key); n != 0; n = index.Next(n)) rows.push_back(n);
  return rows;
}

TEST(KeyIndexTest, EveryRowOfAKeyInRowOrderAndTheLastOneWins) {
  const std::vector<std::string> keys = {"2019100001", "2019100002", "2019100001", "",
                                         "2019100001", "201910000",  "2019100002 "};
  KeyIndex index;
  index.Reset(2);  // smaller than the table: it grows
  std::vector<bool> fresh;
  for (size_t i = 0; i < keys.size(); ++i) fresh.push_back(index.Add(keys[i], uint32_t(i + 1)));
  // Rows 3 and 5 repeat row 1. The empty text, the shorter "201910000" and the one with a trailing
  // blank are keys of their own, which makes five.
  EXPECT_EQ(fresh, (std::vector<bool>{true, true, false, true, false, true, true}));
  EXPECT_EQ(index.keys(), 5u);
  EXPECT_EQ(Rows(index, "2019100001"), (std::vector<uint32_t>{1, 3, 5}));
  EXPECT_EQ(index.Last("2019100001"), 5u);
  EXPECT_EQ(index.First("2019100002"), 2u);
  EXPECT_EQ(index.Last("2019100002"), 2u);  // "2019100002 " is another key
  EXPECT_EQ(index.Last(""), 4u);
  EXPECT_EQ(index.Last("2019100003"), 0u);
  EXPECT_EQ(Rows(index, "2019100003"), std::vector<uint32_t>{});
}

TEST(KeyIndexTest, ManyKeysAllFound) {
  std::vector<std::string> keys;
  // Steps of 7 keep the keys distinct, and the highest, 1000699993, still has ten digits.
  for (int i = 0; i < 100000; ++i) keys.push_back(std::to_string(1000000000 + i * 7));
  KeyIndex index;
  index.Reset(keys.size());
  for (size_t i = 0; i < keys.size(); ++i) ASSERT_TRUE(index.Add(keys[i], uint32_t(i + 1)));
  for (size_t i = 0; i < keys.size(); ++i) ASSERT_EQ(index.Last(keys[i]), i + 1);
  index.Reset(0);
  // An emptied index answers 0 for a key it held before.
  EXPECT_EQ(index.Last(keys[0]), 0u);
}

}  // namespace
}  // namespace orvan
