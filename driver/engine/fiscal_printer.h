// The driver engine. It holds the whole property state of the driver (it is a TDriverState), and
// every device operation reads its input properties, builds one command frame, sends it through the
// one send path, decodes the answer into output properties and returns a result code:
//
//   int TFiscalPrinter::GetCashReg() {
//     return Guarded([&] { return Send(Frame(0x1A).Password().Byte(GetRegisterNumber())); });
//   }
//
// Codes: 0 success; 1 to 255 the device's error byte; negative the engine's own (-1 no link, -7 a
// short answer, -8 any other exception, -9 a bad input property, -12 not built in this version...).
// Every public operation stores its code in ResultCode with its text in ResultCodeDescription and
// lets no exception out: exceptions become codes in HandleException, and only there.
//
// Threads: the caller's thread runs the operations. The engine lock is re-entrant: getters, decoders
// and hooks send commands themselves, inside the command that needs them.
#pragma once

#include <QByteArray>
#include <QImage>
#include <QString>
#include <array>
#include <atomic>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <span>

#include "driver/common/command_table.h"
#include "driver/common/disp_items.h"
#include "driver/common/language.h"
#include "driver/common/logger.h"
#include "driver/common/resources.h"
#include "driver/engine/cash_control.h"
#include "driver/engine/firmware_updater.h"
#include "driver/link/command_rec.h"
#include "driver/link/command_sender.h"
#include "driver/link/command_sender_host.h"
#include "driver/link/connection_params.h"
#include "driver/link/named_locks.h"
#include "driver/link/notify_thread.h"
#include "driver/link/printer_device.h"
#include "driver/link/printer_driver.h"
#include "driver/link/qr_display.h"
#include "driver/model/cash_params.h"
#include "driver/model/driver_plugins.h"
#include "driver/model/driver_state.h"
#include "driver/model/firmware_update_params.h"
#include "driver/model/fn_report.h"
#include "driver/model/logic_devices.h"
#include "driver/model/printer_model.h"
#include "driver/model/printer_tables.h"
#include "driver/model/receipt_db.h"
#include "driver/model/tlv_parser.h"
#include "driver/model/trovin_client.h"
#include "platform/core/date_time.h"

namespace tillon {
class Dispatch;
}

namespace tillon::driver {

// One font of a model's font table: print width, character width and height, in dots.
struct FontEntry;

class TFiscalPrinter;

// A command frame built field by field, strictly left to right, as the operation names them.
class TFrame {
 public:
  TFrame(TFiscalPrinter& printer, QByteArray code) : printer_(printer), data_(std::move(code)) {}

  // The operator password, four bytes.
  TFrame& Password();
  TFrame& Byte(int64_t value) { return Int(value, 1); }
  TFrame& Word(int64_t value) { return Int(value, 2); }
  // `size` little-endian bytes of `value`.
  TFrame& Int(int64_t value, int size);
  TFrame& Bytes(const QByteArray& bytes) {
    data_ += bytes;
    return *this;
  }
  const QByteArray& Data() const { return data_; }

 private:
  TFiscalPrinter& printer_;
  QByteArray data_;
};

class TFiscalPrinter : public TDriverState, public ICommandSenderHost {
 public:
  // Makes a connection driver for the connection type; tests hand in one of their own.
  using DriverFactory = std::function<PrinterDriverPtr(int32_t connection_type, TConnectionParams* params)>;

  TFiscalPrinter();
  ~TFiscalPrinter() override;
  TFiscalPrinter(const TFiscalPrinter&) = delete;
  TFiscalPrinter& operator=(const TFiscalPrinter&) = delete;

  void SetDriverFactory(DriverFactory factory) { FDriverFactory = std::move(factory); }
  // The automation object that owns the engine, held without a reference so that neither keeps the
  // other alive; the plug-ins and dialogs that come later are handed it.
  void SetOwner(Dispatch* owner) { FFiskora49 = owner; }
  Dispatch* Owner() const { return FFiskora49; }

  // The send path.
  // The entry of every device command: `Data` is the code (one byte, or 0xFF or 0xFE and a
  // sub-code) and its fields. Under the engine lock; repeats what may be repeated; asks the device
  // for its error text when the model can tell it.
  int Send(const QByteArray& Data);
  int Send(const TFrame& frame) { return Send(frame.Data()); }
  int DoSend(const QByteArray& Data);
  int SendCommand(const QByteArray& Data);
  int SimpleSendCommand(const QByteArray& Data);
  virtual int SendCmd(TCommandRec& Command);
  void SendCmd2(TCommandRec& Command) override;
  void OpenPort();
  int DecodeOutput(const QByteArray& TxData, const QByteArray& Answer);
  int ClearResult();
  int HandleException(const std::exception& E);
  // Runs an operation and turns what it raises into its result code.
  int Guarded(const std::function<int()>& operation);
  void WriteLogData(int ResultCode, const QByteArray& TxData, const QByteArray& RxData);
  bool IsRepeatableCommand(uint16_t Code) const;
  int32_t GetCmdTimeout(uint16_t Code) override;
  int32_t GetCommandRetryCount() override { return FConnectionParams.CommandRetryCount; }
  void SetConnected(bool connected) override { FConnected = connected; }
  void Lock();
  void Unlock();
  TFrame Frame(uint8_t code) { return TFrame(*this, QByteArray(1, static_cast<char>(code))); }
  TFrame Frame(uint8_t prefix, uint8_t code);

  // Plug-ins.
  void BeforeCommand(int32_t Code);
  void AfterCommand(int32_t Code);
  TDriverPlugins& GetPlugins();
  void EnablePlugins(bool Value) { PluginsEnabled = Value; }
  int PluginsUpdateSettings();

  // Results.
  int InvalidParam(const QString& Name);
  int NotSupported();
  [[noreturn]] void RaiseNotSupported();
  int CheckStatus() { return ClearResult(); }
  // Raises EDriverError with `Code` and ResultCodeDescription unless `Code` is 0.
  void Check(int Code);

  // Connection management.
  IPrinterDriver& GetDriver();
  bool HasDriver() const { return FDriver != nullptr; }
  bool Get_ServerConnected() const { return HasDriver(); }
  int Connect();
  virtual int DoConnect();
  int WaitConnection();
  int Connect2();
  bool GetConnected();
  void SetConnected2(bool Value);
  void ChangeConnected(bool AConnected) { FConnected = AConnected; }
  int CheckConnection();
  int ChangeProtocol();
  int Ping();
  void DriverConnect();
  int ServerConnect();
  virtual int Disconnect();
  virtual int ServerDisconnect();
  void ClosePort();
  int LockPort();
  int UnlockPort();
  int AdminUnlockPort();
  int AdminUnlockPorts();
  int LockPortTimeout();
  bool GetPortLocked();
  QString GetPortNames();
  QString GetServerVersion();
  virtual void DrvOpenCheck();
  virtual void DrvCloseCheck();
  // The named lock that keeps several engines in several processes from loading and saving the
  // settings at once; waits without limit.
  TMutex& GetMutex();
  void GlobalLock();
  void GlobalUnlock();
  // Command-level device access over the engine's command sender.
  TPrinterDevice& PrinterDevice() { return *FPrinterDevice; }
  void WriteLogStart();
  void WriteLogParameters();
  int PlainTransferEnable();
  int PlainTransferDisable();

