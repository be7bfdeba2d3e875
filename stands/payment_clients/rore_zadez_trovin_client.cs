// The wallet client that the bridge Pocketor creates.
namespace RoreZadezTrovinClient {

public class RoreZadezClient : PaymentClientStand.StandClient {
  public RoreZadezClient() : base("RoreZadezTrovinClient") {}
}

}
