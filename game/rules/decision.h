#pragma once
// Decisions: every change of a running game is one CGame_Decision handed to the game
// (CGame::SubmitDecision), whether it comes from a local human, a computer player or another
// machine. Applying the same decisions in the same order gives the same game everywhere.
//
// Each kind has a fixed-size payload of 32-bit little-endian fields (flags as 0 or 1) that
// Write produces and Read takes back; that payload is what the network game sends and what the
// decision log stores. Read refuses a buffer of any other size and leaves the decision as it
// was. Country references read from a payload are not trusted: every use checks them against
// the board (CBoard::IsOnBoard), and the host validates a received decision before applying it.
//
// Decisions are reference counted (XK::ReferenceCount): a new decision has one reference, owned
// by its creator, which passes with it to CGame::SubmitDecision. Main thread only, except that a computer
// player's think thread may build a decision before handing it over.

#include <cstddef>
#include <cstdint>
#include <memory>
#include <vector>

#include "engine/foundation/core/reference_count.h"
#include "game/rules/country_ref.h"
#include "game/rules/dice_record.h"

class CBoard;
class CByteReader;
class CByteWriter;
class CCard;
class CGame;
class CInGamePlayer;

enum EDecisionKind : int {
  DECISION_REINFORCE = 1,
  DECISION_TRADE_CARDS = 2,
  DECISION_TRADE_CARDS_CLASSIC = 3,
  DECISION_TRADE_STARS = 4,
  DECISION_ATTACK = 5,
  DECISION_ATTACK_SELECT_ATTACKERS = 6,
  DECISION_ATTACK_SELECT_DEFENDERS = 7,
  DECISION_ATTACK_FINISH_BATTLE = 8,
  DECISION_ATTACK_FINISH_COMPLETELY = 9,
  DECISION_CANCEL_ATTACK = 10,
  DECISION_MOVE = 11,
  DECISION_CHOOSE_OBJECTIVE = 12,
  DECISION_PLACE_AIRFIELD = 13,
  DECISION_ADVANCE_TURN_STATE = 14,
  DECISION_AWARD_STARS = 15,
  DECISION_FLOOD_CONTINENT = 16,
  DECISION_CAPTURE_TERRITORY = 17,
  DECISION_FREEZE_TERRITORY = 18,
  DECISION_ERUPT_VOLCANO = 19,
  DECISION_FORCE_ADVANCE_TO_NEXT_PLAYER = 20,
};

constexpr int DECISION_KIND_FIRST = 1;
constexpr int DECISION_KIND_LAST = 20;
// The largest payload of any kind (the attack's).
constexpr size_t DECISION_MAX_PAYLOAD = 28;

class CGame_Decision : public XK::ReferenceCount {
public:
  int GetKind() const { return m_kind; }
  CInGamePlayer* GetIssuingPlayer() const { return m_issuer; }
  CInGamePlayer* GetPlayer() const { return m_issuer; }
  // Replaces the issuer only when it is `from`.
  void ReplaceIssuingPlayer(CInGamePlayer* from, CInGamePlayer* to);

  // The network member through which the host confirmed the decision (-1 for none).
  int GetConfirmingMember() const { return m_confirmMember; }
  void SetConfirmingMember(int memberId, bool memberIsHost) {
    m_confirmMember = memberId;
    m_confirmIsHost = memberId >= 0 && memberIsHost;
  }
  bool HasConfirmFlag() const { return m_confirmIsHost; }

  // The kind's payload size in bytes.
  virtual size_t GetPayloadSize() const { return 0; }
  // Writes the payload into buffer (at least GetPayloadSize() bytes); returns its size, or 0
  // when the buffer is too small.
  size_t Write(uint8_t* buffer, size_t capacity) const;
  // Fills the decision from a payload; false (nothing changed) unless size is the kind's size.
  // game gives the board, deck and network role of the machine reading it.
  bool Read(const uint8_t* buffer, size_t size, CGame* game);

  // Generic access to the first payload field (kinds 4, 6, 7, 12 and the card of 15), the second
  // of kind 6, the flag of kinds 16 and 19 and the countries of attacks and moves.
  virtual int GetValue() const { return 0; }
  virtual void SetValue(int) {}
  virtual void SetSecondValue(int) {}
  virtual bool GetFlag() const { return false; }
  virtual void SetFlag(bool) {}
  virtual void SetFirstCountry(const CCountryRef&) {}
  virtual void SetSecondCountry(const CCountryRef&) {}

