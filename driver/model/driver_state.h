// The whole property state of the driver as one plain object: every input a client sets before a
// method, every output a method fills, the cached device status, the settings and the engine's own
// bookkeeping. The engine derives from it; a second, free-standing one is a snapshot that the plug-in
// hooks and SaveState/RestoreState copy into and back with Assign.
//
// Fields keep the names and the widths of the properties they carry: a narrow field keeps the low
// bits of what is put into it. Strings are UTF-16; byte strings hold one byte a character.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <cstdint>
#include <span>
#include <variant>

#include "driver/common/driver_types.h"
#include "platform/automation/variant.h"
#include "platform/core/currency.h"
#include "platform/core/text.h"

namespace tillon::driver {

// A two-byte Boolean: 0 is false, any other value true.
using bool16 = int16_t;

// Day, month, year (two digits), hour, minute, second, kept as the device sent them.
struct TDateTimeRec {
  uint8_t Day = 0, Month = 0, Year = 0, Hour = 0, Min = 0, Sec = 0;
  friend bool operator==(const TDateTimeRec&, const TDateTimeRec&) = default;
};
// Day, month, year (two digits).
struct TDateRec {
  uint8_t Day = 0, Month = 0, Year = 0;
  friend bool operator==(const TDateRec&, const TDateRec&) = default;
};

class TDriverState {
 public:
  TDriverState() = default;
  TDriverState(const TDriverState&) = default;
  TDriverState& operator=(const TDriverState&) = default;
  virtual ~TDriverState();

  // Copies every field of `Src` except the status cache, the amount scale, the model, the connection
  // flags and the others that KeptByAssign lists, which keep this object's values.
  void Assign(const TDriverState& Src);

  // FPassword and its four little-endian bytes in FPassw.
  void Set_Password(int32_t Value);
  // FSlipStringInterval and every entry of Intervals.
  void Set_SlipStringInterval(int32_t Value);

  // 1. Device status cache and engine flags.
  int32_t FECRMode = 0, FUModel = 0;
  double FECRTime = 0, FECRDate = 0, FBatteryVoltage = 0;
  bool FBatteryCondition = false;
  int32_t FSlipStringInterval = 0, FMaxCmdLength = 0;
  uint16_t FECRFlags = 0;
  uint8_t FECRMode8Status = 0, FECRModeStatus = 0;
  bool FEKLZIsPresent = false, FFM1IsPresent = false, FFM2IsPresent = false;
  uint16_t FFMBuild = 0;
  uint8_t FFMFlags = 0;
  bool FFMOverflow = false;
  double FFMSoftDate = 0;
  QString FFMSoftVersion;
  uint16_t FFreeRecordInFM = 0;
  bool FIsBatteryLow = false, FIsDrawerOpen = false, FIsEKLZOverflow = false, FIsFM24HoursOver = false,
       FIsFMSessionOpen = false, FIsLastFMRecordCorrupted = false, FIsPrinterLeftSensorFailure = false,
       FIsPrinterRightSensorFailure = false, FJournalRibbonIsPresent = false, FJournalRibbonLever = false,
       FJournalRibbonOpticalSensor = false, FLidPositionSensor = false;
  int32_t FLogicalNumber = 0;
  uint8_t FModeFR = 0;
  double FECRSoftDate = 0;
  uint8_t FEKLZFlags = 0, FIBMFlags = 0, FFontCount = 0, FCharHeight = 0, FCharWidth = 0;
  uint16_t FPrintWidth = 0;
  QString FEKLZNumber, FEKLZVersion;
  uint8_t FPrinterStatus = 0;
  uint32_t FLastKPKNumber = 0;
  uint8_t FIBMStatusByte1 = 0, FIBMStatusByte2 = 0, FIBMStatusByte3 = 0, FIBMStatusByte4 = 0,
          FIBMStatusByte5 = 0, FIBMStatusByte6 = 0, FIBMStatusByte7 = 0, FIBMStatusByte8 = 0;
  uint16_t FWaitPrintingTime = 0;
  uint32_t FFileVersionMS = 0, FFileVersionLS = 0;
  bool FTypeOfLastEntryFM = false, FComputerNameChanged = false;
  Currency FLastKPKDocumentResult;
  uint32_t FIBMDocNumber = 0, FIBMDocumentNumber = 0;
  TDateTimeRec FIBMSessionDate;
  uint16_t FIBMLastBuyReceiptNumber = 0, FIBMLastSaleReceiptNumber = 0, FIBMLastReturnBuyReceiptNumber = 0,
           FIBMLastReturnSaleReceiptNumber = 0;
  bool FGetEKLZCode1Report = false;
  uint8_t FFirstSessionDay = 0, FFirstSessionMonth = 0, FFirstSessionYear = 0, FLastSessionDay = 0,
          FLastSessionMonth = 0, FLastSessionYear = 0;
  int32_t FCurrentProtocolType = 0;
  bool FCheckEJConnStatus = false;
  int32_t FTypeOfLastEntryFMEx = 0;
  uint8_t FFMFlagsEx = 0, FFMMode = 0;
  bool FIsASPDMode = false, FIsCorruptedFMRecords = false;
  int32_t FLastFMRecordType = 0;
  bool FIsBlockedByWrongTaxPassword = false, FISCorruptedFiscalizationInfo = false;
  uint32_t FDriverMajorVersion = 0, FDriverMinorVersion = 0, FDriverRelease = 0, FDriverBuild = 0;
  QString FDriverVersion;
  bool FReadErrorDescription = false, FConnected = false, FECRFlagsValid = false, FIsStructKnown = false;
  uint8_t FXState = 0;
  double FPowerSourceVoltage = 0;
  QString FECRSoftVersion;
  bool FQuantityPointPosition = false, FReceiptRibbonIsPresent = false, FReceiptRibbonLever = false,
       FReceiptRibbonOpticalSensor = false, FSlipDocumentIsMoving = false, FSlipDocumentIsPresent = false;
  uint16_t FPrintBufferLineNumber = 0;
  int32_t FCommandRetryCount = 0;
  uint16_t FContentsOfOperationRegister = 0;

