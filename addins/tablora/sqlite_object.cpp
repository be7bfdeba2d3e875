#include "addins/tablora/sqlite_object.h"

#include "addins/tablora/instance.h"

// A text goes into the log as UTF-8, and is converted only when the log is on.
template <>
struct fmt::formatter<QString> : fmt::formatter<std::string> {
  auto format(const QString& text, format_context& context) const {
    return formatter<std::string>::format(text.toStdString(), context);
  }
};

namespace tillon::tablora {
namespace {

spdlog::logger& Log() { return CSQLiteInstance::Get().Log(); }

// `result` stands in for that of a member which could not run.
CallResult NotLoaded(Variant result = {}) {
  Log().error("Dll not loaded");
  return {std::move(result), hr::kFalse};
}

// Runs `action` on the library and logs its result.
template <class Action, class Result = std::invoke_result_t<Action, CSQLiteLibrary&>>
CallResult OnLibrary(Action action) {
  CSQLiteLibrary* library = CSQLiteInstance::Get().Library();
  if (!library) {
    if constexpr (std::is_arithmetic_v<Result>) return NotLoaded(Result{kLibraryNotLoaded});
    return NotLoaded();
  }
  const Result result = action(*library);
  if constexpr (std::is_floating_point_v<Result>) {
    Log().info("RESULT = {:f}", result);
  } else {
    Log().info("RESULT = {}", result);
  }
  return Variant(result);
}

template <class Operation, class... Arguments>
CallResult OnHandle(int handle, Operation operation, const Arguments&... arguments) {
  return OnLibrary([&](CSQLiteLibrary& library) { return library.Call(handle, operation, arguments...); });
}

CallResult Version(CSQLite3&) {
  Log().info("GET Version");
  return OnLibrary([](CSQLiteLibrary&) { return u"1.0"_s; });
}

CallResult Open(CSQLite3&, const QString& file_name) {
  Log().info("CALL Open(\"{}\")", file_name);
  return OnLibrary([&](CSQLiteLibrary& library) { return library.Open(file_name); });
}

CallResult Close(CSQLite3&, int handle) {
  Log().info("CALL Close({})", handle);
  return OnLibrary([&](CSQLiteLibrary& library) { return library.Close(handle); });
}

CallResult Exec(CSQLite3&, int handle, const QString& query) {
  Log().info("CALL Exec({}, \"{}\")", handle, query);
  return OnHandle(handle, &CSQLiteConnection::Exec, query);
}

CallResult PrepareStatement(CSQLite3&, int handle, const QString& query) {
  Log().info("CALL PrepareStatement({}, \"{}\")", handle, query);
  return OnHandle(handle, &CSQLiteConnection::PrepareStatement, query);
}

CallResult Step(CSQLite3&, int handle) {
  Log().info("CALL Step({})", handle);
  return OnHandle(handle, &CSQLiteConnection::Step);
}

CallResult BindText(CSQLite3&, int handle, int param_no, const QString& param_value) {
  Log().info("CALL BindText({}, {}, \"{}\")", handle, param_no, param_value);
  return OnHandle(handle, &CSQLiteConnection::BindText, param_no, param_value);
}

CallResult BindInt64(CSQLite3&, int handle, int param_no, int64_t param_value) {
  Log().info("CALL BindInt64({}, {}, {})", handle, param_no, param_value);
  return OnHandle(handle, &CSQLiteConnection::BindInt64, param_no, param_value);
}

CallResult BindDouble(CSQLite3&, int handle, int param_no, double param_value) {
  Log().info("CALL BindDouble({}, {}, {:f})", handle, param_no, param_value);
  return OnHandle(handle, &CSQLiteConnection::BindDouble, param_no, param_value);
}

CallResult BindNull(CSQLite3&, int handle, int param_no) {
  Log().info("CALL BindNull({}, {})", handle, param_no);
  return OnHandle(handle, &CSQLiteConnection::BindNull, param_no);
}

CallResult ColumnText(CSQLite3&, int handle, int param_no) {
  Log().info("CALL ColumnText({}, {})", handle, param_no);
  return OnHandle(handle, &CSQLiteConnection::ColumnText, param_no);
}

CallResult ColumnInt64(CSQLite3&, int handle, int param_no) {
  Log().info("CALL ColumnInt64({}, {})", handle, param_no);
  return OnHandle(handle, &CSQLiteConnection::ColumnInt64, param_no);
}

CallResult ColumnDouble(CSQLite3&, int handle, int param_no) {
  Log().info("CALL ColumnDouble({}, {})", handle, param_no);
  return OnHandle(handle, &CSQLiteConnection::ColumnDouble, param_no);
}

// A blob travels in the interface's text as hexadecimal digits (CSQLiteConnection::BindBlob).
CallResult BindBlob(CSQLite3&, int handle, int param_no, const QString& param_value) {
  Log().info("CALL BindBlob({}, {}, {})", handle, param_no, param_value);
  return OnHandle(handle, &CSQLiteConnection::BindBlob, param_no, param_value);
}

CallResult ColumnBlob(CSQLite3&, int handle, int param_no) {
  Log().info("CALL ColumnBlob({}, {})", handle, param_no);
  // Logged without its result, as it always was.
  CSQLiteLibrary* library = CSQLiteInstance::Get().Library();
  if (!library) return NotLoaded();
  return Variant(library->Call(handle, &CSQLiteConnection::ColumnBlob, param_no));
}

}  // namespace

CSQLite3::CSQLite3() { CSQLiteInstance::Get().LoadSqliteLibrary(); }

const MemberTable<CSQLite3>& CSQLite3::Members() {
  using Row = Member<CSQLite3>;
  using enum VarType;
  static const MemberTable<CSQLite3> table{
      Row::ReadOnly(1, u"Version", {}, &Version).Typed(kText),
      Row::Method(2, u"Open", {}, &Open).Typed(kInt32),
      Row::Method(3, u"Close", {}, &Close).Typed(kInt32),
      Row::Method(4, u"Exec", {}, &Exec).Typed(kInt32),
      Row::Method(5, u"PrepareStatement", {}, &PrepareStatement).Typed(kInt32),
      Row::Method(6, u"BindText", {}, &BindText).Typed(kInt32),
      Row::Method(7, u"Step", {}, &Step).Typed(kInt32),
      Row::Method(8, u"BindInt64", {}, &BindInt64).Typed(kInt32),
      Row::Method(9, u"BindDouble", {}, &BindDouble).Typed(kInt32),
      Row::Method(10, u"BindBlob", {}, &BindBlob).Typed(kInt32),
      Row::Method(11, u"ColumnText", {}, &ColumnText).Typed(kText),
      Row::Method(12, u"ColumnInt64", {}, &ColumnInt64).Typed(kInt64),
      Row::Method(13, u"ColumnDouble", {}, &ColumnDouble).Typed(kDouble),
      Row::Method(14, u"ColumnBlob", {}, &ColumnBlob).Typed(kText),
      Row::Method(15, u"BindNull", {}, &BindNull).Typed(kInt32),
  };
  return table;
}

}  // namespace tillon::tablora
