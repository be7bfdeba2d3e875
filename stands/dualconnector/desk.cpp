/*
 * Edits and reads the stand's stored world on behalf of a test. Each call loads a fresh
 * TerminalState, works on its JSON and, if it changed something, saves it before returning;
 * nothing is kept in the object between calls. Link loads the same state anew for each exchange,
 * so a change made here counts from the next exchange on. An error is thrown before the save, so a
 * failed call stores nothing.
 */
#include "stands/dualconnector/desk.h"

#include "stands/dualconnector/terminal_state.h"

namespace tillon::stand {
namespace {

// The reference points into `state`, so it must not outlive it, and changes made through it last
// only if the caller then saves. An empty id raises even if the lookup returns a terminal.
Json& TerminalOrRaise(TerminalState& state, const QString& id) {
  Json* terminal = state.Terminal(id);
  if (!terminal || id.isEmpty()) throw Error(u"The stand has no terminal " + id);
  return *terminal;
}

}  // namespace

const MemberTable<Desk>& Desk::Members() {
  using Row = Member<Desk>;
  static const MemberTable<Desk> table{
      Row::Method(1, u"SetTerminals", u"", &Desk::SetTerminals),
      Row::Method(2, u"SetFault", u"", &Desk::SetFault),
      Row::Method(3, u"AddCard", u"", &Desk::AddCard),
      Row::Method(4, u"SetCardOnTerminal", u"", &Desk::SetCardOnTerminal),
      Row::ReadOnly(5, u"State", u"", &Desk::State),
      Row::Method(6, u"Balance", u"", &Desk::Balance),
      Row::Method(7, u"OpenOperations", u"", &Desk::OpenOperations),
      Row::Method(8, u"Settlements", u"", &Desk::Settlements),
      Row::Method(9, u"SetWholeCardOnReceipt", u"", &Desk::SetWholeCardOnReceipt),
      Row::Method(10, u"SetTrackOnReceipt", u"", &Desk::SetTrackOnReceipt),
  };
  return table;
}

void Desk::SetTerminals(const QString& ids) {
  TerminalState state = TerminalState::Load();
  std::vector<std::string> terminals;
  // Empty parts are skipped, so "1;;2" gives two terminals and an empty string gives none. Ids are
  // not trimmed.
  for (const QString& id : ids.split(u';', Qt::SkipEmptyParts)) terminals.push_back(id.toStdString());
  state.ResetTerminals(terminals);
  state.Save();
}

void Desk::SetFault(const QString& id, const QString& fault) {
  // Checked before the state is loaded, since Link compares the stored word literally and would
  // treat an unknown one as no fault.
  if (!fault.isEmpty() && fault != u"offline" && fault != u"refuse" && fault != u"no_receipt" &&
      fault != u"broken_receipt")
    throw Error(u"Unknown fault " + fault);
  TerminalState state = TerminalState::Load();
  Json& terminal = TerminalOrRaise(state, id);
  if (fault.isEmpty()) {
    // Link reads a missing key as an empty fault, so erasing it restores normal work.
    terminal.erase("fault");
  } else {
    terminal["fault"] = fault.toStdString();
  }
  state.Save();
}

void Desk::AddCard(const QString& pan, int64_t balance, bool chip, const std::optional<QString>& declined) {
  TerminalState state = TerminalState::Load();
  Json card = {{"balance", balance}, {"chip", chip}};
  // An empty reason, as a null argument arrives, is no decline.
  if (declined && !declined->isEmpty()) card["declined"] = declined->toStdString();
  // Cards are keyed by number, so adding one again replaces the whole entry, its balance and
  // decline reason included.
  state.Data()["cards"][pan.toStdString()] = std::move(card);
  state.Save();
}

void Desk::SetWholeCardOnReceipt(const QString& id, bool whole) {
  TerminalState state = TerminalState::Load();
  TerminalOrRaise(state, id)["whole_card_on_receipt"] = whole;
  state.Save();
}

void Desk::SetTrackOnReceipt(const QString& id, bool track) {
  TerminalState state = TerminalState::Load();
  TerminalOrRaise(state, id)["track_on_receipt"] = track;
  state.Save();
}

void Desk::SetCardOnTerminal(const QString& track) {
  TerminalState state = TerminalState::Load();
  // Stored unchecked; Link parses it when a request has CardEntryMode 3, and refuses the card if
  // no number can be read.
  state.Data()["card_on_terminal"] = track.toStdString();
  state.Save();
}

QString Desk::State() { return QString::fromStdString(TerminalState::Load().Everything().dump()); }

int64_t Desk::Balance(const QString& pan) {
  TerminalState state = TerminalState::Load();
  const Json* card = state.Card(pan.toStdString());
  if (!card) throw Error(u"The stand has no card " + pan);
  return (*card)["balance"].get<int64_t>();
}

int32_t Desk::OpenOperations(const QString& id) {
  TerminalState state = TerminalState::Load();
  int32_t operations = 0;
  // Payments, cancellations and refunds count alike, one each.
  state.ForEachTransaction(TerminalOrRaise(state, id), [&](const Json&) { ++operations; });
  return operations;
}

int32_t Desk::Settlements(const QString& id) {
  TerminalState state = TerminalState::Load();
  // Link appends an entry at each day close; a terminal without the key counts as 0.
  return static_cast<int32_t>(TerminalOrRaise(state, id).value("settlements", Json::array()).size());
}

}  // namespace tillon::stand