  // 2. Passwords, firmware update, key update, marking and notification values.
  int32_t FPassword = 0, PreviousECRMode = 0, PrinterHeadTemperature = 0, UpdateKeysResultCode = 0,
          UpdateKeysStatus = 0, FWUpdateFFDParams = 0, FWUpdateFFDWaitInterval = 0;
  bool FWUpdateSaveTables = false;
  int32_t FNMarkingFillPercentage = 0, MarkingType2 = 0;
  bool DivisionalQuantity = false;
  QString Numerator, Denominator;
  int32_t CheckSum = 0, DataOffset = 0, NotificationCount = 0, NotificationNumber = 0, NotificationSize = 0;
  QString FontHashHex;
  int32_t MeasureUnit = 0, FWUpdDelayAfterReboot = 0, FWUpdDelayBeforeSearch = 0, FWUpdDelayBeforeWrite = 0,
          FWUpdWriteTimeout = 0, FWUpdateSearchTimeout = 0;
  bool FWUpdPrintStatus = false;
  int32_t FirstDocumentNumber = 0, LastDocumentNumber = 0;
  QByteArray KSAInfo, EKLZData;

  // 3. Command inputs and outputs, result and exchange.
  Currency Summ1, Summ2, Summ3, Summ4, Summ5, Summ6, Summ7, Summ8, Summ9, Summ10, Summ11, Summ12, Summ13,
      Summ14, Summ15, Summ16;
  int32_t CustomerCode = 0, PermitActivizationCode = 0;
  double Quantity = 0;
  int32_t RowNumber = 0, TableNumber = 0, FieldNumber = 0;
  double DiscountOnCheck = 0;
  int32_t Tax1 = 0, Tax2 = 0, Tax3 = 0, Tax4 = 0, Department = 0, RegisterNumber = 0, QuantityFactor = 0,
          XTableNumber = 0, XFieldNumber = 0;
  uint8_t FullECRMode = 0;
  double OldPrice = 0;
  QString OldString;
  double OldQuantity = 0;
  bool PrintEJBeforeZReport = false;
  int32_t ResultCode = 0;
  double Price = 0;
  int32_t ConnectionType = 0;
  Currency Change;
  bool ModelsLoaded = false, TestMode = false;
  QString SerialNumber;
  int32_t DocumentNumber = 0, PortNumber = 0, OperatorNumber = 0, PrintBarcodeText = 0;
  bool PrintJournalBeforeZReport = false;
  QString AttributeValue, StringForPrinting, ValueOfFieldString, ResultCodeDescription, DocumentName, BarCode;
  QByteArray FPassw;
  QString ECRInput, ECROutput, FCommandName, CommandsFileName;
  int32_t ActivizationStatus = 0, MFPStatus = 0;
  QString MFPNumber;
  int32_t KPKValue = 0, ActivizationControlByte = 0, PrepareActivizationRemainCount = 0, AnswerCode = 0,
          RequestType = 0, ReadTimeout = 0;
  QString TableName, RNM;
  QByteArray LineData;
  QString INN, FieldName, EscapeIP;
  QByteArray DataBlock;
  QString BlockDataHex, JournalRow;

