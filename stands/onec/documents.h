// Файл, ТекстовыйДокумент and УникальныйИдентификатор.
#pragma once

#include <QUuid>

#include "stands/onec/values.h"

namespace tillon::onec {

class File final : public Automated<File>, public Value1C {
 public:
  static const MemberTable<File>& Members();
  explicit File(QString path) : path_(std::move(path)) {}
  QString Presentation() const override { return u"Файл"_s; }

 private:
  QString path_;
};

// Lines of text. Written as UTF-8 with a byte-order mark unless another encoding is named ("ANSI",
// "OEM", "UTF-8"), lines ending in CR LF.
class TextDocument final : public Automated<TextDocument>, public Value1C {
 public:
  static const MemberTable<TextDocument>& Members();
  QString Presentation() const override { return u"ТекстовыйДокумент"_s; }

  const QStringList& Lines() const { return lines_; }

 private:
  // Line `n` from 1; raises 1C's refusal outside the document.
  QString& Line(int n);

  QStringList lines_;
};

class Uuid final : public Automated<Uuid>, public Value1C {
 public:
  static const MemberTable<Uuid>& Members();
  explicit Uuid(QUuid id) : id_(id) {}
  // The text form, as 1C presents it: "xxxxxxxx-xxxx-xxxx-xxxx-xxxxxxxxxxxx".
  QString Presentation() const override { return id_.toString(QUuid::WithoutBraces); }
  QString TypeName() const override { return u"УникальныйИдентификатор"_s; }
  bool SameAs(const Variant& other) const override;

 private:
  QUuid id_;
};

}  // namespace tillon::onec
