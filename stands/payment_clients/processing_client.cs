// The interface assembly that both payment clients implement, as the bridges see it: the client's
// members, the records they take and the results they give.
using System;
using System.Collections.Generic;

namespace ProcessingClient {

public enum ProcessingClientMethodResult { Failed = 0, Success = 1 }

public class InitErrorInfo {
  public int Code { get; set; }
  public string Message { get; set; }
}

public class GoodItem {
  public string Name { get; set; }
  public int MaxBonus { get; set; }
}

public class PayInfo {
  public PayInfo() { Goods = new List<GoodItem>(); }
  public int Amount { get; set; }
  public string AuthCode { get; set; }
  public int BonusAmount { get; set; }
  public int CardInputType { get; set; }
  public string CardNumber { get; set; }
  public int CheckNumber { get; set; }
  public int ComissionAmount { get; set; }
  public int DiscountAmount { get; set; }
  public string DisplayMessage { get; set; }
  public int KKMNumber { get; set; }
  public int MustCommit { get; set; }
  public string RRN { get; set; }
  public string StringForBuy { get; set; }
  public string StringForPrint { get; set; }
  public int CashierCode { get; set; }
  public string CashierName { get; set; }
  public int Error { get; set; }
  public string ErrorMsg { get; set; }
  public List<GoodItem> Goods { get; private set; }
}

public class DiscountCardInfo {
  public int Balance { get; set; }
  public int CheckCount { get; set; }
  public int CheckSum { get; set; }
  public string CardNumber { get; set; }
  public int ErrorCode { get; set; }
  public string ErrorMessage { get; set; }
  public string StringForPrint { get; set; }
  public string DisplayMessage { get; set; }
  public int Discount { get; set; }
  public int CardInputType { get; set; }
  public string AltCardNumber { get; set; }
  public int AltCardInputType { get; set; }
  public string ClientName { get; set; }
  public DateTime ClientBirhday { get; set; }

  // A birthday before the first file time is raised to it, so that it can be handed back as one.
  public void SetBirthDayFileMinValue() {
    DateTime first = DateTime.FromFileTime(0);
    if (ClientBirhday < first) ClientBirhday = first;
  }
}

public interface IProcessingClient {
  ProcessingClientMethodResult Init(InitErrorInfo info);
  ProcessingClientMethodResult Done();
  ProcessingClientMethodResult Pay(PayInfo info);
  ProcessingClientMethodResult PrePay(PayInfo info);
  ProcessingClientMethodResult GetMaxPayAmountOnCheck(PayInfo info);
  ProcessingClientMethodResult CorrectDiscountCard(PayInfo info);
  ProcessingClientMethodResult CloseDay(PayInfo info);
  ProcessingClientMethodResult GetDiscountCardInfo(DiscountCardInfo info);
  bool ShowProperties();
}

}