  // Connection properties.
  TConnectionParams& ConnectionParams() { return FConnectionParams; }
  int32_t GetBaudRate() const;
  void SetProtocolType(int32_t Value);
  void SetMaxCmdCount(int32_t Value) {
    if (Value > 0) FConnectionParams.MaxCmdCount = Value;
  }
  void SetMaxAnsCount(int32_t Value) { FConnectionParams.MaxAnsCount = Value <= 0 ? 1 : Value; }
  // The engine's retry count and the connection's are one value.
  void SetCommandRetryCount(int32_t Value) {
    FCommandRetryCount = FConnectionParams.CommandRetryCount = Value;
  }
  void Set_ComputerName(const QString& Name);
  QString GetComLogFile() const;
  void SetComLogFile(const QString& Value);
  bool GetLogOn() const;
  void SetLogOn(bool Value);
  int32_t GetLogMaxFileCount() const;
  void SetLogMaxFileCount(int32_t Value);
  int32_t GetLogMaxFileSize() const;
  void SetLogMaxFileSize(int32_t Value);
  // Kept for clients of old; the log has no such switches.
  bool GetComLogOnlyErrors() const { return false; }
  int32_t GetLogFileMaxSize() const { return 0; }
  const QByteArray& GetTransferByte() const { return TransferBytes; }
  void SetTransferByte(const QByteArray& Value) { TransferBytes = Value; }

  // Money and quantities.
  uint16_t GetFlagsFR();
  virtual int32_t GetSummFactor();
  virtual int32_t GetQuantityFactor();
  // `Length` little-endian bytes of the amount in device units. Raises -9 naming `Name` when the
  // amount is negative or does not fit.
  QByteArray AmountToBin(int Length, Currency Value, const QString& Name);
  Currency BinToAmount(const QByteArray& Data, int Index, int Count);
  int GetTapeType() const;
  // False when the `Count`-byte form of `Value` is all 0xFF, the device's mark of no value.
  static bool IsValidValue(int Count, int64_t Value);
  // `Count` (2 to 8) little-endian bytes of `Value`, a negative one in two's complement.
  static QByteArray Int64ToECRS(int Count, int64_t Value);
  // The receipt's QR text "t=...&s=...&fn=...&i=...&fp=...&n=...".
  static QString MakeFiscalQR(const QString& FN, const QString& DocumentNumber, const QString& FiscalSign,
                              int OperationType, Currency Sum, DateTime Moment);
  int SessionGetEcrStatus();

  // Model queries.
  TPrinterModels& GetModels();
  void LoadModelParams();
  virtual int32_t GetUModelValue();
  TPrinterModel& GetPrinterModel();
  virtual uint8_t GetModel();
  int ReadModelParamValue();
  int ReadModelParam();
  int ReadModelParamDescription();
  int GetModelParamCount();
  int32_t GetModelParamNumber() const { return ModelParamNumber; }
  QString GetModelNames();
  int GetModelsCount();
  static bool IsModelType2(int32_t n);
  bool Cap(ModelParamId id);  // a Boolean parameter of the current model
  QString DeviceToStr(const QByteArray& Data);
  // The text through the translation table, when translation is on and this is no test.
  QString Translate(const QString& Text);
  QByteArray StrToDevice(const QString& Text);
  // The folder in which "Models.xml" lies; the driver module's own folder unless a test sets one.
  void SetModelsFolder(const QString& folder) {
    FModelsFolder = folder;
    FCashParams.SetFolder(folder);
  }

  // Status, registers and device information.
  int GetShortECRStatus();
  int GetECRStatus();
  int GetStatus();
  int GetDeviceMetrics();
  void GetExDeviceMetrics();
  int GetECRParams();
  bool GetCapGetShortECRStatus() const;
  bool GetCapOpenCheck() const { return GetCapGetShortECRStatus(); }
  int Beep();
  int SetTime();
  int SetDate();
  int ConfirmDate();
  int GetExchangeParam();
  int SetExchangeParam();
  int ResetSettings();
  int InitEEPROM();
  int Test();
  int GetCashReg();
  int GetCashRegEx();
  int GetWareBaseCashRegs();
  int GetOperationReg();
  int SetPointPosition();
  int DampRequest();
  int GetData();
  int InterruptDataStream();
  int ReadModemParameter();
  int WriteModemParameter();
  int SetLongSerialNumber();
  int GetLongSerialNumberAndLongRNM();
  int GetIBMStatus();
  int GetShortIBMStatus();
  int GetCashAcceptorStatus();
  int GetCashAcceptorRegisters();
  int CashAcceptorReport();
  int OpenScreen();
  int CloseScreen();
  int PresenterKeep();
  int PresenterPush();
  int SetSCPassword();
  int ReadWriteFM() { return NotSupported(); }
  int ResetSerialNumber() { return NotSupported(); }
  int ResetECR();
  // Polls the short status while the device prints: continues a print stopped for paper, gives -34
  // while there is none, and keeps trying a lost link until ConnectionTimeout has passed.
  int WaitForAdvancedMode();
  int WaitForPrinting();
  // As WaitForPrinting, but an open document (mode 8) is waited for as well.
  int WaitForCheckClose();
  int ContinuePrint();
  bool IsBug0001() const;
  void LogIBMStatusBytes(bool Short);

  // Input properties: checked getters that turn a property into its frame bytes.
  static void CheckIntProp(const QString& Name, int64_t Value, int64_t Min, int64_t Max);
  static void CheckStrProp(const QString& Value, int MinLength, int MaxLength, const QString& Name);
  int32_t GetRunningPeriod() const;
  int32_t GetRowNumber() const;
  int32_t GetTableNumber() const;
  int32_t GetFieldNumber() const;
  int32_t GetBanknoteType() const;
  int32_t GetRegisterNumber() const;
  int32_t GetRegisterNumberEx() const;
  int32_t GetCARegisterNumber() const;
  int32_t GetWareCode() const;
  int32_t GetDeviceCode() const;
  int32_t GetDepartment() const;
  int32_t GetTax(int index) const;  // Tax1 to Tax4
  int32_t GetCheckingType() const;
  int32_t GetPrintingAlignment() const;
  int32_t GetSlipWidth() const;
  int32_t GetSlipLength() const;
  int32_t GetStringNumber() const;
  int32_t GetOperationBlockFirstString() const;
  int32_t GetExciseCode() const;
  int32_t GetCustomerCode() const;
  int32_t GetPermitActivizatonCode() const;
  int32_t GetLineNumber() const;
  int32_t GetCheckType() const;
  int32_t GetDrawerNumber() const;
  int32_t GetFirstSessionNumber() const;
  int32_t GetLastSessionNumber() const;
  bool ValidKPKNumber() const { return KPKNumber >= 0 && KPKNumber <= 99999999; }
  int GetReportType() const { return ReportType ? 1 : 0; }
  QByteArray GetDiscountValue();
  QByteArray GetChargeValue();
  QByteArray GetTaxValue();
  QByteArray GetTaxValueN(int index);  // TaxValue1 to TaxValue6
  QByteArray GetTaxValue_();
  QByteArray GetSumm(int index);  // Summ1 to Summ16, 5 bytes
  QByteArray GetSumm1_();
  QByteArray GetPrice();
  QByteArray GetQuantity();
  QByteArray GetQuantity6();
  QByteArray GetDiscountOnCheck();
  int64_t GetSerialNumber() const;
  int CheckIntervalNumber();
  int CheckIntervalValue();
  int GetInterval();
  int SetInterval();
  QByteArray GetSlipStringIntervals() const;
  void SetSlipStringIntervals(const QByteArray& Value);
  int ReadBanknoteCount();
  bool IsSwapBytes();
  int ExchangeBytes();
  // The byte form of a client's byte text, and back: hexadecimal text when `BinaryConversion` is 1,
  // else the bytes as they are.
  QByteArray DecodeString(const QByteArray& Data) const;
  QByteArray EncodeString(const QByteArray& Data) const;

