// A fiscal register as the device sees it: its passwords, mode, clock, tables and counters, and the
// table of commands it knows. It takes the data of one command (code, then fields) and gives the
// data of the answer (code, error byte, then fields); framing is the wire's business. Strict: an
// unknown command, a wrong password or a command out of its mode is refused as the device would.
//
// One thread at a time; the stand's serving thread and the test that inspects it share it through
// the stand's lock.
#pragma once

#include <QByteArray>
#include <QString>
#include <array>
#include <deque>
#include <functional>
#include <map>
#include <optional>
#include <vector>

#include "platform/core/date_time.h"
#include "platform/core/text.h"

namespace ZXing {
class BitMatrix;
}

namespace tillon::stand {

// Error bytes that the register answers with.
enum RegisterError : uint8_t {
  kOk = 0x00,
  kUnknownCommand = 0x37,
  kBadLength = 0x33,  // wrong parameters in the command
  kWrongPassword = 0x4F,
  kShiftClosed = 0x16,
  kPaidTooLittle = 0x45,   // the payments are less than the receipt's total
  kCashShort = 0x46,       // not so much cash in the drawer
  kReceiptOpen = 0x4A,     // a receipt is open: the command must wait for its end
  kNonCashTooMuch = 0x4D,  // the non-cash payments are more than the total
  kShiftOver24Hours = 0x4E,
  kOtherOperator = 0x59,  // the receipt was opened by another operator
  kTableNotDefined = 0x5D,
  kNoReceiptPaper = 0x6B,
  kWrongMode = 0x73,
  kDateMismatch = 0x7C,
  kBadDate = 0x7D,
  kNotAuthorized = 0xA1,  // a command that closes a document came without a valid authorisation code
};

// The two families of devices that the driver tells apart, by what they say of themselves.
enum class ModelFamily { kClassic, kSecond };

class FiscalRegister {
 public:
  explicit FiscalRegister(ModelFamily family = ModelFamily::kClassic);

  // Runs the command `data` and returns its answer. Never raises.
  QByteArray Execute(const QByteArray& data);
  // Called with each command as it ran and the answer it gave, refused ones included.
  void OnExecute(std::function<void(const QByteArray& data, const QByteArray& answer)> sink) {
    execute_sink_ = std::move(sink);
  }

  // How often each command code (0xFF00 plus the sub-code for 0xFF commands) has run, refused ones
  // included.
  int RunCount(uint16_t code) const;
  int TotalRuns() const;
  // How often each command ran, by code (0xFFnn for the second byte of an FF command).
  const std::map<uint16_t, int>& RunCounts() const { return runs_; }

  // Faults of the device itself. The command `code`, after `skip` more runs of it, answers `error`
  // and changes nothing.
  void FailNext(uint16_t code, uint8_t error, int skip = 0);
  // Every run of the command `code` answers `error` and changes nothing, until `error` is 0.
  void FailEvery(uint16_t code, uint8_t error);
  // The command `code`, after `skip` more runs of it, does its work and then answers `error`, as
  // when a register restarts before its answer leaves.
  void FailAfter(uint16_t code, uint8_t error, int skip = 0);
  // How often the register restarted on request.
  int Restarts() const { return restarts_; }
  // How often the register was sent into its loader to take new firmware.
  int FirmwareModeEntries() const { return dfu_entries_; }
  // A new program has been written: it starts with every table at the values it was made with,
  // save what the fiscal drive was registered with. The loader's firmware mode and the loader
  // reached by a restart both end this way.
  void TakeNewFirmware();
  // How often a new program has started.
  int NewPrograms() const { return new_programs_; }
  // The tax sums that the last receipt closed through the drive carried, in kopecks, by tax number
  // 1 to 6 (index 0 unused).
  const std::array<int64_t, 7>& LastReceiptTaxes() const { return last_receipt_taxes_; }
  // The quantity tags that came with the last marking code checked.
  const QByteArray& LastCheckTlv() const { return last_check_tlv_; }
  // The format of the fiscal documents that the register keeps (table 17, and table 10 field 29 in
  // the second family): 2 for 1.05, 4 for 1.2.
  void SetDocumentFormat(uint8_t code);
  // Out of paper: printing commands answer "no receipt paper", and the status says so.
  void SetPaperOut(bool out);

