#include "driver/plugins/cash_control/cash_control.h"

#include "driver/common/log_file.h"
#include "driver/engine/fiscal_printer.h"
#include "driver/plugins/cash_control/frame_protocols.h"
#include "driver/plugins/cash_control/pos_control.h"
#include "platform/core/code_page.h"
#include "platform/core/error.h"

namespace tillon::driver {
namespace {

std::shared_ptr<TCashProtocol> MakeProtocol(int32_t Number, TFiscalPrinter& Driver) {
  if (Number == 0) return std::make_shared<TCashControlProtocol_1_31>(Driver);
  if (Number == 2) return std::make_shared<TCashControlProtocol211>(Driver);
  return std::make_shared<TPosControlProtocol>(Driver);
}

}  // namespace

TCashControl::TCashControl(TFiscalPrinter& Driver)
    : FDriver(Driver), FParams(Driver.GetCashParams()), FProtocol(MakeProtocol(0, Driver)) {}

TCashControl::~TCashControl() = default;

TCashParamRec& TCashControl::Common() {
  // A list that lost its sets (a file that held none) gets its defaults back.
  if (FParams.GetCount() == 0) FParams.SetDefaults();
  return FParams.GetItem(0);
}

bool TCashControl::GetEnabled() { return FParams.Enabled; }

void TCashControl::SetEnabled(bool Value) { FParams.Enabled = Value; }

void TCashControl::SetUseTCP(bool Value) {
  if (GetUseTCP() != Value) Common().NetProtocol = Value ? npTCP : npUDP;
}

QString TCashControl::GetProtocolNames() {
  return u"Cash Control 1.31\r\nPos Control\r\nCash Control 2.11"_s;
}

void TCashControl::SetCashProtocol(int32_t Value) {
  if (Value == FCashProtocol) return;
  FProtocol = MakeProtocol(Value, FDriver);
  FCashProtocol = Value;
}

void TCashControl::LoadParams() { FParams.Load(); }

void TCashControl::SaveParams() { FParams.Save(); }

void TCashControl::SetDefParams() { FParams.SetDefaults(); }

IOutputStream& TCashControl::GetStream() {
  if (!FStream) {
    // The common set names the receiver in every mode.
    const TCashParamRec& common = Common();
    if (common.NetProtocol == npTCP) {
      FStream = std::make_unique<TTCPOutputStream>(common.Host, common.Port);
    } else {
      FStream = std::make_unique<TUDPOutputStream>(common.Host, common.Port);
    }
  }
  return *FStream;
}

void TCashControl::Open() { GetStream().Open(); }

void TCashControl::Close() {
  GetStream().Close();
  FStream.reset();
}

template <class Hook>
void TCashControl::Run(const Hook& hook) {
  if (!FParams.Enabled || FDriver.ResultCode < 0) return;
  const TCashParamRec& set = FParams.GetCurrentParam(FDriver.ConnectionParams().ComNumber);
  SetCashProtocol(set.CashProtocol);
  // Held here: a query of the protocol re-enters, and must not free the object at work.
  const std::shared_ptr<TCashProtocol> protocol = FProtocol;
  protocol->Params = set;
  hook(*protocol);
  SendPackets();
}

void TCashControl::BeforeCommand(int32_t Code) {
  Run([&](TCashProtocol& protocol) { protocol.BeforeCommand(Code); });
}

void TCashControl::AfterCommand(int32_t Code) {
  Run([&](TCashProtocol& protocol) { protocol.AfterCommand(Code); });
}

void TCashControl::SendPackets() {
  std::vector<QByteArray>& packets = FProtocol->Packets;
  try {
    for (const QByteArray& packet : packets) {
      if (TLogger::Enabled()) GlobalLogger().Debug(u"CashControl -> "_s + FromAnsi(packet));
      GetStream().Write(packet + "\r\n");
    }
    packets.clear();
  } catch (const std::exception& error) {
    // The packets stay, those written too, and go out again ahead of the next ones.
    GlobalLogger().Error(u"SendPackets: "_s + ErrorText(error));
  }
}

}  // namespace tillon::driver