  // 4. Slip-interval table, names and texts, code page and connection values. Intervals[0] is unused.
  std::array<uint8_t, 200> Intervals{};
  QByteArray FRxData;
  QString FileName, KPKStr, TextBlock, ModelParamDescription, MethodName, PropertyName, CPLogFile,
      UDescription;
  QByteArray TransferBytes;
  QString EmergencyStopCodeDescription, StatusRKDescription;
  int32_t ErrorCode = 0;
  QString ErrorDescription;
  uint32_t CodePage = 0;
  bool FeedAfterCut = false;
  int32_t FeedLineCount = 0;
  bool LineSwapBytes = false;
  uint32_t ConnectionTimeout = 0;
  int64_t ECRINN = 0;
  uint32_t ECRSerial = 0;
  intptr_t ParentWnd = 0;

  // 5. Slip-document layout and further command parameters.
  uint8_t ChangeFont = 0, ChangeOffset = 0, ChangeStringNumber = 0, ChangeSumFont = 0, ChangeSumOffset = 0,
          ChangeSymbolNumber = 0;
  Currency CheckResult;
  int32_t CheckType = 0;
  uint8_t ClicheFont = 0, ClicheOffset = 0, ClicheStringNumber = 0;
  int32_t CommandIndex = 0, FCommandCode = 0, FCommandTimeout = 0, FCommandDefTimeout = 0;
  Currency ContentsOfCashRegister;
  bool RequestErrorDescription = false;
  Currency RegBuyRec, RegBuyReturnRec, RegBuyReturnSession, RegBuySession, RegSaleRec, RegSaleReturnRec,
      RegSaleReturnSession, RegSaleSession;
  uint16_t WareCode = 0;
  bool UseWareCode = false;
  uint16_t RecordCount = 0;
  uint8_t CheckingType = 0, CopyOffset1 = 0, CopyOffset2 = 0, CopyOffset3 = 0, CopyOffset4 = 0,
          CopyOffset5 = 0, CopyType = 0;
  int32_t CurrentDozeInMilliliters = 0;
  Currency CurrentDozeInMoney;
  bool CutType = false;
  uint16_t DataBlockNumber = 0;
  uint8_t DepartmentFont = 0, DepartmentOffset = 0, DepartmentStringNumber = 0, DepartmentSymbolNumber = 0;
  int32_t DeviceCode = 0;
  uint8_t DiscountOnCheckFont = 0, DiscountOnCheckOffset = 0, DiscountOnCheckStringNumber = 0,
          DiscountOnCheckSumFont = 0, DiscountOnCheckSumOffset = 0, DiscountOnCheckSumSymbolNumber = 0,
          DiscountOnCheckSymbolNumber = 0;
  int32_t DrawerNumber = 0, ECRAdvancedMode = 0;
  uint16_t ECRBuild = 0;
  TDateRec ECRSoftDateInt;
  int32_t EjectDirection = 0;
  uint8_t EKLZFont = 0, EKLZOffset = 0;
  int32_t EKLZResultCode = 0;
  uint8_t EKLZStringNumber = 0;
  int32_t EscapePort = 0, EscapeTimeout = 0;
  bool FGetDeviceMetrics = false, FGetExDeviceMetrics = false, FGetPrinterModel = false,
       FGetECRStatus = false;
  int32_t FieldSize = 0;
  bool FieldType = false;
  int32_t FirstLineNumber = 0, FirstSessionNumber = 0;
  uint8_t FLastKPKDay = 0, FLastKPKHour = 0, FLastKPKMin = 0, FLastKPKMonth = 0, FLastKPKYear = 0,
          FMOffset = 0, FMResultCode = 0, FMStringNumber = 0;
  int32_t FontType = 0, FreeRegistration = 0;
  uint8_t HeaderFont = 0, HeaderOffset = 0, HeaderStringNumber = 0;
  int32_t InfoType = 0;
  bool IsClearUnfiscalInfo = false;
  uint8_t KPKFont = 0;
  int32_t KPKNumber = 0;
  uint8_t KPKOffset = 0;
  int32_t LastLineNumber = 0, LastSessionNumber = 0, LineNumber = 0;
  uint32_t LockTimeout = 0;
  int32_t MaxValueOfField = 0, MinValueOfField = 0;
  uint8_t MultiplicationFont = 0;
  uint32_t NewPasswordTI = 0, NewSCPassword = 0;
  uint8_t NumberOfCopies = 0;
  int32_t OperationBlockFirstString = 0;
  uint8_t operationNameFont = 0, OperationNameOffset = 0, operationNameStringNumber = 0;
  bool PointPosition = false, PresenterIn = false, PresenterOut = false;
  uint8_t PriceFont = 0, PriceSymbolNumber = 0;
  int32_t PrintingAlignment = 0;
  uint8_t QuantityFont = 0, QuantityFormat = 0, QuantityOffset = 0;
  uint16_t QuantityOfOperations = 0;
  uint8_t QuantityStringNumber = 0, QuantitySymbolNumber = 0;
  int32_t RegistrationNumber = 0;
  bool ReportType = false;
  int32_t RunningPeriod = 0;
  uint32_t SCPassword = 0;
  uint16_t SessionNumber = 0;
  int32_t SlipDocumentLength = 0, SlipDocumentWidth = 0, SlipEqualStringIntervals = 0, StringNumber = 0,
          StringQuantity = 0;
  uint8_t StringQuantityInOperation = 0, SubTotalFont = 0, SubTotalOffset = 0, SubTotalStringNumber = 0,
          SubTotalSumFont = 0, SubTotalSumOffset = 0, SubTotalSymbolNumber = 0;
  uint8_t Summ1Font = 0, Summ1NameFont = 0, Summ1NameOffset = 0, Summ1Offset = 0, Summ1StringNumber = 0,
          Summ1SymbolNumber = 0, Summ2Font = 0, Summ2NameFont = 0, Summ2NameOffset = 0, Summ2Offset = 0,
          Summ2StringNumber = 0, Summ2SymbolNumber = 0, Summ3Font = 0, Summ3NameFont = 0, Summ3NameOffset = 0,
          Summ3Offset = 0, Summ3StringNumber = 0, Summ3SymbolNumber = 0, Summ4Font = 0, Summ4NameFont = 0,
          Summ4NameOffset = 0, Summ4Offset = 0, Summ4StringNumber = 0, Summ4SymbolNumber = 0, SummFont = 0,
          SummOffset = 0, SummStringNumber = 0, SummSymbolNumber = 0;
  uint8_t Tax1NameFont = 0, Tax1NameOffset = 0, Tax1NameSymbolNumber = 0, Tax1rateFont = 0,
          Tax1rateOffset = 0, Tax1rateSymbolNumber = 0, Tax1SumFont = 0, Tax1SumOffset = 0,
          Tax1SumStringNumber = 0, Tax1SumSymbolNumber = 0, tax1TurnOverFont = 0, tax1TurnOverOffset = 0,
          Tax1TurnOverStringNumber = 0, tax1TurnOverSymbolNumber = 0;
  uint8_t Tax2NameFont = 0, Tax2NameOffset = 0, Tax2NameSymbolNumber = 0, Tax2rateFont = 0,
          Tax2rateOffset = 0, Tax2rateSymbolNumber = 0, Tax2SumFont = 0, Tax2SumOffset = 0,
          Tax2SumStringNumber = 0, Tax2SumSymbolNumber = 0, tax2TurnOverFont = 0, tax2TurnOverOffset = 0,
          Tax2TurnOverStringNumber = 0, tax2TurnOverSymbolNumber = 0;
  uint8_t Tax3NameFont = 0, Tax3NameOffset = 0, Tax3NameSymbolNumber = 0, Tax3rateFont = 0,
          Tax3rateOffset = 0, Tax3rateSymbolNumber = 0, Tax3SumFont = 0, Tax3SumOffset = 0,
          Tax3SumStringNumber = 0, Tax3SumSymbolNumber = 0, tax3TurnOverFont = 0, tax3TurnOverOffset = 0,
          Tax3TurnOverStringNumber = 0, tax3TurnOverSymbolNumber = 0;
  uint8_t Tax4NameFont = 0, Tax4NameOffset = 0, Tax4NameSymbolNumber = 0, Tax4rateFont = 0,
          Tax4rateOffset = 0, Tax4rateSymbolNumber = 0, Tax4SumFont = 0, Tax4SumOffset = 0,
          Tax4SumStringNumber = 0, Tax4SumSymbolNumber = 0, tax4TurnOverFont = 0, tax4TurnOverOffset = 0,
          Tax4TurnOverStringNumber = 0, tax4TurnOverSymbolNumber = 0;
  int32_t TestNumber = 0;
  uint8_t textFont = 0, TextOffset = 0, textStringNumber = 0, textSymbolNumber = 0, TotalFont = 0,
          TotalOffset = 0, TotalStringNumber = 0, TotalSumFont = 0, TotalSumOffset = 0, TotalSymbolNumber = 0;
  bool TypeOfSumOfEntriesFM = false;
  uint8_t UCodePage = 0, UMajorProtocolVersion = 0, UMajorType = 0, UMinorProtocolVersion = 0, UMinorType = 0;
  bool UseCommandTimeout = false, UseJournalRibbon = false, UseReceiptRibbon = false, UseSlipDocument = false,
       CarryStrings = false, DelayedPrint = false, UseSlipCheck = false;