  ModelFamily Family() const { return family_; }
  // The mode as the status reports it: an open shift past 24 hours reads as mode 3.
  uint8_t Mode() const;
  // The mode as the status commands send it, with the kind of an open receipt.
  uint8_t ModeByte() const;
  void SetMode(uint8_t mode) { mode_ = mode; }
  // The two bytes that the exchange parameters of an interface hold, each interface its own: for
  // the serial ones the speed (the driver's code, 0 for 2400 baud to 9 for 921600) and the time-out
  // byte; for TCP (port 128) the TCP port's code and 0.
  std::pair<int, int> ExchangeParams(int port = 0) const;
  // The register's clock: the stand's clock moved by what the commands set.
  DateTime Now() const;
  uint32_t SysAdminPassword() const { return passwords_[30]; }
  // The tax inspector's password, which opens the fiscal memory's reports.
  void SetTaxPassword(uint32_t password) { tax_password_ = password; }
  // The number of the protected control tape, as its status gives it.
  static constexpr uint64_t kControlTapeNumber = 4512003871;
  // Operators 1 to 30 have their numbers as passwords until one is given a password of its own.
  void SetOperatorPassword(uint8_t operator_number, uint32_t password) {
    passwords_.at(operator_number) = password;
  }

  // The register's money, in kopecks: the cash in the drawer, and the shift's takings by receipt
  // type (sale, purchase, return of a sale, return of a purchase).
  int64_t Cash() const { return cash_; }
  int64_t ShiftTotal(int receipt_type) const { return shift_totals_[static_cast<size_t>(receipt_type)]; }
  int ShiftReceipts() const { return shift_receipts_; }
  uint16_t SessionNumber() const { return session_number_; }
  bool ReceiptOpen() const { return receipt_.has_value(); }

  // Lines that the register printed, in order.
  const std::vector<QString>& Tape() const { return tape_; }
  // The lines printed in a font of their own, as their bytes came, with the font's number.
  struct FontLine {
    int font = 0;
    QByteArray text;
  };
  const std::vector<FontLine>& FontLines() const { return font_lines_; }
  // The user font that was loaded, symbol by symbol: each one's dots, ceil(width / 8) bytes a line.
  struct FontSymbol {
    int width = 0, height = 0;
    QByteArray dots;
  };
  const std::map<int, FontSymbol>& UserFont() const { return user_font_; }
  // Called with each line as it is printed.
  void OnPrint(std::function<void(const QString&)> sink) { print_sink_ = std::move(sink); }
  // The dot rows of every picture printed so far, each packed 8 dots a byte, the leftmost dot the lowest bit.
  const std::vector<QByteArray>& PictureRows() const { return picture_; }
  void OnDraw(std::function<void()> sink) { draw_sink_ = std::move(sink); }

  // A document of the fiscal drive: its number, type (1 registration, 2 shift opened, 3 receipt,
  // 5 shift closed, 31 correction receipt), moment and fiscal sign, with its tags as TLV.
  struct DriveDocument {
    uint32_t number = 0;
    uint16_t type = 0;
    DateTime moment;
    uint32_t sign = 0;
    uint8_t operation = 0;  // of a receipt: 1 sale, 2 return of a sale, 3 purchase, 4 return of a purchase
    int64_t sum = 0;        // of a receipt, kopecks
    uint16_t session = 0;
    // Of a settlement state report: how many documents waited for the operator, and the moment of
    // the first of them.
    uint32_t unsent = 0;
    DateTime first_unsent;
    QByteArray tlv;
  };
  const QString& DriveNumber() const { return drive_number_; }
  const std::vector<DriveDocument>& DriveDocuments() const { return drive_documents_; }

  // The cash drawers: how often each (0 or 1) was opened, and whether one stands open. A drawer
  // stays open until the cashier shuts it.
  int DrawerOpenings(int drawer) const { return drawer_openings_.at(static_cast<size_t>(drawer)); }
  bool DrawerOpen() const { return drawer_open_; }
  void ShutDrawer() { drawer_open_ = false; }
  // The cuts of the receipt tape: after how many lines of the tape each came, and whether it left
  // the receipt hanging by a strip.
  struct Cut {
    size_t after_line = 0;
    bool partial = false;
  };
  const std::vector<Cut>& Cuts() const { return cuts_; }