  // Device tables. ReadTable and WriteTable first learn the field's structure, which is kept for
  // the table and field it was read for until another is read or the link drops.
  int GetTableStruct();
  int GetFieldStruct();
  int ReadFieldStruct();
  int ReadTable();
  int ReadTable2();
  int WriteTable();
  int WriteTable2();
  int InitTable();
  // 18 and 19 stand for the model's fiscal-drive and OFD tables; other numbers are themselves.
  int32_t CorrectTableNumber(int32_t Number);
  // Each raises the failed command's error.
  int64_t ReadTableInt(int32_t Table, int32_t Row, int32_t Field);
  QString ReadTableStr(int32_t Table, int32_t Row, int32_t Field);
  void WriteTableInt(int32_t Table, int32_t Row, int64_t Value, int32_t Field);
  void WriteTableStr(int32_t Table, int32_t Row, const QString& Value, int32_t Field);
  // All tables of the device to FileName, and back: an import writes only the cells that differ.
  int ExportTables();
  int ImportTables();
  // Views of ValueOfFieldString: the whole number at its start, and its decimal digits.
  int32_t GetValueOfFieldInteger() const { return static_cast<int32_t>(GetValueOfFieldInteger64()); }
  int64_t GetValueOfFieldInteger64() const;
  void SetValueOfFieldInteger(int64_t Value);
  // Drops the kept field structure, when a client or a restore overwrites it.
  void DropFieldStructCache() { FIsStructKnown = false; }

  // Initial values and service operations.
  void InitializeProps();
  void SetDefParams();
  int SaveState();
  int RestoreState();
  void UpdatePassword();
  double IBMSessionDateTime() const;
  int GetCloudCashDeskParams() { return 0; }
  // Settings and logical devices, kept in the registry under the settings lock. A failed step is
  // logged and leaves the defaults or the values read so far; the other steps still run, and the
  // answer is the first failure, never success.
  int LoadParams(bool ALoadDevices);
  int ReadParams();
  int SaveParams(bool ASaveDevices);
  // Each raises its failure, logged and headed by the step's text.
  void LoadDrvParams();
  void SaveDrvParams();
  // Each gives what it passed over: the first secret that could not be opened or sealed without
  // the installation's key, by name and reason; empty when every setting was taken.
  QString LoadRegParams(const RegistryKey& Key);
  QString SaveRegParams(RegistryKey& Key);
  void LoadDevices();
  void SaveDevices();
  int32_t GetSaveSettingsType();
  void SetSaveSettingsType(int32_t Value);
  // The cash control's settings, kept in a file of their own beside the models' catalogue. They
  // live here, so that they load and save with the driver's own in every build.
  TCashParams& GetCashParams() { return FCashParams; }
  // The cash-control module, made on first use by the installed maker; raises -12 in a build
  // without one. CashControlIfAny makes it as well, but gives nothing in such a build.
  ICashControl& GetCashControl();
  ICashControl* CashControlIfAny();
  // The automation members of the cash control; each forwards to GetCashControl.
  int CashControlOpen();
  int CashControlClose();
  int CashControlLoadParams();
  // As CashControlLoadParams, under the settings lock shared with other processes.
  int LoadCashControlParams();
  bool GetCashControlEnabled();
  void SetCashControlEnabled(bool Value);
  QString GetCashControlHost();
  void SetCashControlHost(const QString& Value);
  QString GetCashControlPort();
  void SetCashControlPort(const QString& Value);
  bool GetCashControlUseTCP();
  void SetCashControlUseTCP(bool Value);
  int32_t GetccProtocol();
  void SetccProtocol(int32_t Value);
  int32_t GetccHeaderLineCount();
  void SetccHeaderLineCount(int32_t Value);
  bool GetccUseTextAsWareName();
  void SetccUseTextAsWareName(bool Value);
  int32_t GetccWareNameLineNumber();
  void SetccWareNameLineNumber(int32_t Value);
  QString GetPosControlReceiptSeparator();
  void SetPosControlReceiptSeparator(const QString& Value);
  QString GetCashControlProtocols();

  // Logical devices: the list's working LD* properties are those of GetDevices().
  TLogicDevices& GetDevices();
  int AddLD();
  int DeleteLD();
  int EnumLD();
  int GetActiveLD();
  int GetParamLD();
  int SetParamLD();
  int GetCountLD() { return ClearResult(); }
  int32_t GetLDCount() { return GetDevices().Count(); }
  // Makes the device numbered LDNumber the active one and applies it to the connection settings,
  // disconnecting first when another was active.
  int SetActiveLD();
  void DeviceToParams(const TLogicDevice& Device);
  int32_t GetFreeLDNumber() { return GetDevices().GetFreeNumber(); }
  int GetCharLineLength();
  // Fills the member lists from the automation object's own type information.
  void UpdateAddinLists(Dispatch& Object);
  // Whether the lists name MethodName or PropertyName, blind to case.
  bool MethodSupported() const;
  bool PropertySupported() const;
  const TDispItems& Methods() const { return FMethods; }
  const TDispItems& Props() const { return FProps; }

