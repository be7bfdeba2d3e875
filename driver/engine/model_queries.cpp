// Which catalogue entry describes the connected device, and how clients read the catalogue and the
// current model's parameters; the conversion of texts to and from the device's code page.
#include "driver/common/driver_error.h"
#include "driver/common/module_files.h"
#include "driver/common/text_encoding.h"
#include "driver/engine/fiscal_printer.h"
#include "driver/model/model_catalogue_file.h"
#include "platform/core/code_page.h"
#include "platform/core/format.h"

namespace tillon::driver {

// Chooses one catalogue entry, copies it into FPrinterModel and answers the clients' parameter
// queries from that copy. The catalogue, the device's metrics and the chosen model are each
// obtained on first need and then remembered by a pointer or flag. The parameter readers go
// through GetPrinterModel, which asks the device before it touches the catalogue, and they hand
// results back in the ModelParam properties. Text conversion stands apart and depends on CodePage
// alone.
TPrinterModels& TFiscalPrinter::GetModels() {
  if (!FModels) {
    FModels = std::make_unique<TPrinterModels>();
    LoadModelParams();
  }
  return *FModels;
}

void TFiscalPrinter::LoadModelParams() {
  if (!FModels) FModels = std::make_unique<TPrinterModels>();
  if (!ModelsLoaded && !TestMode) {
    QString folder = FModelsFolder;
    if (folder.isEmpty()) folder = GetModulePath();
    // "/opt/driver" becomes "/opt/driver/Models.xml"; if no folder is known, the bare file name is
    // used.
    if (!folder.isEmpty() && !folder.endsWith(u'/')) folder += u'/';
    LoadModelsXml(*FModels, folder + u"Models.xml"_s);
  }
  ModelsLoaded = true;
}

// Asks the device once, with the single byte 0xFC. A failure is raised, as the return value is the
// model number and has no room for an error code.
int32_t TFiscalPrinter::GetUModelValue() {
  if (!FGetDeviceMetrics) {
    const int rc = DoSend(QByteArray(1, static_cast<char>(0xFC)));
    if (rc != 0) RaiseError(ResultCode, ResultCodeDescription);
    FGetDeviceMetrics = true;
  }
  return FUModel;
}

TPrinterModel& TFiscalPrinter::GetPrinterModel() {
  if (FGetPrinterModel) return FPrinterModel;
  const int32_t reported = TestMode ? 0 : GetUModelValue();
  TPrinterModels& models = GetModels();
  const TPrinterModel* source = nullptr;
  // ModelIndex counts from 1, and 0 means detection by the reported number: index 1 takes
  // Items(0). An index outside the catalogue leaves source null and ends in the default model.
  if (ModelIndex != 0) {
    if (models.ValidIndex(ModelIndex - 1)) source = &models.Items(ModelIndex - 1);
  } else {
    source = models.ItemByModelID(reported);
  }
  if (source == nullptr) {
    // The default entry is held by reference, so the reported number and name are written into the
    // catalogue itself before the copy.
    TPrinterModel& fallback = models.GetDefaultModel();
    fallback.SetModelID(reported);
    fallback.SetName(UDescription);
    source = &fallback;
  }
  FPrinterModel.Assign(*source);
  // Asked for protocols above 1.12 with a detected model: 1.13 and 2.0 pass, 1.12 does not. The
  // result is not checked, so a refusal does not prevent the model from being used.
  if (ModelIndex == 0 && !TestMode &&
      (UMajorProtocolVersion > 1 || (UMajorProtocolVersion == 1 && UMinorProtocolVersion > 12))) {
    GetExDeviceMetrics();
  }
  if (TLogger::Enabled()) {
    FLogger.Debug(QString(60, u'-'));
    FLogger.Debug(u"КОРВЕЛ-Т: Zedovav IZ v"_s + FDriverVersion);
    FLogger.Debug(Format(u"Модель : %d, %s ", reported, UDescription));
    FLogger.Debug(QString(60, u'-'));
  }
  // Set last, so that after an exception above the next call makes the choice again.
  FGetPrinterModel = true;
  return FPrinterModel;
}

uint8_t TFiscalPrinter::GetModel() {
  FLogger.Debug(u"GetModel");
  if (!FGetDeviceMetrics) {
    if (GetDeviceMetrics() != 0) RaiseError(ResultCode, ResultCodeDescription);
  }
  return FModel;
}

// Reads FPrinterModel without choosing a model, so GetPrinterModel must have run before.
bool TFiscalPrinter::Cap(ModelParamId id) { return FPrinterModel.GetBoolParamValue(id); }

int TFiscalPrinter::ReadModelParamValue() {
  return Guarded([&] {
    ClearResult();
    ModelParamValue = GetPrinterModel().GetParamValue(ModelParamNumber);
    return 0;
  });
}

// Steps through the parameters by position, from 0 to GetModelParamCount() - 1. It also sets
// ModelParamNumber, so the readers that go by number then refer to the same parameter.
int TFiscalPrinter::ReadModelParam() {
  return Guarded([&] {
    ClearResult();
    const TModelParams& params = GetPrinterModel().Params();
    if (ModelParamIndex < 0 || ModelParamIndex >= params.Count()) {
      throw Error(Format(u"List index out of bounds (%d)", ModelParamIndex));
    }
    const TModelParamRec& param = params.Items(ModelParamIndex);
    ModelParamNumber = param.ID;
    ModelParamValue = Variant(param.Value);
    ModelParamDescription = param.Text;
    return 0;
  });
}

int TFiscalPrinter::ReadModelParamDescription() {
  return Guarded([&] {
    const TModelParamRec* param = GetPrinterModel().Params().ItemByID(ModelParamNumber);
    if (param == nullptr) {
      RaiseError(kInvalidProperty, Format(GetRes(u"Неверное значение свойства %s."),
                                          u"ModelParamNumber, "_s + QString::number(ModelParamNumber)));
    }
    ModelParamDescription = param->Text;
    return 0;
  });
}

int TFiscalPrinter::GetModelParamCount() { return GetPrinterModel().Params().Count(); }

// The detection entry comes first, so a name's position in the list, counted from 0, is the
// ModelIndex that selects it.
QString TFiscalPrinter::GetModelNames() {
  return GetRes(u"Автоопределение") + u"\r\n"_s + GetModels().GetNames();
}

// Leaves out the detection entry of GetModelNames.
int TFiscalPrinter::GetModelsCount() { return GetModels().Count(); }

// True for the listed numbers and for 32 to 42: 30 and 45 match, 31 and 43 do not.
bool TFiscalPrinter::IsModelType2(int32_t n) {
  static const TLogger logger(u"TFiscalPrinter"_s);
  if (TLogger::Enabled()) logger.Debug(u"IsModelType2 "_s + QString::number(n));
  switch (n) {
    case 16:
    case 19:
    case 20:
    case 21:
    case 27:
    case 28:
    case 29:
    case 30:
    case 45:
    case 46: return true;
    default: return n >= 32 && n <= 42;
  }
}

// The translation is loaded at the first text that needs it; test mode returns texts unchanged.
QString TFiscalPrinter::Translate(const QString& Text) {
  if (!TranslationEnabled || TestMode) return Text;
  if (!FTranslation) {
    FTranslation = std::make_unique<TTranslation>();
    FTranslation->Load();
  }
  return FTranslation->Translate(Text);
}

QString TFiscalPrinter::DeviceToStr(const QByteArray& Data) {
  // The Armenian, Kazakh and Turkmen decoders read each character's code as a device byte.
  switch (CodePage) {
    case 1: return AnsiToUnicode(Data, 1251);
    case 2: return ArmenianToUnicode(QString::fromLatin1(Data));
    case 3: return ArmenianToAscii(FromAnsi(Data));
    case 4: return KazakhToUnicode(QString::fromLatin1(Data));
    case 5: return TurkmenToUnicode(QString::fromLatin1(Data));
    default: return FromAnsi(Data);
  }
}

// The counterpart of DeviceToStr: a code page added to one switch needs its case in the other, or
// texts would be written and read differently.
QByteArray TFiscalPrinter::StrToDevice(const QString& Text) {
  switch (CodePage) {
    case 1: return UnicodeToAnsi(Text, 1251);
    case 2: return ToAnsi(UnicodeToArmenian(Text));
    case 3: return ToAnsi(AsciiToArmenian(Text));
    case 4: return ToAnsi(UnicodeToKazakh(Text));
    case 5: return ToAnsi(UnicodeToTurkmen(Text));
    default: return ToAnsi(Text);
  }
}

}  // namespace tillon::driver