  // A table cell, as the table commands see it.
  struct Field {
    QString name;
    bool is_string = false;
    uint8_t size = 1;
    int64_t min = 0, max = 255;
    QByteArray value;  // `size` bytes
  };
  struct Table {
    QString name;
    int rows = 1;
    std::vector<std::vector<Field>> cells;  // [row - 1][field - 1]
  };
  const Table* FindTable(int number) const;
  // The 40-byte line of the graphics memory loaded under `number`, empty when none was.
  QByteArray GraphicsLine(int number) const;

  // The files written to the SD card, by type (0 loader, 1 firmware): block n is bytes 128 n on, and
  // block 0 begins a file anew.
  const QByteArray& SdCardFile(int type) const { return sd_card_[type == 0 ? 0 : 1]; }

  // A tag of a fiscal document; a container's value is read into its items as well.
  struct TlvItem {
    uint16_t tag = 0;
    QByteArray value;
    std::vector<TlvItem> items;
    const TlvItem* Find(uint16_t number) const;
  };
  struct DocumentLine {
    QString name;
    int64_t sum = 0;            // kopecks
    uint64_t quantity = 0;      // thousandths
    uint64_t price = 0;         // kopecks
    QByteArray marking_code;    // the code bound to the line, if any
    std::vector<TlvItem> tags;  // as the line's tag commands gave them
    // The way (1214) and the subject (1212) of the settlement; the drive's own command gives them,
    // the classic line takes the register's: full settlement for goods.
    uint8_t payment_method = 4;
    uint8_t payment_subject = 1;
    // Of a bound code: the status planned for the item and what the checks of the code found.
    uint8_t planned_status = 0;
    uint8_t check_result = 0;
  };
  // A document of the fiscal drive: 2 shift opened, 3 receipt, 5 shift closed.
  struct FiscalDocument {
    uint32_t number = 0;
    int type = 0;
    int64_t total = 0;
    std::vector<TlvItem> tags;
    std::vector<DocumentLine> lines;
  };
  // The documents that the drive closed, in order, and the one being built.
  const std::vector<FiscalDocument>& Documents() const { return documents_; }
  const FiscalDocument& OpenDocument() const { return open_; }
  // The messages for the fiscal-data operator that wait for its acknowledgement, and how many it
  // has acknowledged. A message of the test's own joins the queue as it is.
  int UnsentDocuments() const { return static_cast<int>(ofd_queue_.size()); }
  int AcknowledgedDocuments() const { return acknowledged_; }
  void QueueOFDMessage(const QByteArray& message);
  // The operator acknowledges every message waiting, as when the register reaches it over a network
  // link of its own.
  void AcknowledgeAll() {
    acknowledged_ += static_cast<int>(ofd_queue_.size());
    ofd_queue_.clear();
  }
  // The operator's server in the register's OFD table.
  void SetOFDServer(const QString& host, uint16_t port);
  // Commands that close documents take an authorisation code first (see Authorize).
  void SetAuthorizationRequired(bool on) { authorization_required_ = on; }
  const QByteArray& AuthKey() const { return auth_key_; }
  uint64_t Uin() const { return uin_; }
  // The code that resets the key, a constant of the firmware.
  static QByteArray ResetCode() { return QByteArray::fromHex("5a3c7e01"); }

 private:
  QByteArray RunCommand(const QByteArray& data);
  // The operator whose password this is; nothing for a password that no operator has.
  std::optional<uint8_t> OperatorOf(uint32_t password) const;
  struct Request;
  using Handler = uint8_t (FiscalRegister::*)(Request&);
  struct Command {
    uint16_t code;
    const char* name;
    int min_length;       // of the whole command data
    bool needs_password;  // an operator password follows the code
    bool prints;          // refused without paper
    Handler handler;
  };
  static const std::vector<Command>& Commands();

