// The procedures of the methods whose whole body lives in the frame.
#pragma once

#include "cashier/frame/array_form.h"

namespace tillon::tallix {

// Digests of data given as hexadecimal text.
void HmacSha256OfHexMethod(ArrayForm& call);
void Sha256OfHexMethod(ArrayForm& call);
// Whether the digest of a known text comes out right: empty, or the error text.
void TestSha256Method(ArrayForm& call);

// The one open text file and the path methods beside it.
void OpenFileMethod(ArrayForm& call);
void CountLinesMethod(ArrayForm& call);
void CloseFileMethod(ArrayForm& call);
void GetLineMethod(ArrayForm& call);
void DeleteLineMethod(ArrayForm& call);
void InsertLineMethod(ArrayForm& call);
void CreateFileMethod(ArrayForm& call);
void FirstLineMethod(ArrayForm& call);
void ClearFileMethod(ArrayForm& call);
void AddLineMethod(ArrayForm& call);
void FileExistsMethod(ArrayForm& call);
void FolderExistsMethod(ArrayForm& call);
void AppendFileMethod(ArrayForm& call);
void FolderOfMethod(ArrayForm& call);
void DeleteFileMethod(ArrayForm& call);
void PingMethod(ArrayForm& call);
void WholeTextMethod(ArrayForm& call);

// Check-context methods with a body of their own.
void KeepParametersMethod(ArrayForm& call);
void AddJournalTransactionMethod(ArrayForm& call);
void FlushDiskBufferMethod(ArrayForm& call);
void MaxQuantityHoldsMethod(ArrayForm& call);

// Barcodes and marking codes.
void ExtractBarcodeFromGs1Method(ArrayForm& call);
void AddMarkingSeparatorsMethod(ArrayForm& call);
void ParseGs1Method(ArrayForm& call);
void BarcodeTypeMethod(ArrayForm& call);
void Tag1162ByMarkMethod(ArrayForm& call);

// The start of the configuration's run and the end of it.
void RunMainPartsMethod(ArrayForm& call);
void FreeObjectsMethod(ArrayForm& call);

// External processings and output devices.
void LoadExternalProcessingMethod(ArrayForm& call);
void OutputDeviceDriverInfoMethod(ArrayForm& call);

}  // namespace tillon::tallix