  // 6. Fuel-dispenser values and the administrator password.
  int32_t AccType = 0, Address = 0;
  bool CPLog = false;
  int32_t DozeInMilliliters = 0;
  Currency DozeInMoney;
  int32_t EmergencyStopCode = 0;
  bool IsCheckClosed = false, IsCheckMadeOut = false;
  int32_t MaxRecoverCount = 0;
  bool Motor = false;
  int32_t OperationCode = 0, OperationType = 0;
  bool Pistol = false;
  int32_t ReadByte = 0;
  bool RecoverError165 = false;
  int32_t RKNumber = 0;
  bool16 RoughValve = 0;
  int32_t SlowingInMilliliters = 0;
  bool SlowingValve = false;
  int32_t StatusRK = 0, SysAdminPassword = 0, TRKNumber = 0, WrittenByte = 0;

  // 7. Driver settings kept in the settings store, and engine values. FSummFactor is the amount scale
  // of the device, FModel the model of the connected device, FCommandError set when the last answer
  // carried an error byte.
  bool SaleError = false;
  int32_t PayDepartment = 0, IntervalValue = 0, IntervalNumber = 0, ParamsPageIndex = 0;
  bool MobilePayEnabled = false;
  int32_t RealPayDepartment = 0, WaitForPrintingDelay = 0, CardPayType = 0;
  bool CardPayEnabled = false, JournalEnabled = false;
  int32_t JournalRowNumber = 0, PrintBufferFormat = 0, FinishDocumentMode = 0, ReceiptOutputType = 0,
          CashControlPassword = 0;
  uint16_t FSummFactor = 0;
  TDeviceModel FModel = dmUnknown;
  bool FCommandError = false, CenterImage = false, ShowProgress = false;

