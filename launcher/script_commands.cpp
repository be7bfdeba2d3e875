/*
 * Turns the lines of a maintenance script into commands and runs them one after another. A line is
 * split into words, the first word chooses the command object, and its constructor expands the
 * path templates before Execute does the work. A script stops at its first command that fails, and
 * since a script line may itself start a script, the run can nest on the same thread. File,
 * archive and touch commands keep the unexpanded path as well, because the check that holds them
 * to the installation's folders must come before the work and needs the templates still visible.
 */
#include "launcher/script_commands.h"

#include <QDir>

#include "launcher/client.h"
#include "launcher/file_operations.h"
#include "launcher/status.h"
#include "launcher/text_functions.h"
#include "launcher/utilities.h"
#include "launcher/workstation.h"
#include "launcher/zip_archiver.h"
#include "platform/core/clock.h"
#include "platform/core/code_page.h"
#include "platform/core/error.h"
#include "platform/core/scope_guard.h"
#include "platform/core/text.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

namespace tillon::posgate {

namespace {

// The length of one wait, not a limit on the program: the waiting loops start the next wait until
// the program has ended, however long that takes.
constexpr Milliseconds kExitPoll = 500ms;

}  // namespace

ScriptCommand::ScriptCommand(const CLauncherPaths& paths, Workstation& workstation)
    : logger_(GetLauncherLogger(u"ScriptCommand"_s)), paths_(paths), workstation_(workstation) {}

ScriptCommand::~ScriptCommand() = default;

// Templates are expanded once, here. The logged arguments start out equal to the real ones; a
// derived command whose arguments hold secrets must replace them in its own constructor, before
// Execute writes them to the log.
ScriptCommandExecute::ScriptCommandExecute(const CLauncherPaths& paths, Workstation& workstation,
                                           const QString& program, const QString& arguments)
    : ScriptCommand(paths, workstation),
      program_(ExpandPathTemplate(program, paths)),
      arguments_(ExpandPathTemplate(arguments, paths)),
      logged_arguments_(arguments_) {}

bool ScriptCommandExecute::Execute(IStatusDlg&) {
  LogInfo(logger_, u"Execute: {} {}", {program_, logged_arguments_});
  return RunAndWait();
}

// True means that the program was started and has ended. Its exit code is not looked at, so a
// program that ran and reported an error still lets the script go on.
bool ScriptCommandExecute::RunAndWait() {
  auto program = ShellExecuteProgram(workstation_, program_, arguments_);
  if (!program) return false;
  while (!program->Wait(Deadline::After(kExitPoll))) {
  }
  return true;
}

namespace {

// The field order is relied on by the brace lists in BuildScript1CParameters and
// BuildScript1CArguments, and the numbered marks follow it too: 0 is the folder, 4 the cashier's
// password. A field moved here must be moved in both.
struct ClientValues {
  QString folder, user, password, cashier, cashier_password;
};

// Builds the one line from which the real, the masked and the split arguments all come, so the
// three cannot drift apart. The designer line ends after `extra`; the other goes on with /C. With
// only `debug` set and POS number 3, the /C text begins STARTER++DEBUG+USR= and ends
// +POSNUMBER=""3"".
QString Script1CLine(const CLauncherPaths& paths, bool designer, const QString& extra,
                     const ClientValues& values) {
  const auto quoted = [](const QString& text) { return u'"' + text + u'"'; };
  QString line = designer ? u"CONFIG"_s : u"ENTERPRISE"_s;
  line += u" /F " + quoted(values.folder);
  line += u" /N " + quoted(values.user) + u" /P " + quoted(values.password);
  if (!extra.isEmpty()) line += u" " + extra;
  if (!designer) {
    QString launch = u"STARTER+"_s;
    if (paths.debug) launch += u"+DEBUG";
    if (paths.old_payment_mode) launch += u"+OLDTROVIN";
    if (paths.pictures_through_browser) launch += u"+IEPICTURES";
    if (paths.no_full_screen) launch += u"+NOFULLSCREEN";
    if (paths.self_checkout) launch += u"+SSCO=1";
    if (paths.exit) launch += u"+EXIT";
    launch += u"+USR=\"" + values.cashier + u"\"+PWD=\"" + values.cashier_password + u"\"";
    launch += u"+POSNUMBER=\"\"" + QString::number(paths.pos_number) + u"\"\"";
    line += u" /C \"" + launch + u"\"";
  }
  return line;
}

}  // namespace

// The base class receives the line with its passwords in clear and would log it so; the masked
// line must therefore take its place in the body. The program itself is started from the separate
// argument list, not from that line.
ScriptCommand1C::ScriptCommand1C(const CLauncherPaths& paths, Workstation& workstation, bool designer,
                                 const QString& extra)
    : ScriptCommandExecute(paths, workstation, paths.client_executable,
                           BuildScript1CParameters(paths, designer, extra)),
      client_arguments_(BuildScript1CArguments(paths, designer, extra)) {
  logged_arguments_ = ExpandPathTemplate(BuildScript1CParameters(paths, designer, extra, true), paths);
}

// Replaces the base's way of starting, while the base's Execute still does the logging. As there,
// true says only that the client was started and has ended.
bool ScriptCommand1C::RunAndWait() {
  // As the cashier's client starts: under the account that the settings name, in a session of its
  // own. The failure is logged, without the arguments, which carry passwords.
  COneCProcess client(workstation_, program_, client_arguments_, paths_);
  const std::unique_ptr<StartedProgram> program = client.Start(COneCProcess::Failure::kLogged);
  if (!program) {
    LogError(logger_, u"{} was not started", {program_});
    return false;
  }
  while (!program->Wait(Deadline::After(kExitPoll))) {
  }
  return true;
}

// With `masked`, both passwords become "***" and the rest of the line stays the same, so the log
// shows the call as it was made. Templates are still unexpanded in the result; the constructors
// that take it expand them.
QString BuildScript1CParameters(const CLauncherPaths& paths, bool designer, const QString& extra,
                                bool masked) {
  const auto secret = [&](const QString& password) { return masked ? u"***"_s : password; };
  return Script1CLine(paths, designer, extra,
                      {paths.database_folder, paths.database_user, secret(paths.database_password),
                       paths.cashier_user, secret(paths.cashier_password)});
}

// The line is expanded and handed on for splitting with marks where the values belong, so a blank
// or a quote in a password is not part of the text being split. The values travel beside it in the
// order of the marks, and need their own expansion because the line does not contain them.
QStringList BuildScript1CArguments(const CLauncherPaths& paths, bool designer, const QString& extra) {
  const QString line = ExpandPathTemplate(
      Script1CLine(paths, designer, extra,
                   {kValueMark(0), kValueMark(1), kValueMark(2), kValueMark(3), kValueMark(4)}),
      paths);
  QStringList values;
  for (const QString& value : {paths.database_folder, paths.database_user, paths.database_password,
                               paths.cashier_user, paths.cashier_password}) {
    values << ExpandPathTemplate(value, paths);
  }
  return SplitWithValues(line, values);
}

QString ExpandScriptPath(const CLauncherPaths& paths, const QString& text) {
  const CLauncherPaths copy = paths;
  return ExpandPathTemplate(text, copy);
}

// Works on the two-character sequences as typed in a script: a\nb, four characters, becomes three.
// A backslash cannot be escaped, so \\n gives a backslash followed by a line end.
QString UnescapeControlChars(const QString& text) {
  QString result = ReplaceAll(text, u"\\n"_s, u"\n"_s);
  result = ReplaceAll(result, u"\\r"_s, u"\r"_s);
  result = ReplaceAll(result, u"\\t"_s, u"\t"_s);
  return ReplaceAll(result, u"\\v"_s, u"\v"_s);
}

// Only the blank separates words; a tab is an ordinary character. A quote has meaning only at the
// start of a word, so cp "a b" c gives three words, while x"a b" gives two, x"a and b". Runs of
// blanks give no empty words, but "" does give one, which keeps the place of an empty argument.
QStringList SplitScriptLine(const QString& line) {
  QStringList words;
  QString rest = line;
  while (!rest.isEmpty()) {
    if (rest.front() == u' ') {
      rest.remove(0, 1);
      continue;
    }
    if (rest.front() == u'"') {
      // A quote closes the word only when a blank follows it, so a quote further inside stays in
      // the word: "a"b" c gives a"b and c. The blank is left in `rest` and dropped by the next
      // turn of the loop.
      const qsizetype end = rest.indexOf(u"\" "_s, 1);
      if (end >= 0) {
        words << rest.mid(1, end - 1);
        rest = rest.mid(end + 1);
        continue;
      }
      // No quote followed by a blank is left, so the word must run to the end of the line. The
      // size test catches a lone quote, which would otherwise count as its own closing one. The
      // error raised here makes the whole script fail in ScriptCommandScript::Execute.
      if (rest.size() < 2 || rest.back() != u'"') throw Error(u"invalid argument");
      words << rest.mid(1, rest.size() - 2);
      break;
    }
    const qsizetype blank = rest.indexOf(u' ');
    if (blank < 0) {
      words << rest;
      break;
    }
    words << rest.left(blank);
    rest = rest.mid(blank + 1);
  }
  return words;
}

// A missing word reads as an empty one, so the parser need not check how many arguments a line
// has. The index must not be negative.
QString GetScriptToken(const QStringList& words, qsizetype index) {
  return index < words.size() ? words[index] : QString();
}

// Always gives a command object: a blank line or one starting with ";" gets the empty command, and
// an unmatched keyword the unknown one, which the caller must ask about before executing. Keywords
// are compared with case, so "CP" is unknown.
std::shared_ptr<ScriptCommand> ParseScriptLine(const CLauncherPaths& paths, Workstation& workstation,
                                               const QString& line) {
  const QStringList words = SplitScriptLine(line);
  const QString keyword = GetScriptToken(words, 0);
  if (keyword.isEmpty() || keyword.startsWith(u';'))
    return std::make_shared<ScriptCommandEmpty>(paths, workstation);
  const QString first = GetScriptToken(words, 1);
  const QString second = GetScriptToken(words, 2);
  // Everything from the third word on, joined by single blanks. The quotes that SplitScriptLine
  // took off do not come back: sh prog "a b" c passes a b c.
  const QString rest = words.size() > 2 ? words.mid(2).join(u' ') : QString();
  if (keyword == u"cp") return std::make_shared<ScriptCommandFile>(paths, workstation, first, second);
  if (keyword == u"rn") return std::make_shared<ScriptCommandRename>(paths, workstation, first, second);
  if (keyword == u"mv") return std::make_shared<ScriptCommandMove>(paths, workstation, first, second);
  if (keyword == u"rm") return std::make_shared<ScriptCommandRm>(paths, workstation, first, second);
  if (keyword == u"script") return std::make_shared<ScriptCommandScript>(paths, workstation, first, second);
  // Only "conf" chooses the designer. With another second word the client starts in its ordinary
  // mode, and that word itself is not passed on; the extra arguments begin with the third.
  if (keyword == u"1c") return std::make_shared<ScriptCommand1C>(paths, workstation, first == u"conf", rest);
  if (keyword == u"sh") return std::make_shared<ScriptCommandExecute>(paths, workstation, first, rest);
  if (keyword == u"zip") return std::make_shared<ScriptCommandZip>(paths, workstation, first, second);
  if (keyword == u"touch") return std::make_shared<ScriptCommandTouch>(paths, workstation, first, second);
  if (keyword == u"unzip") return std::make_shared<ScriptCommandUnzip>(paths, workstation, first, second);
  return std::make_shared<ScriptCommandUnknown>(paths, workstation);
}

namespace {

// Compared exactly with the second argument of a "script" line, so the spelling is part of the
// script format and existing scripts depend on it.
constexpr char16_t kIgnoreFailure[] = u"igner";
// Scripts that run scripts deeper than this fail: a file that names itself would never end.
constexpr int kDeepestScript = 32;
// Nested scripts run inside the Execute of the outer one, on the same thread, so a count for each
// thread measures the nesting. The first script sees 0 and the thirty-second sees 31; a
// thirty-third sees 32 and is refused.
thread_local int script_depth = 0;

}  // namespace

ScriptCommandScript::ScriptCommandScript(const CLauncherPaths& paths, Workstation& workstation,
                                         const QString& file, QString flag)
    : ScriptCommand(paths, workstation), file_(ExpandScriptPath(paths, file)), flag_(std::move(flag)) {}

bool ScriptCommandScript::Execute(IStatusDlg& status) {
  LogInfo(logger_, u"Execute script: {}", {file_});
  status.ShowStatus(u"Выполнение: " + file_);
  LogInfo(logger_, u"--- Starting script from file...");
  bool result = false;
  if (script_depth >= kDeepestScript) {
    LogError(logger_, u"Scripts run one another deeper than {} levels: {}",
             {QString::number(kDeepestScript), file_});
  } else {
    ++script_depth;
    // The exception is caught before the count is lowered again, so a script that fails this way
    // does not leave the depth raised for later scripts on the thread.
    try {
      result = RunLines(status);
    } catch (const std::exception& error) {
      LogError(logger_, u"{}", {ErrorText(error)});
    }
    --script_depth;
  }
  if (result) return true;
  LogInfo(logger_, u"--- Script failed");
  // Covers each way to fail above: a command that failed, an unknown one, an unreadable file and
  // nesting too deep. The commands after the failed one are still not run; only the outer script
  // goes on.
  if (flag_ == kIgnoreFailure) {
    LogInfo(logger_, u"... but 'igner' - Script return True ");
    return true;
  }
  return false;
}

bool ScriptCommandScript::RunLines(IStatusDlg& status) {
  // Kept outside the loop so that what one line settles about the encoding can hold for the lines
  // after it.
  LineEncoding encoding = LineEncoding::kUndecided;
  int count = 0;
  // A script that is not there to be read is a failure: its work would be missing, unseen.
  QString failure;
  const auto lines = TryReadFileLines(file_, kScriptMost, &failure);
  if (!lines) {
    LogError(logger_, u"The script file cannot be read: {}: {}", {file_, failure});
    return false;
  }
  for (const QByteArray& bytes : *lines) {
    const QString line = ReadTextLine(bytes, encoding);
    const auto command = ParseScriptLine(paths_, workstation_, line);
    if (command->IsUnknown()) {
      LogError(logger_, u"Unknown command: {}", {line});
      return false;
    }
    if (!command->Execute(status)) return false;
    ++count;
  }
  LogInfo(logger_, u"--- Finish success. Commands loaded: {}", {QString::number(count)});
  return true;
}

// Both forms are kept on purpose. The check needs the text as written, since an empty template
// value can no longer be seen once expanded; the log and the operation use the expanded form.
AbctractFileCommand::AbctractFileCommand(const CLauncherPaths& paths, Workstation& workstation,
                                         const QString& source, const QString& destination, int code,
                                         QString log_name)
    : ScriptCommand(paths, workstation),
      source_text_(source),
      destination_text_(destination),
      source_(ExpandScriptPath(paths, source)),
      destination_(ExpandScriptPath(paths, destination)),
      code_(code),
      log_name_(std::move(log_name)) {}

bool AbctractFileCommand::Execute(IStatusDlg& status) {
  if (!destination_.isEmpty()) {
    LogInfo(logger_, u"{}: {} -> {}", {log_name_, source_, destination_});
  } else {
    LogInfo(logger_, u"{}: {}", {log_name_, source_});
  }
  // Nothing is walked before both ends are known to lie inside the installation. The destination
  // of a removal is no path ("ifex" or nothing).
  auto refusal = FileCommandPathRefusal(source_text_, paths_);
  if (!refusal && code_ != kRemoveFiles && !destination_text_.isEmpty())
    refusal = FileCommandPathRefusal(destination_text_, paths_);
  if (refusal) {
    LogError(logger_, u"{} refused: {}", {log_name_, *refusal});
    LogError(logger_, u"{} failed", {log_name_});
    return false;
  }
  if (RunOperation(status)) {
    LogInfo(logger_, u"{} success", {log_name_});
    return true;
  }
  LogError(logger_, u"{} failed", {log_name_});
  return false;
}

// A script runs as root over the database folder, which another account may change while the
// walk goes on: a copy, a move or a removal is walked beneath the folder it starts from and the
// nearest folder of its destination that is there, each held, and a rename is made beneath them, so
// that a folder swapped for a link on the way has root remove, move and write nothing outside them.
bool AbctractFileCommand::RunOperation(IStatusDlg& status) {
  CFileOper operation(&status);
  try {
    if (code_ == kRenameFiles) return operation.Rename(source_, destination_);
    // Only the part before the first "|" is a path; the names behind it belong to the operation's
    // lists and stay in what Process receives.
    const HeldFolder from = HoldNearestFolder(FolderOf(NativePath(source_.section(u'|', 0, 0))));
    std::optional<HeldFolder> to;
    // The destination may not exist yet, so the nearest folder that does is held. A removal has
    // none, and the source folder then stands in for both. Both holds last until the end of this
    // block, and so through the whole of Process.
    if (code_ != kRemoveFiles) to.emplace(HoldNearestFolder(NativePath(destination_)));
    operation.WorkBeneath(from, to ? *to : from);
    return operation.Process(source_, destination_, code_);
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
    return false;
  }
}

// The four file commands differ only in the operation code and the name used in the log; Execute
// and RunOperation branch on the code.
ScriptCommandFile::ScriptCommandFile(const CLauncherPaths& paths, Workstation& workstation,
                                     const QString& source, const QString& destination)
    : AbctractFileCommand(paths, workstation, source, destination, kCopyFiles, u"Copy"_s) {}
ScriptCommandMove::ScriptCommandMove(const CLauncherPaths& paths, Workstation& workstation,
                                     const QString& source, const QString& destination)
    : AbctractFileCommand(paths, workstation, source, destination, kMoveFiles, u"Move"_s) {}
ScriptCommandRename::ScriptCommandRename(const CLauncherPaths& paths, Workstation& workstation,
                                         const QString& source, const QString& destination)
    : AbctractFileCommand(paths, workstation, source, destination, kRenameFiles, u"Rename"_s) {}
ScriptCommandRm::ScriptCommandRm(const CLauncherPaths& paths, Workstation& workstation, const QString& source,
                                 const QString& destination)
    : AbctractFileCommand(paths, workstation, source, destination, kRemoveFiles, u"Remove"_s) {}

ScriptCommandZip::ScriptCommandZip(const CLauncherPaths& paths, Workstation& workstation,
                                   const QString& first, const QString& second)
    : ScriptCommand(paths, workstation),
      first_(ExpandScriptPath(paths, first)),
      second_(ExpandScriptPath(paths, second)),
      second_text_(second) {}

bool ScriptCommandZip::Execute(IStatusDlg& status) {
  // The archive that "zip" writes and the folder that "unzip" fills; what is read may lie anywhere.
  if (const std::optional<QString> refusal = FileCommandPathRefusal(second_text_, paths_)) {
    LogError(logger_, u"Archiver refused: {}", {*refusal});
    return false;
  }
  return Archive(status);
}

// Packs first, then checks and adjusts the result through one open file, so the file that was
// checked is the one that gets the new mode and owner. False does not mean that the name is empty:
// when a step after packing fails, nothing here removes the archive.
bool ZipClosed(CZipZh& archiver, const QString& source, const HeldFolder& folder, const QString& name) {
  bool packed = false;
  {
    // The inner block ends this guard as soon as packing is done, so it does not affect files made
    // later.
    const OwnerOnlyMaking closed;
    packed = archiver.Zip(source, folder, name);
  }
  if (!packed) return false;
  const Logger logger = GetLauncherLogger(u"Archiver"_s);
  try {
    HeldFile archive = folder.OpenFile(name);
    // Looked up on the open file rather than by name. More than one link means that the same file
    // is reachable under another name, where the change of mode and owner would show as well.
    const HeldFolder::Entry made = archive.Look();
    // Only the archive that this process made, which the folder's owner has by now where root made it
    // for another account: one that a third account put at the name since is its own.
    if ((made.owner.account != ThisAccount().account && made.owner != folder.Self().owner) ||
        made.links != 1) {
      LogError(logger, u"The archive was replaced once it was made: {}", {folder.PathOf(name)});
      return false;
    }
    archive.SetMode(0600);
    // Giving a file to another account takes root's rights. Otherwise the archive stays with the
    // account that made it.
    if (RunningAsRoot()) {
      const Ownership owner = folder.Self().owner;
      if (owner != made.owner) archive.GiveTo(owner);
    }
    return true;
  } catch (const std::exception& error) {
    LogError(logger, u"{}", {ErrorText(error)});
    return false;
  }
}

bool ScriptCommandZip::RunArchiver(IStatusDlg& status, const QString& first, const QString& second) {
  LogInfo(logger_, u"Zip {} {}", {first, second});
  CZipZh archiver(&status);
  for (const char16_t* name : {u"posgate.log", u"posgate_rfu.log", u"posgate_rau.log", u"posgate_rst.log",
                               u"*.xfn", u"*.sem", u"1cv8log", u"*.pdb"}) {
    archiver.Add(QString::fromUtf16(name));
  }
  if (source_folder_) archiver.PackFrom(*source_folder_);
  bool result = false;
  try {
    const QString archive = NativePath(second);
    // Opened only when no archive folder was supplied, and the call below picks between the two by
    // the same condition; the two tests must stay alike, or an empty `held` would be dereferenced.
    // It is a local of this block so that the folder stays held while packing runs.
    const std::optional<HeldFolder> held =
        archive_folder_ ? std::nullopt : std::optional(HeldFolder::Open(FolderOf(archive)));
    result = ZipClosed(archiver, first, archive_folder_ ? *archive_folder_ : *held, FileNameOf(archive));
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
  }
  if (result) {
    LogInfo(logger_, u"Zip success");
  } else {
    LogError(logger_, u"Zip failed");
  }
  return result;
}

bool ScriptCommandUnzip::RunArchiver(IStatusDlg& status, const QString& first, const QString& second) {
  LogInfo(logger_, u"Unzip {} {}", {first, second});
  CZipZh archiver(&status);
  const bool result = archiver.Unzip(first, second);
  if (result) {
    LogInfo(logger_, u"Unzip success");
  } else {
    LogError(logger_, u"Unzip failed");
  }
  return result;
}

// The control characters are unescaped before the templates are expanded. The other way round, a
// folder value containing \n or \t as part of a path would be broken by the replacement.
ScriptCommandTouch::ScriptCommandTouch(const CLauncherPaths& paths, Workstation& workstation,
                                       const QString& file, const QString& text)
    : ScriptCommand(paths, workstation),
      file_text_(file),
      file_(ExpandScriptPath(paths, file)),
      text_(ExpandScriptPath(paths, UnescapeControlChars(text))) {}

bool ScriptCommandTouch::Execute(IStatusDlg& status) {
  LogInfo(logger_, u"Touch {} {}", {file_, text_});
  // Only the file is checked; the second argument is content and may hold any text.
  if (const std::optional<QString> refusal = FileCommandPathRefusal(file_text_, paths_)) {
    LogError(logger_, u"Touch refused: {}", {*refusal});
    LogError(logger_, u"Touch failed");
    return false;
  }
  if (!WriteText(status, file_, text_)) {
    LogError(logger_, u"Touch failed");
    return false;
  }
  LogInfo(logger_, u"Touch success");
  return true;
}

// Written beneath the folder it lies in, held, under a draft name and renamed over the file: a
// folder on the way that its owner swaps for a link has root write nothing elsewhere.
bool ScriptCommandTouch::WriteText(IStatusDlg&, const QString& file, const QString& text) {
  try {
    const HeldFolder folder = HeldFolder::Open(FolderOf(NativePath(file)));
    // The text replaces what the file held and is not appended. Each line feed becomes a carriage
    // return and line feed, so a script writes \n alone for a line end: a\nb is stored as five...
    // four characters with the pair between a and b.
    ReplaceFileBeneath(folder, FileNameOf(NativePath(file)), ToAnsi(ReplaceAll(text, u"\n"_s, u"\r\n"_s)));
    return true;
  } catch (const std::exception& error) {
    LogError(logger_, u"{}", {ErrorText(error)});
    return false;
  }
}

}  // namespace tillon::posgate
