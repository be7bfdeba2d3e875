// What the stand's terminals remember between exchanges and processes: their open batches, the
// cards the bank knows and the faults that a test has switched on. Kept as JSON in the state folder
// and read again for every exchange, so that a test, tillhost and the module see one world.
#pragma once

#include <QString>
#include <nlohmann/json.hpp>

namespace tillon::stand {

using Json = nlohmann::ordered_json;

class TerminalState {
 public:
  // Reads the file, or starts the default world: one terminal "00000001", no faults, and every card
  // accepted with no limit.
  static TerminalState Load();
  void Save() const;

  Json& Data() { return data_; }
  // The terminal, or null when the stand has no such id. An empty id means the first terminal.
  Json* Terminal(const QString& id);
  // The bank's record of a card; null for a card it has no record of (accepted without limit).
  Json* Card(const std::string& pan);
  // Numbers that never repeat: authorisation codes, reference numbers.
  int64_t NextNumber();

 private:
  Json data_;
};

}  // namespace tillon::stand
