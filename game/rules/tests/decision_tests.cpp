// Decisions travel as their fixed payloads: every kind must read back what it wrote, field by
// field, and refuse a payload of any other size.

#include <gtest/gtest.h>

#include <memory>
#include <vector>

#include "game/rules/byte_record.h"
#include "game/rules/decision.h"

namespace {

// Kinds are written here as plain numbers rather than DECISION_ constants, so the table pins the
// numbering together with the byte count of each payload.
struct KindRow {
  int kind;
  size_t size;
};

// Payload sizes of the twenty kinds.
const KindRow kKinds[] = {{1, 12}, {2, 8},  {3, 12}, {4, 4},  {5, 28},  {6, 8},  {7, 4},  {8, 0},  {9, 0},  {10, 0},
                          {11, 20}, {12, 12}, {13, 8}, {14, 0}, {15, 4}, {16, 4}, {17, 8}, {18, 8}, {19, 4}, {20, 0}};

// Each field takes four bytes, so the buffer is exactly as long as the payload: {2, 5, -3} gives
// 12 bytes. Read compares that length, so a missing or spare field in a test row makes it fail.
std::vector<uint8_t> Payload(std::initializer_list<int32_t> fields) {
  std::vector<uint8_t> bytes(fields.size() * 4);
  CByteWriter writer(bytes.data(), bytes.size());
  for (int32_t field : fields) writer.I32(field);
  return bytes;
}

// Decisions are reference counted, so the smart pointer gives up its one reference instead of
// deleting the object.
struct Released {
  void operator()(CGame_Decision* d) const { XK::ReferenceCount::Release(d); }
};
using DecisionPtr = std::unique_ptr<CGame_Decision, Released>;

// No player and no board are passed, so what these tests see comes from the payload alone.
DecisionPtr Make(int kind) { return DecisionPtr(CGame_Decision::Create(kind, nullptr, nullptr)); }

// The buffer starts at the largest payload size and is cut to the count Write returns, so
// comparing the vectors checks the length as well as the bytes.
std::vector<uint8_t> Written(const CGame_Decision& decision) {
  std::vector<uint8_t> bytes(DECISION_MAX_PAYLOAD);
  bytes.resize(decision.Write(bytes.data(), bytes.size()));
  return bytes;
}

}  // namespace

TEST(Decision, EveryKindHasItsPayloadSizeAndRefusesOthers) {
  for (const KindRow& row : kKinds) {
    SCOPED_TRACE(row.kind);
    DecisionPtr decision = Make(row.kind);
    ASSERT_TRUE(decision);
    EXPECT_EQ(decision->GetKind(), row.kind);
    EXPECT_EQ(decision->GetPayloadSize(), row.size);
    // Four spare bytes let the oversized read below point at real memory; only the length passed
    // to Read is wrong.
    std::vector<uint8_t> bytes(row.size + 4, 0);
    EXPECT_FALSE(decision->Read(bytes.data(), row.size + 4, nullptr));
    // Empty payloads are left out because the size is unsigned and 0 - 1 would wrap to a huge
    // length.
    if (row.size > 0) {
      EXPECT_FALSE(decision->Read(bytes.data(), row.size - 1, nullptr));
    }
    // The same object is used after its refusals, so a rejected payload must not stop it from
    // reading a good one.
    EXPECT_TRUE(decision->Read(bytes.data(), row.size, nullptr));
  }
  // Kinds run from 1 to 20; the numbers just outside give null.
  EXPECT_EQ(CGame_Decision::Create(0, nullptr, nullptr), nullptr);
  EXPECT_EQ(CGame_Decision::Create(21, nullptr, nullptr), nullptr);
}

