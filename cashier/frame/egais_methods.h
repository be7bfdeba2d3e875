// The procedures of the EGAIS methods, first part of the exchange.
#pragma once

#include "cashier/frame/array_form.h"

namespace tillon::tallix {

// Declares procedures of one shape: each takes the call by non-const reference and returns
// nothing. Whatever a procedure reads from its caller or hands back has to travel through that one
// ArrayForm, the way the shown method bodies of the frame use its argument slots and Result().
// Because the signature is the same throughout, a single function pointer type can hold any of
// them, so a procedure with another signature would no longer fit beside the rest.
void EgaisWriteLogMethod(ArrayForm& call);
void EgaisErrorCodeMethod(ArrayForm& call);
void EgaisExchangeFolderMethod(ArrayForm& call);
void EgaisLinkFileMethod(ArrayForm& call);
void EgaisLinkListMethod(ArrayForm& call);
void EgaisFileByLinkMethod(ArrayForm& call);
void EgaisFilesByLinksMethod(ArrayForm& call);
void EgaisDeleteLinkMethod(ArrayForm& call);
void EgaisFileByReplyIdMethod(ArrayForm& call);
void EgaisDeleteActLinksMethod(ArrayForm& call);
void EgaisWaybillLinksMethod(ArrayForm& call);
void EgaisCertificateParametersMethod(ArrayForm& call);
void EgaisWaybillPairsMethod(ArrayForm& call);
void EgaisFilterWaybillsMethod(ArrayForm& call);
void EgaisValueTreeMethod(ArrayForm& call);
void EgaisParseWaybillMethod(ArrayForm& call);
void EgaisActConfirmationMethod(ArrayForm& call);
void EgaisActMethod(ArrayForm& call);
void EgaisSendChequeMethod(ArrayForm& call);
void EgaisCancelChequeMethod(ArrayForm& call);
void EgaisDataTransferMethod(ArrayForm& call);
void EgaisProductQueryMethod(ArrayForm& call);
void EgaisProductReferenceMethod(ArrayForm& call);
void EgaisLinksByReplyIdMethod(ArrayForm& call);
void EgaisStampReplyMethod(ArrayForm& call);
void EgaisInventoryReceiptMethod(ArrayForm& call);
void EgaisCertificateAMethod(ArrayForm& call);
void EgaisCertificateBMethod(ArrayForm& call);
void EgaisCertificateByLinkMethod(ArrayForm& call);
void EgaisTicketByLinkMethod(ArrayForm& call);
void EgaisUnknownByLinkMethod(ArrayForm& call);

}  // namespace tillon::tallix
