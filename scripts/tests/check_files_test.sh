#!/usr/bin/env bash
# Feeds scripts/check-files a small tree of its own: each line of the fixture below that must fail
# is reported with its file, its line and a hint, and nothing else is; an exception lets its line
# pass, and an exception that matches nothing fails the check.
# usage: check_files_test.sh CHECK-FILES
set -euo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/module/tests" "$work/platform/storage" "$work/scripts"
cd "$work"
git init -q .

# Each line marked FAIL must be reported, at its own line; no other line may be.
cat >module/code.cpp <<'CPP'
#include <QFile>
#include <fstream>
// QFile file(path); a comment names it and is passed over
/* QDir(path).entryList(); and so is a comment of many lines,
   std::ifstream in(path); */
const char* text = "QFile::remove(path); fopen(name)";  // a text names it
const auto raw = R"(dlopen(name); std::filesystem::remove(x))";
QFile file(path);  // FAIL
QFile::remove(path);  // FAIL
QFile output;
OpenFollowingOwnLinks(output, QIODevice::WriteOnly);
output.setFileName(path);  // FAIL
QString wire = QFile::encodeName(name);
QDir(folder).entryList();  // FAIL
QString clean = QDir::cleanPath(path) + QDir::separator();
QString name = QFileInfo(path).fileName();  // FAIL
QImage image(80, 80, QImage::Format_RGB32);
QImage logo(u"logo.png"_s);  // FAIL
QPixmap picture;
picture.load(name);  // FAIL
QPixmap icon(picture_path);  // FAIL
QPixmap canvas(size);
QImage::fromData(ReadFile(path, 1 << 20));
sqlite3_open_v2(name, &db, flags, nullptr);  // FAIL
handle = dlopen(name, RTLD_NOW);  // FAIL
const int fd = ::open(name, O_RDONLY);  // FAIL
if (stat(name, &info) == 0) {}  // FAIL
connection.open(name);
device->open(QIODevice::ReadOnly);
Dialog::open(name);
std::ifstream in(name);  // FAIL
for (auto& entry : std::filesystem::directory_iterator(folder)) {}  // FAIL
inotify_add_watch(queue, name, IN_CREATE);  // FAIL
mono_assembly_open(name, &status);  // FAIL
auto sink = std::make_shared<spdlog::sinks::rotating_file_sink_mt>(name, 1, 1);  // FAIL
int digits = 1'000'000; QFile::exists(name);  // FAIL
QFileSystemWatcher watcher;  // FAIL
std::FILE* opened = std::fopen(name, "rb");  // FAIL
std::rename(from, to);  // FAIL
std::remove(name);  // FAIL
items.erase(std::remove(items.begin(), items.end(), 0), items.end());
handle = dlmopen(LM_ID_NEWLM, name, RTLD_NOW);  // FAIL
QIcon sheet(icon_file);  // FAIL
linkat(AT_FDCWD, from, AT_FDCWD, to, 0);  // FAIL
WindowLink link(*this);
QString reviewed = QFileInfo(u"/etc/mime.types"_s).suffix();
CPP
# Passed over: the door itself and the tests.
cat >platform/storage/files.cpp <<'CPP'
QFile file(path);
CPP
cat >module/tests/code_test.cpp <<'CPP'
QFile::remove(path);
CPP
cat >scripts/check-files.exceptions <<'LIST'
[reviewed]
module/code.cpp: `QFileInfo(u"/etc/mime.types"_s)` -- the system's own list, never another account's
[pending]
LIST
git add -A

set +e
"$check" --root "$work" 2>"$work/report"
status=$?
set -e
fail=0
[[ $status == 1 ]] || { echo "the check ended with $status, not 1" && fail=1; }
expected=$(grep -n '// FAIL' module/code.cpp | cut -d: -f1 | sed 's/^/module\/code.cpp:/' | sort)
reported=$(grep -oE '^[^ ]+:[0-9]+:' "$work/report" | sed 's/:$//' | sort)
if [[ $expected != "$reported" ]]; then
  echo "reported lines differ from the ones marked FAIL:" && diff <(echo "$expected") <(echo "$reported") || true
  fail=1
fi
grep -q '^    file work by path; use ' "$work/report" || { echo "no hint printed" && fail=1; }

# Every marked line excepted as pending, and the reviewed one kept: the check passes.
printf '[reviewed]\nmodule/code.cpp: `QFileInfo(u"/etc/mime.types"_s)` -- the system list\n[pending]\nmodule/code.cpp -- moved by other work\n' \
  >scripts/check-files.exceptions
"$check" --root "$work" 2>"$work/report" || { echo "a pending file still fails:" && cat "$work/report" && fail=1; }

# An exception that matches nothing fails, and says so.
printf '[reviewed]\nmodule/code.cpp: `QFileInfo(gone)` -- no longer there\n[pending]\nmodule/code.cpp -- moved\n' \
  >scripts/check-files.exceptions
if "$check" --root "$work" 2>"$work/report" || ! grep -q 'matches nothing any more' "$work/report"; then
  echo "a stale exception passed" && fail=1
fi
# A reviewed exception must name its code.
printf '[reviewed]\nmodule/code.cpp -- all of it\n' >scripts/check-files.exceptions
if "$check" --root "$work" 2>/dev/null; then echo "a reviewed exception of a whole file passed" && fail=1; fi
exit $fail
