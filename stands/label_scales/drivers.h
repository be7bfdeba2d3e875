// The makers' driver objects, as the configuration would create them by their ProgIDs. Each keeps
// the scales it can reach and moves what the component sends into their memory only through the
// calls that the real driver commits it with.
#pragma once

#include <set>

#include "stands/label_scales/label_scale.h"

namespace tillon::scales_stand {

// The maker's own driver: logical devices by number, each with its scale and password; a result
// code and its text after every call; goods one by one (setpludata) or in blocks of up to six;
// broadcast to further devices.
class KorvelDriver final : public Automated<KorvelDriver> {
 public:
  static const MemberTable<KorvelDriver>& Members();
  // File version words of the driver: 0x10000 / 0x70000 is version 1.0.7.0.
  KorvelDriver(int version_ms = 0x10002, int version_ls = 0);
  void AddDevice(int number, std::shared_ptr<LabelScale> scale, int password);
  // Device `number` takes every later call of the active device while broadcast is on for it.
  // Calls made, and calls the device took, since its broadcast was finished last.
  std::pair<int, int> BroadcastCounts(int number) const;

 private:
  struct Device {
    std::shared_ptr<LabelScale> scale;
    int password;
    int commands = 0;
    int succeeded = 0;
  };
  bool Fail(int code, const QString& text);
  bool Ok();
  Device* Active();
  // Checks the state for a data call; false with the code set when it may not run.
  bool Ready();
  void Deliver(const std::function<void(LabelScale&)>& change);
  void PutField(const QString& name, const Variant& value);

  int version_ms_, version_ls_;
  std::map<int, Device> devices_;
  int ld_number_ = 0;
  std::optional<int> active_;
  std::set<int> connected_;
  std::set<int> broadcast_;
  Variant password_;
  Record fields_;
  std::vector<Record> block_;
  int message_number_ = 0, string_number_ = 0;
  QString message_string_;
  int code_ = 0;
  QString text_ = u"Ошибок нет"_s;
};

// The Aclas driver: an address, then buffers of label texts or goods sent in one call each.
class AclasDriver final : public Automated<AclasDriver> {
 public:
  static const MemberTable<AclasDriver>& Members();
  void AddScale(std::shared_ptr<LabelScale> scale) { scales_.push_back(std::move(scale)); }

 private:
  LabelScale* Target();
  void Fail(int code, const QString& text) { error_ = code, message_ = text; }
  Record& Last(QStringView what);

  std::vector<std::shared_ptr<LabelScale>> scales_;
  QString address_;
  std::optional<std::vector<std::pair<int, QString>>> texts_;
  std::optional<std::vector<Record>> buffer_;
  int current_text_ = 0;
  int error_ = 0;
  QString message_;
};

// The CAS LP driver: devices by number; records streamed between beginadd and endadd.
class CasLpDriver final : public Automated<CasLpDriver> {
 public:
  static const MemberTable<CasLpDriver>& Members();
  void AddDevice(int number, std::shared_ptr<LabelScale> scale) { devices_[number] = std::move(scale); }
  bool Enabled() const { return enabled_; }

 private:
  std::map<int, std::shared_ptr<LabelScale>> devices_;
  int device_ = 0;
  bool enabled_ = false;
  bool adding_ = false;
  bool progress_ = false;
  Record fields_;
  std::vector<Record> stream_;
  int code_ = 0;
  QString text_;
};

// The CAS CL5000J driver: a TCP session to one scale, one call a goods item.
class Cl5000jDriver final : public Automated<Cl5000jDriver> {
 public:
  static const MemberTable<Cl5000jDriver>& Members();
  void AddScale(std::shared_ptr<LabelScale> scale, int port) { scales_.emplace_back(std::move(scale), port); }
  bool InSession() const { return session_ != nullptr; }

 private:
  std::vector<std::pair<std::shared_ptr<LabelScale>, int>> scales_;
  LabelScale* session_ = nullptr;
};

// The PC200 driver: a connection, a load between startload and stopload, goods in blocks of up
// to 32, resources one by one.
class Pc200Driver final : public Automated<Pc200Driver> {
 public:
  static const MemberTable<Pc200Driver>& Members();
  void AddScale(std::shared_ptr<LabelScale> scale, int port) { scales_.emplace_back(std::move(scale), port); }
  // Whether a connection or a load was left open.
  bool Open() const { return connected_ != nullptr || loading_; }
  int BlocksSent() const { return blocks_sent_; }

 private:
  int Fail(int code, const QString& text);
  bool Loading();
  void PutField(const QString& name, const Variant& value);

  std::vector<std::pair<std::shared_ptr<LabelScale>, int>> scales_;
  LabelScale* connected_ = nullptr;
  bool loading_ = false;
  Record fields_;
  std::vector<Record> block_;
  int blocks_sent_ = 0;
  QString text_;
};

// The wrapper of the Mettler Toledo transfer library: it loads "TransferEth.dll", which reads its
// settings and command files from `folder` (the 1C client's folder), sends the command file to the
// scale the settings name and writes the outcome into log.txt there.
class ToledoDriver final : public Automated<ToledoDriver> {
 public:
  static const MemberTable<ToledoDriver>& Members();
  explicit ToledoDriver(QString folder) : folder_(std::move(folder)) {}
  void AddScale(std::shared_ptr<LabelScale> scale) { scales_.push_back(std::move(scale)); }
  bool Loaded() const { return loaded_; }
  // The command lines each transfer carried, in order.
  const std::vector<QStringList>& Transfers() const { return transfers_; }

 private:
  int Transfer(const QString& settings_file);

  QString folder_;
  std::vector<std::shared_ptr<LabelScale>> scales_;
  bool loaded_ = false;
  int result_ = 0;
  std::vector<QStringList> transfers_;
};

}  // namespace tillon::scales_stand