  // 8. Model parameters, cash acceptor, barcode blocks, data transmission, search and connection checks.
  int32_t AttributeNumber = 0, ModelID = 0, ModelParamNumber = 0;
  Variant ModelParamValue;
  int32_t Poll1 = 0, Poll2 = 0, BanknoteType = 0, BanknoteCount = 0, CashAcceptorPollingMode = 0;
  std::array<int32_t, 24> Banknotes{};
  int32_t HRIPosition = 0, TextBlockNumber = 0;
  uint32_t StatusCommand = 0;
  int32_t BlockType = 0, BlockNumber = 0, BarcodeDataLength = 0, BarcodeParameter1 = 0, BarcodeParameter2 = 0,
          BarcodeParameter3 = 0, BarcodeParameter4 = 0, BarcodeParameter5 = 0, BarcodeStartBlockNumber = 0,
          ExciseCode = 0, BinaryConversion = 0;
  uint8_t TransmitStatus = 0;
  int64_t TransmitQueueSize = 0, TransmitSessionNumber = 0, TransmitDocumentNumber = 0;
  int32_t SwapBytesMode = 0;
  bool AutoSensorValues = false;
  int32_t ModelParamIndex = 0;
  bool CheckFMConnection = false, CheckEJConnection = false;
  int32_t LastPrintResult = 0;
  bool TranslationEnabled = false;
  int32_t SearchTimeout = 0;
  bool AutoStartSearch = false;
  QString ECRID;
  bool CloudCashDeskEnabled = false;

