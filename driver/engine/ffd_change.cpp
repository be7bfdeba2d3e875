// The move of a register to fiscal-data format 1.2: the steps of one re-registration, run by the
// engine itself before a session opens and by the firmware updater after an update.

#include "driver/common/module_files.h"
#include "driver/engine/firmware_updater.h"
#include "driver/engine/fiscal_printer.h"
#include "platform/core/clock.h"
#include "platform/core/format.h"
#include "platform/storage/files.h"

namespace tillon::driver {
namespace {

// Code of format 1.2 as table 17, row 1, field 17 stores it, not a version number: FFDToStr maps 2
// to 1.05 and 4 to 1.2.
constexpr int kFFD12 = 4;

// Ms is in milliseconds. Without a Pause hook the calling thread sleeps; the updater supplies its
// own Delay instead.
void Pause(const TFFDChangeSteps& Steps, int Ms) {
  if (Steps.Pause) {
    Steps.Pause(Ms);
  } else {
    Sleep(Milliseconds(Ms));
  }
}

// Status, CheckStop and Pause may be left empty, but Feed and Print are called with no test, so
// each TFFDChangeSteps has to set those two.
void Status(const TFFDChangeSteps& Steps, const QString& Text) {
  if (Steps.Status) Steps.Status(Text);
}

void PrintLines(const TFFDChangeSteps& Steps, std::initializer_list<const char16_t*> Lines) {
  for (const char16_t* line : Lines) Steps.Print(QString::fromUtf16(line));
}

}  // namespace

// Any code other than 2 and 4 gives a null string.
QString FFDToStr(int32_t Code) {
  if (Code == 2) return u"ФФД 1.05"_s;
  if (Code == 4) return u"ФФД 1.2"_s;
  return {};
}

// Looks for the first row of the form INN;host;port whose INN matches. Host and Port are reset
// first, so a miss leaves an empty host and port 0. The result depends on the host alone. The row
// "7700000001;km.ofd.test;8888" gives km.ofd.test and 8888.
bool GetServerKMParams(const QString& INN, QString& Host, int32_t& Port, const QString& File) {
  const TLogger logger(u"TFWUpdater"_s);
  logger.Debug(u"Обновление параметров сервера КМ для ИНН ОФД " + INN);
  Host.clear();
  Port = 0;
  // A list of a few servers a line: a file that holds more is no such list.
  constexpr qsizetype kMostServerList = 1024 * 1024;
  std::optional<QByteArray> content;
  try {
    content = TryReadFile(File.isEmpty() ? GetModulePath() + u"OFDServers.csv"_s : File, kMostServerList);
  } catch (const Error&) {
    // A read error counts as a missing list. ReregisterOnFFD12 calls this after the registration
    // report is built, so a bad file must only skip the server settings, not fail the finished
    // change.
    content.reset();
  }
  // The caller passes the INN as read from the table, untrimmed. Cells of the file are compared
  // exactly as written.
  const QString wanted = INN.trimmed();
  if (content) {
    for (QString line : QString::fromUtf8(*content).split(u'\n')) {
      if (line.endsWith(u'\r')) line.chop(1);
      const QStringList cells = line.split(u';');
      if (cells.size() < 3 || cells[0] != wanted) continue;
      Host = cells[1];
      Port = cells[2].toInt();
      break;
    }
  }
  logger.Debug(u"ServerKM: " + Host);
  logger.Debug(u"PortKM: " + QString::number(Port));
  return !Host.isEmpty();
}

// Polls about every 500 ms until MessageCount is 0. The test comes at the end of the loop, so even
// WaitMinutes 0 asks once. The limit is computed in 64 bits, since 35792 minutes times 60000 would
// overflow 32. On timeout it prints a notice and throws, which also ends the caller's
// re-registration.
void WaitForSentDocuments(TFiscalPrinter& Driver, int32_t WaitMinutes, const TFFDChangeSteps& Steps) {
  const TLogger logger(u"TFiscalPrinter"_s);
  logger.Debug(u"Ожидание отправки сообщений");
  const Milliseconds start = Ticks();
  do {
    Status(Steps, u"Перерегистрация ККТ на ФФД 1.2 : Ожидание отправки сообщений в ОФД"_s);
    if (Steps.CheckStop) Steps.CheckStop();
    Driver.Check(Driver.FNGetInfoExchangeStatus());
    if (Driver.MessageCount == 0) {
      logger.Debug(u"Все документы отправлены");
      return;
    }
    Pause(Steps, 500);
  } while (Ticks() - start <= Milliseconds(int64_t{WaitMinutes} * 60000));
  Steps.Feed(2);
  PrintLines(Steps, {u"ВНИМАНИЕ!", u"НЕВОЗМОЖНО ПРОИЗВЕСТИ ПЕРЕРЕГИСТРАЦИЮ НА ФФД 1.2",
                     u"ИЗ-ЗА ОТСУТСТВИЯ СВЯЗИ С ОФД", u"", u"ВОССТАНОВИТЕ СВЯЗЬ",
                     u"СЛЕДУЮЩАЯ ПОПЫТКА ПЕРЕРЕГИСТРАЦИИ", u"БУДЕТ ПРОИЗВЕДЕНА ПРИ ОТКРЫТИИ СМЕНЫ"});
  Steps.Feed(Steps.WarningFeedLines);
  Pause(Steps, 50);
  Driver.FinishDocument();
  Driver.WaitForPrinting();
  throw Error(u"Перерегистрация на ФФД 1.2 не может быть произведена. Есть неотправленные в ОФД документы"_s);
}

// Both waits come before the first table write, so a timeout in either leaves the format and work
// modes as they were. CheckStop is polled only inside those waits; once the writes begin, the hook
// is not consulted again.
void ReregisterOnFFD12(TFiscalPrinter& Driver, const TFFDUpdateParams& Params, const TFFDChangeSteps& Steps) {
  const TLogger logger(u"TFiscalPrinter"_s);
  Steps.Feed(2);
  PrintLines(Steps,
             {u"ПРОИЗВОДИТСЯ ПЕРЕРЕГИСТРАЦИЯ ККТ НА ФФД 1.2", u"НЕ ОТКЛЮЧАЙТЕ ПИТАНИЕ КАССЫ И КОМПЬЮТЕРА",
              u"ДОЖДИТЕСЬ ПЕЧАТИ СООБЩЕНИЯ", u"О ЗАВЕРШЕНИИ ПЕРЕРЕГИСТРАЦИИ"});
  Steps.Feed(14);

  // Keeps the low byte of the modes already set; the parameters can add bits but never clear one.
  // A stored 0x01 with Marking and Insurance becomes 0x51.
  int64_t work_mode = Driver.ReadTableInt(18, 1, 21) & 0xFF;
  if (Params.Marking) work_mode |= 0x10;
  if (Params.Pawnshop) work_mode |= 0x20;
  if (Params.Insurance) work_mode |= 0x40;

  Status(Steps, u"Ожидание отправки сообщений в ОФД"_s);
  WaitForSentDocuments(Driver, Params.WaitForDocumentSendingCompleteMin, Steps);
  Driver.Check(Driver.FNBuildCalculationStateReport());
  Driver.WaitForPrinting();
  // The report is one more document for the operator.
  WaitForSentDocuments(Driver, Params.WaitForDocumentSendingCompleteMin, Steps);

  Status(Steps, u"Перерегистрация ККТ на ФФД 1.2"_s);
  Driver.WriteTableInt(17, 1, kFFD12, 17);
  Driver.WriteTableInt(18, 1, work_mode, 21);
  Driver.WriteTableInt(18, 1, 0x200040, 22);

  Driver.RegistrationReasonCode = 4;
  // The report's inputs are read back from the register's own table, so the re-registration
  // repeats its present data. WorkMode comes from field 6 and is separate from the work_mode
  // written to field 21.
  Driver.INN = Driver.ReadTableStr(18, 1, 2).trimmed();
  Driver.KKTRegistrationNumber = Driver.ReadTableStr(18, 1, 3).trimmed();
  Driver.TaxType = static_cast<int32_t>(Driver.ReadTableInt(18, 1, 5));
  Driver.WorkMode = static_cast<int32_t>(Driver.ReadTableInt(18, 1, 6));
  logger.Debug(u"FNBuildReregistrationReport");
  Driver.Check(Driver.FNBuildReregistrationReport());
  Driver.WaitForPrinting();

  const QString ofd_inn = Driver.ReadTableStr(18, 1, 12);
  logger.Debug(u"INN OFD: " + ofd_inn);
  QString host;
  int32_t port = 0;
  // With no matching row, table 19 keeps its old host and port and the change still completes.
  if (GetServerKMParams(ofd_inn, host, port)) {
    logger.Debug(u"Запись настроек сервера КМ");
    Driver.WriteTableStr(19, 1, host, 5);
    Driver.WriteTableInt(19, 1, port, 6);
  }

  Steps.Feed(2);
  PrintLines(Steps, {u"ПРОИЗВЕДЕНА АВТОМАТИЧЕСКАЯ ПЕРЕРЕГИСТРАЦИЯ", u"НА ФФД 1.2"});
  Steps.Feed(12);
  Pause(Steps, 50);
  Driver.FinishDocument();
  Driver.WaitForPrinting();
}

// The updater's re-registration, on its own engine and with its own notices and status texts.

int TFWUpdater::NeedUpdateFFD(TFiscalPrinter& Driver) {
  SetStatusMessage(u"Проверка версии ФФД"_s);
  FLogger.Debug(u"Проверка версии ФФД");
  FLogger.Debug(u"Current FFD Version: " + QString::number(FFFDVersionBeforeUpdate));
  // These three select the cell that GetFieldStruct describes. The largest value the field accepts
  // then shows which format the new firmware supports.
  Driver.TableNumber = 17;
  Driver.FieldNumber = 17;
  Driver.RowNumber = 1;
  Check(Driver, Driver.GetFieldStruct());
  const int32_t firmware = Driver.MaxValueOfField;
  FLogger.Debug(u"Current Firmware FFD version: " + QString::number(firmware));
  // The result is the Mode for ChangeFFD. A format of 2 before the update and a maximum of 4 give
  // 2; a format already at 4, or a maximum other than 4, gives 0.
  return firmware == kFFD12 && FFFDVersionBeforeUpdate != kFFD12 ? 2 : 0;
}

// Runs only if the parameters enable it and Mode is not 0; which nonzero value it is makes no
// difference.
void TFWUpdater::ChangeFFD(TFiscalPrinter& Driver, int Mode) {
  FLogger.Debug(u"Change FFD after update");
  if (!FFFDUpdateParams.Enabled) {
    FLogger.Debug(u"FFD changing disabled in params");
    return;
  }
  if (Mode == 0) {
    FLogger.Debug(u"No update needed");
    return;
  }
  SetStatusMessage(u"Перерегистрация ККТ на ФФД 1.2"_s);
  FLogger.Debug(u"Перерегистрация ККТ на ФФД 4");
  // The hooks capture locals by reference, so steps must not be kept beyond this call.
  const TFFDChangeSteps steps{
      .Feed = [&](int lines) { Feed(Driver, lines); },
      .Print = [&](const QString& text) { PrintText(Driver, text); },
      .Status = [&](const QString& text) { SetStatusMessage(text); },
      .CheckStop = [&] { CheckStopFlag(); },
      .Pause = [&](int ms) { Delay(ms); },
      .WarningFeedLines = 15,
  };
  ReregisterOnFFD12(Driver, FFFDUpdateParams, steps);
}

// The engine's own change, before a session opens.

bool TFiscalPrinter::NeedToChangeToFFD12() {
  // Bit 0 switches the whole change on; with a value of 6 the other bits are ignored here and the
  // register is not queried.
  if ((FWUpdateFFDParams & 1) == 0) {
    FLogger.Debug(u"FWUpdateFFDParams is off");
    return false;
  }
  FLogger.Debug(u"FWUpdateFFDParams is on");
  ModelParamNumber = 32;
  Check(ReadModelParamValue());
  const int32_t model = ModelParamValue.To<int32_t>();
  if (IsModelType2(model) || model == 152) return false;
  FLogger.Debug(u"Проверка версии ФФД");
  const int version = ReadFFDVersion();
  // A negative version is an error code. Let through, it would differ from 4 and could pass for an
  // old format that needs changing.
  if (version < 0) Check(version);
  FLogger.Debug(u"Current FFD Version: " + QString::number(version));
  TableNumber = 17;
  RowNumber = 1;
  FieldNumber = 17;
  Check(GetFieldStruct());
  const int32_t firmware = MaxValueOfField;
  FLogger.Debug(u"Current Firmware FFD version: " + QString::number(firmware));
  // Same rule as in the updater, except that the current format is read from the register now
  // rather than remembered from before an update.
  if (firmware != kFFD12 || version == kFFD12) return false;
  FLogger.Debug(u"Необходимо обновление версии ФФД");
  return true;
}

// The engine reports no status, cannot be stopped through a hook and waits by sleeping, so the
// caller's thread is blocked throughout. The hooks hold this, so they must not outlive the engine.
TFFDChangeSteps TFiscalPrinter::FFDChangeSteps() {
  return {
      .Feed = [this](int lines) { Feed(lines); },
      .Print = [this](const QString& text) { PrintText(text, true); },
      .Status = {},
      .CheckStop = {},
      .Pause = {},
      .WarningFeedLines = 12,
  };
}

// Only the wait, with no re-registration; a timeout still prints the notice and throws.
void TFiscalPrinter::CheckForSendedDocuments() {
  WaitForSentDocuments(*this, FWUpdateFFDWaitInterval, FFDChangeSteps());
}

// Does not test whether a change is needed; NeedToChangeToFFD12 answers that. The bits it tests
// also supply the parameters here.
void TFiscalPrinter::ChangeToFFD12() {
  FLogger.Debug(u"Перерегистрация ККТ на ФФД 1.2");
  ReregisterOnFFD12(*this, TFFDUpdateParams::FromBits(FWUpdateFFDParams, FWUpdateFFDWaitInterval),
                    FFDChangeSteps());
}

}  // namespace tillon::driver