  // Views of properties that the automation object shows.
  QString GetFiscalSignAsString() const;
  QString GetSummAsString(int index) const;  // Summ1 to Summ4
  void SetTagValueVLN(const QString& Value);
  QString GetTLVDataHex() const;
  void SetTLVDataHex(const QString& Value);
  QString GetTagValueBinHex() const;
  void SetTagValueBinHex(const QString& Value);
  QString Get_NameCashRegEx();
  QString GetUCodePageText() const;
  QString DeviceCodeDescription() const;
  QString ECRAdvancedModeDescription() const;
  QString ECRModeDescription() const;
  // The names of register RegisterNumber in the current model; "?" when they cannot be had.
  QString Get_NameCashReg();
  QString Get_NameOperationReg();
  int32_t CommandCount();
  // The command table's entry CommandIndex: read into, or its time-out set from, the Command*
  // properties; -9 for an index outside the table.
  int GetCommandParams();
  int SetCommandParams();
  // Every entry's time-out to CommandTimeout, or back to its own built-in one.
  int SetAllCommandsParams();
  int SetDefCommandsParams();
  // The time-out file beside the driver's module; a missing file keeps the built-in time-outs.
  int LoadCommandParams();
  int SaveCommandParams();
  int32_t GetTimeoutsUsing();
  void SetTimeoutsUsing(int32_t Value);
  // Asks the device for its own text of error ErrorCode, into ErrorDescription.
  int ReadErrorDescription();
  QString GetPollDescription() const;
  int32_t GetOPRequisiteNumber() const;
  // Keeps the login, password or taxpayer number of the fast-payment service by TrovinParamName.
  int TrovinSetParam();
  struct TSbpAuthorize {
    QString Login, Password, INN;
    // The stored text of a password that could not be opened here, written back unchanged until a
    // password is set anew.
    QString Sealed;
  };
  const TSbpAuthorize& SbpAuthorize() const { return FSbpAuthorize; }
  int TrovinReadParam();
  // The payment server's operations. Each authorises first with the stored login and copies what
  // the answer holds into the Trovin properties; a field the answer lacks keeps its property.
  int TrovinCreatePayData();
  int TrovinCreatePayDataByCode();
  int TrovinGetPayStatus();
  int TrovinCancel();
  int TrovinRefund();
  int TrovinCreateCashRegisterCode();
  int ShowPayParams();
  // The register's own online payment commands.
  int OnlinePay();
  int OPGetLastStatus();
  int OPGetLastRequisite();
  int GenerateMonoToken();
  // The client of the payment server, made on first use and kept for the engine's life.
  TTrovinClient& TrovinClient();
  // Makes the customer display for a payment; by default the one on COM`port`. Tests hand in theirs.
  using QrDisplayFactory = std::function<std::unique_ptr<IQrDisplay>(int32_t port, int32_t baud_rate)>;
  void SetQrDisplayFactory(QrDisplayFactory Factory);
  int DeleteAuthKey();

  // The taxpayer, serial and registration numbers in the forms that frames carry.
  int64_t GetRNM() const;
  QByteArray GetINN() const;
  QString GetINNAsStr() const;
  int32_t GetINNAsInteger() const;
  int32_t GetSerialNumberAsInteger() const;
  int64_t GetINNAsInt64() const;
  int64_t GetSerialNumberAsInt64() const;
  int64_t GetRNMAsInt64() const;
  QByteArray GetINNBCD() const;
  QByteArray GetSerialNumberBCD() const;
  QByteArray GetRNMBCD() const;
  QByteArray GetRNMBin() const;
  QByteArray GetWareCodeStr() const;
  // A table field's value as the bytes to write; an integer outside the field's limits is -9.
  QByteArray GetFieldValue();
  void CheckIntFieldValue() const;

  // The local journal of printed receipts, one database file per fiscal drive: found by fiscal
  // document number, gone through by session, printed again with the receipt's QR code.
  int DBFindDocument();
  int DBPrintDocument();
  int DBQueryDocumentsInSession();
  int DBGetNextDocument();
  int DBPrintNextDocument();
  // The database file of the fiscal drive, reading the drive's number when SerialNumber is empty.
  // A number that holds a path separator is -9.
  int GetDBFileName(QString& FileName);
  void DBRecToDriver(const TReceiptDBRec& Rec);

  // The operations of this engine whose work comes with a later part of the driver (logical
  // devices, saved settings, dialogs, cash control, device search) answer -12 until it lands.
  int NotBuiltYet();
  // Tries every baud rate on every serial port of the machine, in the search order, and keeps the
  // first register that answers, saving the settings with it. -1 when there is no port at all.
  int FindDevice();
  // The same over `ports` (name and COM number).
  int FindDeviceOn(const std::vector<std::pair<QString, int>>& ports);
  // Properties of the same later parts raise the same -12.
  int32_t GetEnteredTaxPassword() { RaiseNotSupported(); }
  void SetEnteredTaxPassword(int32_t) { RaiseNotSupported(); }

  // Receipt operations.
  QByteArray GetPrintString();
  // The print text for a frame whose head is `HeadLength` bytes, zero-padded to 40.
  QByteArray GetStringForPrinting(int HeadLength);
  QByteArray GetTaxes() const;  // Tax1 to Tax4, a byte each
  void UpdateStringForPrinting();
  int SafeOpenSession();
  int PayMobile();
  int Sale();
  int Sale2();
  int Buy();
  int ReturnSale();
  int ReturnBuy();
  int Storno();
  int Sale2ByWare_TillBase();
  int BuyByWare_TillBase();
  int ReturnSaleByWare_TillBase();
  int ReturnBuyByWare_TillBase();
  int StornoByWare_TillBase();
  int SaleEx();
  int BuyEx();
  int ReturnSaleEx();
  int ReturnBuyEx();
  int StornoEx();
  int StoreParams();
  void RestoreParams();
  int OpenCheck();
  int Discount();
  int Charge();
  int StornoDiscount();
  int StornoCharge();
  int CheckSubTotal();
  int CloseCheck();
  int CloseCheckWithKPK();
  int CloseCheckEx();
  int CancelCheck();
  int CashIncome();
  int CashOutcome();
  int OpenDrawer();
  int ExcisableOperation();
  int JournalOperation();
  int UpdateWare();
  int ReadWare();
  int RemoveWare();
  int OpenSession();
  int SysAdminCancelCheck();
  int CardPayProperties();
  // Fuel dispensers and the old correction form: this version of the driver does not serve them.
  int Correction() { return NotSupported(); }
  int CloseCheckWithResult() { return NotSupported(); }
  int DozeOilCheck() { return NotSupported(); }
  int OilSale() { return NotSupported(); }
  int SummOilCheck() { return NotSupported(); }
  int SetDozeInMilliliters() { return NotSupported(); }
  int SetDozeInMoney() { return NotSupported(); }
  int SetRKParameters() { return NotSupported(); }
  int LaunchRK() { return NotSupported(); }
  int StopRK() { return NotSupported(); }
  int ResetRK() { return NotSupported(); }
  int ResetAllTRK() { return NotSupported(); }
  int GetRKStatus() { return NotSupported(); }
  int GetLiterSumCounter() { return NotSupported(); }