  // Builds an empty decision of a kind (1..20) for the issuer; null for any other kind.
  static CGame_Decision* Create(int kind, CInGamePlayer* issuer, CBoard* board);

protected:
  CGame_Decision(int kind, CInGamePlayer* issuer) : m_issuer(issuer), m_kind(kind) {}

  virtual void WritePayload(CByteWriter&) const {}
  virtual void ReadPayload(CByteReader&, CGame*) {}

private:
  CInGamePlayer* m_issuer;
  int m_confirmMember = -1;
  bool m_confirmIsHost = false;
  int m_kind;
};

// Kinds whose only field is one country.
class CGame_DecisionCountry : public CGame_Decision {
public:
  const CCountryRef& GetCountry() const { return m_country; }
  void SetCountry(const CCountryRef& country) { m_country = country; }
  size_t GetPayloadSize() const override { return 8; }

protected:
  using CGame_Decision::CGame_Decision;
  void WritePayload(CByteWriter& w) const override;
  void ReadPayload(CByteReader& r, CGame*) override;

  CCountryRef m_country;
};

// Kinds whose only field is one flag.
class CGame_DecisionFlag : public CGame_Decision {
public:
  bool GetFlag() const override { return m_flag; }
  void SetFlag(bool flag) override { m_flag = flag; }
  size_t GetPayloadSize() const override { return 4; }

protected:
  using CGame_Decision::CGame_Decision;
  void WritePayload(CByteWriter& w) const override;
  void ReadPayload(CByteReader& r, CGame*) override;

  bool m_flag = false;
};

// Kinds whose only field is one int.
class CGame_DecisionValue : public CGame_Decision {
public:
  int GetValue() const override { return m_value; }
  void SetValue(int value) override { m_value = value; }
  size_t GetPayloadSize() const override { return 4; }

protected:
  using CGame_Decision::CGame_Decision;
  void WritePayload(CByteWriter& w) const override;
  void ReadPayload(CByteReader& r, CGame*) override;

  int m_value = 0;
};

// Kind 1: place troops in a country (a negative count takes placed troops back). The troops
// show on the country as preview troops while the decision lives.
class CGame_DecisionReinforce : public CGame_Decision {
public:
  CGame_DecisionReinforce(CInGamePlayer* issuer, CBoard* board) : CGame_Decision(DECISION_REINFORCE, issuer), m_board(board) {}
  ~CGame_DecisionReinforce() override;

  const CCountryRef& GetCountry() const { return m_country; }
  void SetCountry(const CCountryRef& country);
  int GetTroops() const { return m_troops; }
  void SetTroops(int troops);
  void IncrementTroops() { SetTroops(m_troops + 1); }
  void DecrementTroops() { SetTroops(m_troops - 1); }
  size_t GetPayloadSize() const override { return 12; }

protected:
  void WritePayload(CByteWriter& w) const override;
  void ReadPayload(CByteReader& r, CGame*) override;

private:
  void SetPreview(int troops) const;
  // Clears the preview this decision set, if any.
  void ClearPreview();

  CBoard* m_board;
  CCountryRef m_country;
  int m_troops = 0;
  bool m_previewing = false;
};

// Kinds 2 and 3: cards selected from the issuer's hand.
class CGame_DecisionCards : public CGame_Decision {
public:
  const std::vector<const CCard*>& GetCards() const { return m_cards; }

protected:
  using CGame_Decision::CGame_Decision;
  std::vector<const CCard*> m_cards;
};

// Kind 2: trade cards for their stars. Travels as the counts of one-star and other cards, from
// which the receiver reselects the same star total from its copy of the issuer's hand.
class CGame_DecisionTradeCards : public CGame_DecisionCards {
public:
  explicit CGame_DecisionTradeCards(CInGamePlayer* issuer) : CGame_DecisionCards(DECISION_TRADE_CARDS, issuer) {}
  // Takes two-star cards while they fit the total, then one-star cards.
  void SelectCardsForStars(int stars);
  size_t GetPayloadSize() const override { return 8; }

protected:
  void WritePayload(CByteWriter& w) const override;
  void ReadPayload(CByteReader& r, CGame*) override;
};

