// A register opened by a 1C adapter: the base operations that every interface uses, and the 3.x
// register object's operations on top. Each device keeps a copy of the adapter's parameters and
// drives the adapter's one driver object through IFiskora49. A checked driver call raises
// EDriverError with the register's code and text.
//
// Owned by its adapter's device list; called on the 1C thread only.
#pragma once

#include <array>
#include <functional>
#include <memory>
#include <optional>
#include <vector>

#include "driver/automation/fiskora49_members.h"
#include "driver/common/logger.h"
#include "driver/equipment1c/cloud_records.h"
#include "driver/equipment1c/device_params.h"
#include "driver/equipment1c/positions.h"
#include "driver/equipment1c/positions_2x.h"
#include "driver/equipment1c/table_parameters.h"
#include "platform/core/currency.h"
#include "platform/core/scope_guard.h"

namespace tillon::driver::onec {

// The types of a fiscal-drive tag, as the driver's TagType takes them.
inline constexpr int kTagByte = 0, kTagVLN = 3, kTagUnixTime = 6, kTagString = 7, kTagSTLV = 8, kTagBytes = 9,
                     kTagFVLN = 11;
// The model whose fiscal-drive table has no field for the agent's types: it takes tag 1057 instead.
inline constexpr int kModelWithoutAgentField = 16;

inline bool Bit(int value, int bit) { return (value & (1 << bit)) != 0; }

// The driver's receipt types of OpenCheck, which number purchases and returns apart from 1C.
enum class DriverCheckType : int { kSale = 0, kPurchase = 1, kSaleReturn = 2, kPurchaseReturn = 3 };
DriverCheckType ToDriverCheckType(OperationType1C type);
// Raises -9 for a number outside 1 to 4.
OperationType1C ToOperationType(int value);

// 1C's input parameters of a shift or cash operation.
struct TInputParametersRec {
  QString CashierName, CashierVATIN, SaleAddress, SaleLocation;
};

class TDevices1C;

class TDevice1C {
 public:
  TDevice1C(TDevices1C& owner, int id);
  virtual ~TDevice1C();
  TDevice1C(const TDevice1C&) = delete;
  TDevice1C& operator=(const TDevice1C&) = delete;

  int FID;
  TDeviceParams17 FParams;
  bool FIsOpenedCheck = false;
  bool FIsFiscalCheck = false;
  bool FSessionRegOpened = false;
  int FFFDVersion = 0;
  OperationType1C fRecType = OperationType1C::kSale;
  int FNonFiscalCheckNumber = 1;
  QString FSenderEmail;
  int FLineLength = 40;
  // The register's tax names ([1] to [6], table 6) and department names ([1] to [16], table 7),
  // read when a device of interfaces 2.x to 3.x opens; a receipt line prints them.
  std::array<QString, 7> FTaxNames;
  std::array<QString, 17> FDepartments;
  // Interfaces 1.0 and 1.1.
  bool FIsReturnCheck = false;
  bool FPayProgrammed = false;
  bool FCapOpenCheck = false;
  bool FPrintLogo = false;
  int FLogoSize = 0;
  int FUserPassword = 0;
  QString FSerialNumber;
  // The reason why the stored counter could not be read, so that the next number is unknown; and
  // the register whose number in memory could not be stored after its last document.
  QString FCheckNumberUnread;
  std::optional<QString> FUnsavedCheckNumberOf;
  std::array<float, 5> FTax{};  // [1] to [4], percent
  bool FOldKKT = false;

  const TLogger& GetLogger() const { return FLogger; }
  const IFiskora49& GetDriver() const;

  bool IsKg() const { return FParams.KgKKTEnabled; }
  bool IsCloud() const { return !FParams.KgKKTEnabled && FParams.ODEnabled; }
  // A device of the outside register service: this driver sends it nothing, so an operation on it
  // writes its debug line and fails with -12 rather than answer a success that 1C would take for a
  // receipt, a shift or a report that no register made.
  [[noreturn]] void RefuseOutsideRegister(QStringView line = {}) const;

  // Nothing for 0; otherwise raises the code with the register's description, after `prefix`
  // and ": " when one is given.
  void Check(int code, QStringView prefix = {}) const;
  void CheckCustom(int code, const QString& text, QStringView prefix = {}) const;
  // The driver's text of the code, in the words of the device where they say more.
  QString GetResultCodeDescription(int code) const;

