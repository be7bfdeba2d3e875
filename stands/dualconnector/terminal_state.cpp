#include "stands/dualconnector/terminal_state.h"

#include "platform/core/text.h"
#include "platform/storage/files.h"
#include "platform/storage/folders.h"

namespace tillon::stand {
namespace {

QString StatePath() { return StateFolder() + u"/stands/dualconnector.json"_s; }

}  // namespace

TerminalState TerminalState::Load() {
  TerminalState state;
  if (const std::optional<QByteArray> file = TryReadFile(StatePath())) {
    state.data_ = Json::parse(file->toStdString());
  } else {
    state.data_ = {
        {"terminals", Json::array({{{"id", "00000001"}, {"batch", 1}, {"transactions", Json::array()}}})},
        {"cards", Json::object()},
        {"card_on_terminal", ""},
        {"counter", 0}};
  }
  return state;
}

void TerminalState::Save() const {
  MakeFolders(StateFolder() + u"/stands"_s);
  ReplaceFile(StatePath(), QByteArray::fromStdString(data_.dump(2)));
}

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

}  // namespace tillon::stand