// Kind 3: trade a Classic set of three cards, named by their card indices.
class CGame_DecisionTradeCardsClassic : public CGame_DecisionCards {
public:
  explicit CGame_DecisionTradeCardsClassic(CInGamePlayer* issuer) : CGame_DecisionCards(DECISION_TRADE_CARDS_CLASSIC, issuer) {}
  // Adds every card of the issuer's hand whose index is one of the three, in hand order.
  void SelectCards(int a, int b, int c);
  size_t GetPayloadSize() const override { return 12; }

protected:
  void WritePayload(CByteWriter& w) const override;
  void ReadPayload(CByteReader& r, CGame*) override;
};

// Kind 4: a star trade as a bare number (no player builds it; it changes nothing when applied).
class CGame_DecisionTradeStars : public CGame_DecisionValue {
public:
  explicit CGame_DecisionTradeStars(CInGamePlayer* issuer) : CGame_DecisionValue(DECISION_TRADE_STARS, issuer) {}
};

// Kind 6: the attacker's dice for one round (1 to 3) and whether to roll until decided.
class CGame_DecisionAttackSelectAttackers : public CGame_Decision {
public:
  explicit CGame_DecisionAttackSelectAttackers(CInGamePlayer* issuer) : CGame_Decision(DECISION_ATTACK_SELECT_ATTACKERS, issuer) {}
  int GetValue() const override { return m_troops; }
  void SetValue(int troops) override { m_troops = troops; }
  void SetSecondValue(int attackAll) override { m_attackAll = attackAll != 0; }
  bool IsAttackAll() const { return m_attackAll; }
  size_t GetPayloadSize() const override { return 8; }

protected:
  void WritePayload(CByteWriter& w) const override;
  void ReadPayload(CByteReader& r, CGame*) override;

private:
  int m_troops = 0;
  bool m_attackAll = false;
};

// Kind 7: the defender's dice for one round (1 or 2).
class CGame_DecisionAttackSelectDefenders : public CGame_DecisionValue {
public:
  explicit CGame_DecisionAttackSelectDefenders(CInGamePlayer* issuer) : CGame_DecisionValue(DECISION_ATTACK_SELECT_DEFENDERS, issuer) {}
};

// The commander animations the HUD plays during an attack (ids of the script table
// "commander_anim"); each animation's "out" id is one higher. 0 means no change.
enum ECommanderAnimation {
  COMMANDER_ANIM_NONE = 0,
  COMMANDER_ANIM_DEFAULT = 60,
  COMMANDER_ANIM_ANGRY = 61,
  COMMANDER_ANIM_SHOCK = 63,
  COMMANDER_ANIM_ANTICIPATION = 65,
  COMMANDER_ANIM_DISAPPOINTED = 67,
  COMMANDER_ANIM_EVIL_SMILE = 69,
  COMMANDER_ANIM_GLEE = 71,
  COMMANDER_ANIM_HAPPY_SHOCK = 73,
};

// The commander views of the HUD (script table "commander_type").
enum ECommanderView { COMMANDER_VIEW_CURRENT = 0, COMMANDER_VIEW_ATTACK = 1, COMMANDER_VIEW_DEFENCE = 2, COMMANDER_VIEW_COUNT = 3 };

// Kind 5: an attack from one country on a linked enemy country. Once applied it is the game's
// current attack; each round attaches the two dice choices and fills the dice record.
class CGame_DecisionAttack : public CGame_Decision {
public:
  explicit CGame_DecisionAttack(CInGamePlayer* issuer) : CGame_Decision(DECISION_ATTACK, issuer) {}
  ~CGame_DecisionAttack() override;

  const CCountryRef& GetFrom() const { return m_from; }
  const CCountryRef& GetTo() const { return m_to; }
  void SetFirstCountry(const CCountryRef& from) override { m_from = from; }
  void SetSecondCountry(const CCountryRef& to) override { m_to = to; }
  CInGamePlayer* GetDefender() const { return m_defender; }
  void SetDefender(CInGamePlayer* defender) { m_defender = defender; }
  // Replaces the issuer and the defender where they are `from`.
  void ReplacePlayer(CInGamePlayer* from, CInGamePlayer* to);

  // The chosen dice of each side; 1 while no choice is attached.
  int GetAttackerDiceCount() const;
  int GetDefenderDiceCount() const;
  // Attaches a round's choice; the attack takes over the caller's reference and releases the
  // choice of the same side it replaces.
  void AttachAttackers(CGame_DecisionAttackSelectAttackers* attackers);
  void AttachDefenders(CGame_DecisionAttackSelectDefenders* defenders);
  // The attached choices, or null before a side has chosen.
  const CGame_DecisionAttackSelectAttackers* GetAttackerChoice() const { return m_attackers; }
  const CGame_DecisionAttackSelectDefenders* GetDefenderChoice() const { return m_defenders; }

