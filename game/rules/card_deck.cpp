/*
 * Loads the cards into m_cards, which owns them, and deals from m_drawPile, a queue of plain
 * pointers to them. Load leaves the pile empty until Refill or the first Draw fills it, and
 * Shuffle only reorders what the pile holds at that moment. When Draw finds the pile empty it
 * refills in file order without shuffling. Cards put back go to the end, with no check for
 * duplicates.
 */
#include "game/rules/card_deck.h"

#include "game/rules/game_data_local.h"

#include "engine/foundation/core/error.h"
#include "engine/foundation/random/random.h"

#include <algorithm>

namespace {

constexpr int kMaxStars = 10;  // a trade is worth nothing beyond ten stars

} // namespace

int CCardDeck::Load(const char* file, CGameDataError* error)
{
  GameData::ScriptPtr reader = GameData::Open(file);
  if (!reader)
    return GameData::Fail(error, XK::ERR_FILE_NOT_FOUND, file, "cannot open the cards file");
  // A file with both sections counts as Classic, since REINVENTED is sought only when CLASSIC is
  // not found.
  const bool classic = xk_Script_FindSection(reader.get(), "CLASSIC", false);
  if (!classic && !xk_Script_FindSection(reader.get(), "REINVENTED", false))
    return GameData::Fail(error, XK::ERR_BAD_DATA, file, "holds neither a CLASSIC nor a REINVENTED section");

  // Cards gather in a local list, so an error return halfway leaves the deck and its pile pointers
  // intact.
  std::vector<std::unique_ptr<CCard>> cards;
  while (xk_Script_FindSection(reader.get(), "CARD", true)) {
    const int index = static_cast<int>(cards.size());
    const std::string where = "card " + std::to_string(index);
    int country[2];
    if (!GameData::ReadInts(reader.get(), country, 2))
      return GameData::Fail(error, XK::ERR_BAD_DATA, file, where + " does not start with a continent, country pair");
    // The name line only has to be there; its text is not kept.
    if (!xk_Script_ReadLine(reader.get()))
      return GameData::Fail(error, XK::ERR_BAD_DATA, file, where + " has no name");
    int value = 0;
    if (!GameData::ReadInts(reader.get(), &value, 1))
      return GameData::Fail(error, XK::ERR_BAD_DATA, file, where + " has no value");
    const bool valid = classic ? value >= CARD_INFANTRY && value <= CARD_WILD : value >= 0 && value <= kMaxStars;
    if (!valid)
      return GameData::Fail(error, XK::ERR_BAD_DATA, file, where + " has the value " + std::to_string(value) +
                                                              (classic ? ", not a Classic kind 1 to 4" : ", not 0 to 10 stars"));
    // The one value fills one of two fields: 3 becomes Classic kind 3 with 0 stars in a Classic
    // file, and 3 stars with kind 0 otherwise.
    cards.push_back(std::make_unique<CCard>(index, CCountryRef(country[0], country[1]), classic ? 0 : value,
                                            classic ? value : 0));
  }
  m_cards = std::move(cards);
  // The pile pointed to the cards just replaced, so it must be emptied; card pointers held
  // elsewhere from before a successful load are dead too.
  m_drawPile.clear();
  m_classic = classic;
  return 0;
}

const CCard* CCardDeck::GetCard(int index) const
{
  return index >= 0 && index < GetNumCards() ? m_cards[index].get() : nullptr;
}

void CCardDeck::Refill()
{
  m_drawPile.clear();
  for (const std::unique_ptr<CCard>& card : m_cards)
    m_drawPile.push_back(card.get());
}

void CCardDeck::Shuffle()
{
  // One draw a position, in this order: every machine of a network game shuffles from the same
  // shared seed and must build the same pile.
  for (size_t i = 1; i < m_drawPile.size(); ++i)
    std::swap(m_drawPile[i], m_drawPile[static_cast<size_t>(xk_Random_Int(0, static_cast<int>(i)))]);
}

const CCard* CCardDeck::Draw()
{
  if (m_drawPile.empty())
    Refill();
  if (m_drawPile.empty())
    return nullptr;
  const CCard* card = m_drawPile.front();
  m_drawPile.pop_front();
  return card;
}

const CCard* CCardDeck::TakeCard(int index)
{
  const auto found = std::find_if(m_drawPile.begin(), m_drawPile.end(),
                                  [index](const CCard* card) { return card->GetIndex() == index; });
  if (found == m_drawPile.end())
    return nullptr;
  const CCard* card = *found;
  m_drawPile.erase(found);
  return card;
}

int CCardDeck::PeekStars() const
{
  // Unlike Draw this does not refill, so an empty pile gives 0 even when the next Draw would
  // return a card.
  return m_drawPile.empty() ? 0 : m_drawPile.front()->GetStars();
}

void CCardDeck::AddCards(const std::vector<const CCard*>& cards)
{
  for (const CCard* card : cards)
    PushToDrawPile(card);
}
