// The device models that the driver serves, each described by one fixed list of numbered, named
// parameters with built-in values: sensors, paper stations, widths, digit counts, table numbers,
// supported commands, and the names of the device's registers. A catalogue file overrides the values
// per model (model_catalogue_file.h); the engine copies the entry of the connected device.
#pragma once

#include <QString>
#include <memory>
#include <vector>

#include "platform/automation/variant.h"
#include "platform/core/text.h"

namespace tillon::driver {

// The numbers of the built-in parameters.
enum ModelParamId : int32_t {
  CapJrnSensor = 1,
  CapJrnOpticalSensor = 2,
  CapJrnLeverSensor = 3,
  CapRecSensor = 4,
  CapRecOpticalSensor = 5,
  CapRecLeverSensor = 6,
  CapSlpDocumentHiSensor = 7,
  CapSlpDocumentLoSensor = 8,
  CapCoverSensor = 9,
  CapEKLZOverflowSensor = 10,
  CapTaxCalc = 11,
  TaxCalcField = 12,
  CapCashDrawerAsPresenter = 13,
  CapCashDrawerSensor = 14,
  CapPrsPaperInSensor = 15,
  CapPrsPaperOutSensor = 16,
  CapPresenter = 17,
  CapPresenterCommands = 18,
  CapBillAcceptor = 19,
  CapSlip = 20,
  CapNonfiscalDocument = 21,
  CapJournal = 22,
  CapTaxKeyboard = 23,
  Font1Width = 24,
  Font2Width = 25,
  SwapLineBytes = 26,
  FirstDrawLine = 27,
  CapTillBase = 28,
  InnDigitCount = 29,
  RnmDigitCount = 30,
  CapEJournal = 34,
  CapCutterPresent = 35,
  DefaultTaxPassword = 36,
  DefaultSysPassword = 37,
  LongRnmDigitCount = 38,
  LongSerialDigitCount = 39,
  CapTaxPasswordLock = 40,
  CapInnLeadingZeros = 41,
  CapRnmLeadingZeros = 42,
  BluetoothTableNumber = 43,
  CapAltProtocol = 44,
  CapWrapNonFiscalString = 45,
  CapWrapWithFontNonFiscapString = 46,
  CapWrapFiscalString = 47,
  CapWrapWithFontFiscalString = 48,
  CapChiefCashier = 49,
  CapLastPrintResult = 50,
  CapLoadBlockGraphics = 51,
  CapErrorDescription = 52,
  MaxCmdLength = 53,
  CapPrintFlagsGraphics = 54,
  MaxLineWidth = 55,
  CapRecSensorVert = 56,
  CapSKNO = 57,
  CapDrawScale = 58,
  Cap2DBarcode = 59,
  CapMFP = 60,
  CapEJ5 = 61,
  CapGraphics512 = 62,
  MaxLineWidth512 = 63,
  MaxLineCount512 = 64,
  HeaderTableNumber = 65,
  TrailerTableNumber = 66,
  HeaderStartRow = 67,
  TrailerStartRow = 68,
  NumHeaderLines = 69,
  NumTrailerLines = 70,
  CapFN = 71,
  FSTableNumber = 72,
  OFDTableNumber = 73,
  CapEoD = 74,
  EmbeddedTableNumber = 75,
  FFDVersionTableNumber = 76,
  FFDVersionFieldNumber = 77,
  CapTagAutoPrint = 78,
  Cap2DBarcodeFooter = 79,
  CapFN11 = 80,
  CapCorrectionAsRec = 81,
  CapExtendedErrorCode = 82,
  CapFDExtendedAnswer = 83,
  CapAuthorization = 84,
  // Pseudo-parameters outside the list: 31 reads 0, 32 is the model number, 33 its name.
  kReservedParam = 31,
  kModelIdParam = 32,
  kModelNameParam = 33,
  kOperRegParam = 1000,    // + register number 0 to 255
  kCashRegParam = 2000,    // + register number 0 to 255
  kCashRegExParam = 3000,  // + register number 4096 to 4426
};

struct TModelParamRec {
  int32_t ID = 0;
  QString Value;     // a boolean is "0" or "1", an integer its decimal text
  QString Name;      // the element name in the catalogue file
  QString Text;      // the description shown to the user
  QString DefValue;  // the built-in value
};

// The text form in which a parameter holds a value: a boolean is "0" or "1", anything else its
// plain text.
QString ParamValueToStr(const Variant& value);
// A value text read as a boolean: "0" is false, any other number or a boolean word true.
bool ParamTextToBool(const QString& text);

// An ordered list of parameters.
class TModelParams {
 public:
  void Clear() { FItems.clear(); }
  int Count() const { return static_cast<int>(FItems.size()); }
  TModelParamRec& Items(int index) { return FItems.at(static_cast<size_t>(index)); }
  const TModelParamRec& Items(int index) const { return FItems.at(static_cast<size_t>(index)); }
  TModelParamRec& Add(TModelParamRec item = {});
  TModelParamRec& Add(int32_t ID, const QString& Name, const Variant& DefValue, const QString& Text);
  TModelParamRec& Add(int32_t ID, const QString& Name, const Variant& DefValue, const Variant& Value,
                      const QString& Text);
  // The first item with that ID, or null.
  TModelParamRec* ItemByID(int32_t ID);
  const TModelParamRec* ItemByID(int32_t ID) const;
  void Assign(const TModelParams& source) { FItems = source.FItems; }
  // Ascending by ID; items of one ID keep their order.
  void Sort();

