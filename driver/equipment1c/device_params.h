// The parameters that 1C sets on an adapter and copies into every device it opens. One table of
// rows serves the parameter description (GetParameters) and the parameter store (SetParameter).
#pragma once

#include <QString>
#include <array>
#include <span>
#include <vector>

#include "platform/automation/variant.h"

namespace tillon::driver::onec {

struct TDeviceParams17 {
  int ConnectionType = 0;
  int ProtocolType = 0;
  int Port = 1;
  int Baudrate = 115200;  // bit/s
  int Timeout = 10000;    // ms
  QString IPAddress;
  QString ComputerName;
  int TCPPort = 7778;
  int AdminPassword = 0;
  int QRCodeDotWidth = 5;
  bool EnablePaymentSignPrint = true;
  bool ODEnabled = false;
  QString ODServerURL, ODINN, ODGroup, ODCertFileName, ODKeyFileName, ODSignKeyFileName, ODKeyName;
  int ODRetryCount = 10;
  int ODRetryTimeout = 2;
  int ItemNameLength = 0;
  int CheckFontNumber = 1;
  int ODFFDVersion = 4;
  bool ODTaxOSN = true, ODTaxUSND = false, ODTaxUSNDMR = false, ODTaxENVD = false, ODTaxESN = false,
       ODTaxPSN = false;
  bool EnableNonFiscalHeader = true;
  bool EnableNonFiscalFooter = true;
  bool DisablePrintReports = false;
  bool CheckClock = false;
  bool ODKKTRetailDelivery = false;
  bool KgKKTEnabled = false;
  QString KgKKTUrl;
  int FormatVersion = 30;
  // Interfaces 2.x and 2.2 only.
  bool CloseSession = false;
  std::array<QString, 3> Paynames;
  bool LogEnabled = false;
  QString LogFileName;
  // Interface 1.1 only; taken and copied, read by no operation.
  int BarcodeFirstLine = 0;
  int QRCodeHeight = 0;
  int UserPassword = 0;
  bool BufferStrings = false;
  std::array<double, 5> Taxes{};  // [1] to [4], percent

  // The defaults, with the installation's values (the factory password, the addresses).
  static TDeviceParams17 Defaults();
  // What the description of interfaces 2.x and 2.2 offers as defaults; `log_file` is the driver's
  // own log.
  static TDeviceParams17 Defaults2x(const QString& log_file);
  static TDeviceParams17 Defaults11();
};

// How SetParameter reads a value.
enum class ParamKind {
  kInteger,     // variant to integer
  kTextNumber,  // the value as text, then the text as an integer
  kText,
  kFlagText,  // true for the text "True" in any case, or "1"
  kBoolean,   // variant to Boolean
};

struct ParamChoice {
  QString caption;
  QString value;
};

struct ParamRow {
  QStringView page;
  QStringView group;
  const char* name;
  QStringView caption;  // also the description
  ParamKind kind;
  // Stores `value` into `params`; raises the conversion's error.
  void (*store)(TDeviceParams17& params, const Variant& value);
  // The default as 1C's description shows it; empty for none.
  QString (*default_text)(const TDeviceParams17& defaults);
  std::vector<ParamChoice> (*choices)();
};

// In the order of the description.
std::span<const ParamRow> ParamRows();
// The settings of interface 2.x, or of 2.2 when `v22`, in the order of their description.
std::span<const ParamRow> ParamRows2x(bool v22);
// The settings description of interface 1.1.
std::span<const ParamRow> ParamRows11();

// The parameter description as 1C reads it: Settings / Page / Group / Parameter.
QString ParamListXml();
QString ParamListXml(std::span<const ParamRow> rows, const TDeviceParams17& defaults);
// The description of interfaces 1.1 and 2.x, whose "IPAddress" carries no default.
QString ParamListXmlWithoutAddress(std::span<const ParamRow> rows, TDeviceParams17 defaults);

// A value as the trace shows it: asterisks for every parameter whose name holds "Password".
QString TracedValue(QStringView name, const Variant& value);

}  // namespace tillon::driver::onec
