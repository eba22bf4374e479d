/*
 * Checks the property block, a text of backslash-separated keys and values that describes a
 * session. The tests build blocks with xk_Nal_BuildPropertyBlock, or write text and size by hand
 * where the bytes must differ from what the builder makes, and read them back through Value or
 * xk_Nal_SessionFromBlock. A block is cleared before its first pair, and that call can also set a
 * lower size limit.
 */
#include "engine/net/session.h"

#include <gtest/gtest.h>

#include <cstring>
#include <string>

using namespace XK;

namespace {

std::string Value(const NetPropertyBlock& b, const char* key) {
  char out[NET_PROPERTY_VALUE_MAX + 1];
  return xk_Nal_PropertyValue(b, key, out) ? std::string(out) : std::string("<none>");
}

TEST(SessionProperties, PairsAreWrittenWithTerminatorsAndReadBack) {
  NetPropertyBlock b;
  xk_Nal_ClearPropertyBlock(&b);
  ASSERT_TRUE(xk_Nal_BuildPropertyBlock(&b, "name", "Fort"));
  ASSERT_TRUE(xk_Nal_BuildPropertyBlock(&b, "players", "3"));
  const char expected[] = "\\name\\Fort\\players\\3\0\0";
  // Each pair adds key + value + 3 bytes: 4 + 4 + 3 and 7 + 1 + 3 make 22, which is 20 of text and
  // 2 terminators gathered at the end. The - 1 leaves out the null that the literal adds by
  // itself.
  ASSERT_EQ(b.size, sizeof expected - 1);
  EXPECT_EQ(0, std::memcmp(b.text, expected, b.size));
  EXPECT_EQ(Value(b, "name"), "Fort");
  EXPECT_EQ(Value(b, "players"), "3");
  EXPECT_EQ(Value(b, "members"), "<none>");
  NetPropertyBlock empty;
  xk_Nal_ClearPropertyBlock(&empty);
  EXPECT_EQ(Value(empty, "name"), "<none>");
}

TEST(SessionProperties, FirstOccurrenceOfTheKeyTextWins) {
  NetPropertyBlock b;
  xk_Nal_ClearPropertyBlock(&b);
  // The text becomes \name\twoplayers\players\2. The first "players" is the tail of twoplayers;
  // after the backslash that follows it, the value runs to the next backslash and so is the key's
  // own text, not 2.
  xk_Nal_BuildPropertyBlock(&b, "name", "twoplayers");
  xk_Nal_BuildPropertyBlock(&b, "players", "2");
  // The name holds the letters of the key: the value starts one character after them.
  EXPECT_EQ(Value(b, "players"), "players");
}

TEST(SessionProperties, APairPastTheLimitIsRefusedAndLeavesTheBlock) {
  NetPropertyBlock b;
  xk_Nal_ClearPropertyBlock(&b);
  // Nine pairs of 2 + 126 + 3 bytes and one of 2 + 106 + 3: 1290.
  const std::string filler(126, 'v');
  for (int i = 0; i < 9; ++i) ASSERT_TRUE(xk_Nal_BuildPropertyBlock(&b, ("k" + std::to_string(i)).c_str(), filler.c_str()));
  ASSERT_TRUE(xk_Nal_BuildPropertyBlock(&b, "kz", std::string(106, 'w').c_str()));
  ASSERT_EQ(b.size, 1290u);
  NetPropertyBlock before = b;
  EXPECT_FALSE(xk_Nal_BuildPropertyBlock(&b, "key", "abcdefgh"));  // 1290 + 14 = 1304
  EXPECT_EQ(b.size, 1290u);
  // The whole record is compared, not just the first 1290 bytes, so a refused pair must not leave
  // partly written text past the end either.
  EXPECT_EQ(0, std::memcmp(&before, &b, sizeof b));
  EXPECT_TRUE(xk_Nal_BuildPropertyBlock(&b, "k", "abcdef"));  // 1290 + 10: exactly 1300
  EXPECT_EQ(b.size, 1300u);

  // A block meant for one datagram stops at its own limit.
  NetPropertyBlock lan;
  xk_Nal_ClearPropertyBlock(&lan, 1248);
  for (int i = 0; i < 9; ++i) ASSERT_TRUE(xk_Nal_BuildPropertyBlock(&lan, ("k" + std::to_string(i)).c_str(), filler.c_str()));
  EXPECT_FALSE(xk_Nal_BuildPropertyBlock(&lan, "k9", filler.c_str()));
  EXPECT_LE(lan.size, 1248u);
}

TEST(SessionProperties, BadPairsAreRefused) {
  NetPropertyBlock b;
  xk_Nal_ClearPropertyBlock(&b);
  const std::string longText(256, 'x');
  // A backslash inside a key or value would read back as a separator. The empty key and the
  // 256-character texts must fail too, and no attempt may change the size.
  for (auto [key, value] : {std::pair<const char*, const char*>{"", "v"}, {"a\\b", "v"}, {"k", "a\\b"},
                            {"k", longText.c_str()}, {longText.c_str(), "v"}})
    EXPECT_FALSE(xk_Nal_BuildPropertyBlock(&b, key, value)) << key << " " << value;
  EXPECT_EQ(b.size, 0u);
}

TEST(SessionProperties, AReceivedBlockIsReadWithinItsSize) {
  NetPropertyBlock b;
  xk_Nal_ClearPropertyBlock(&b);
  // Filler without a null: a reader that ran past the 9 bytes set below would return "abcxxx..."
  // instead of "abc".
  std::memset(b.text, 'x', sizeof b.text);
  std::memcpy(b.text, "\\name\\abc", 9);
  b.size = 9;  // no terminator: the value ends with the block
  EXPECT_EQ(Value(b, "name"), "abc");
  b.size = 5000;  // a size past the text is cut to the text
  char out[NET_PROPERTY_VALUE_MAX + 1];
  EXPECT_TRUE(xk_Nal_PropertyValue(b, "name", out));
  EXPECT_EQ(std::strlen(out), NET_PROPERTY_VALUE_MAX);
}

TEST(SessionProperties, AFoundSessionTakesItsFieldsFromTheBlock) {
  NetPropertyBlock b;
  xk_Nal_ClearPropertyBlock(&b);
  NetworkSession s{};
  xk_Nal_BuildPropertyBlock(&b, "players", "1");
  EXPECT_FALSE(xk_Nal_SessionFromBlock(&s, b));
  xk_Nal_BuildPropertyBlock(&b, "name", "Keep");
  xk_Nal_BuildPropertyBlock(&b, "max_players", "8");
  xk_Nal_BuildPropertyBlock(&b, "members", "2");
  xk_Nal_BuildPropertyBlock(&b, "max_members", "4");
  ASSERT_TRUE(xk_Nal_SessionFromBlock(&s, b));
  EXPECT_STREQ(s.name, "Keep");
  EXPECT_EQ(s.players, 1u);
  EXPECT_EQ(s.maxPlayers, 8u);
  EXPECT_EQ(s.members, 2u);
  EXPECT_EQ(s.maxMembers, 4u);
  // No pair was written for this field, so it stays zero and is not filled from max_players.
  EXPECT_EQ(s.currentMaxPlayers, 0u);
}

}  // namespace
