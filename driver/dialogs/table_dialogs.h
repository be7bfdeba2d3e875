// The windows of the register's tables: the list of tables, the editors of one table, the import
// and export of table files, and the report of fields that the register refused. All of them work
// through one table manager (tables/table_manager.h).
#pragma once

#include "driver/automation/fiskora_dialogs.h"
#include "driver/dialogs/tables/table_manager.h"

namespace tillon::driver::dialogs {

// Reads the table list with a progress window and, unless the user stopped, shows "Таблицы".
void ShowTablesDlg(const DialogContext& context);

void ShowTablesDialog(const DialogContext& context, TTableManager& manager);
// The grid editor for a table of several rows, the vertical one for a table of one row.
void ShowTableDlg(const DialogContext& context, TTableManager& manager, TPrinterTable& table);
void ImportExportDlg(const DialogContext& context, TTableManager& manager);
void ShowWriteTableErrorDlg(const DialogContext& context, const TTableReport& report);
void ShowWriteTableReportDlg(const DialogContext& context, const TTableReport& report);

}  // namespace tillon::driver::dialogs