  void SetAdminPassword() const;
  void SetCashierPassword(const QString& name) const;
  void SetCashierVATIN(const QString& inn) const;
  void SetSenderEmail(const QString& email) const;
  void SendStrTag(int tag, const QString& text) const;
  // The paying agent's tags 1044, 1073, 1074, 1075, 1026, 1005 and 1016, in this order; an empty
  // one is left out.
  void SendAgentTags(const std::array<QString, 7>& texts) const;
  // Sends the one-byte tag, even when `value` is 0.
  void SendByteTag(int tag, int value) const;
  void AddStrTag(int tag, const QString& text) const;
  void SendStrTagOperation(int tag, const QString& text) const;

  void LockPort() const;
  void UnlockPort() const;
  // Takes the port lock until the scope ends. A failure to release it is dropped: the outcome of
  // the operation itself is what 1C is told.
  [[nodiscard]] auto HoldPort() const {
    LockPort();
    return ScopeGuard([this] {
      try {
        UnlockPort();
      } catch (const std::exception&) {
      }
    });
  }
  // Never raises: a failure is only traced.
  void WaitForPrinting() const;
  // Repeats `command` while the register is busy printing (80 or 75), a bounded number of times.
  void PrintAndWait(const fiskora::Function<int32_t>& command) const;
  void CheckReceiptOpened() const;
  void CheckReceiptClosed() const;
  bool IsPrinterRecOpened() const;
  void CheckStatus() const;
  void WaitForConnect() const;

  void OpenCheckFN(const QString& cashier, OperationType1C type, bool correction, bool cancel_open);
  void OpenCheck(bool fiscal, bool is_return, bool cancel_open);
  void CloseCheck();
  void PrintNonFiscalString(const QString& text) const;
  void PrintBarCode(const QString& type, const QByteArray& value) const;
  void PrintPair(const QString& left, const QString& right) const;
  void FeedAndCut() const;
  // 18 stands for the fiscal drive's table and 19 for the data operator's, whatever their numbers
  // on the model; any other number is itself.
  int CorrectTableNumber(int table) const;
  void WriteTableInt(int table, int row, int value, int field) const;
  // Writes `value` to the text field as it is numbered: `table` is not corrected.
  void WriteTableStr(int table, int row, int field, const QString& value) const;
  QString ReadTableStr(int table, int row, int field) const;
  int ReadTableInt(int table, int row, int field) const;
  int ReadModelParam(int number) const;

  int GetModelID() const;
  bool IsModelType2() const;
  QString GetFFDVersion();
  // The cashier of the input parameters of interfaces 2.x and 2.2: "Wrong XML input parameters
  // Table" without "InputParameters" or its "Parameters"; a missing attribute is the empty text.
  static TInputParametersRec ParseInputParameters(const QString& input);

  // Pushes the device's connection settings and password into the shared driver object.
  void ApplyDeviceParams() const;
  void Open3();
  void Close();
  void Disconnect() const;
  QString DeviceTest2();
  int GetLineLength() const;
  void OpenCashDrawer(int drawer) const;
  void PrintTaxReport();
  void PrintDepartmentReport();

 protected:
  // The number of the next non-fiscal document, read for the register's serial number.
  void LoadFromReg();
  // A number that could not be stored stays in memory, to be stored before the next document.
  void SaveToReg();
  // Before a non-fiscal document takes its number: raises -8 when the number is unknown, or when
  // the number kept in memory still cannot be stored, so that no number is printed twice.
  void CheckNonFiscalNumber();
  // After a non-fiscal document: the next number, 1 after 9999, stored; nothing while the number is
  // unknown.
  void NextNonFiscalNumber();