  // Reports, fiscal memory, control tape and memory module.
#define TILLON_REPORT_OPERATION(name, code) int name();
#include "driver/engine/report_operations.inc"
#undef TILLON_REPORT_OPERATION
  int PrintReportWithCleaning();
  int InitFM();
  int Fiscalization();
  int GetFMRecordsSum();
  int FiscalReportForDatesRange();
  int FiscalReportForSessionRange();
  int GetFiscalizationParameters();
  int CheckFM();
  int SetSerialNumber();
  int EKLZDepartmentReportInDatesRange();
  int EKLZDepartmentReportInSessionsRange();
  int EKLZSessionReportInDatesRange();
  int EKLZSessionReportInSessionsRange();
  int ReadEKLZSessionTotal();
  int ReadEKLZDocumentOnKPK();
  int EKLZJournalOnSessionNumber();
  int GetEKLZJournal();
  int GetEKLZDocument();
  int GetEKLZDepartmentReportInDatesRange();
  int GetEKLZDepartmentReportInSessionsRange();
  int GetEKLZSessionReportInDatesRange();
  int GetEKLZSessionReportInSessionsRange();
  int GetEKLZSessionTotal();
  int SetEKLZResultCode();
  int ReadEKLZActivizationParams();
  int GetEKLZCode1Status() { return GetEKLZCode1Report(); }
  int GetEKLZCode2Status() { return GetEKLZCode2Report(); }
  int MFPSetCustomerCode();
  int MFPPrepareActivization();
  int MFPSetPermitActivizationCode();
  int MFPActivization();
  int GetShortReportInSessionRange();
  int GetShortReportInDatesRange();
  int MasterPayAddTextBlock();
  int MasterPayCreateMac();

  // The fiscal drive: status, identity, counters, documents read as TLV, the data buffer, the
  // notifications, a document as text, on paper and as its QR text, and the archive.
  int FNGetStatus();
  int FNGetSerial();
  int FNGetExpirationTime();
  int FNGetVersion();
  int FNGetFiscalizationResult();
  int FNGetFiscalizationResult2();  // bypasses the send path's checks
  int FNFindDocument();
  int FNRequestRegistrationTLV();
  int FNGetBufferData();
  int FNReadBufferDataBlock();
  int FNStartWriteBufferData();
  int FNWriteBufferDataBlock();
  int FNGetInfoExchangeStatus();
  int FNRequestFiscalDocumentTLV();
  int FNReadFiscalDocumentTLV();
  int FNGetOFDTicketByDocNumber();
  int FNGetUnconfirmedDocCount();
  int FNGetCurrentSessionParams();
  int FNGetFiscalizationResultByNumber();
  int FNCountersSync();
  int FNGetFreeMemoryResource();
  int FNBeginReadNotifications();
  int FNReadNotificationBlock();
  int FNConfirmNotificationRead();
  // The blocks of the document requested last. A lost link clears Data (half a document is none);
  // a device error keeps what was read.
  int ReadFiscalDocumentTLV(QByteArray& Data);
  int FNInterruptFiscalDocumentReading();
  int ReadFNTicket(int32_t Number, TFNTicketRec& Ticket);
  // Doc.DataLength stays 0 when the document was not read; a negative result is a lost link.
  int ReadFNDocument(int32_t Number, bool ReadTicket, TFNDocumentRec& Doc);
  // The last registration report's TLV; raises the failed command's error.
  void ReadFiscalizationParams(QByteArray& Data);
  int FNGetDocumentAsString();
  int FNPrintDocument();
  int FNReadFiscalBarcode();
  int FNPrintOperatorConfirm();
  // The archive: begin with the registration report, add documents one by one (DocumentNumber),
  // save to FileName as FNArchiveType says.
  int FNBeginReadArchive();
  int FNReadArchiveItem();
  int FNSaveArchive();
  const TFNReport& FNReport() const { return FFNReport; }
  // The fiscal-data format version the device works in; a failed read is its negative code.
  int ReadFFDVersion();

  // Fiscal-drive documents: shifts, receipts, corrections, registration and the fiscal mode; the
  // service commands; the devices for Belarus and Tajikistan; small table readers.
  int FNBeginRegistrationReport();
  int FNBuildRegistrationReport();
  int FNBuildReregistrationReport();
  int FNResetState();
  int FNCancelDocument();
  int FNDiscountOperation();
  int FNDiscountTaxOperation();
  int FNBeginCorrectionReceipt();
  int FNBuildCorrectionReceipt();
  int FNBuildCorrectionReceipt2();
  int FNBeginCalculationStateReport();
  int FNBuildCalculationStateReport();
  int FNBeginCloseFiscalMode();
  int FNCloseFiscalMode();
  int FNBeginOpenSession();
  int FNBeginCloseSession();
  int FNCloseCheckEx();
  int FNOperation();
  int FNDiscountChargeVD();
  int LoadBlockOnSDCard();
  int FNOpenCheckCorrection();
  int FiscalizationWithLongRNM();
  int WriteRNMTj();
  int ReadRNMTj();
  int Annulment();
  int AnnulmentRB();
  int CloseCheckBel();
  int ReadLoaderVersion();
  int RebootKKT();
  int FNGetNonClearableSumm();
  int FNGetNonClearableSummEx();
  int FNOpenSession();
  int FNCloseSession();
  int FNStorno() { return NotSupported(); }
  int FNBeginFiscalization() { return ClearResult(); }
  int FNFiscalization() { return ClearResult(); }
  int FNOperationMdlp();
  int FNCloseCheckMdlp();
  int LoadFileOnSDCard();
  int ReadSerialNumber();
  QString ReadUIN();  // raises the failed read's error
  int ReadPrintUserRequisite(int32_t& Value);
  int PrintText(const QString& Text, bool Wrap);
  QByteArray GetSysAdminPassword() const;
  // Tax1 as the drive's one-byte tax set: 1 to 6 set their bit, any other value none.
  uint8_t GetTaxBits() const;
  QByteArray GetBarcodeInt() const;
  QByteArray GetPrintText(int Length);  // the print text cut to Length, unpadded
  QByteArray GetSummRB(int index);      // Summ1 to Summ4, 6 bytes

  // Slip documents. The layout blocks are read from their properties as the device lays them out.
  int OpenFiscalSlipDocument();
  int OpenStandardFiscalSlipDocument();
  int RegistrationOnSlipDocument();
  int StandardRegistrationOnSlipDocument();
  int DiscountOnSlipDocument();
  int ChargeOnSlipDocument();
  int StandardDiscountOnSlipDocument();
  int StandardChargeOnSlipDocument();
  int CloseCheckOnSlipDocument();
  int StandardCloseCheckOnSlipDocument();
  int ConfigureSlipDocument();
  int ConfigureStandardSlipDocument();
  int FillSlipDocumentWithUnfiscalInfo();
  int ClearSlipDocumentBufferString();
  int ClearSlipDocumentBuffer();
  int PrintSlipDocument();
  int ConfigureGeneralSlipDocument();
  int EjectSlipDocument();
  int ReprintSlipDocument();
  QByteArray GetDocArg() const;
  QByteArray GetDocArgEx() const;
  QByteArray GetRegSlipDocEx() const;
  QByteArray GetDiscountChargeEx() const;
  QByteArray GetCloseCheckEx() const;
  QByteArray GetSlipstringIntervals() const;

  // Fonts. The metrics of the font in FontType come from the device on protocols newer than 1.4
  // and from the table of the device's model on older ones; they are not cached.
  int GetFontMetrics();
  int GetFontType();
  int GetFontParams();
  int GetFonts(std::span<const FontEntry> Table);
  // Reads one byte-wide cell of a settings table into Value.
  int FontTableByte(int Table, int Row, int Field, int32_t& Value);
  // The device's default font, read once per connection.
  int ReadDefaultFont();
  int LoadFont();
  int LoadFontSymbol();
  int ReadFontHash();
  int ResetFont();

