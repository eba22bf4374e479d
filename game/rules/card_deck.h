#pragma once
// CCard and CCardDeck: the cards of a game. A card names a country and carries stars (World
// Conquest and Command Room) or a Classic kind. The deck owns every card of its cards file; the
// draw pile and the players' hands hold pointers to them. Main thread only.

#include "game/rules/country_ref.h"

#include <deque>
#include <memory>
#include <vector>

struct CGameDataError;

// Classic kinds, as the script table "card_type" numbers them.
enum ECardKind : int { CARD_NONE = 0, CARD_INFANTRY = 1, CARD_CAVALRY = 2, CARD_ARTILLERY = 3, CARD_WILD = 4 };

// Three Classic kinds make a set when any is wild, all are alike or all differ.
constexpr bool IsClassicSetOfKinds(int a, int b, int c)
{
  return a == CARD_WILD || b == CARD_WILD || c == CARD_WILD || (a == b && b == c) || (a != b && b != c && a != c);
}

class CCard {
public:
  CCard(int index, CCountryRef country, int stars, int classicValue)
    : m_country(country), m_stars(stars), m_classicValue(classicValue), m_index(index) {}

  // The country shown; it may name no country of the board being played (wild cards name none).
  const CCountryRef& GetCountry() const { return m_country; }
  int GetStars() const { return m_stars; }
  int GetClassicValue() const { return m_classicValue; }
  // Position in the cards file, from 0; decisions and saved games name cards by it.
  int GetIndex() const { return m_index; }

private:
  CCountryRef m_country;
  int m_stars;
  int m_classicValue;
  int m_index;
};

class CCardDeck {
public:
  // Reads a cards file: a "CLASSIC" or "REINVENTED" section, then one "CARD" section a card.
  // On failure the deck keeps its cards and the result is the error code (0 on success).
  int Load(const char* file, CGameDataError* error = nullptr);

  int GetNumCards() const { return static_cast<int>(m_cards.size()); }
  const CCard* GetCard(int index) const;
  int GetDrawPileSize() const { return static_cast<int>(m_drawPile.size()); }
  bool IsClassic() const { return m_classic; }

  // Empties the draw pile and puts every card on it in file order (cards in hands included).
  void Refill();
  // Shuffles the draw pile with the engine's random state: for each position from the second
  // on, a swap with a position drawn from the first to it.
  void Shuffle();
  // Refills the pile first when it is empty; removes and returns its first card (null when the
  // deck has no cards at all).
  const CCard* Draw();
  // Removes and returns the pile's card with that index; null, changing nothing, when it is not there.
  const CCard* TakeCard(int index);
  // Stars of the pile's first card; 0 for an empty pile.
  int PeekStars() const;
  // Appends the cards to the end of the pile, in order.
  void AddCards(const std::vector<const CCard*>& cards);
  void PushToDrawPile(const CCard* card) { m_drawPile.push_back(card); }
  const std::deque<const CCard*>& GetDrawPile() const { return m_drawPile; }

private:
  std::vector<std::unique_ptr<CCard>> m_cards;
  std::deque<const CCard*> m_drawPile;
  bool m_classic = false;
};