  uint8_t DeviceMetrics(Request& request);
  uint8_t ShortStatus(Request& request);
  uint8_t LongStatus(Request& request);
  uint8_t Beep(Request& request);
  uint8_t ReadExchangeParams(Request& request);
  uint8_t WriteExchangeParams(Request& request);
  uint8_t SetTime(Request& request);
  uint8_t SetDate(Request& request);
  uint8_t ConfirmDate(Request& request);
  uint8_t ReadTable(Request& request);
  uint8_t WriteTable(Request& request);
  uint8_t TableStruct(Request& request);
  uint8_t FontParams(Request& request);
  uint8_t FieldStruct(Request& request);
  // Every table back to the values it had when the register was made: by the system administrator's
  // command, or by the technological reset, which takes no password.
  uint8_t InitTables(Request& request);
  uint8_t TechnologicalReset(Request& request);
  uint8_t ResetTables();
  void RestoreFactoryTables();
  uint8_t WriteSdCardBlock(Request& request);
  uint8_t PrintString(Request& request);
  // Graphics memory: lines loaded by number, printed by range into the tape's picture.
  uint8_t LoadGraphicsLine(Request& request);
  uint8_t LoadGraphicsLines(Request& request);
  uint8_t LoadGraphics512(Request& request);
  uint8_t DrawLines(Request& request);
  void DrawRange(const std::map<int, QByteArray>& memory, int first, int last, int vert, int horiz);
  // The register's own barcodes, drawn into the tape's picture.
  uint8_t PrintEan13(Request& request);
  uint8_t PrintPrinterBarcode(Request& request);
  uint8_t Print2DBarcode(Request& request);
  int PaperDots() const;
  // `module_dots` dots a module, aligned 0 left, 1 centre, 2 right on the paper; a linear code's
  // one row is `height` rows high, a 2D code's modules are square.
  void DrawMatrix(const ZXing::BitMatrix& matrix, int module_dots, int height, int alignment);
  uint8_t PrintWideString(Request& request);
  uint8_t PrintStringWithFont(Request& request);
  uint8_t FeedDocument(Request& request);
  uint8_t OpenDrawer(Request& request);
  uint8_t CutTape(Request& request);
  uint8_t LoadFontSymbol(Request& request);
  uint8_t FinishDocument(Request& request);
  uint8_t OpenShift(Request& request);
  uint8_t XReport(Request& request);
  uint8_t ZReport(Request& request);
  uint8_t CashIn(Request& request);
  uint8_t CashOut(Request& request);
  uint8_t OpenReceipt(Request& request);
  uint8_t RegisterLine(Request& request);
  uint8_t StornoLine(Request& request);
  uint8_t DiscountOrCharge(Request& request);
  uint8_t SubTotal(Request& request);
  uint8_t CloseReceipt(Request& request);
  uint8_t CancelReceipt(Request& request);
  uint8_t ErrorText(Request& request);
  uint8_t ExtendedParams(Request& request);
  uint8_t ServiceCommand(Request& request);
  uint8_t FnBufferInfo(Request& request);
  uint8_t FnReadBuffer(Request& request);
  uint8_t FnStartWrite(Request& request);
  uint8_t FnWriteBlock(Request& request);
  uint8_t FnStatus(Request& request);
  uint8_t FnSerial(Request& request);
  uint8_t FnExpiration(Request& request);
  uint8_t FnVersion(Request& request);
  uint8_t FnRegistrationResult(Request& request);
  uint8_t FnRegistrationByNumber(Request& request);
  uint8_t FnFindDocument(Request& request);
  uint8_t FnRegistrationTLV(Request& request);
  uint8_t FnRequestDocument(Request& request);
  uint8_t FnReadDocumentBlock(Request& request);
  uint8_t FnTicket(Request& request);
  uint8_t FnExchangeStatus(Request& request);
  uint8_t FnUnconfirmed(Request& request);
  uint8_t FnSessionParams(Request& request);
  uint8_t FnBeginRegistration(Request& request);
  uint8_t FnBuildRegistration(Request& request);
  uint8_t FnBeginCorrection(Request& request);
  uint8_t FnBuildCorrection(Request& request);
  uint8_t OpenSlip(Request& request);
  uint8_t SlipLine(Request& request);
  uint8_t SlipDiscountOrCharge(Request& request);
  uint8_t CloseSlip(Request& request);
  uint8_t ConfigureSlip(Request& request);
  uint8_t FillSlip(Request& request);
  uint8_t ClearSlipLine(Request& request);
  uint8_t ClearSlip(Request& request);
  uint8_t PrintSlip(Request& request);
  uint8_t EjectSlip(Request& request);
  uint8_t ReprintSlip(Request& request);