  TDevices1C& FOwner;
  TLogger FLogger;
};

// The settings of interface 1.0 as its values array gives them.
struct T1CDriverParams {
  int Port = 0, Speed = 0;
  QString UserPassword, AdminPassword;
  int Timeout = 0;
  QString SerialNumber;
  std::array<float, 5> Tax{};  // [1] to [4]
  bool CloseSession = false, EnableLog = false;
  QString PayName1, PayName2;
  bool PrintLogo = false;
  int LogoSize = 0, ConnectionType = 0;
  QString ComputerName, IPAddress;
  int TCPPort = 211, ProtocolType = 0;
  bool BufferStrings = false;
};

// Reads 1C's values array of interface 1.0 through its "Get"; raises -9 naming an entry that must
// be there and cannot be read.
T1CDriverParams ReadValuesArray(const Variant& values);
// The array of the logo load: port, speed, user password, time-out, then the link.
T1CDriverParams ReadLogoValuesArray(const Variant& values);
// One line for the log, the passwords masked; the serial number at the end when asked.
QString ValuesArrayToStr(const Variant& values, bool serial);
QString LogoValuesArrayToStr(const Variant& values);

// The number of the next non-fiscal document, kept per register serial number; 1 when none is kept.
// A store that is there but cannot be read gives nothing, and the reason in `error`, which is logged.
std::optional<int> ReadCheckNumber(const QString& serial_number, QString& error);
// False, the reason in `error` and logged, when the number could not be stored.
bool WriteCheckNumber(const QString& serial_number, int number, QString& error);

struct TOutputParametersRec {
  int ShiftNumber = 0, CheckNumber = 0, ShiftClosingCheckNumber = 0;
  DateTime DateTime_;
  int ShiftState = 1;
  double CashBalance = 0;
  int BacklogDocumentsCounter = 0, BacklogDocumentFirstNumber = 0;
  DateTime BacklogDocumentFirstDateTime;
  bool FNError = false, FNOverflow = false, FNFail = false;
};
struct TDocumentOutputParametersRec {
  int ShiftNumber = 0, CheckNumber = 0, ShiftClosingCheckNumber = 0;
  QString AddressSiteInspections, FiscalSign;
  DateTime DateTime_;
};

// A marking-code request as 1C sends it.
struct TRequestKM {
  QString GUID;
  bool WaitForResult = false;
  QByteArray MarkingCode;
  int PlannedStatus = 0;
  bool HasQuantity = false;
  double Quantity = 0;
  bool HasMeasureOfQuantity = false;
  int MeasureOfQuantity = 0;
  bool Fractional = false;
  int Numerator = 0, Denominator = 0;

  // Raises "Wrong XML RequestKM Table" without the element, and the readers' errors.
  void Load(const QString& xml);
};

// The processing result of the last marking-code request.
struct TProcessingKMResult {
  int RequestStatus = 0;
  QString GUID;
  bool Res = false;
  int ResultCode = 0;
  bool HasStatusInfo = false;
  int StatusInfo = 0;
  int HandleCode = 0;

  QString ToXML() const;
};

// What a receipt or correction of interfaces 2.x and 2.2 hands back.
struct TCheckOutput2x {
  int CheckNumber = 0;
  int SessionNumber = 0;
  QString FiscalSign;
  QString AddressSiteInspections;
};

// The register object of interface 3.x, which also serves interfaces 2.x and 2.2 (their owner
// list's FBPOVersion 21 and 22), sharing the close, the recovery and the tags.
class TDevice1C3 : public TDevice1C {
 public:
  using TDevice1C::TDevice1C;

  std::array<Currency, 7> TaxValues{};  // [1] to [6]
  TProcessingKMResult FProcessingKMResult;
  // The cloud check of the last marking code, until GetProcessingKMResult reads it.
  std::optional<TKMCheckDocStatus> FODCheckKMStatus;

  void ProcessCheck32(bool electronically, const QString& package, bool correction, QString& output);
  void OpenShift32(const QString& input, QString& output);
  void CloseShiftFN32(const QString& input, QString& output);
  void GetCurrentStatus32(const QString& input, QString& output);
  void ReportCurrentStatusOfSettlements32(const QString& input, QString& output);
  void PrintXReport32(const QString& input);
  void PrintTextDocument32(const QString& package);
  void PrintCheckCopy(const QString& number);
  void CashInOutcome32(double amount, const QString& input);
  // The drive's last document as its status told it at the end, unless a document was cancelled
  // after that status.
  std::optional<int> CancelCheckIfOpened();
  void CheckClock();
  void GetDataKKT32(QString& output);
  // 1 registers the register, 2 changes its registration, 3 closes its fiscal drive; any other
  // type, and a device of the outside register service or of the cloud, fails with nothing sent.
  void OperationFN32(int type, const QString& parameters);

  // Each request overwrites the result, which can be read any number of times until the next.
  void RequestKM(const QString& request, QString& result);
  void GetProcessingKMResult(QString& result, int32_t& status);
  void ConfirmKM(const QString& guid, int type);
  void OpenSessionRegistrationKM3();
  void CloseSessionRegistrationKM3();