  auto begin() const { return FItems.begin(); }
  auto end() const { return FItems.end(); }

 private:
  std::vector<TModelParamRec> FItems;
};

class TPrinterModels;

// One model: complete from its creation, every parameter holding its built-in value.
class TPrinterModel {
 public:
  explicit TPrinterModel(TPrinterModels* owner = nullptr);

  // Empty name, model number 0, and every parameter at its built-in value.
  void SetDefaults();
  // Both raise EDriverError -9 "Invalid parameter ID, <ID>" for a number the model lacks.
  Variant GetParamValue(int32_t ID) const;
  void SetParamValue(int32_t ID, const Variant& value);
  bool GetBoolParamValue(int32_t ID) const;
  int32_t GetIntParamValue(int32_t ID) const;
  QString GetStrParamValue(int32_t ID) const;

  // The names of the registers; empty, with an error line logged, for a number the model lacks.
  QString GetOperRegName(int32_t n) const;
  QString GetCashRegName(int32_t n) const;
  QString GetCashRegNameEx(int32_t n) const;

  // Sets the operational registers and cash registers 0 to 255 to the names of a fiscal-drive
  // device or of an ordinary one; the extended cash registers keep theirs.
  void RenameRegisters(bool fiscal_drive);

  // Copies the number, the name and the whole parameter list.
  void Assign(const TPrinterModel& source);

  const QString& Name() const { return FName; }
  void SetName(const QString& name) { FName = name; }
  int32_t ModelID() const { return FModelID; }
  void SetModelID(int32_t id) { FModelID = id; }
  TModelParams& Params() { return FParams; }
  const TModelParams& Params() const { return FParams; }
  TPrinterModels* Owner() const { return FOwner; }

 private:
  QString FName;
  int32_t FModelID = 0;
  TModelParams FParams;
  TPrinterModels* FOwner = nullptr;
};

// The catalogue of models.
class TPrinterModels {
 public:
  TPrinterModels() = default;
  TPrinterModels(const TPrinterModels&) = delete;
  TPrinterModels& operator=(const TPrinterModels&) = delete;

  // A new model with built-in values, appended.
  TPrinterModel& Add();
  void Clear() { FItems.clear(); }
  // Removes and frees the item.
  void Delete(int index);
  int Count() const { return static_cast<int>(FItems.size()); }
  TPrinterModel& Items(int index) { return *FItems.at(static_cast<size_t>(index)); }
  const TPrinterModel& Items(int index) const { return *FItems.at(static_cast<size_t>(index)); }
  bool ValidIndex(int index) const { return index >= 0 && index < Count(); }
  // The first model of that number, or null.
  TPrinterModel* ItemByModelID(int32_t ID);
  // A model with built-in values that belongs to no list, made on first use.
  TPrinterModel& GetDefaultModel();
  void SortOnID();
  void SortOnNames();
  // Every name followed by CR LF, in list order.
  QString GetNames() const;

  bool UseModelsInfo() const { return FUseModelsInfo; }
  void SetUseModelsInfo(bool value) { FUseModelsInfo = value; }

 private:
  std::vector<std::unique_ptr<TPrinterModel>> FItems;
  bool FUseModelsInfo = false;
  std::unique_ptr<TPrinterModel> FDefaultModel;
};

}  // namespace tillon::driver
