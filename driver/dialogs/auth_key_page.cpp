// The page "Ключ авторизации": where the register's authorisation key is kept, and the saving of a
// key in the driver's key file.
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QVBoxLayout>

#include "driver/automation/fiskora49_members.h"
#include "driver/dialogs/base_form.h"
#include "driver/dialogs/settings_pages.h"
#include "platform/io/prompts.h"
#include "platform/ui/application.h"

namespace tillon::driver::dialogs {
namespace {

namespace fk = fiskora;

// The bytes of a hexadecimal text with blanks between, or nothing when it is no such text.
std::optional<QByteArray> HexBytes(const QString& text) {
  QString digits = text;
  digits.remove(u' ');
  if (digits.size() % 2 != 0) return std::nullopt;
  for (QChar c : digits) {
    if (!isxdigit(c.toLatin1()) || c.unicode() > 0x7F) return std::nullopt;
  }
  return QByteArray::fromHex(digits.toLatin1());
}

class TfmAuthKey : public TParamPage {
 public:
  TfmAuthKey() : TParamPage(u"Ключ авторизации") {
    use_property_->setObjectName(u"rbUseProperty"_s);
    keep_driver_->setObjectName(u"rbKeepDriver"_s);
    key_->setObjectName(u"edtAuthKey"_s);
    key_->setEchoMode(QLineEdit::Password);  // a key is never shown as typed
    auto* save = new QPushButton(u"Сохранить ключ авторизации средствами драйвера"_s);
    connect(save, &QPushButton::clicked, this, [this] { ui::ShowingErrors([this] { SaveKey(); }); });
    auto* label = new QLabel(u"Ключ авторизации:"_s);
    label->setBuddy(key_);
    auto* key_line = new QHBoxLayout;
    key_line->addWidget(key_, 1);
    key_line->addWidget(new QLabel(u"(HEX-формат, 16 байт)"_s));
    auto* layout = new QVBoxLayout(this);
    layout->addWidget(use_property_);
    layout->addWidget(keep_driver_);
    layout->addWidget(label);
    layout->addLayout(key_line);
    layout->addWidget(save, 0, Qt::AlignLeft);
    layout->addStretch();
  }

  void UpdatePage() override {
    (GetDriver().Get(fk::AuthKeyStorageType) != 0 ? keep_driver_ : use_property_)->setChecked(true);
  }

  void UpdateObject() override {
    GetDriver().Set(fk::AuthKeyStorageType, use_property_->isChecked() ? 0 : 1);
  }

 private:
  // Success is said only when the driver stored the key.
  void SaveKey() {
    const std::optional<QByteArray> bytes = HexBytes(key_->text());
    if (!bytes || bytes->size() != 16) throw Error(u"Ключ введен некорректно"_s);
    const IFiskora49& d = GetDriver();
    d.Set(fk::AuthKey, key_->text());
    const int32_t result = d.Call(fk::SaveAuthKey);
    Check(result);
    if (result != 0) return;
    key_->clear();
    ui::ShowInformation(u"Информация", u"Ключ успешно сохранен!");
  }

  QRadioButton* use_property_ = new QRadioButton(u"Использовать свойство драйвера AuthKey"_s);
  QRadioButton* keep_driver_ = new QRadioButton(u"Хранить ключ средствами драйвера (не рекомендуется)"_s);
  QLineEdit* key_ = new QLineEdit;
};

}  // namespace

TParamPage* MakeAuthKeyPage(const DialogContext&) { return new TfmAuthKey; }

}  // namespace tillon::driver::dialogs