  // Text printing and print buffers.
  int PrintString();
  int DoPrintString();
  int PrintString_TillBase();
  int PrintWideString();
  int PrintWideString_TillBase();
  int PrintStringWithFont();
  int PrintStringWithFont_TillBase();
  int PrintStringWithWrap();
  int PrintDocumentTitle();
  int PrintLine();
  int CutCheck();
  int FeedDocument();
  int PrintCliche();
  int FinishDocument();
  int PrintTrailer();
  int RepeatDocument();
  int OpenNonfiscalDocument();
  int CloseNonfiscalDocument();
  int PrintAttribute();
  int OutputReceipt();
  int GetECRPrinterStatus();
  int ClearPrintBuffer();
  int ReadPrintBufferLineNumber();
  int ReadPrintBufferLine();
  int ReadReportBufferLine();
  int ClearReportBuffer();
  int GetPrintStringWidth();
  void Feed(int ALineCount);
  int PrintHeader();
  int BeginDocument() { return ClearResult(); }
  int EndDocument() { return ClearResult(); }
  int JournalInit() { return ClearResult(); }
  int JournalClear() { return ClearResult(); }
  int GetJournalRowCount() { return 0; }
  int JournalGetRow() { return 0; }
  QString GetJournalText() { return {}; }
  static QString FilterStringText(const QByteArray& Data);
  static QString FilterStringChar(const QByteArray& Data);
  static QString FilterString(const QByteArray& Data, int Format);
  static QString TrimReportString(const QByteArray& Data);
  static QString FilterReportString(const QByteArray& Data, int Format);

  // Tags of the open document (0xFF 0x0C, or the data buffer and 0xFF 0x64 for long data) and of
  // its current line (0xFF 0x4D); containers are built node by node from FNBeginSTLVTag on.
  int FNSendTLV();
  int FNSendTLVOperation();
  int FNCustomSendTag(bool AOperation);
  int FNSendTag();
  int FNSendTagOperation();
  int GetTagAsTLV();
  int FNGetTagDescription();
  int FNBeginSTLVTag();
  int FNAddTag();
  int FNSendSTLVTagCustom(bool AOperation);
  int FNSendSTLVTag();
  int FNSendSTLVTagOperation();
  int FNSendUserAttribute();
  int FNSendCustomerEmail();
  int FNSendSenderEmail();
  int FNSendAutomatNumber(const QString& ANumber);
  // The decimal number of `Text`; raises "Incorrect <Name> value" (-8) for anything else.
  static int64_t StrToInteger64(const QString& Text, const QString& Name);
  bool IsTagFixedLength(int32_t& Length) const;
  // `Data` into the device's data buffer, 64 bytes a block numbered from 0 (0xDD).
  int LoadBarcodeData(int ABlockType, const QByteArray& Data);
  int IntLoadBlockData(int ABlockType, int ABlockNumber, const QByteArray& Data);

  // Graphics memory, line data and barcodes (graphics.cpp).
  int32_t BarcodeType = 0, BarWidth = 2, BarcodeAlignment = 0;  // the barcode renderer's fields
  int32_t FBarcodeRenderWidth = 0;                              // dots of the last rendered barcode
  int LoadLineData();
  int LoadLineDataEx();
  int WideLoadLineData();
  int Draw();
  int DrawEx();
  int DrawScale();
  int LoadGraphics512();
  int PrintGraphics512();
  int PrintBarCode();
  int PrintBarcodeUsingPrinter();
  int LoadBlockData();
  int Print2DBarcode();
  int LoadAndPrint2DBarcode();
  int IntPrint2DBarcode(int ABarcodeType, int ADataLength, int ABlockNumber,
                        const std::array<int, 5>& AParams, int AAlignment);
  int Get2DBarcodeAlignment() const;
  QString GetBarcodeAlignments() const;
  QString GetBarcodeTypes() const;
  int PrintBarcodeLine();
  int PrintBarcodeGraph();
  int PrintBCText(int APrintW, int APrintGW, int ABarW, int ACharW);
  // Code 128 of BarCode rendered for `APrintWidth` dots, packed as a graphics line.
  QByteArray RenderBarcode(int APrintWidth);
  int ReadBarcodeFont();
  int LoadImage();
  int DoLoadImage(const QString& AFileName);
  // A picture row as a 320-dot line, black where the pixel is black.
  QByteArray GetLineData(const QImage& Image, int Row) const;
  int LoadGraphics(const QImage& Image, int ALineNumber);
  int LoadBlockGraphics(const QImage& Image, int ALineNumber);
  QByteArray GetLineData512(const QImage& Image, int Row, bool CutLine, int BufType) const;
  int LoadBlockGraphics512(const QImage& Image);
  // Dots of the widest picture line: the 512 format's line on models that have it.
  int MaxImageWidth();
  // Draws BarCode as a QR code LineNumber dots wide (rounded down to whole dots a module) into the
  // graphics memory from FirstLineNumber. `AScaled`: one line a module row, for a print that
  // scales the lines up by VertScale, which is set.
  int LoadQRCode(bool AScaled);

  // Marking codes: checked by the fiscal drive, accepted or declined, bound to the line.
  int FNCheckItemBarcode();
  int FNCheckItemBarcode2();
  int FNSendItemBarcode();
  int FNBindMarkingItem();
  int FNGetKMServerExchangeStatus();
  int FNDeclineMarkingCode();
  int FNAcceptMakringCode();
  int FNMarkingClearBuffer();
  int FNGetMarkingCodeWorkStatus();
  int FNSendItemCodeData();
  int MCScannerGetLastMCStatus();
  int MCScannerKeyAgreement();
  int MCScannerReadDeviceStatus();
  int MCScannerReadKey();
  int MCScannerSearchDevice();
  int MCScannerSendMCStatus();

  // Device authorisation: SendAuth sends a command that closes a fiscal document, authorised first
  // on models that require it.
  int SendAuth(const QByteArray& Data);
  int ReadRandomSequence();
  int Authorization(const QByteArray& AuthData);
  int WriteAuthKey();
  int RewriteAuthKey();
  int ResetAuthKey();
  int SaveAuthKey();
  // The 16 key bytes: from AuthKey, or from the key file when AuthKeyStorageType is not 0.
  QByteArray GetAuthKey();
  // The code that authorises `Data` after `Challenge`: the last block of AES-128-CBC (zero vector)
  // under `Key` over the challenge, the data's length byte and the data, padded by PKCS#7.
  static QByteArray AuthCode(const QByteArray& Challenge, const QByteArray& Data, const QByteArray& Key);

