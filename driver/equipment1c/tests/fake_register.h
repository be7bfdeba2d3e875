// A driver object for the 1C adapter to drive, served in the test's process under the driver's
// class, so that Fiskora1C30 reaches it as it would reach Fiskora. It keeps what a register keeps
// for a receipt (the mode, the fiscal drive's documents, the cash) and fails a member on request,
// as a device error or a restart of the register (0x2F).
#pragma once

#include <map>
#include <vector>

#include "driver/automation/fiskora49_members.h"
#include "platform/automation/class_registry.h"

namespace tillon::driver::onec::testing {

class FakeRegister : public Dispatch {
 public:
  std::optional<DispId> FindMember(QStringView) override { return std::nullopt; }

  // `function` answers `code` after `skip` good calls. With `done_first`, the register does the
  // work and then answers the error, as when its answer is lost in a restart.
  void Fail(DispId function, int code, int skip = 0, bool done_first = false) {
    faults_[function] = {code, skip, done_first};
  }

  int mode = 4;  // shift closed
  int fn_document = 10;
  std::map<int, int> document_types;  // the drive's type of each document it made
  int fiscal_receipts = 0;
  int cancelled = 0;
  int opened = 0;
  Currency cash;
  int ffd = 4;                                   // format 1.2
  std::vector<QString> events;                   // "FNOperation Хлеб", "tag 1008", "close", ...
  std::vector<std::map<DispId, Variant>> lines;  // the properties at each FNOperation
  std::map<DispId, Variant> at_close;
  std::vector<QString> cells;  // "read 18.1.16", "write 24.1.1", ...

  void SetProp(DispId id, Variant value) { props_[id] = std::move(value); }
  Variant Prop(DispId id) const {
    const auto found = props_.find(id);
    return found == props_.end() ? Variant() : found->second;
  }

 protected:
  CallResult DoInvoke(DispId id, InvokeKind kind, Args args) override {
    if (kind == InvokeKind::kPut) {
      props_[id] = args.back();
      return {};
    }
    if (auto handled = Function(id)) return Variant(int32_t(*handled));
    if (auto found = props_.find(id); found != props_.end()) return found->second;
    return Variant(int32_t(0));
  }

 private:
  struct Fault {
    int code;
    int skip;
    bool done_first;
  };

  std::optional<int> Run(DispId id) {
    namespace F = fiskora;
    if (id == F::GetECRStatus.id) {
      props_[F::ECRMode.id] = int32_t(mode);
    } else if (id == F::OpenSession.id) {
      mode = 2;
      document_types[++fn_document] = 2;
    } else if (id == F::PrintReportWithCleaning.id) {
      mode = 4;
      document_types[++fn_document] = 5;
    } else if (id == F::OpenCheck.id) {
      if (mode != 2) return 0x16;
      mode = 8;
      ++opened;
      events.push_back(u"open"_s);
    } else if (id == F::FNOperation.id) {
      if (mode != 8) return 0x73;
      lines.push_back(props_);
      events.push_back(u"FNOperation "_s + Prop(F::StringForPrinting.id).ToText());
    } else if (id == F::FNSendItemBarcode.id) {
      if (mode != 8) return 0x73;
      events.push_back(u"marking "_s + Prop(F::BarcodeHex.id).ToText());
    } else if (id == F::FNSendTag.id || id == F::FNSendTagOperation.id ||
               id == F::FNSendSTLVTagOperation.id || id == F::FNSendSTLVTag.id) {
      // A tag of its own may also go to the shift's closing report.
      if (mode != 8 && id != F::FNSendTag.id) return 0x73;
      events.push_back(u"tag "_s + Prop(F::TagNumber.id).ToText());
    } else if (id == F::FNSendCustomerEmail.id) {
      if (mode != 8) return 0x73;
      events.push_back(u"tag 1008"_s);
    } else if (id == F::FNCloseCheckEx.id) {
      if (mode != 8) return 0x73;
      at_close = props_;
      mode = 2;
      document_types[++fn_document] = 3;
      ++fiscal_receipts;
      props_[F::DocumentNumber.id] = int32_t(fn_document);
      events.push_back(u"close"_s);
    } else if (id == F::CancelCheck.id || id == F::SysAdminCancelCheck.id) {
      if (mode != 8) return 0x73;
      mode = 2;
      ++cancelled;
      events.push_back(u"cancel"_s);
    } else if (id == F::RebootKKT.id) {
      // The register comes back with the receipt it had open cancelled.
      if (mode == 8) mode = 2;
    } else if (id == F::FNGetStatus.id) {
      props_[F::DocumentNumber.id] = int32_t(fn_document);
      props_[F::FNCurrentDocument.id] = int32_t(0);
    } else if (id == F::FNFindDocument.id) {
      props_[F::FiscalSignAsString.id] = u"FS"_s + Prop(F::DocumentNumber.id).ToText();
      const auto type = document_types.find(Prop(F::DocumentNumber.id).ToInt());
      props_[F::DocumentType.id] = int32_t(type == document_types.end() ? 0 : type->second);
      props_[F::Date.id] = DateTime::Make(2026, 12, 28);
      props_[F::Time.id] = DateTime::MakeTime(19, 5, 7);
    } else if (id == F::WriteTable.id) {
      cells.push_back(u"write "_s + Cell());
    } else if (id == F::ReadTable.id) {
      cells.push_back(u"read "_s + Cell());
      const bool ffd_field = Prop(F::TableNumber.id).ToInt() == 17 && Prop(F::FieldNumber.id).ToInt() == 17;
      props_[F::ValueOfFieldInteger.id] = int32_t(ffd_field ? ffd : 0);
      props_[F::ValueOfFieldString.id] = u"nalog.gov.ru"_s;
    } else if (id == F::GetFontMetrics.id) {
      props_[F::PrintWidth.id] = int32_t(576);
      props_[F::CharWidth.id] = int32_t(12);
    } else if (id == F::CashIncome.id) {
      if (mode == 8) return 0x4A;
      cash += Prop(F::Summ1.id).ToCurrency();
      events.push_back(u"cash in"_s);
    } else if (id == F::GetCashReg.id) {
      props_[F::ContentsOfCashRegister.id] = cash;
    } else if (id == F::FNGetCurrentSessionParams.id) {
      props_[F::SessionNumber.id] = int32_t(1);
      props_[F::ReceiptNumber.id] = int32_t(fiscal_receipts);
    } else if (id == F::ModelParamValue.id || id == F::ResultCodeDescription.id) {
      return std::nullopt;
    } else if (props_.contains(id)) {
      return std::nullopt;
    }
    return 0;
  }

  QString Cell() const {
    namespace F = fiskora;
    return Prop(F::TableNumber.id).ToText() + u'.' + Prop(F::RowNumber.id).ToText() + u'.' +
           Prop(F::FieldNumber.id).ToText();
  }

  std::optional<int> Function(DispId id) {
    if (auto fault = faults_.find(id); fault != faults_.end()) {
      if (fault->second.skip-- == 0) {
        const Fault f = fault->second;
        faults_.erase(fault);
        if (f.done_first) Run(id);
        props_[fiskora::ResultCodeDescription.id] = u"Отказ "_s + QString::number(f.code);
        return f.code;
      }
    }
    return Run(id);
  }

  std::map<DispId, Fault> faults_;
  std::map<DispId, Variant> props_;
};

}  // namespace tillon::driver::onec::testing
