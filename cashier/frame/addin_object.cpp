/*
 * Serves 1C's calls into the cashier library: a name is looked up to an id, and an invocation by
 * that id runs a method row or reads and writes a property row's variable. Init hands the
 * connection to this object, the component state and the cashier runtime, identifies the
 * configuration, checks its version, and only then lets Prepare build the marker, the journal and
 * the cloud exchange. Release takes that down again, reached from Done, from a failed Init or from
 * the destructor; attached_ tells the first and last whether there is anything to release.
 */
#include "cashier/frame/addin_object.h"

#include "cashier/compiled/closing/closing.h"
#include "cashier/compiled/devices/video_control.h"
#include "cashier/compiled/returns/returns.h"

#include "cashier/frame/array_form.h"
#include "cashier/frame/cloud_methods.h"
#include "cashier/frame/cloud_processor.h"
#include "cashier/frame/component.h"
#include "cashier/frame/component_log.h"
#include "cashier/frame/run_state_marker.h"
#include "cashier/frame/text_file.h"
#include "cashier/frame/transaction_journal.h"
#include "cashier/frame/versions.h"
#include "cashier/runtime/library.h"
#include "cashier/runtime/value.h"
#include "platform/core/format.h"
#include "platform/core/text.h"
#include "platform/io/library.h"
#include "platform/io/prompts.h"
#include "platform/io/system.h"

namespace tillon::tallix {
namespace {

// Method ids are row indexes from 0 and property ids start here, so property row 2 has id 10002.
// The method table must stay below this number, because DoInvoke tells the two apart by it alone.
constexpr DispId kFirstProperty = 10000;

// The configurations the component serves, by their metadata name. Kind 0 keeps its version in its
// metadata, the others in their data-access module.
struct KnownConfiguration {
  int kind;
  QStringView name;
};

// ConfigIndex returns a position in this array and Init reads the kind through it, so a reordered
// table still works as long as each name keeps its own kind.
constexpr KnownConfiguration kConfigurations[] = {
    {0, u"Тиллон5"},
    {1, u"Тиллон5Розница"},
    {2, u"Тиллон5Ресторан"},
    {3, u"Тиллон5Аптека"},
    {4, u"Тиллон5АЗС"},
    {5, u"Тиллон5Услуги"},
    {6, u"Тиллон5Магазин"},
    {7, u"Тиллон5Гипермаркет"},
    {8, u"Тиллон5Кафе"},
    {9, u"Тиллон5Фастфуд"},
    {10, u"Тиллон5Салон"},
    {11, u"Тиллон5Казахстан"},
    {12, u"Тиллон5Узбекистан"},
};

// Each method's parameter list is a prefix of this one blank array, so a method row can have nine
// parameters at most; a longer one needs a larger array.
constexpr ParamInfo kAnyParams[9] = {};

// The lists the platform reads, made once from the rows. English names that the rows derive are
// kept here, so that the views in the member list stay valid.
struct Vocabulary {
  Vocabulary() {
    std::vector<MemberInfo> members;
    const std::span<const MethodRow> methods = MethodRows();
    english.reserve(methods.size());
    for (size_t index = 0; index < methods.size(); ++index) {
      const MethodRow& row = methods[index];
      english.push_back(row.english.isEmpty() ? TransliteratedName(row.russian) : row.english.toString());
      MemberInfo info;
      // The id must equal the row's index: DoInvoke and ParamDefault use it directly as a
      // subscript into MethodRows().
      info.id = static_cast<DispId>(index);
      info.name = english.back();
      info.russian_name = row.russian;
      info.is_method = true;
      // A result mark of '-' makes the method a procedure without a value; any other mark is
      // announced as a variant.
      info.type = row.result == u'-' ? VarType::kVoid : VarType::kVariant;
      info.params = std::span(kAnyParams, ParameterKinds(row).size());
      members.push_back(info);
    }
    const std::span<const PropertyRow> properties = PropertyRows();
    for (size_t index = 0; index < properties.size(); ++index) {
      MemberInfo info;
      info.id = kFirstProperty + static_cast<DispId>(index);
      info.name = properties[index].english;
      info.russian_name = properties[index].russian;
      info.readable = true;
      // Announced as writable even when the row has no variable; DoInvoke then accepts the write
      // and drops it.
      info.writable = true;
      info.type = VarType::kVariant;
      members.push_back(info);
    }
    type = std::make_unique<TypeInfo>(std::move(members));
    addin = std::make_unique<AddInClass>(*type, AddInPolicy{
                                                    .extension_name = u"Tallix",
                                                    .bad_index = AddInPolicy::BadIndex::kMinusOne,
                                                    .no_default = AddInPolicy::NoDefault::kEmpty,
                                                    .empty_names = true,
                                                    .claims_full_access = true,
                                                    .keeps_params_on_failure = true,
                                                });
  }