  // The drive's documents: each gets the next number, the moment and a fiscal sign over its tags.
  const DriveDocument& AddDocument(uint16_t type, QByteArray tags, uint8_t operation, int64_t sum);
  const DriveDocument& AddDocument(uint16_t type, QByteArray tags) {
    return AddDocument(type, std::move(tags), 0, 0);
  }
  void OpenShiftDocument();
  QByteArray ReceiptTags(int type, int64_t total, const std::array<int64_t, 4>& paid);
  QByteArray ShiftTags() const;
  const DriveDocument* FindDocument(uint32_t number) const;
  // Closes the open receipt paid with `paid`, less `discount_percent` hundredths of a per cent;
  // the change goes into `change`.
  uint8_t FinishReceipt(const std::array<int64_t, 4>& paid, int16_t discount_percent, const QString& text,
                        int64_t& change);
  // Registers a line of `quantity` thousandths at `price`; its sum is `sum` when the command gave
  // one, else the price times the quantity.
  uint8_t RegisterSaleLine(int type, uint8_t operator_number, uint64_t quantity, uint64_t price,
                           const QString& name, std::optional<int64_t> sum = std::nullopt);
  uint8_t ApplyDiscountOrCharge(bool discount, uint8_t operator_number, int64_t sum, const QString& text);
  uint8_t DocumentTags(Request& request);
  uint8_t LineTags(Request& request);
  uint8_t BufferedTags(Request& request);
  uint8_t LoadBlock(Request& request);
  uint8_t CheckMarkingCode(Request& request);
  uint8_t MarkingDecision(Request& request);
  uint8_t BindMarkingCode(Request& request);
  uint8_t RandomSequence(Request& request);
  uint8_t AuthorizationCode(Request& request);
  uint8_t WriteAuthKey(Request& request);
  // The shift `session`'s closing document; none while it is open or yet to come.
  const DriveDocument* ShiftClosing(uint16_t session) const;
  uint8_t FiscalReportBySessions(Request& request);
  uint8_t ControlTapeStatus(Request& request);
  uint8_t ResetAuthKey(Request& request);

  void SetUpFiscalDrive();
  void SetUpRegisterTables();
  // Puts the registration's taxpayer, register number and work mode into the fiscal-data table.
  void RecordRegistration(uint8_t work_mode);
  uint8_t FnOperation(Request& request);
  uint8_t FnCloseReceipt(Request& request);
  uint8_t FnCancelDocument(Request& request);
  uint8_t FnBeginCloseSession(Request& request);
  uint8_t FnBeginOpenSession(Request& request);
  uint8_t PrintDocumentTitle(Request& request);
  uint8_t FnCalculationStateReport(Request& request);
  uint8_t FnBuildCorrection2(Request& request);
  uint8_t FnBuildReregistration(Request& request);
  uint8_t FnBeginCloseFiscalMode(Request& request);
  uint8_t FnCloseFiscalMode(Request& request);
  uint8_t CashRegister(Request& request);
  uint8_t AddTags(const QByteArray& data, bool line_level);
  void StartDocument();
  void OnLineRegistered(const QString& name, uint64_t quantity, uint64_t price, int64_t sum);
  // Closes the open document as the drive's next one and queues its message for the operator.
  void SealDocument(int type, int64_t total);
  void QueueForOperator(const DriveDocument& document);
  uint32_t FirstUnsentDocument() const;
  // Whether the operator has acknowledged `document`, so that the drive holds its ticket.
  bool Confirmed(const DriveDocument& document) const;
  void TakeOFDAnswer(const QByteArray& answer);
  // kOk unless `code` closes a document and the code given before it does not authorise `data`.
  uint8_t Authorize(uint16_t code, const QByteArray& data);

  void Print(const QString& line);
  // A line of the tape with `left` at its start and `right` at its end.
  void PrintPair(const QString& left, const QString& right);
  void PrintTotals(const QString& title);
  // Checks that a receipt of `type` may be started now and starts it; kOk when one of that type is
  // open already.
  uint8_t StartReceipt(int type, uint8_t operator_number);
  bool ShiftOver24Hours() const;
  uint16_t Flags() const;
  QByteArray DeviceDate() const;
  QByteArray DeviceTime() const;