  // Interfaces 1.0 and 1.1.
  void SetParams(const T1CDriverParams& params);
  void SetParam(const QString& name, const Variant& value);
  // Copies the settings and state that a fresh device of interface 1.1 takes over.
  void Assign(const TDevice1C3& other);
  // Copies only what 1C set through SetParameter, and a non-fiscal number still to be stored; none
  // of the register's state or a receipt's.
  void TakeSettings(const TDevice1C3& other);
  void Open(const Variant& values);
  void Open2();
  // Interface 1.0: the settings from the values array; the serial number goes back into it.
  void DeviceTest(const Variant& values, QString& description);
  void OpenCheck1x(bool fiscal, bool is_return, bool cancel_open, int32_t& check_number,
                   int32_t& session_number);
  void CloseCheck1x(double cash, double card, double credit, double certificate, double discount);
  void CancelCheck1x();
  void PrintFiscalString(const QString& name, double quantity, double price, double amount, int department,
                         float tax);
  void PrintFiscalString2(const QString& name, double quantity, double price, double amount, int department,
                          int tax1, int tax2, int tax3, int tax4);
  void PrintText(const QString& text, bool wrap);
  void PrintXReport1x();
  void PrintZReport1x();
  void CheckPrintingStatus();
  void ContinuePrinting();
  void OpenSession();
  void OpenShift1x();
  void DeviceControl(const QString& tx, QString& rx);
  void PrintBarCode1x(const QString& type, const QString& barcode);
  void LoadLogo(const Variant& values, const QString& file_name, bool center, int32_t& size,
                QString& description);
  void OpenCashDrawer1x(int drawer);
  int GetLineLength1x();

  // Interfaces 2.x and 2.2.
  void ProcessCheck2x(const QString& cashier, bool electronically, const QString& package,
                      TCheckOutput2x& output);
  void OpenShiftFN(const QString& cashier, int32_t& session, int32_t& document);
  void CloseShiftFN(const QString& cashier, int32_t& session, int32_t& document);
  void OpenShiftFN22(const QString& input, QString& output, int32_t& session, int32_t& document);
  void CloseShiftFN22(const QString& input, QString& output, int32_t& session, int32_t& document);
  void ReportCurrentStatusOfSettelements();
  void ReportCurrentStatusOfSettelements22(const QString& input, QString& output);
  void CashInOutcome2x(const QString& cashier, double amount);
  void PrintXReport2x();
  void OpenSessionRegistrationKM22(const QString& parameters);
  // Checks each marking code of 1C's "ControlMarks" with the drive, accepts or declines it, and
  // answers the "CheckResults".
  void ExecuteCheckKM(const QString& marks, QString& results);
  void GetCurrentStatus2x(int32_t& check_number, int32_t& session_number, int32_t& session_state,
                          QString& status);
  void GetDataKKT2x(QString& output);
  void GetDataKKT22(QString& output);
  // As OperationFN32, with the registration data of interfaces 2.x and 2.2.
  void OperationFN2x(int type, const QString& parameters);
  void OperationFN22(int type, const QString& parameters);
  void ProcessCheckCorrection2x(const QString& cashier, const QString& package, TCheckOutput2x& output);
  void ProcessCheckCorrection22(const QString& package, TCheckOutput2x& output);

 private:
  void ProgramPayNames();
  int CheckTaxOld(float tax);
  void SellLine(const QString& name, double quantity, double price, double amount, int department,
                const std::array<int, 4>& taxes);
  void PrintStringWithWrap(QString text);
  bool PrintDiscountOrCharge(const QString& text);
  void CancelAnyCheck();
  void CancelReceipt();
  // Raises -12 on a device without a register of its own (the debug line first), -9 for an
  // operation type other than 1 to 3.
  void CheckDriveOperation(int type, QStringView kg_line, QStringView cloud_line) const;

  // Runs `attempt`, which registers one document, and answers the drive's number of it. After
  // error 0x2F the register is restarted; the document counts as registered only when the drive
  // holds a receipt newer than `document_before`, otherwise the attempt runs once more. A shift
  // that the attempt's receipt opened leaves a document of its own, which is no receipt.
  int RegisterWithRecovery(const std::function<void()>& attempt, int document_before);
  // The drive's newest receipt (a receipt, a strict-form one or a correction of either) numbered
  // above `document_before`, or 0 when there is none.
  int NewestReceiptAfter(int document_before) const;
  // Closes the open receipt: a fiscal one with the payments in Summ1 to Summ16 (index 1 to 16)
  // and the tax sums when `use_tax_sum`; a non-fiscal one by its footer.
  void CloseFiscalCheck(const std::array<Currency, 17>& summs, bool use_tax_sum, uint8_t tax_type);
  void doProcessCheck2x(const QString& cashier, bool electronically, const QString& xml);
  void SendTags2x(const TPositions1C& package);
  void PrintFiscalStringFN2(const TFiscalString& line);
  void PrintFiscalLineFN(const TFiscalString22& line);
  void LineTags2x(const TFiscalString22& line);
  void LineOperation2x(const TFiscalString22& line);