  // 9. Graphics scale, fiscal-data control, fiscal drive, OFD exchange, documents and tags.
  int32_t HorizScale = 0, VertScale = 0, BarcodeFirstLine = 0, SKNOStatus = 0, SKNOError = 0;
  QString SKNOIdentifier;
  int32_t LineLength = 0, GraphBufferType = 0, FNCurrentDocument = 0, FNDocumentData = 0, FNLifeState = 0,
          FNSessionState = 0;
  QString FNSoftVersion;
  int32_t FNWarningFlags = 0, FNSoftType = 0, FiscalSign = 0;
  QString KKTRegistrationNumber;
  int32_t TaxType = 0, WorkMode = 0, DocumentType = 0;
  bool OFDTicketReceived = false;
  QString DocumentData, TLVData;
  int32_t DataBlockSize = 0, DataLength = 0;
  bool16 OFDEnabled = 0;
  int32_t OFDPollPeriod = 0, OFDPort = 0;
  QString OFDServer;
  int32_t ReceiptNumber = 0, DocumentCount = 0, InfoExchangeStatus = 0, MessageState = 0, MessageCount = 0,
          ReportTypeInt = 0;
  Currency TaxValue, DiscountValue, ChargeValue;
  int32_t RegistrationReasonCode = 0;
  QString DiscountName, CustomerEmail;
  double Date2 = 0, Time2 = 0;
  QString FiscalSignOFD;
  bool AutoOpenSession = false;
  int32_t TagNumber = 0, TagType = 0;
  double TagValueDateTime = 0;
  Currency TagValueFVLN;
  double TagValueFVLND = 0;
  int32_t TagValueInt = 0;
  QString TagValueBin;
  int32_t TagValueLength = 0;
  QString TagValueStr, TagDescription;
  bool ShowTagNumber = false;
  QString URL;
  int32_t PingTime = 0, PingResult = 0, RoundingSumm = 0;

  // 10. Tax values, payment attributes, OFD exchange control, discounts, online payments, symbols and
  // files, marking, registration reasons, fiscal-drive resources, the plug-in switch.
  Currency TaxValue1, TaxValue2, TaxValue3, TaxValue4, TaxValue5, TaxValue6;
  bool TaxValueEnabled = false, TaxValue1Enabled = false, TaxValue2Enabled = false, TaxValue3Enabled = false,
       TaxValue4Enabled = false, TaxValue5Enabled = false, TaxValue6Enabled = false, Summ1Enabled = false;
  int32_t PaymentTypeSign = 0, PaymentItemSign = 0, CorrectionType = 0, CalculationSign = 0,
          OFDReadTimeout = 0;
  bool AutoEoD = false;
  QString DBFilePath;
  bool OFDExchangeSuspended = false, AutoOFDExchange = false;
  QString EmailAddress;
  Currency Discount1, Discount2, Discount3, Discount4;
  bool UseTaxDiscountBel = false;
  int32_t DBDocType = 0, OPBarcodeInputType = 0;
  QString OPIdPayment;
  int32_t OPRequisiteNumber = 0;
  QString OPRequisiteValue;
  int32_t OPSystem = 0, OPTransactionStatus = 0, OPTransactionType = 0;
  QString Token;
  int32_t TagID = 0, SymbolCode = 0, SymbolWidth = 0, SymbolHeight = 0, FileType = 0;
  QString BlockData;
  int32_t DelayOnDisconnect = 0;
  bool WrapStrings = false;
  QString GTIN;
  int32_t MarkingType = 0;
  QString LoaderVersion;
  int32_t RequestDocumentType = 0, WorkModeEx = 0;
  QString INNOFD;
  int32_t RegistrationReasonCodeEx = 0, FN5YearResource = 0, FN30DayResource = 0;
  bool UpdateFirmwareSuspended = false, PluginsEnabled = false;

