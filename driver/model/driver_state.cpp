#include "driver/model/driver_state.h"

#include "platform/core/bytes.h"

namespace tillon::driver {
namespace {

using S = TDriverState;

// A field of the state, whatever its type.
using FieldPointer =
    std::variant<int32_t S::*, uint32_t S::*, int64_t S::*, uint16_t S::*, uint8_t S::*, bool S::*,
                 int16_t S::*, double S::*, Currency S::*, QString S::*, QByteArray S::*, TDateTimeRec S::*,
                 TDateRec S::*, TDeviceModel S::*, std::array<uint8_t, 200> S::*>;

// The fields that Assign leaves as the target has them: the status cache, the amount scale, the
// model, the connection flags and the others that a snapshot around a hook must not put back.
const FieldPointer kKeptByAssign[] = {
    &S::FECRMode, &S::FBatteryVoltage, &S::FBatteryCondition, &S::FSlipStringInterval, &S::FMaxCmdLength,
    &S::FECRFlags, &S::FECRMode8Status, &S::FECRModeStatus, &S::FEKLZIsPresent, &S::FFM1IsPresent,
    &S::FFM2IsPresent, &S::FFMBuild, &S::FFMFlags, &S::FFMOverflow, &S::FFMSoftDate, &S::FFMSoftVersion,
    &S::FFreeRecordInFM, &S::FIsBatteryLow, &S::FIsDrawerOpen, &S::FIsEKLZOverflow, &S::FIsFM24HoursOver,
    &S::FIsFMSessionOpen, &S::FIsLastFMRecordCorrupted, &S::FIsPrinterLeftSensorFailure,
    &S::FIsPrinterRightSensorFailure, &S::FJournalRibbonIsPresent, &S::FJournalRibbonLever,
    &S::FJournalRibbonOpticalSensor, &S::FLidPositionSensor, &S::FLogicalNumber, &S::FModeFR,
    &S::FECRSoftDate, &S::FEKLZFlags, &S::FIBMFlags, &S::FFontCount, &S::FCharHeight, &S::FCharWidth,
    &S::FPrintWidth, &S::FEKLZNumber, &S::FEKLZVersion, &S::FPrinterStatus, &S::FLastKPKNumber,
    &S::FIBMStatusByte1, &S::FIBMStatusByte2, &S::FIBMStatusByte3, &S::FIBMStatusByte4, &S::FIBMStatusByte5,
    &S::FIBMStatusByte6, &S::FIBMStatusByte7, &S::FIBMStatusByte8, &S::FWaitPrintingTime, &S::FFileVersionMS,
    &S::FFileVersionLS, &S::FTypeOfLastEntryFM, &S::FComputerNameChanged, &S::FLastKPKDocumentResult,
    &S::FIBMDocNumber, &S::FIBMDocumentNumber, &S::FIBMSessionDate, &S::FIBMLastBuyReceiptNumber,
    &S::FIBMLastSaleReceiptNumber, &S::FIBMLastReturnBuyReceiptNumber, &S::FIBMLastReturnSaleReceiptNumber,
    &S::FGetEKLZCode1Report, &S::FFirstSessionDay, &S::FFirstSessionMonth, &S::FFirstSessionYear,
    &S::FLastSessionDay, &S::FLastSessionMonth, &S::FLastSessionYear, &S::FCurrentProtocolType,
    &S::FCheckEJConnStatus, &S::FTypeOfLastEntryFMEx, &S::FFMFlagsEx, &S::FFMMode, &S::FIsASPDMode,
    &S::FIsCorruptedFMRecords, &S::FISCorruptedFiscalizationInfo, &S::FDriverMajorVersion,
    &S::FDriverMinorVersion, &S::FDriverRelease, &S::FDriverBuild, &S::FDriverVersion,
    &S::FReadErrorDescription, &S::FConnected, &S::FIsStructKnown, &S::FXState, &S::FPowerSourceVoltage,
    &S::FECRSoftVersion, &S::FQuantityPointPosition, &S::FReceiptRibbonIsPresent, &S::FReceiptRibbonLever,
    &S::FReceiptRibbonOpticalSensor, &S::FSlipDocumentIsMoving, &S::FSlipDocumentIsPresent,
    &S::FPrintBufferLineNumber, &S::FCommandRetryCount, &S::FWUpdateSaveTables, &S::FNMarkingFillPercentage,
    &S::KSAInfo, &S::EKLZData, &S::Summ5, &S::Summ6, &S::Summ7, &S::Summ8, &S::Summ9, &S::Summ10, &S::Summ11,
    &S::Summ12, &S::Summ13, &S::Summ14, &S::Summ15, &S::Summ16, &S::PermitActivizationCode, &S::XTableNumber,
    &S::XFieldNumber, &S::FullECRMode, &S::OldPrice, &S::OldString, &S::OldQuantity, &S::PrintEJBeforeZReport,
    &S::ModelsLoaded, &S::TestMode, &S::PortNumber, &S::PrintBarcodeText, &S::PrintJournalBeforeZReport,
    &S::AttributeValue, &S::FCommandName, &S::AnswerCode, &S::BlockDataHex, &S::JournalRow, &S::Intervals,
    &S::FRxData, &S::FileName, &S::TextBlock, &S::MethodName, &S::PropertyName, &S::ErrorCode, &S::CodePage,
    &S::LineSwapBytes, &S::ConnectionTimeout, &S::FCommandCode, &S::FCommandTimeout, &S::FCommandDefTimeout,
    &S::ECRSoftDateInt, &S::SaleError, &S::PayDepartment, &S::IntervalValue, &S::IntervalNumber,
    &S::ParamsPageIndex, &S::MobilePayEnabled, &S::RealPayDepartment, &S::WaitForPrintingDelay,
    &S::CardPayType, &S::CardPayEnabled, &S::JournalEnabled, &S::JournalRowNumber, &S::PrintBufferFormat,
    &S::FinishDocumentMode, &S::ReceiptOutputType, &S::CashControlPassword, &S::FSummFactor, &S::FModel,
    &S::FCommandError, &S::CenterImage, &S::ShowProgress, &S::AttributeNumber, &S::TextBlockNumber,
    &S::StatusCommand, &S::BlockType, &S::BlockNumber, &S::BarcodeDataLength, &S::BarcodeParameter1,
    &S::BarcodeParameter2, &S::BarcodeParameter3, &S::BarcodeParameter4, &S::BarcodeParameter5,
    &S::BarcodeStartBlockNumber, &S::BinaryConversion, &S::TransmitStatus, &S::TransmitQueueSize,
    &S::TransmitSessionNumber, &S::TransmitDocumentNumber, &S::SwapBytesMode, &S::ModelParamIndex,
    &S::TranslationEnabled, &S::TaxValue, &S::DiscountValue, &S::ChargeValue, &S::DiscountName,
    &S::FiscalSignOFD, &S::AutoOpenSession, &S::TaxValue1, &S::TaxValue2, &S::TaxValue3, &S::TaxValue4,
    &S::TaxValue5, &S::TaxValue6,
    // The engine's own fields beside the published state stay with the engine as well.
    &S::FEODEnabled, &S::FPrintStringWidth, &S::FDefaultFont, &S::FCashControlINN, &S::ModelIndex,
    &S::FICSEnabled, &S::FICSPollPeriod, &S::FOFDStarted, &S::FSTLVStarted};

}  // namespace

TDriverState::~TDriverState() = default;

void TDriverState::Assign(const TDriverState& Src) {
  if (&Src == this) return;
  const TDriverState kept = *this;
  TDriverState::operator=(Src);
  for (const FieldPointer& field : kKeptByAssign) {
    std::visit([&](auto pointer) { this->*pointer = kept.*pointer; }, field);
  }
}

void TDriverState::Set_Password(int32_t Value) {
  FPassword = Value;
  FPassw = ToLittleEndian(static_cast<uint32_t>(Value), 4);
}

void TDriverState::Set_SlipStringInterval(int32_t Value) {
  FSlipStringInterval = Value;
  for (size_t i = 1; i < Intervals.size(); ++i) Intervals[i] = static_cast<uint8_t>(Value);
}

}  // namespace tillon::driver