  // The exchange with the fiscal-data operator, run by a poll thread while the engine is connected
  // and the exchange is wanted. The setters are those of the automation object's properties.
  void OFDStartPoll();
  void OFDStopPoll();
  bool OFDNeedCancel() const;
  bool OFDPollRunning() const { return FOFDRunning; }
  void SetOFDExchangeSuspended(bool Value);
  bool GetOFDExchangeSuspended() const { return OFDExchangeSuspended; }
  void SetOFDEnabled(bool Value);
  bool GetOFDEnabled() const { return OFDEnabled != 0; }
  void SetAutoOFDExchange(bool Value);
  bool GetAutoOFDExchange() const { return AutoOFDExchange; }
  // The drive's message for the operator, and the operator's answer into the drive, over the
  // engine's own fiscal-drive commands; a failing command raises its error.
  QByteArray ReadOFDData();
  void WriteOFDData(const QByteArray& Data);
  // Resets the shared internet connection when the drive's queue has not moved since the last call.
  int ICSReset();
  void DoICSReset();

  // Answer decoding.
  void DecodeAnswer(uint16_t Code, const QByteArray& Data);
  void SetECRFlags(uint16_t V);
  void SetFMFlags(uint8_t V);
  void SetFMFlagsEx(uint8_t V);
  void SetECRMode(uint8_t V);
  QString IntToINN(int64_t Value);
  // The head of a fiscal-drive answer: year - 2000, month, day, hour, minute into Date and Time.
  void DecodeDataTime(const QByteArray& Data);

  // Firmware update. The update runs in the chosen updater's worker; meanwhile every device
  // command of this engine is refused with -48.
  int UpdateFirmware();
  int CancelFirmwareUpdate();
  int32_t GetUpdateFirmwareStatus();
  QString GetUpdateFirmwareStatusMessage();
  int SetDFUMode();
  // True while either updater runs.
  bool FirmwareUpdateRunning() const;
  // 1 the XModem updater, any other value the DFU updater.
  TFWUpdater& FirmwareUpdater(int32_t Method);
  void SetFWUpdater(int32_t Method) { FFwupdater = &FirmwareUpdater(Method); }
  bool GetFWUpdateEnabled();
  void SetFWUpdateEnabled(bool Value);
  int32_t GetFWUpdatePollInterval();
  void SetFWUpdatePollInterval(int32_t Value);
  QString GetFWUpdateServerURL();
  void SetFWUpdateServerURL(const QString& Value);
  // The move to format 1.2 before a session opens; each failed step raises.
  bool NeedToChangeToFFD12();
  void ChangeToFFD12();
  void CheckForSendedDocuments();

  const TLogger& GetLogger() const { return FLogger; }

 private:
  TFFDChangeSteps FFDChangeSteps();
  // Runs on the worker's thread when an update ends; ApplyFinishedUpdate, on the caller's, restores
  // the OFD exchange's suspension and disconnects the plug-ins.
  void OnDFUUpdateFinished(TFWUpdater& Updater);
  void ApplyFinishedUpdate();

  using Decoder = void (TFiscalPrinter::*)(const QByteArray& Data);
  static const std::map<uint16_t, Decoder>& Decoders();

  // Runs `query` for the engine's own needs and leaves the caller's input and output properties as
  // they were; only the status cache and the model learn from the answer.
  int HiddenQuery(const std::function<int()>& query);
  PrinterDriverPtr CreateDriver();
  int SendWriteTable();
  int WriteFields(const TPrinterTable& Table);
  void EnumTables(TPrinterTables& Tables);
  // The stored settings in one table: each is read from `Load` or written to `Save`.
  QString TransferRegParams(const RegistryKey* Load, RegistryKey* Save);
  int SendLine(uint8_t Code, int HeadLength, bool AutoSession, bool OpenMark);
  int SendWareLine(uint8_t Code, bool OpenMark);
  int SendLineEx(const std::function<int()>& Line, bool OpenMark);
  int SendSumLine(uint8_t Code);
  int SendClose(uint8_t Code, int SumCount, int HeadLength, bool Auth);
  int SendPlain(uint8_t Code);
  int SendTextLine(uint8_t Code, bool WithFont, int HeadLength);
  int SendTillBaseText(uint8_t Code, bool WithFont, int Length);
  void StopPollAfterUnlock();
  QByteArray MarkingCode(bool APad12) const;
  void CheckMarkingInput() const;
  int SendItemCheck(const QByteArray& TLV);
  int ScannerAutoSend();
  int SendTextTag(int32_t Number, const QString& Text, int MaxLength);
  QByteArray CheckedAuthKey() const;
  uint64_t ReadUINNumber();  // the UIN as a number; raises when it is not one
  void KeyWritten(const QByteArray& Key);
  void TrovinAuthorize();
  uint64_t TrovinAmount() const;
  int CreatePayment(const QString& Method, bool ByCode);
  void ShowOnQrDisplay(const QString& Payload);
  void DecodeFF51(const QByteArray& Data);
  void DecodeFF52(const QByteArray& Data);
  void DecodeFF53(const QByteArray& Data);
  class PollHost;
  // Copies what the poll thread reads of the caller's settings; the caller's thread only.
  void UpdateOFDWanted();
  void OFDThreadProc(std::stop_token Stop);
  void OFDDelay(int64_t Milliseconds_, const std::stop_token& Stop);
  // Relays one message of the drive to the operator and its answer back. True when a message went
  // and its answer was written, unless it is `last`, the one sent before: a message offered again
  // was not taken, and the thread waits its period before it tries again.
  bool OFDExchange(std::stop_token Stop, QByteArray& last);
  QByteArray OFDSendData(const QByteArray& Data, const QString& Server, int32_t Port, std::stop_token Stop);

  // The fiscal drive's part of the decoder table, and its decoders.
  static void AddFiscalDriveDecoders(std::map<uint16_t, Decoder>& Table);
  static void AddFiscalDocumentDecoders(std::map<uint16_t, Decoder>& Table);
  TFrame FNFrame(uint8_t SubCode);
  int ReadTLVBlock();
  void DecodeFF02(const QByteArray& Data);
  void DecodeFF03(const QByteArray& Data);
  void DecodeFF0E(const QByteArray& Data);
  void DecodeFF30(const QByteArray& Data);
  void DecodeFF31(const QByteArray& Data);
  void DecodeFF32(const QByteArray& Data);
  void DecodeFF39(const QByteArray& Data);
  void DecodeFF3A(const QByteArray& Data);
  void DecodeFF3B(const QByteArray& Data);
  void DecodeFF3C(const QByteArray& Data);
  void DecodeFF3F(const QByteArray& Data);
  void DecodeFF40(const QByteArray& Data);
  void DecodeFF63(const QByteArray& Data);
  void DecodeFF71(const QByteArray& Data);
  void DecodeFF72(const QByteArray& Data);
  TFNReport FFNReport;
  // The session query of DBQueryDocumentsInSession; made with the engine.
  std::unique_ptr<TRecDB> FDB = std::make_unique<TRecDB>();
  // The receipt text split into lines and printed with wrapping, then put back whole.
  int DBPrintReceiptText();
  int SendSlip(uint8_t Code, const std::function<void(TFrame&)>& Fields);
  int SlipDiscountOrCharge(uint8_t Kind);
  int StandardSlipDiscountOrCharge(uint8_t Kind);
  int FNSend(uint8_t SubCode, const std::function<void(TFrame&)>& Fields, bool Auth = false);
  int SendService(int32_t Code, const QByteArray& Data);
  int LoadBlockOnSDCardBytes(const QByteArray& Block);
  void DecodeFNDocumentSign(const QByteArray& Data);
  void DecodeFNReceiptSign(const QByteArray& Data);
  void DecodeFF38(const QByteArray& Data);
  void DecodeFNSessionSign(const QByteArray& Data);
  void DecodeFF45(const QByteArray& Data);
  void DecodeFEService(const QByteArray& Data);

