#!/usr/bin/env bash
# Feeds scripts/check-files a small tree of its own: each line of the fixtures below that must fail
# is reported with its file, its line and a hint, inside platform/ as outside it, and nothing else
# is; the door's own units pass; an exception lets its line pass, and an exception that matches
# nothing, like a door unit that the tree no longer holds, fails the check.
# usage: check_files_test.sh CHECK-FILES
set -euo pipefail
check=$1
work=$(mktemp -d)
trap 'rm -rf "$work"' EXIT
mkdir -p "$work/module/tests" "$work/platform/storage" "$work/platform/io" "$work/scripts"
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
# The interfaces that a library opens a file or starts a program by name through, refused inside
# platform/ as well as outside it.
interfaces=$(cat <<'CPP'
#include <QLibrary>
auto opened = std::make_unique<QFile>(path);  // FAIL
auto shared = std::make_shared<QFile>(name);  // FAIL
QSettings settings(path, QSettings::IniFormat);  // FAIL
auto ini = std::make_unique<QSettings>(path, QSettings::NativeFormat);  // FAIL
QSettings::setPath(QSettings::IniFormat, QSettings::UserScope, folder);  // FAIL
QSettings defaults(u"Tillon"_s, u"Till"_s);
QLibrary library(path);  // FAIL
QPluginLoader loader(path);  // FAIL
document.load_file(path);  // FAIL
tree->save_file(path);  // FAIL
document.load_buffer(bytes.data(), bytes.size());
TiXmlDocument xml(path);
xml.LoadFile();  // FAIL
tinyxml2::XMLDocument* other = nullptr;
other->SaveFile(path);  // FAIL
processor->SaveFile(id, path);
curl_easy_setopt(curl, CURLOPT_CAINFO, path);  // FAIL
curl_easy_setopt(curl, CURLOPT_CAPATH, folder);  // FAIL
curl_easy_setopt(curl, CURLOPT_SSLCERT, file);  // FAIL
curl_easy_setopt(curl, CURLOPT_SSLKEY, file);  // FAIL
curl_easy_setopt(curl, CURLOPT_CRLFILE, file);  // FAIL
curl_easy_setopt(curl, CURLOPT_ISSUERCERT, file);  // FAIL
curl_easy_setopt(curl, CURLOPT_COOKIEFILE, file);  // FAIL
curl_easy_setopt(curl, CURLOPT_COOKIEJAR, file);  // FAIL
curl_easy_setopt(curl, CURLOPT_NETRC_FILE, file);  // FAIL
curl_easy_setopt(curl, CURLOPT_PROXY_CAINFO, file);  // FAIL
curl_easy_setopt(curl, CURLOPT_CAINFO_BLOB, &blob);
curl_easy_setopt(curl, CURLOPT_SSLCERT_BLOB, &blob);
curl_easy_setopt(curl, CURLOPT_SSLKEY_BLOB, &blob);
curl_easy_setopt(curl, CURLOPT_SSLCERTTYPE, "P12");
curl_easy_setopt(curl, CURLOPT_COOKIEFILE, "");
BIO* bio = BIO_new_file(name, "r");  // FAIL
EVP_PKEY* key = PEM_read_PrivateKey(stream, nullptr, nullptr, nullptr);  // FAIL
EVP_PKEY* from_memory = PEM_read_bio_PrivateKey(memory, nullptr, nullptr, nullptr);
X509* certificate = d2i_X509_fp(stream, nullptr);  // FAIL
SSL_CTX_use_certificate_file(context, name, SSL_FILETYPE_PEM);  // FAIL
SSL_CTX_load_verify_locations(context, name, nullptr);  // FAIL
QProcess::startDetached(program, arguments);  // FAIL
QProcess::execute(program, arguments);  // FAIL
QProcess process;
process.start(program, arguments);  // FAIL
timer.start(100);
auto child = std::make_unique<QProcess>();
child->setProgram(program);  // FAIL
auto spawned = std::make_unique<QProcess>();
spawned->start(program, arguments);  // FAIL
auto* owned = new QProcess(this);
owned->start(program);  // FAIL
QProcess().startDetached(program);  // FAIL
auto parsed = std::make_unique<tinyxml2::XMLDocument>();
parsed->LoadFile(path);  // FAIL
std::system(command);  // FAIL
const quint32 seed = QRandomGenerator::system()->generate();
execv(path, argv);  // FAIL
posix_spawn(&pid, path, nullptr, nullptr, argv, envp);  // FAIL
ChildProcess started(program, arguments);
CPP
)
echo "$interfaces" >module/interfaces.cpp
echo "$interfaces" >platform/io/interfaces.cpp
# Passed over: the door's own units, each of them (or the check fails as for a unit gone), and the
# tests.
units=$("$check" --door)
grep -q ' -- ' <<<"$units" || { echo "the door's units are not listed with their reasons" && exit 1; }
for unit in $(cut -d' ' -f1 <<<"$units"); do
  mkdir -p "$(dirname "$unit")"
  echo 'QFile file(path); QLibrary library(path); curl_easy_setopt(curl, CURLOPT_CAINFO, path);' >"$unit"
done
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
expected=$(grep -n '// FAIL' module/code.cpp module/interfaces.cpp platform/io/interfaces.cpp | cut -d: -f1,2 | sort)
reported=$(grep -oE '^[^ ]+:[0-9]+:' "$work/report" | sed 's/:$//' | sort)
if [[ $expected != "$reported" ]]; then
  echo "reported lines differ from the ones marked FAIL:" && diff <(echo "$expected") <(echo "$reported") || true
  fail=1
fi
grep -q '^    file work by path; use ' "$work/report" || { echo "no hint printed" && fail=1; }

# Every marked line excepted as pending, and the reviewed one kept: the check passes.
cat >scripts/check-files.exceptions <<'LIST'
[reviewed]
module/code.cpp: `QFileInfo(u"/etc/mime.types"_s)` -- the system list
[pending]
module/code.cpp -- moved by other work
module/interfaces.cpp -- moved by other work
platform/io/interfaces.cpp -- moved by other work
LIST
"$check" --root "$work" 2>"$work/report" || { echo "a pending file still fails:" && cat "$work/report" && fail=1; }

# A door unit that the tree no longer holds fails, and says so.
units=$("$check" --door)
git rm -q --cached "${units%% *}"
if "$check" --root "$work" 2>"$work/report" || ! grep -q 'no longer in the tree' "$work/report"; then
  echo "a door unit gone from the tree passed" && fail=1
fi
git add -A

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
