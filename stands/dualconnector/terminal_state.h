// What the stand's terminals remember between exchanges and processes: their open batches, the
// cards the bank knows and the faults that a test has switched on. Kept in the state folder and
// read again for every exchange, so that a test, tillhost and the module see one world.
//
// The stand lives in the till's process, so an exchange costs the same at the end of a long day as
// at its start: the world is a small JSON file, and each terminal's open batch is a journal of one
// transaction a line beside it, read a line at a time and never held whole.
#pragma once

#include <QString>
#include <functional>
#include <map>
#include <nlohmann/json.hpp>
#include <vector>

namespace tillon::stand {

using Json = nlohmann::ordered_json;

class TerminalState {
 public:
  // Reads the file, or starts the default world: one terminal "00000001", no faults, and every card
  // accepted with no limit.
  static TerminalState Load();
  // Writes what the batches gained or lost, then the world.
  void Save() const;

  Json& Data() { return data_; }
  // The terminal, or null when the stand has no such id. An empty id means the first terminal.
  Json* Terminal(const QString& id);
  // The bank's record of a card; null for a card it has no record of (accepted without limit).
  Json* Card(const std::string& pan);
  // Numbers that never repeat: authorisation codes, reference numbers.
  int64_t NextNumber();

  // Replaces the terminals by those of the ids, each with an empty batch.
  void ResetTerminals(const std::vector<std::string>& ids);
  // The transactions of a terminal's open batch in the order made, those added since Load last.
  void ForEachTransaction(const Json& terminal, const std::function<void(const Json&)>& visit) const;
  void AddTransaction(const Json& terminal, Json transaction);
  // Settles the batch: it starts again empty.
  void ClearTransactions(const Json& terminal);
  // The whole world with each terminal's batch under "transactions", and how much of each payment
  // has been given back under its "returned", for a test to read.
  Json Everything() const;

 private:
  struct BatchChange {
    bool cleared = false;  // the journal is emptied before `added` goes in
    std::vector<Json> added;
  };

  Json data_;
  std::map<std::string, BatchChange> changes_;  // by terminal id, until Save
};

}  // namespace tillon::stand
