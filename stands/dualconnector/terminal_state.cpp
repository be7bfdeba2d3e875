/*
 * Holds the stand's world as JSON in data_ and keeps pending batch changes in changes_ until Save.
 * Load reads the world file, callers alter it through references into data_, and reading a batch
 * joins its journal on disk with the pending changes, so an unsaved transaction or clearing is
 * already seen. Nothing reaches the disk without Save. Save leaves changes_ filled, so the rule is
 * one Save per loaded object.
 */
#include "stands/dualconnector/terminal_state.h"

#include <QFile>

#include "platform/core/error.h"
#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"

namespace tillon::stand {
namespace {

QString StatePath() { return StateFolder() + u"/stands/dualconnector.json"_s; }

// A terminal id is any text a test chose, so its journal is named by the id's bytes in hexadecimal.
QString BatchPath(const std::string& id) {
  return StateFolder() + u"/stands/dualconnector/"_s +
         QString::fromLatin1(QByteArray::fromStdString(id).toHex()) + u".jsonl"_s;
}

std::string IdOf(const Json& terminal) { return terminal["id"].get<std::string>(); }

Json NewTerminal(const std::string& id) { return {{"id", id}, {"batch", 1}}; }

}  // namespace

TerminalState TerminalState::Load() {
  TerminalState state;
  if (const std::optional<QByteArray> file = TryReadFile(StatePath())) {
    state.data_ = Json::parse(file->toStdString());
  } else {
    state.data_ = {{"terminals", Json::array({NewTerminal("00000001")})},
                   {"cards", Json::object()},
                   {"card_on_terminal", ""},
                   {"counter", 0}};
  }
  return state;
}

void TerminalState::Save() const {
  MakeFolders(StateFolder() + u"/stands/dualconnector"_s);
  for (const auto& [id, change] : changes_) {
    // Removal goes before the append, so what was added after a clearing starts the new journal.
    if (change.cleared) RemoveFile(BatchPath(id));
    QByteArray lines;
    for (const Json& transaction : change.added)
      lines += QByteArray::fromStdString(transaction.dump()) + '\n';
    if (!lines.isEmpty()) AppendToFile(BatchPath(id), lines);
  }
  ReplaceFile(StatePath(), QByteArray::fromStdString(data_.dump(2)));
}

// The pointer leads into data_, so a change made through it is saved; ResetTerminals invalidates
// it.
Json* TerminalState::Terminal(const QString& id) {
  Json& terminals = data_["terminals"];
  if (terminals.empty()) return nullptr;
  if (id.isEmpty()) return &terminals.front();
  for (Json& terminal : terminals) {
    if (terminal["id"] == id.toStdString()) return &terminal;
  }
  return nullptr;
}

Json* TerminalState::Card(const std::string& pan) {
  Json& cards = data_["cards"];
  const auto found = cards.find(pan);
  return found == cards.end() ? nullptr : &*found;
}

int64_t TerminalState::NextNumber() {
  const int64_t next = data_["counter"].get<int64_t>() + 1;
  data_["counter"] = next;
  return next;
}

// The old terminals are cleared too, or the journals of dropped ids would stay on disk. Marking
// the new ids covers a journal left under an id that is not in the old list.
void TerminalState::ResetTerminals(const std::vector<std::string>& ids) {
  for (const Json& terminal : data_["terminals"]) ClearTransactions(terminal);
  Json terminals = Json::array();
  for (const std::string& id : ids) {
    terminals.push_back(NewTerminal(id));
    changes_[id] = {.cleared = true};
  }
  data_["terminals"] = std::move(terminals);
}

// A missing journal is an empty batch, while one that exists but cannot be opened throws. The
// visitor must not add to the same terminal, since that can reallocate the vector being walked.
void TerminalState::ForEachTransaction(const Json& terminal,
                                       const std::function<void(const Json&)>& visit) const {
  const std::string id = IdOf(terminal);
  const auto change = changes_.find(id);
  if (change == changes_.end() || !change->second.cleared) {
    QFile journal(BatchPath(id));
    if (journal.open(QIODevice::ReadOnly)) {
      while (!journal.atEnd()) {
        const QByteArray line = journal.readLine();
        if (!line.trimmed().isEmpty()) visit(Json::parse(line.toStdString()));
      }
    } else if (journal.exists()) {
      throw Error(u"The stand cannot read its batch "_s + journal.fileName());
    }
  }
  if (change != changes_.end()) {
    for (const Json& transaction : change->second.added) visit(transaction);
  }
}

void TerminalState::AddTransaction(const Json& terminal, Json transaction) {
  changes_[IdOf(terminal)].added.push_back(std::move(transaction));
}

void TerminalState::ClearTransactions(const Json& terminal) { changes_[IdOf(terminal)] = {.cleared = true}; }

Json TerminalState::Everything() const {
  Json world = data_;
  for (Json& terminal : world["terminals"]) {
    Json transactions = Json::array();
    std::map<std::string, int64_t> returned;  // by the payment's reference number
    ForEachTransaction(terminal, [&](const Json& transaction) {
      transactions.push_back(transaction);
      if (transaction.contains("of_rrn"))
        returned[transaction["of_rrn"].get<std::string>()] += transaction["amount"].get<int64_t>();
    });
    // A second pass, because a return stands after its payment. Returns of 300 and 200 naming one
    // reference make that payment's "returned" 500; a payment without returns gets 0.
    for (Json& transaction : transactions) {
      if (transaction.contains("returned"))
        transaction["returned"] = returned[transaction["rrn"].get<std::string>()];
    }
    terminal["transactions"] = std::move(transactions);
  }
  return world;
}

}  // namespace tillon::stand
