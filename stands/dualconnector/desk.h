// The stand's desk: what a test or tillhost uses to set up the terminals and cards of the stand's
// world, and to read what the terminals did. The cash register never sees it.
#pragma once

#include "platform/automation/member_table.h"

namespace tillon::stand {

class Desk : public Automated<Desk> {
 public:
  static const MemberTable<Desk>& Members();

  // Replaces the terminals by those of the ids, separated by ";", with empty batches.
  void SetTerminals(const QString& ids);
  // "offline": the link cannot reach the terminal; "refuse": it declines every operation;
  // "no_receipt": it approves but prints no receipt; "broken_receipt": it approves and its receipt is
  // no text; "": it works.
  void SetFault(const QString& id, const QString& fault);
  // A card the bank knows. A balance of -1 has no limit; a chip card sits in the PIN pad at first;
  // a card with a reason, not empty, is declined with it.
  void AddCard(const QString& pan, int64_t balance, bool chip, const std::optional<QString>& declined);
  // Whether the terminal's receipts print the whole card number, as a terminal set up so for the
  // merchant's copy does; by default they print it masked.
  void SetWholeCardOnReceipt(const QString& id, bool whole);
  // Whether the terminal's receipts print the card's track data as it was read, as a terminal set
  // up for tracing does.
  void SetTrackOnReceipt(const QString& id, bool track);
  // The track of the card held to the terminal, for a card entered on the terminal: track 2, or
  // track 1 ("%B", the number, "^", the holder's name, "^" and the rest, "?").
  void SetCardOnTerminal(const QString& track);
  // The whole world as JSON text.
  QString State();
  int64_t Balance(const QString& pan);
  // The operations of a terminal's open batch.
  int32_t OpenOperations(const QString& id);
  // The number of settled batches of a terminal.
  int32_t Settlements(const QString& id);
};

}  // namespace tillon::stand
