// The registered methods of the cloud exchange. Without a processor they answer Undefined, false
// or nothing.
#pragma once

#include "cashier/frame/array_form.h"

namespace tillon::tallix {

void SendTlvMethod(ArrayForm& call);
void GetDataFromTlvMethod(ArrayForm& call);
void DeleteTlvMethod(ArrayForm& call);
void SendFileTlvMethod(ArrayForm& call);
void GetFileInfoFromTlvMethod(ArrayForm& call);
void GetFileFromTlvMethod(ArrayForm& call);
void SetStatusTlvMethod(ArrayForm& call);
void GetUpdateInfoMethod(ArrayForm& call);
void SaveUpdateToFileMethod(ArrayForm& call);
void ReleaseUpdateLockMethod(ArrayForm& call);
void OnSaveSettingsMethod(ArrayForm& call);
void GetTimingMethod(ArrayForm& call);

// Creates the processor of the component on the configuration's shared SQLite object, with the
// stored update and exchange settings; Done frees it, which stops the worker.
void StartCloudExchange(const QString& base_folder);

}  // namespace tillon::tallix
