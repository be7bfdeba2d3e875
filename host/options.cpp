#include "host/options.h"

#include "platform/core/error.h"
#include "platform/core/text.h"

namespace tillon::host {

Options ParseOptions(const QStringList& args) {
  Options options;
  for (qsizetype i = 0; i < args.size(); ++i) {
    const QString& arg = args[i];
    if (arg == u"--help") {
      options.help = true;
    } else if (arg == u"--window") {
      options.window = true;
    } else if (arg == u"--stands") {
      options.stands = true;
    } else if (arg == u"--shop") {
      if (i + 1 == args.size()) throw Error(u"--shop needs a file; see --help"_s);
      options.shop_file = args[++i];
    } else if (arg.startsWith(u'-') || options.input_file) {
      throw Error(u"unexpected argument '" + arg + u"'; see --help");
    } else {
      options.input_file = arg;
    }
  }
  return options;
}

const char* HelpText() {
  return R"(Usage: tillhost [--shop SHOP] [--window] [--stands] [FILE]

Drives Tillon's modules in place of a client program or 1C. Reads one JSON request a line from FILE
or standard input and writes one JSON answer a line. What modules print goes to standard error.

The 1C stand stands in for 1C: an attached add-in gets its connection, and the client knows its
global context as "1c" and the stand itself as "stand" (Messages, AnswerNext, SetHandler,
Journal, AppDispatchReads, Paper, Stock, and PaymentManager, which gives the configuration its
"МенеджерОплат" over the payment manager of a folder). The stand's shop (configuration,
settings, rights, registers, goods) is read from SHOP, by default the example shop,
share/tillon/examples/shop.json beside the host's bin folder.

An installed tree keeps the stands apart from the modules, in lib/stands, which the "stands"
component installs; the 1C stand is always taken from there. With --stands the host also serves
the other stands there (the card terminal's connector, the label scales), whose classes then stand
in for the outside components that they imitate: never give it on a till that pays for real. The
examples in share/tillon/examples/ are played through share/tillon/examples/play.

With --window the host shows a window with one text field, which has the keyboard focus as a till
application's form has it: keys typed on the machine's keyboards reach the process, and the window
system's events are handled while the host waits for a request. {"window":"text"} reads the field.

Requests
  {"new":"Tablora.SQLite3","as":"x"}       create an object by ProgID
  {"attach":"ProgID","as":"x"}             create an add-in as 1C does: Init now, Done on release;
                                           "AddIn.Tcplet.Korvel" is class Korvel of the native
                                           add-in lib/Tcplet.so, whose events reach the stand
                                           between two requests
  {"free":"x"}                             release an object; the end of input releases all
  {"on":"x","get":"Name"}                  read a property
  {"on":"x","set":"Name","value":V}        write a property
  {"on":"x","call":"Name","args":[V,...]}  call a method; arguments go by reference
  {"advise":"x","replies":{"Event":[V,...]}}
                                           connect to the events of x (its first events interface,
                                           or "interface"); the value is the cookie. By-reference
                                           arguments of an event named in "replies" take its values

  "as" on a get or call names an object result, and frees what had that name. Without it an object
  comes back under the name it already has, or a new one such as "#1".
  Missing and omitted arguments of an attached add-in take their defaults.

Values (V)
  null (Empty), Booleans, integers, numbers, strings, arrays, {"currency":"10.50"},
  {"date":"2024-02-29T13:05:00"}, {"object":"x"}, {"null":true}, {"omitted":true}

Answers
  {"ok":true,"value":V,"args":[V,...]}     "args" are the arguments after the call
  "events":[{"from":"x","event":"Name","args":[V,...]},...]
                                           what connected objects raised since the last answer
  {"ok":false,"hresult":"0x80020006","error":"text"}

A blank line is skipped. A failed request does not stop the host; a malformed one (one that does
not parse, lacks a field or holds a value of no known form) is told with its line of the input. The
exit code is 0 unless the input or the shop cannot be read.
)";
}

}  // namespace tillon::host
