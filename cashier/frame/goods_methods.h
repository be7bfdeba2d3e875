// The procedures of the goods-registration methods: adding goods by code, section or repeat,
// editing lines, weight barcodes and boxes.
#pragma once

#include "cashier/frame/array_form.h"

namespace tillon::tallix {

void AddByCodeMethod(ArrayForm& call);
void AddByBarcodeMethod(ArrayForm& call);
void GoodsListByBarcodeMethod(ArrayForm& call);
void BarcodeDetailsMethod(ArrayForm& call);
void AddToSectionMethod(ArrayForm& call);
void RepeatBuyMethod(ArrayForm& call);
void EditBuyMethod(ArrayForm& call);
void EditSectionMethod(ArrayForm& call);
void WeightBarcodeMethod(ArrayForm& call);
void BoxInfoMethod(ArrayForm& call);
void BarcodeWithCheckDigitMethod(ArrayForm& call);
void CustomerDisplayMethod(ArrayForm& call);

}  // namespace tillon::tallix
