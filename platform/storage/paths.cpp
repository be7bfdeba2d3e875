/*
 * Cuts and joins paths by position: NameStart and ExtensionStart find where the name and its
 * extension begin, and the functions that take a path apart slice there.
 */
#include "platform/storage/paths.h"

#include <algorithm>

#include "platform/core/text.h"

namespace tillon {
namespace {

bool IsSeparator(QChar c) { return c == u'/' || c == u'\\'; }

// A missing separator gives -1, so a bare name starts at 0.
qsizetype NameStart(QStringView path) {
  return std::max(path.lastIndexOf(u'/'), path.lastIndexOf(u'\\')) + 1;
}

// A dot before the name belongs to a folder: in "logs.d/till" the dot is at 4 and the name at 7,
// so the extension is empty and starts at 11, the end.
qsizetype ExtensionStart(QStringView path) {
  const qsizetype dot = path.lastIndexOf(u'.');
  return dot >= NameStart(path) ? dot : path.size();
}

QStringView WithoutFinalSeparators(QStringView path) {
  while (!path.isEmpty() && IsSeparator(path.back())) path.chop(1);
  return path;
}

}  // namespace

QString NativePath(QStringView path) { return path.toString().replace(u'\\', u'/'); }

bool IsAbsolutePath(QStringView path) { return !path.isEmpty() && IsSeparator(path.front()); }

QString JoinPath(QStringView folder, QStringView name) {
  if (folder.isEmpty()) return NativePath(name);
  if (name.isEmpty()) return NativePath(folder);
  while (IsAbsolutePath(name)) name = name.sliced(1);
  // A folder of "/" is stripped to nothing and gets its separator back here, so "/" and "a" give
  // "/a".
  return NativePath(WithoutFinalSeparators(folder)) + u"/" + NativePath(name);
}

QString ResolvePath(QStringView folder, QStringView path) {
  return IsAbsolutePath(path) ? NativePath(path) : JoinPath(folder, path);
}

QString FolderOf(QStringView path) {
  const QStringView folder = WithoutFinalSeparators(path.first(NameStart(path)));
  // For "/till.txt" the stripping leaves nothing, which only the leading separator tells from a
  // bare name.
  return folder.isEmpty() && IsAbsolutePath(path) ? u"/"_s : NativePath(folder);
}

QString FileNameOf(QStringView path) { return path.sliced(NameStart(path)).toString(); }

QString StemOf(QStringView path) { return FileNameOf(path.first(ExtensionStart(path))); }

QString ExtensionOf(QStringView path) { return path.sliced(ExtensionStart(path)).toString(); }

QString ChangeExtension(QStringView path, QStringView extension) {
  return path.first(ExtensionStart(path)).toString() + extension;
}

bool IsPlainFileName(QStringView text) {
  if (text.isEmpty() || text == u"." || text == u"..") return false;
  return std::ranges::none_of(text, [](QChar c) { return IsSeparator(c) || c == u':' || c < u' '; });
}

}  // namespace tillon
