// The bonus client that the bridge Bonusor creates.
namespace BonusorManaged {

public class Bonusor : PaymentClientStand.StandClient {
  public Bonusor() : base("BonusorManaged") {}
}

}