  std::array<uint32_t, 31> passwords_ = [] {
    std::array<uint32_t, 31> passwords{};
    for (uint32_t i = 0; i < passwords.size(); ++i) passwords[i] = i;
    return passwords;
  }();
  uint32_t tax_password_ = 0;
  ModelFamily family_;
  std::map<uint16_t, int> runs_;
  std::map<uint16_t, std::pair<uint8_t, int>> fail_next_;  // error and runs to skip
  std::map<uint16_t, uint8_t> fail_every_;
  std::map<uint16_t, std::pair<uint8_t, int>> fail_after_;
  int restarts_ = 0;
  int dfu_entries_ = 0;
  int new_programs_ = 0;
  uint32_t loader_version_ = 2;
  bool closing_drive_ = false, drive_closed_ = false;
  QByteArray last_check_tlv_;
  bool opening_begun_ = false;  // the drive's report of the shift's opening begun
  bool closing_begun_ = false;  // the drive's report of the shift's closing begun
  std::array<int64_t, 7> last_receipt_taxes_{};
  bool paper_out_ = false;
  uint8_t last_error_ = 0;  // the last error byte answered, which a bare error-text request describes
  uint8_t mode_ = 4;        // shift closed
  uint8_t advanced_mode_ = 0;
  int64_t clock_offset_ms_ = 0;
  std::optional<DateTime> pending_date_;
  uint8_t mode_before_date_ = 4;
  uint16_t document_number_ = 1;
  uint16_t session_number_ = 0;
  uint32_t serial_ = 12345678;
  uint64_t inn_ = 7700000000ULL;
  // RS-232, Bluetooth, USB and Wi-Fi at 115200 baud and 150 ms; TCP on port 7778, whose code is 0x12.
  std::map<int, std::pair<uint8_t, uint8_t>> exchange_params_ = {
      {0, {6, 150}}, {1, {6, 150}}, {2, {6, 150}}, {3, {6, 150}}, {128, {0x12, 0}}};
  std::map<int, Table> tables_;
  std::map<int, Table> factory_tables_;  // what a table reset brings back
  std::array<QByteArray, 2> sd_card_;
  QByteArray fn_buffer_;    // what the fiscal drive has for the operator
  QByteArray fn_incoming_;  // what is being written to it
  struct Receipt {
    int type = 0;  // 0 sale, 1 purchase, 2 return of a sale, 3 return of a purchase
    uint8_t operator_number = 0;
    int64_t total = 0;    // kopecks, after line discounts and charges
    int64_t prepaid = 0;  // set against an earlier prepayment, by the drive's close alone
    bool correction = false;
  };
  QString drive_number_ = u"9999078900001234"_s;
  QString rnm_ = u"0000000001012345"_s;
  std::vector<DriveDocument> drive_documents_;
  uint16_t receipts_in_shift_ = 0;
  // The document being read block by block: its tags still to come.
  std::optional<QByteArray> reading_;
  uint8_t registration_report_type_ = 0;  // a registration report begun, by its type; 0 none
  bool correction_begun_ = false;
  std::map<int, QString> slip_buffer_;  // the slip's free text, by line
  std::vector<QString> last_slip_;      // the lines of the last slip printed, for a reprint
  std::optional<Receipt> receipt_;
  DateTime shift_opened_;
  int64_t cash_ = 0;
  std::array<int64_t, 4> shift_totals_{};
  int shift_receipts_ = 0;
  std::vector<QString> tape_;
  std::array<int, 2> drawer_openings_{};
  bool drawer_open_ = false;
  std::vector<Cut> cuts_;
  std::vector<FontLine> font_lines_;
  std::map<int, FontSymbol> user_font_;
  std::function<void(const QString&)> print_sink_;
  std::function<void(const QByteArray&, const QByteArray&)> execute_sink_;
  std::map<int, QByteArray> graphics_;                    // the 320-dot lines by number
  std::array<std::map<int, QByteArray>, 2> graphics512_;  // the two buffers of the 512 format
  std::vector<QByteArray> picture_;
  std::function<void()> draw_sink_;
  uint64_t uin_ = 1234567890;
  FiscalDocument open_;
  std::vector<FiscalDocument> documents_;
  std::deque<QByteArray> ofd_queue_;
  int acknowledged_ = 0;
  QByteArray data_buffer_;
  QByteArray last_checked_;
  bool last_check_valid_ = false;
  // The codes accepted and not yet bound, with the status planned for each and what its checks found.
  struct CheckedCode {
    QByteArray code;
    uint8_t planned_status = 0;
    uint8_t result = 0;
  };
  std::vector<CheckedCode> checked_codes_;
  uint8_t last_check_status_ = 0;
  std::optional<CheckedCode> pending_code_;  // bound before the line that takes it
  bool authorization_required_ = false;
  QByteArray auth_key_, challenge_, auth_code_;
  QByteArray reset_code_ = ResetCode();
};

}  // namespace tillon::stand