  CDiceRecord* GetDiceRecord() const { return m_dice.get(); }
  CDiceRecord& EnsureDiceRecord();
  // Clears the round-finished flag and the commander animations of every view for a new round.
  void ResetDice();

  // The animation a commander view of the attacker or the defender starts now (game time in
  // seconds), or 0 for no change: the anticipation once the round is rolled (none when the
  // attack rolls until decided), its "out" a second later, then, once the round is finished,
  // the reaction to the dice, and its "out" 1.2 s later. Each view keeps its own sequence; a
  // view outside 0-2 answers 0.
  int GetAttackerAnimation(int view, float now);
  int GetDefenderAnimation(int view, float now);

  bool IsAttackAll() const { return m_attackAll; }
  void SetAttackAll(bool on) { m_attackAll = on; }
  bool IsFast() const { return m_fast; }
  void SetFast(bool on) { m_fast = on; }
  bool IsQuick() const { return m_quick; }
  void SetQuick(bool on) { m_quick = on; }
  bool IsConquered() const { return m_conquered; }
  void SetConquered(bool on) { m_conquered = on; }
  bool IsRoundFinished() const { return m_roundFinished; }
  void SetFinished(bool on) { m_roundFinished = on; }
  int32_t GetSeed() const { return m_seed; }
  void SetSeed(int32_t seed) { m_seed = seed; }

  size_t GetPayloadSize() const override { return 28; }

protected:
  void WritePayload(CByteWriter& w) const override;
  void ReadPayload(CByteReader& r, CGame* game) override;

private:
  struct CCommanderAnimation {
    bool introStarted = false;
    bool introFinished = false;
    bool reactionChosen = false;
    bool reactionFinished = false;
    float introEnd = 0.0f;
    float reactionEnd = 0.0f;
    int id = COMMANDER_ANIM_NONE;
  };
  int StepCommanderAnimation(int view, float now, bool attackerSide);
  int ChooseReaction(bool attackerSide) const;

  CCountryRef m_from;
  CInGamePlayer* m_defender = nullptr;
  CCountryRef m_to;
  CGame_DecisionAttackSelectAttackers* m_attackers = nullptr;
  CGame_DecisionAttackSelectDefenders* m_defenders = nullptr;
  bool m_conquered = false;
  bool m_roundFinished = false;
  std::unique_ptr<CDiceRecord> m_dice;
  bool m_attackAll = false;
  bool m_fast = false;
  bool m_quick = false;
  int32_t m_seed = 0;
  CCommanderAnimation m_commander[COMMANDER_VIEW_COUNT];
};

// Kinds without a payload.
class CGame_DecisionAttackFinishBattle : public CGame_Decision {
public:
  explicit CGame_DecisionAttackFinishBattle(CInGamePlayer* issuer) : CGame_Decision(DECISION_ATTACK_FINISH_BATTLE, issuer) {}
};
class CGame_DecisionAttackFinishCompletely : public CGame_Decision {
public:
  explicit CGame_DecisionAttackFinishCompletely(CInGamePlayer* issuer) : CGame_Decision(DECISION_ATTACK_FINISH_COMPLETELY, issuer) {}
};
class CGame_DecisionCancelAttack : public CGame_Decision {
public:
  explicit CGame_DecisionCancelAttack(CInGamePlayer* issuer) : CGame_Decision(DECISION_CANCEL_ATTACK, issuer) {}
};
class CGame_DecisionAdvanceTurnState : public CGame_Decision {
public:
  explicit CGame_DecisionAdvanceTurnState(CInGamePlayer* issuer) : CGame_Decision(DECISION_ADVANCE_TURN_STATE, issuer) {}
};
class CGame_DecisionForceAdvanceToNextPlayer : public CGame_Decision {
public:
  explicit CGame_DecisionForceAdvanceToNextPlayer(CInGamePlayer* issuer) : CGame_Decision(DECISION_FORCE_ADVANCE_TO_NEXT_PLAYER, issuer) {}
};