  void doProcessCheck32(bool electronically, const QString& package, bool correction);
  // Sends the package to the cloud service and answers the document's output parameters.
  QString ProcessCheckOD2(const QString& package, bool correction);
  void ODRequestKM(const TRequestKM& request, bool& checking, bool& checking_result);
  // A correction receipt of format 1.0.5, by the drive's correction-receipt commands.
  void doProcessCheckCorrectionOld(const QString& package);
  void CloseCheckFN32(uint8_t tax_type, bool use_tax_sum, const TPayments& payments, Currency total);
  void CancelAfterFailure();
  // The output of a receipt that the register has registered: the close's own number and sign,
  // with what the drive and the shift can add. A read that fails is logged and leaves its fields
  // as the close left them; it never turns the registered receipt into a failure.
  TDocumentOutputParametersRec RegisteredOutput(int document_number);
  void ReadBack(QStringView what, const std::function<void()>& read) const;
  int LastFiscalDocument() const;
  // The drive's last document before a receipt is attempted, after whatever the register had left
  // open is cancelled; the drive's status is not asked again when the cancelling's own answered it.
  int LastFiscalDocumentAfterCancelling();

  TTableParametersRec ReadTableParameters();
  TTableParametersRec ReadTableParametersOD() const;
  // The cloud register's tax systems as the settings enable them: bit n for system n.
  uint32_t CloudTaxSystems() const;
  // Asks the drive for its fiscalization result. A register not yet registered answers 1 or 2 and
  // still has its other data to give; any other failure raises.
  void RequestFiscalizationResult() const;
  // The automatic register's number from `table`, or empty when the register cannot read it.
  QString ReadAutomaticNumber(int table) const;
  // A registration's values that go into the register's table and the driver's properties, in
  // this order, from the record of either interface; `model` is the register's model ID.
  struct RegistrationTable {
    QString sale_address, ofd_company, ofd_company_inn, company_name, fns_url, sale_location, sender_email;
    int32_t agent = 0;
    uint8_t work_mode = 0;
    QString automatic_number, inn, kkt_number;
    int32_t tax = 0;
  };
  void WriteRegistrationTable(int model, const RegistrationTable& values);
  void WriteFiscalParams(const TTableParametersRec& rec);
  void WriteFiscalTags(const TTableParametersRec& rec);

  void SendTags32(const TPositions1C3& package, bool correction);
  void PrintFiscalString32(const TFiscalString32& line, bool use_tax_sum);
  void DoOperation(const TFiscalString32& line, bool use_tax_sum);
  void BindTags(const TFiscalString32& line);
  // A line's agent (1223) and supplier (1224, 1226) data and its agent sign (1222), which
  // `sign_byte` turns into the tag's byte when there is one.
  void SendAgentDataOperation(const TAgentData& agent, const TVendorData& vendor, const QString& sign,
                              int (*sign_byte)(const QString&));
  void SendMarkingCode(const QByteArray& code);
  void BeginSTLVTag(int tag) const;
  void AddTagStr(int tag, const QString& text) const;
  void AddTagByte(int tag, int value) const;
  void AddTagUnixTime(int tag, DateTime value) const;
  void SendSTLVTag(int tag) const;
  void SendTagStrOperation(int tag, const QString& text) const;

  TInputParametersRec XMLToInputParameters(const QString& input) const;
  TOutputParametersRec ReadOutputParameters() const;
  // The fixed counters that the shift operations answer in cloud mode.
  static TOutputParametersRec ReadOutputParametersOD();
  void CloudOutput(QStringView line, QString& output) const;
  void SuppressNextDocumentPrintIfNeeded() const;
};

// 1C's DocumentOutputParameters document.
QString DocumentOutputParametersToXML(const TDocumentOutputParametersRec& rec);

// An adapter's opened devices over its one driver object.
class TDevices1C {
 public:
  explicit TDevices1C(IFiskora49 driver) : FDriver(std::move(driver)) {}
  ~TDevices1C();

  int FBPOVersion = 32;
  IFiskora49 FDriver;

  // The device with that identifier, or null.
  TDevice1C3* ItemByID(int id) const;
  // A new device with the smallest identifier from 1 that no listed device has.
  TDevice1C3& Add();
  // Disconnects the shared driver object and drops the device.
  void Remove(TDevice1C3& device);

 private:
  std::vector<std::unique_ptr<TDevice1C3>> FList;
};

}  // namespace tillon::driver::onec