  // 11. Device authorisation, marking-code checking, the PPP port, the marking-code scanner, fast
  // payments and the QR display.
  QString AuthKey, NewAuthKey, SavedAuthKey;
  int32_t AuthKeyStorageType = 0, ItemStatus = 0, CheckItemMode = 0, CheckItemLocalResult = 0,
          KMServerCheckingStatus = 0, KMServerErrorCode = 0, ItemSaleServerAllowed = 0, SymbolicType = 0,
          ConnectionStatus = 0, FreeMemorySize = 0, MessageNumber = 0, ProcessingCode = 0, ItemNameLength = 0;
  QString DigitalSign;
  int32_t UpdateFirmwareMethod = 0;
  QString UserAttributeName, UserAttributeValue;
  int32_t FNArchiveType = 0;
  bool MarkingOnly = false;
  int32_t MarkingTypeEx = 0, MCCheckStatus = 0, MCNotificationStatus = 0, MCCommandFlags = 0,
          MCCheckResultSavedCount = 0, MCRealizationCount = 0, MCStorageSize = 0, CheckItemLocalError = 0,
          PPPComNumber = 0;
  QString MCScannerStatusHex, MCScannerKeyHex, TrovinCashRegisterCode, TrovinClientPaymentID;
  int32_t TrovinErrorCode = 0;
  QString TrovinErrorMessage;
  bool16 TrovinIsStatusFinal = 0;
  QString TrovinParamName;
  int32_t TrovinPayStatus = 0;
  QString TrovinProcessingPaymentID, TrovinProcessingResponse, TrovinServerPaymentID, QRDisplayText,
      TrovinKDevice;
  int32_t TrovinProcessingId = 0;
  QString TrovinServerURL;
  bool16 TrovinUseQRDisplay = 0;
  int32_t QRDisplayPortNumber = 0;
  QString TrovinParamValue;
  int32_t MCScannerComNumber = 0, MCScannerDeviceType = 0, MCScannerFirmwareVersion = 0,
          MCScannerHardwareVersion = 0;
  bool MCScannerAutoSendMCStatus = false;
  QString MCScannerDeviceName;

  // 12. Fields that the engine's later operations use beside those above.
  int32_t FECode = 0;                   // the service sub-code of the last 0xFE command
  QString FECRInputOld, FECROutputOld;  // the exchange of a failed command, kept over its error-text request
  bool FEODEnabled = false;             // the model's end-of-day capability, from the extended capabilities
  int32_t ParameterNumber = 0;          // modem parameter number
  QByteArray ParameterValue;            // modem parameter value
  int64_t ValueOfFieldInteger = 0;
  int32_t FPrintStringWidth = 0, FDefaultFont = 0;
  QString FCashControlINN;
  int32_t ModelIndex = 0;  // 0 finds the model by its number; k uses the k-th catalogue entry
  bool FICSEnabled = false;
  int32_t FICSPollPeriod = 0;
  QString TagValueVLN;
  bool FOFDStarted = false, FSTLVStarted = false;
  bool LogCommands = false, LogMethods = false;
  bool FReadTicket = false;                // archive items still read their OFD ticket
  bool FSaveOFDExchangeSuspended = false;  // OFDExchangeSuspended from before a firmware update
  int32_t FLastOFDDocNumber = 0;
  QByteArray FRandomSequence;  // of the device authorisation
};

}  // namespace tillon::driver
