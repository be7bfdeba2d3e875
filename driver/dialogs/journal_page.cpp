// The page "БД чеков": the receipt journal's settings, which the page keeps in the journal's own
// registry key on "OK"; the journal reads them again when the driver saves its parameters.

#include "driver/dialogs/settings_pages.h"
#include "driver/plugins/journal/journal_params.h"
#include "platform/core/error.h"
#include "platform/storage/beneath.h"
#include "platform/storage/files.h"
#include "platform/storage/paths.h"

namespace tillon::driver::dialogs {
namespace {

class TfmDBReceiptFile : public RowsPage {
 public:
  TfmDBReceiptFile(std::shared_ptr<TDBReceiptFileParams> params, const ui::Rows& rows, QString module_folder)
      : RowsPage(u"БД чеков", rows), FParams(std::move(params)), module_folder_(std::move(module_folder)) {}

  void SetDefaults() override {
    FParams->SetDefaults(module_folder_);
    UpdatePage();
  }

  void UpdateObject() override {
    RowsPage::UpdateObject();
    // Only the last level is made; a folder that cannot be made stays missing, and the journal
    // then says so where it writes.
    for (const QString& folder : {FParams->FilePathDB, FParams->FilePathTxt}) {
      QString path = NativePath(folder);
      while (path.size() > 1 && path.endsWith(u'/')) path.chop(1);
      if (path.isEmpty() || FolderExists(path)) continue;
      try {
        const QString parent = FolderOf(path);
        HeldFolder::Open(parent.isEmpty() ? u"."_s : parent).MakeFolder(FileNameOf(path));
      } catch (const Error&) {
      }
    }
    FParams->Save();
  }

 private:
  std::shared_ptr<TDBReceiptFileParams> FParams;
  QString module_folder_;
};

}  // namespace

TParamPage* MakeJournalPage(const DialogContext& context) {
  auto params = std::make_shared<TDBReceiptFileParams>();
  params->Load(context.folder);
  TDBReceiptFileParams& p = *params;
  const ui::Rows rows = {
      ui::CheckRow(u"Записывать данные чеков в базу данных", p.EnabledDB).Named(u"chkEnabledDB"),
      ui::FolderRow(u"Путь к файлам базы данных:", p.FilePathDB).Named(u"edtFilePathDB"),
      ui::CheckRow(u"Дублировать данные чеков в текстовые файлы", p.EnabledTxt).Named(u"chkEnabledTxt"),
      ui::FolderRow(u"Путь к текстовым файлам:", p.FilePathTxt).Named(u"edtFilePathTxt"),
      ui::CheckRow(u"Автоматически определять ширину печати", p.AutoPrintWidth).Named(u"chkAutoPrintWidth"),
      IntegerFieldRow(u"Использовать ширину печати:", p.CustomPrintWidth).Named(u"edtCustomPrintWidth"),
  };
  return new TfmDBReceiptFile(std::move(params), rows, context.folder);
}

}  // namespace tillon::driver::dialogs
