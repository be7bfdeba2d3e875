// A data collection terminal on a virtual serial cable, for tests. It answers the wake-up bytes,
// takes command frames between STX and ETX, and sends and takes blocks of a length byte, the text
// and a checksum byte. It keeps ten form slots with their collected records, the tables loaded
// into them, the task last loaded, the decoder settings (refused unless the family's decoder reads
// them), the prefix and suffix, its clock, sound level and power-off setting.
// Records are read whole ("CU"), by range ("GL") or by key ("GK"). A frame it cannot read, a block whose
// checksum is wrong and a command it does not know are refused with NAK and counted. Texts are kept as the
// bytes that travel (code page 866 for an Opticon terminal).
#pragma once

#include <QByteArray>
#include <QByteArrayList>
#include <QList>
#include <array>
#include <mutex>
#include <optional>
#include <thread>

#include "platform/io/pseudo_terminal.h"

namespace tillon {

class DataTerminal {
 public:
  enum class Model { kZebex, kOpticon };

  struct Form {
    QByteArray name;  // empty: no form in the slot
    int fields = 0;
    int unload_fields = 0;  // 0: as many as `fields`
    int load_fields = 0;
    QList<QByteArrayList> records;  // collected, each `unload_fields` values
    QByteArrayList table;           // the values last loaded into the form
  };

  struct Section {
    QByteArray command;  // "CGS", "CF1", "CGV", "CGC", "CGP1", "CGF", "CGT1"
    QByteArrayList records;
  };

  // `speed`: the only line speed the terminal hears; bytes sent at another are noise to it. 0: any.
  DataTerminal(int com, Model model, QByteArray version = "3.10", int speed = 0);
  ~DataTerminal();

  void SetForm(int slot, const Form& form);
  // The model name of the system record: "PDx-10" or "PHL2700" unless set.
  void SetTypeName(const QByteArray& name);
  Form FormAt(int slot) const;
  // The sections of the task last loaded, from "CGS" on; `TaskComplete` once "CGF" came.
  QList<Section> Task() const;
  bool TaskComplete() const;
  // The menu file last written ("GW0", Opticon only): its header block, then one block an item.
  QByteArrayList Menu() const;
  QByteArray Prefix() const;
  QByteArray Suffix() const;
  QByteArray DecoderSettings() const;
  QByteArray Clock(bool date) const;
  // The sound level (0..3, "CV") and the power-off item (0..4, "CP") of the system record.
  void SetSystem(int sound, int power_off);
  int Sound() const;
  int PowerOff() const;
  int Refused() const;

  // The terminal stops answering (the cable is pulled) until this is called with false.
  void CutLink(bool cut);
  // The block that the terminal sends after `skip` good ones goes with a wrong checksum.
  void DamageNextBlock(int skip = 0);

 private:
  void Run(std::stop_token stop);
  // What the decoder takes ("BF"); any other text is refused with NAK.
  bool DecoderTextValid(const QByteArray& text) const;
  std::optional<uint8_t> Next(std::stop_token stop, int ms = 1000);
  void Put(QByteArrayView bytes);
  bool HeardAtItsSpeed() const;
  bool FormLineFits(const QByteArray& record, bool header) const;
  void Reply(int count);
  void Refuse();
  // Sends a block and waits for its ACK.
  bool SendBlock(const QByteArray& text, std::stop_token stop);
  // Takes a block, or refuses it and gives nothing.
  std::optional<QByteArray> TakeBlock(std::stop_token stop, std::optional<uint8_t> length = {});
  void Command(const QByteArray& command, std::stop_token stop);
  QByteArray SystemInfo() const;
  // Records `first` to `last` (from 0), all of them by default.
  void SendRecords(int slot, std::stop_token stop, qsizetype first = 0, qsizetype last = -1);
  // The records whose value `field` (from 0) is `key`, each value announced by ENQ.
  void SendByKey(int slot, int field, const QByteArray& key, std::stop_token stop);
  void TakeTable(const QByteArray& command, int slot, std::stop_token stop);
  void Keep(const QByteArray& command, int slot, const QByteArrayList& values);
  // Takes the records of a task section until the next ENQ, which it leaves for the main loop.
  void TakeSection(const QByteArray& command, int replies, std::stop_token stop);

  const Model model_;
  const QByteArray version_;
  const int speed_;
  PseudoTerminal port_;
  mutable std::mutex mutex_;
  std::array<Form, 10> forms_;
  QList<Section> task_;
  bool task_complete_ = false;
  QByteArray prefix_, suffix_, decoder_settings_ = QByteArray(33, '0');
  QByteArray date_ = "12/31/2024", time_ = "10:20:30";
  QByteArray type_name_;
  QByteArrayList menu_;
  int sound_ = 2, power_off_ = 1;
  int refused_ = 0;
  bool cut_ = false;
  int damage_ = -1;                 // good blocks still to send before the damaged one; -1: none
  std::optional<uint8_t> pending_;  // a byte read ahead by a section
  std::jthread reader_;
};

}  // namespace tillon