  // Decoders, by command code.
  void Decode00(const QByteArray& Data);
  void Decode01(const QByteArray& Data);
  void Decode02(const QByteArray& Data);
  void Decode04(const QByteArray& Data);
  void Decode05(const QByteArray& Data);
  void Decode0D(const QByteArray& Data);
  void Decode0F(const QByteArray& Data);
  void Decode10(const QByteArray& Data);
  void Decode11(const QByteArray& Data);
  void Decode15(const QByteArray& Data);
  void Decode18(const QByteArray& Data);
  void Decode1A(const QByteArray& Data);
  void Decode1B(const QByteArray& Data);
  void Decode26(const QByteArray& Data);
  void DecodeFE(const QByteArray& Data);
  void Decode2D(const QByteArray& Data);
  void Decode2E(const QByteArray& Data);
  void Decode1F(const QByteArray& Data);
  void Decode62(const QByteArray& Data);
  void Decode63(const QByteArray& Data);
  void Decode64(const QByteArray& Data);
  void Decode6A(const QByteArray& Data);
  void Decode6B(const QByteArray& Data);
  void Decode69(const QByteArray& Data);
  void Decode85(const QByteArray& Data);
  void Decode89(const QByteArray& Data);
  void Decode4B(const QByteArray& Data);
  void DecodeAB(const QByteArray& Data);
  void DecodeB1(const QByteArray& Data);
  void DecodeB3(const QByteArray& Data);
  void DecodeB4(const QByteArray& Data);
  void DecodeC8(const QByteArray& Data);
  void DecodeC9(const QByteArray& Data);
  void DecodeDB(const QByteArray& Data);
  void DecodeCC(const QByteArray& Data);
  void DecodeCD(const QByteArray& Data);
  void DecodeD0(const QByteArray& Data);
  void DecodeD1(const QByteArray& Data);
  void DecodeD2(const QByteArray& Data);
  void DecodeD4(const QByteArray& Data);
  void DecodeD6(const QByteArray& Data);
  void DecodeD7(const QByteArray& Data);
  void DecodeE5(const QByteArray& Data);
  void DecodeE6(const QByteArray& Data);
  void DecodeEA(const QByteArray& Data);
  void DecodeEC(const QByteArray& Data);
  void DecodeED(const QByteArray& Data);
  void DecodeEF(const QByteArray& Data);
  void DecodeF0(const QByteArray& Data);
  void DecodeF7(const QByteArray& Data);
  void DecodeF7_1(const QByteArray& Data);
  void DecodeF9(const QByteArray& Data);
  void DecodeFC(const QByteArray& Data);
  void DecodeFD(const QByteArray& Data);
  void DecodeFF01(const QByteArray& Data);
  void DecodeFF04(const QByteArray& Data);
  void DecodeFF1A(const QByteArray& Data);
  void DecodeOperatorOnly(const QByteArray& Data);
  void DecodeAD(const QByteArray& Data);
  void DecodeAE(const QByteArray& Data);
  void DecodeBD(const QByteArray& Data);
  void DecodeEB(const QByteArray& Data);
  void DecodeFF09(const QByteArray& Data);
  void DecodeFF09_11(const QByteArray& Data);
  void DecodeFF4C(const QByteArray& Data);
  void DecodeFF0A(const QByteArray& Data);
  void DecodeFF61(const QByteArray& Data);
  void DecodeFF65(const QByteArray& Data);
  void DecodeFF67(const QByteArray& Data);
  void DecodeFF68(const QByteArray& Data);
  void DecodeFF69(const QByteArray& Data);
  void DecodeFF70(const QByteArray& Data);
  void DecodeMarkingCheck(const QByteArray& Data, qsizetype From);
  void DecodeMarkingService(const QByteArray& Data);
  void DecodeDocumentHead(const QByteArray& Data, int min_length);
  void DecodeDocType1(const QByteArray& Data);
  void DecodeDocType2(const QByteArray& Data);
  void DecodeDocType3(const QByteArray& Data);
  void DecodeDocType6(const QByteArray& Data);
  void DecodeDocType11(const QByteArray& Data);
  void DecodeDocType21(const QByteArray& Data);

  std::recursive_mutex FLock;
  int FLockDepth = 0;
  bool FStopPollPending = false;
  TLogger FLogger{u"TFiscalPrinter"_s};
  TDriverState FState;
  TConnectionParams FConnectionParams;
  TPrinterModel FPrinterModel;
  std::unique_ptr<TPrinterModels> FModels;
  std::unique_ptr<TLogicDevices> FDevices;
  std::unique_ptr<TDriverPlugins> FPlugins;
  std::unique_ptr<TPrinterCommands> FCommands;
  TPrinterCommands& Commands();  // made on first use
  std::unique_ptr<TTranslation> FTranslation;
  std::unique_ptr<TMutex> FMutex;
  std::shared_ptr<ICommandExecutor> FCommandSender;
  std::unique_ptr<TPrinterDevice> FPrinterDevice;
  PrinterDriverPtr FDriver;
  DriverFactory FDriverFactory;
  Dispatch* FFiskora49 = nullptr;
  QString FModelsFolder;
  TDispItems FProps, FMethods;
  TSbpAuthorize FSbpAuthorize;
  std::unique_ptr<TTrovinClient> FTrovinClient;
  QrDisplayFactory FQrDisplayFactory;
  TCashParams FCashParams;
  std::shared_ptr<ICashControl> FCashControl;
  bool FCashControlMade = false;
  std::unique_ptr<TTagNode> FSTLVTag = std::make_unique<TTagNode>();
  QByteArray FRandomSequence;
  std::mutex FOFDControl;  // the caller's threads starting and stopping the poll thread
  std::unique_ptr<TNotifyThread> FOFDThread;
  std::atomic<bool> FOFDWanted{false}, FOFDStopFlag{false}, FOFDRunning{false};
  std::atomic<int32_t> FPollRetryCount{0}, FPollPeriod{0}, FPollReadTimeout{0}, FPollConnectionType{0},
      FPollPassword{0};
  TFirmwareUpdateParams FWUpdateParams;
  // Last, so that they are joined before anything their finish handler touches is gone.
  std::unique_ptr<TFWUpdateDFU> FUpdaterDFU;
  std::unique_ptr<TFWUpdateXModem> FUpdaterXModem;
  TFWUpdater* FFwupdater = nullptr;
  std::atomic<bool> FUpdateFinished{false};
};

}  // namespace tillon::driver
