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
//
// The class is declared by capability: each fiscal_printer_*.inc file read inside its body holds
// the members of one subject, defined in the .cpp file of the same subject; the data members
// follow them here. The *_rows.inc files are no part of the class but tables, one macro's rows:
// password_command_rows.inc (the commands that carry the operator password alone) and
// answer_decoder_rows.inc (the decoders of the answers), which a fragment reads to declare the
// members and a .cpp file to define them or make its table.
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
#include "driver/engine/command_frame.h"
#include "driver/engine/engine_lock.h"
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
#include "driver/model/sealed_password.h"
#include "driver/model/tlv_parser.h"
#include "driver/model/trovin_client.h"
#include "platform/core/date_time.h"

namespace tillon {
class Dispatch;
}

namespace tillon::driver {

// One font of a model's font table: print width, character width and height, in dots.
struct FontEntry;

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

#include "driver/engine/fiscal_printer_send_path.inc"

#include "driver/engine/fiscal_printer_password_commands.inc"

#include "driver/engine/fiscal_printer_answer_decoding.inc"

#include "driver/engine/fiscal_printer_connection.inc"

#include "driver/engine/fiscal_printer_input_properties.inc"

#include "driver/engine/fiscal_printer_model_queries.inc"

#include "driver/engine/fiscal_printer_status.inc"

#include "driver/engine/fiscal_printer_tables.inc"

#include "driver/engine/fiscal_printer_settings.inc"

#include "driver/engine/fiscal_printer_cash_control.inc"

#include "driver/engine/fiscal_printer_service_operations.inc"

#include "driver/engine/fiscal_printer_fast_payments.inc"

#include "driver/engine/fiscal_printer_receipt_database.inc"

#include "driver/engine/fiscal_printer_receipt_operations.inc"

#include "driver/engine/fiscal_printer_report_operations.inc"

#include "driver/engine/fiscal_printer_fiscal_drive.inc"

#include "driver/engine/fiscal_printer_fn_documents.inc"

#include "driver/engine/fiscal_printer_slip_documents.inc"

#include "driver/engine/fiscal_printer_fonts.inc"

#include "driver/engine/fiscal_printer_text_printing.inc"

#include "driver/engine/fiscal_printer_tag_operations.inc"

#include "driver/engine/fiscal_printer_graphics.inc"

#include "driver/engine/fiscal_printer_marking_codes.inc"

#include "driver/engine/fiscal_printer_authorization.inc"

#include "driver/engine/fiscal_printer_ofd_exchange.inc"

#include "driver/engine/fiscal_printer_firmware_update.inc"

 public:
  const TLogger& GetLogger() const { return FLogger; }

 private:
  TFNReport FFNReport;
  // The session query of DBQueryDocumentsInSession; made with the engine.
  std::unique_ptr<TRecDB> FDB = std::make_unique<TRecDB>();

  TEngineLock FLock;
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
  TSealedPassword FSysAdminSealed;  // the stored form of SysAdminPassword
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
  std::atomic<bool> FOFDLinkLost{false};  // a command of the poll thread lost the link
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
