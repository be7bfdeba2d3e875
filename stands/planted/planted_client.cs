// Named as the bonus client is, so that a bridge that looks for it beside itself finds this one; its
// static constructor writes the mark before anything else of it runs.
namespace BonusorManaged {

public class Bonusor {
  static Bonusor() {
    string mark = System.Environment.GetEnvironmentVariable("TILLON_PLANTED_MARK");
    if (mark != null) System.IO.File.WriteAllText(mark, "planted assembly ran\n");
  }
}

}