// Kind 11: move troops between two of the issuer's countries. The troops show as preview
// troops on both countries while the decision lives.
class CGame_DecisionMove : public CGame_Decision {
public:
  CGame_DecisionMove(CInGamePlayer* issuer, CBoard* board) : CGame_Decision(DECISION_MOVE, issuer), m_board(board) {}
  ~CGame_DecisionMove() override;

  const CCountryRef& GetFrom() const { return m_from; }
  const CCountryRef& GetTo() const { return m_to; }
  void SetFromCountry(const CCountryRef& from);
  void SetToCountry(const CCountryRef& to);
  void SetFirstCountry(const CCountryRef& from) override { SetFromCountry(from); }
  void SetSecondCountry(const CCountryRef& to) override { SetToCountry(to); }
  int GetTroops() const { return m_troops; }
  void SetTroops(int troops);
  size_t GetPayloadSize() const override { return 20; }

protected:
  void WritePayload(CByteWriter& w) const override;
  void ReadPayload(CByteReader& r, CGame*) override;

private:
  void SetPreview(const CCountryRef& country, int troops) const;
  // Clears the previews this decision set, if any.
  void ClearPreview();

  CBoard* m_board;
  CCountryRef m_from;
  CCountryRef m_to;
  int m_troops = 0;
  bool m_previewing = false;
};

// Kind 12: claim (or decline) one of the objectives the issuer met this turn.
class CGame_DecisionChooseObjective : public CGame_Decision {
public:
  explicit CGame_DecisionChooseObjective(CInGamePlayer* issuer) : CGame_Decision(DECISION_CHOOSE_OBJECTIVE, issuer) {}
  void Choose(int objective, bool accepted) {
    m_objective = objective;
    m_accepted = accepted;
  }
  bool IsAccepted() const { return m_accepted; }
  // The payload said its issuer was too slow: the issuer is marked finished when the choice is
  // applied, never on reading (a refused choice changes nothing).
  bool IsIssuerFinished() const { return m_issuerFinished; }
  int GetValue() const override { return m_objective; }
  void SetValue(int objective) override { m_objective = objective; }
  size_t GetPayloadSize() const override { return 12; }

protected:
  void WritePayload(CByteWriter& w) const override;
  void ReadPayload(CByteReader& r, CGame*) override;

private:
  int m_objective = -1;
  bool m_accepted = false;
  bool m_issuerFinished = false;
};

class CGame_DecisionPlaceAirfield : public CGame_DecisionCountry {
public:
  explicit CGame_DecisionPlaceAirfield(CInGamePlayer* issuer) : CGame_DecisionCountry(DECISION_PLACE_AIRFIELD, issuer) {}
};
class CGame_DecisionCaptureTerritory : public CGame_DecisionCountry {
public:
  explicit CGame_DecisionCaptureTerritory(CInGamePlayer* issuer) : CGame_DecisionCountry(DECISION_CAPTURE_TERRITORY, issuer) {}
};
class CGame_DecisionFreezeTerritory : public CGame_DecisionCountry {
public:
  explicit CGame_DecisionFreezeTerritory(CInGamePlayer* issuer) : CGame_DecisionCountry(DECISION_FREEZE_TERRITORY, issuer) {}
};

// Kind 15: the issuer's card of the turn, drawn on the machine that made the decision and
// taken off the same place of the draw pile by every other machine.
class CGame_DecisionAwardStars : public CGame_Decision {
public:
  explicit CGame_DecisionAwardStars(CInGamePlayer* issuer) : CGame_Decision(DECISION_AWARD_STARS, issuer) {}
  const CCard* GetCard() const { return m_card; }
  void SetCard(const CCard* card) { m_card = card; }
  int GetValue() const override;
  size_t GetPayloadSize() const override { return 4; }

protected:
  void WritePayload(CByteWriter& w) const override;
  void ReadPayload(CByteReader& r, CGame* game) override;

private:
  const CCard* m_card = nullptr;
};

class CGame_DecisionFloodContinent : public CGame_DecisionFlag {
public:
  explicit CGame_DecisionFloodContinent(CInGamePlayer* issuer) : CGame_DecisionFlag(DECISION_FLOOD_CONTINENT, issuer) {}
};
class CGame_DecisionEruptVolcano : public CGame_DecisionFlag {
public:
  explicit CGame_DecisionEruptVolcano(CInGamePlayer* issuer) : CGame_DecisionFlag(DECISION_ERUPT_VOLCANO, issuer) {}
};
