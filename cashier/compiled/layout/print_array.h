// Print arrays: the one form in which text reaches a fiscal register. A print array is a 1C array
// of print elements; a print element is a 1C array of 13 values:
//
//   0 alignment "L", "R", "C", "W" or "CUT"   5 text          10 cell width
//   1 bold   2 italic   3 underline           6 <s>           11 font number
//   4 line number, from 1                     7 <h1>  8 <h2>  12 code kind: "", "qr" or "EAN13" ...
//                                             9 cell number
//
// A KKM string is tagged text: lines split by U+00B6, formatting tags ("<b>", "<CENTER>",
// "<td=30>", "<font 2>", "<s2d EAN13>", "<HR>-</HR>" ...) and condition blocks
// "<cond [condition]>...</cond>" that the registration form evaluates. An easy string is plain
// text split by line feeds. What the elements look like on paper is the register processing's.
//
// Everything runs on 1C's calling thread, keeps no state and may be re-entered.
#pragma once

#include "cashier/runtime/views.h"

namespace tillon::cashier {

// The attributes that travel with the text of one line while its tags are read.
struct PrintAttributes {
  QString alignment = u"L"_s;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  bool strike = false;  // "<s>"
  bool h1 = false;
  bool h2 = false;
  int32_t cell = 0;  // stored as 1 while no cell tag has counted
  int32_t width = 100;
  int32_t font = 0;
  QString code_kind;
};

// A new print array of a KKM string: conditions resolved, one element or more a non-empty line.
// A line whose reading raises is left out, and the cashier is shown message 250 with the line.
Value convertkkmstringtoptintarray(const QString& text);
// The print array of an easy string, with a "CUT" element after it when `add_cut` is true; Empty
// for an empty text.
Value converteasystringtoprintarray(const QString& text, bool add_cut);
// The text with every condition block resolved: a block whose condition holds keeps its content
// (its own blocks resolved), any other goes whole, unasked. A block without its "]" or its
// "</cond>" stays as written, and so does the rest of the text after it.
QString findcondition(const QString& text);
// Reads one line of a KKM string with `attributes` and appends its elements to `destination`
// (made when Empty).
void findtegs(const QString& text, const PrintAttributes& attributes, int32_t line_number,
              Value& destination);
// Appends one element (made from the attributes, the text and the line number) to `destination`
// (made when Empty).
void _addtoprintarray(Value& destination, const QString& text, const PrintAttributes& attributes,
                      int32_t line_number);
// Empties a print array element by element and forgets it.
void clearprintarray(Value& array);
// Cuts the first piece off `text` at `separator` (one character) into `part`; answers the
// separator's position from 1, or the part's length when the text holds none (and is then empty).
int32_t wsdevide_инт(QString& text, QString& part, QStringView separator);
// The position from 1 of the "<" of the tag that closes `name` at `depth`, searched from `start`;
// 0 when there is none.
int32_t wsfindclosingtag(const QString& text, QStringView name, int32_t start, int32_t depth);

}  // namespace tillon::cashier