  std::vector<QString> english;
  std::unique_ptr<TypeInfo> type;
  std::unique_ptr<AddInClass> addin;
};

// Built at the first use and never deleted, so the references and pointers that Class and
// GetTypeInfo hand out hold until the process ends.
const Vocabulary& Words() {
  static const Vocabulary* const words = new Vocabulary;
  return *words;
}

QString MessageOf(const std::exception& error) {
  if (const auto* ours = dynamic_cast<const Error*>(&error)) return ours->Message();
  return QString::fromUtf8(error.what());
}

}  // namespace

AddInObject::AddInObject() {
  // Once a process, before the first line is logged: the library itself starts nothing.
  static std::once_flag loaded;
  // Later objects skip this block. If it throws, the flag stays unset and the next object runs it
  // again.
  std::call_once(loaded, [] {
    LoadLogSettings();
    LogMessage(1, ProgramPath());
    // The procedures that the receipt printing and the goods registration call of the libraries
    // linked above them.
    cashier::FillClosingCalls();
    cashier::FillReturnCalls();
  });
}

// Covers an object dropped without Done. After Done attached_ is false, so the shared component
// state is not cleared a second time.
AddInObject::~AddInObject() {
  if (attached_) Release();
}

const AddInClass& AddInObject::Class() { return *Words().addin; }

const TypeInfo* AddInObject::GetTypeInfo() { return Words().type.get(); }

std::optional<DispId> AddInObject::FindMember(QStringView name) {
  const MemberInfo* member = Words().type->Find(name);
  return member ? std::optional(member->id) : std::nullopt;
}

// Defaults belong to the last parameters. With five parameters and two defaults, first is 3:
// parameters 0 to 2 have none, 3 takes defaults[0] and 4 takes defaults[1].
std::optional<Variant> AddInObject::ParamDefault(const MemberInfo& method, int param) {
  const MethodRow& row = MethodRows()[method.id];
  const std::span<const DefaultValue> defaults = row.defaults.Values();
  const int first = static_cast<int>(method.params.size() - defaults.size());
  if (param < first) return std::nullopt;
  return defaults[param - first].Value();
}

CallResult AddInObject::DoInvoke(DispId id, InvokeKind kind, Args args) {
  if (id >= kFirstProperty) {
    const size_t index = static_cast<size_t>(id - kFirstProperty);
    if (index >= PropertyRows().size()) return CallResult::Refused(hr::kMemberNotFound);
    // Null when the row has no variable; a read then gives an empty value instead of an error.
    Variant* variable = PropertyRows()[index].variable ? PropertyRows()[index].variable() : nullptr;
    if (kind == InvokeKind::kPut) {
      // The assigned value is the last argument; a put without arguments changes nothing and still
      // succeeds.
      if (variable && !args.empty()) *variable = args.back();
      return {};
    }
    return variable ? *variable : Variant();
  }
  if (id < 0 || static_cast<size_t>(id) >= MethodRows().size())
    return CallResult::Refused(hr::kMemberNotFound);
  return ArrayForm::Run(MethodRows()[id], args);
}

// Clears what an earlier connection left, including the cached database path, which Release keeps.
// The cloud exchange, the journal and attached_ are not touched here.
void AddInObject::Reset() {
  ComponentState& state = Component();
  connection_ = {};
  error_log_.reset();
  event_sink_.reset();
  profile_.reset();
  status_line_.reset();
  state.connection.reset();
  cashier::SetConnection({});
  state.marker.reset();
  state.text_file.reset();
  database_path_.clear();
}

HResult AddInObject::Init(const ObjectPtr& connection) {
  LogMessage(1, Format(u"Платформа 1C: %s\r\nDll: %s\r\nВерсия: %s", ModuleFileVersion(ProgramPath()),
                       ComponentPath(), ComponentVersion()));
  try {
    Reset();
    connection_ = Variant(connection);
    error_log_ = Query<IErrorLog>(connection);
    event_sink_ = Query<IAsyncEvent>(connection);
    // An interface that the query did not give is skipped, but one that is present and refuses its
    // setup fails Init.
    if (event_sink_ && Failed(event_sink_->SetEventBufferDepth(10000))) {
      throw AutomationError(hr::kFail, u"SetEventBufferDepth failed");
    }
    profile_ = Query<IPropertyProfile>(connection);
    if (profile_ && Failed(profile_->RegisterProfileAs(u"External equipment component"))) {
      throw AutomationError(hr::kFail, u"RegisterProfileAs failed");
    }
    status_line_ = Query<IStatusLine>(connection);
    Component().connection = connection;
    cashier::SetConnection(Variant(connection));
    // Set before the configuration is identified, because Done releases only an attached object
    // and the refusals below rely on it.
    attached_ = true;

    const int index = ConfigIndex();
    LogMessage(1, Format(u"Config string: %d", index));
    if (index < 0) {
      Done();
      return hr::kFail;
    }

    const Variant global = GlobalContext();
    try {
      // Only probes that the data-access module can be reached; the value is not used. On failure
      // the error text is offered to the module's own property, and goes to the log and a message
      // box if that throws too. This exit does not call Done, so the object stays attached until
      // Done or the destructor.
      global.Get(u"Тиллон5_DataAccess");
    } catch (const Error& missing) {
      try {
        global.Get(u"Тиллон5_DataAccess").Set(u"ЯзыковаяПоддержка", missing.Message());
      } catch (const Error&) {
        LogMessage(1, u"Exception: " + missing.Message());
        ui::ShowError(u"Error", missing.Message());
      }
      return hr::kFail;
    }

    bool matches = false;
    // An Error while the version is asked for counts as a mismatch and ends in Done; other
    // exceptions go to the outer handler.
    try {
      const Variant version = kConfigurations[index].kind == 0
                                  ? global.Call(u"Метаданные").Call(u"Версия")
                                  : global.Call(u"Тиллон5_DataAccess").Call(u"Версия");
      matches = CheckConfigVersion(version.ToText());
    } catch (const Error&) {
      matches = false;
    }
    if (!matches) {
      Done();
      return hr::kFail;
    }
    Prepare();
  } catch (const std::exception& error) {
    // A configuration that lacks what a later step asks for: nothing is left half made.
    LogMessage(1, u"Init: " + MessageOf(error));
    // Called directly, so the video control is not told. It also clears attached_, and a later
    // Done then only writes its log lines.
    Release();
    return hr::kFail;
  }
  LogMessage(1, u"Init success");
  return hr::kOk;
}

// The number format, the marker, the journal and the cloud exchange.
void AddInObject::Prepare() {
  ComponentState& state = Component();
  state.decimal_separator = u',';
  state.text_file = std::make_unique<OpenTextFile>();

  // The marker is optional: a missing number (-1), an unquoted one (0) or an exception leaves it
  // out and Init goes on.
  try {
    const int pos_number = LaunchParamInt(u"PosNumber");
    if (pos_number >= 1) {
      const QString folder = DatabasePath();
      state.marker = std::make_unique<RunStateMarker>(folder, pos_number);
      LogMessage(1, u"БД: " + folder);
      state.marker->exit_kind = ExitKind::kExit;
    }
  } catch (const std::exception&) {
    state.marker.reset();
  }
  state.journal = std::make_unique<TransactionJournal>();
  // A configuration without the shared SQLite object or the exchange's settings fails Init.
  StartCloudExchange(DatabasePath());
}

// The first matching name wins. An unknown configuration and an exception while asking for the
// name both give -1, which Init refuses.
int AddInObject::ConfigIndex() {
  try {
    for (int index = 0; index < std::ssize(kConfigurations); ++index) {
      const Variant name = GlobalContext().Call(u"Метаданные").Call(u"Имя");
      if (name == Variant(kConfigurations[index].name)) return index;
    }
  } catch (const std::exception&) {
  }
  return -1;
}

bool AddInObject::CheckConfigVersion(const QString& version) {
  const QString file_version = ComponentVersion();
  if (ConfigVersionMatches(version, file_version)) return true;
  // The match above gets the whole text; only the message drops what precedes the first blank, so
  // "Shop 5.1" is shown as "5.1".
  const qsizetype blank = version.indexOf(u' ');
  const QString database = blank < 0 ? version : version.mid(blank + 1);
  const QString served = ServedConfigVersion(file_version);
  try {
    const Variant global = GlobalContext();
    const Variant values = global.Call(u"NewObject", u"Структура", u"п1,п2", database, served);
    const Variant data = global.Call(u"Тиллон5_DataAccess");
    const Variant text = data.Call(u"ПолучитьЯзыковуюСтроку", 163, values);
    // The text is left in the module's property for the configuration; the English message box
    // appears only when some step of this fails.
    data.Set(u"ЯзыковаяПоддержка", text);
  } catch (const Error&) {
    const QString text =
        Format(u"Wrong Tallix.dll file version\r\nDatabase version: \"%s\"\r\nFile version: \"%s\"", database,
               served);
    LogMessage(1, text);
    ui::ShowError(u"Error", text);
  }
  return false;
}

// Only a found path is cached; an empty result is worked out again at the next call. Reset clears
// the cache for a new connection.
QString AddInObject::DatabasePath() {
  if (!database_path_.isEmpty()) return database_path_;
  const QString connection = GlobalContext().Call(u"СтрокаСоединенияИнформационнойБазы").ToText();
  const qsizetype at = connection.toLower().indexOf(u"file");
  if (at < 0) return {};
  // Skips "file" and the equals sign: File="C:\Base"; leaves "C:\Base"; and then, cut at the
  // semicolon and stripped of quotes, C:\Base. Without a closing semicolon the path counts as
  // absent.
  QString rest = connection.mid(at + 5);
  const qsizetype end = rest.indexOf(u';');
  if (end < 0) return {};
  rest = rest.left(end);
  rest.remove(u'"');
  database_path_ = rest;
  return database_path_;
}

int AddInObject::LaunchParamInt(QStringView name) {
  const QString parameter = GlobalContext().Call(u"ПараметрЗапуска").ToText();
  const qsizetype at = parameter.toLower().indexOf(name.toString().toLower());
  if (at < 0) return -1;
  // Skips the name, the equals sign and the opening quote. For PosNumber="7" that is 9 + 2
  // characters, leaving 7" and then 7. The name is found in any letter case, and quoted text that
  // is no number gives -1.
  const QString rest = parameter.mid(at + name.size() + 2);
  const qsizetype quote = rest.indexOf(u'"');
  if (quote < 0) return 0;
  return cashier::TryDecimalToInt(rest.left(quote)).value_or(-1);
}

// The worker stops first, so that it does not run while the journal, the text file and the
// connection are taken away.
void AddInObject::Release() {
  attached_ = false;
  ComponentState& state = Component();
  state.cloud.reset();             // stops the worker, also in the middle of an exchange
  ReleaseMarker(ExitKind::kExit);  // unless "ОчиститьОбъекты" released it already
  state.journal.reset();
  connection_ = {};
  error_log_.reset();
  event_sink_.reset();
  profile_.reset();
  status_line_.reset();
  state.text_file.reset();
  state.connection.reset();
  cashier::SetConnection({});
}

// Telling the video control and releasing are guarded separately, so a failure in the first does
// not keep the connection held. Failures are only logged and the result is success either way.
HResult AddInObject::Done() {
  LogMessage(1, u"Done starting ...");
  try {
    // The video-control processing is told while 1C can still hear it.
    if (attached_) cashier::vc_done();
  } catch (const std::exception& error) {
    LogMessage(1, u"Done: " + MessageOf(error));
  }
  try {
    if (attached_) Release();
  } catch (const std::exception& error) {
    LogMessage(1, u"Done: " + MessageOf(error));
  }
  LogMessage(1, u"Done success");
  return hr::kOk;
}

}  // namespace tillon::tallix