// Kinds whose payload is plain fields come back exactly, little-endian, field by field.
TEST(Decision, PlainPayloadsRoundTrip) {
  const struct {
    int kind;
    std::vector<uint8_t> payload;
  } rows[] = {
      {DECISION_REINFORCE, Payload({2, 5, -3})},
      {DECISION_TRADE_STARS, Payload({7})},
      // The dice seed is the host's: an offline reader keeps its own (0).
      {DECISION_ATTACK, Payload({1, 2, 3, 4, 0, 1, 0})},
      {DECISION_ATTACK_SELECT_ATTACKERS, Payload({3, 1})},
      {DECISION_ATTACK_SELECT_DEFENDERS, Payload({2})},
      {DECISION_MOVE, Payload({0, 1, 0, 2, 9})},
      {DECISION_CHOOSE_OBJECTIVE, Payload({4, 1, 0})},
      {DECISION_PLACE_AIRFIELD, Payload({3, 7})},
      {DECISION_FLOOD_CONTINENT, Payload({1})},
      {DECISION_CAPTURE_TERRITORY, Payload({0, 6})},
      {DECISION_FREEZE_TERRITORY, Payload({2, 0})},
      {DECISION_ERUPT_VOLCANO, Payload({1})},
      {DECISION_ATTACK_FINISH_BATTLE, {}},
      {DECISION_ADVANCE_TURN_STATE, {}},
  };
  for (const auto& row : rows) {
    SCOPED_TRACE(row.kind);
    DecisionPtr decision = Make(row.kind);
    ASSERT_TRUE(decision->Read(row.payload.data(), row.payload.size(), nullptr));
    // The bytes match only because the rows hold values that survive reading: a zero seed and
    // flags of 0 or 1.
    EXPECT_EQ(Written(*decision), row.payload);
  }
}

TEST(Decision, FieldsReadBackThroughTheirAccessors) {
  DecisionPtr attack = Make(DECISION_ATTACK);
  // The fields in order are from (1, 2), to (3, 4), the seed 99, then the fast flag 0 and the
  // quick flag 1.
  const std::vector<uint8_t> bytes = Payload({1, 2, 3, 4, 99, 0, 1});
  ASSERT_TRUE(attack->Read(bytes.data(), bytes.size(), nullptr));
  auto* a = static_cast<CGame_DecisionAttack*>(attack.get());
  EXPECT_EQ(a->GetFrom(), CCountryRef(1, 2));
  EXPECT_EQ(a->GetTo(), CCountryRef(3, 4));
  // A non-zero 99 was sent, so a 0 here shows that the field was ignored and not merely read as
  // zero.
  EXPECT_EQ(a->GetSeed(), 0);
  EXPECT_TRUE(a->IsQuick());
  EXPECT_FALSE(a->IsFast());
  EXPECT_EQ(a->GetAttackerDiceCount(), 1);  // no choice attached yet

  DecisionPtr choice = Make(DECISION_CHOOSE_OBJECTIVE);
  // -1 checks that the value keeps its sign through the payload.
  const std::vector<uint8_t> claim = Payload({-1, 0, 0});
  ASSERT_TRUE(choice->Read(claim.data(), claim.size(), nullptr));
  EXPECT_EQ(choice->GetValue(), -1);
  EXPECT_FALSE(static_cast<CGame_DecisionChooseObjective*>(choice.get())->IsAccepted());

  DecisionPtr erupt = Make(DECISION_ERUPT_VOLCANO);
  const std::vector<uint8_t> flag = Payload({5});
  ASSERT_TRUE(erupt->Read(flag.data(), flag.size(), nullptr));
  EXPECT_TRUE(erupt->GetFlag());  // any non-zero flag reads as set
  // The flag is kept as a yes or no, so the 5 that was read is written back as 1.
  EXPECT_EQ(Written(*erupt), Payload({1}));
}

TEST(ByteRecord, ShortReadsAndWritesStopAtTheEndAndStaySpent) {
  const uint8_t bytes[7] = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
  CByteReader reader(bytes, sizeof bytes);
  EXPECT_EQ(reader.I32(), 0x04030201);
  EXPECT_EQ(reader.U16(), 0x0605u);
  // Six of the seven bytes are gone, so four cannot be read; the result is 0 and the reader is
  // marked as failed.
  EXPECT_EQ(reader.I32(), 0);  // three bytes short
  EXPECT_FALSE(reader.Ok());
  EXPECT_EQ(reader.U8(), 0u);  // a byte is left, but the reader is spent
  CByteReader skipper(bytes, sizeof bytes);
  skipper.Skip(8);
  EXPECT_FALSE(skipper.Ok());

  uint8_t out[5] = {0xAA, 0xAA, 0xAA, 0xAA, 0xAA};
  CByteWriter writer(out, sizeof out);
  writer.U16(0x0201);
  writer.I32(-1);  // does not fit: nothing written
  // One byte would still fit after the first two, but the failed I32 has spent the writer, so
  // out[2] keeps its 0xAA and the count stays at 2.
  writer.U8(7);
  EXPECT_FALSE(writer.Ok());
  EXPECT_EQ(writer.Written(), 2u);
  EXPECT_EQ(out[2], 0xAA);
}
