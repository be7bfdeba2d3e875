// The little JSON that the clients' world files need: objects as ordered dictionaries, arrays as
// lists, whole numbers as long, texts, booleans and null. Anything else is refused.
using System;
using System.Collections.Generic;
using System.Globalization;
using System.Text;

namespace PaymentClientStand {

public class JsonObject : List<KeyValuePair<string, object>> {
  public void Add(string key, object value) { this[key] = value; }
  public bool Has(string key) { return IndexOfKey(key) >= 0; }
  public object this[string key] {
    get { int i = IndexOfKey(key); return i < 0 ? null : base[i].Value; }
    set {
      int i = IndexOfKey(key);
      if (i < 0) Add(new KeyValuePair<string, object>(key, value));
      else base[i] = new KeyValuePair<string, object>(key, value);
    }
  }
  public void Remove(string key) { int i = IndexOfKey(key); if (i >= 0) RemoveAt(i); }
  int IndexOfKey(string key) { return FindIndex(pair => pair.Key == key); }
}

public static class Json {
  public static object Parse(string text) {
    int at = 0;
    object value = Value(text, ref at);
    Blank(text, ref at);
    if (at != text.Length) throw new FormatException("JSON: text after the value at " + at);
    return value;
  }

  public static string Write(object value) {
    var output = new StringBuilder();
    Write(output, value);
    return output.ToString();
  }

  static void Blank(string text, ref int at) {
    while (at < text.Length && char.IsWhiteSpace(text[at])) ++at;
  }

  static void Expect(string text, ref int at, char wanted) {
    Blank(text, ref at);
    if (at >= text.Length || text[at] != wanted)
      throw new FormatException("JSON: '" + wanted + "' expected at " + at);
    ++at;
  }

  static object Value(string text, ref int at) {
    Blank(text, ref at);
    if (at >= text.Length) throw new FormatException("JSON: a value expected at " + at);
    char first = text[at];
    if (first == '{') {
      var result = new JsonObject();
      ++at;
      Blank(text, ref at);
      if (at < text.Length && text[at] == '}') { ++at; return result; }
      while (true) {
        Blank(text, ref at);
        string key = Text(text, ref at);
        Expect(text, ref at, ':');
        result[key] = Value(text, ref at);
        Blank(text, ref at);
        if (at < text.Length && text[at] == ',') { ++at; continue; }
        Expect(text, ref at, '}');
        return result;
      }
    }
    if (first == '[') {
      var result = new List<object>();
      ++at;
      Blank(text, ref at);
      if (at < text.Length && text[at] == ']') { ++at; return result; }
      while (true) {
        result.Add(Value(text, ref at));
        Blank(text, ref at);
        if (at < text.Length && text[at] == ',') { ++at; continue; }
        Expect(text, ref at, ']');
        return result;
      }
    }
    if (first == '"') return Text(text, ref at);
    foreach (var word in new[] { "true", "false", "null" }) {
      if (string.CompareOrdinal(text, at, word, 0, word.Length) == 0) {
        at += word.Length;
        return word == "null" ? null : (object)(word == "true");
      }
    }
    int start = at;
    if (text[at] == '-') ++at;
    while (at < text.Length && char.IsDigit(text[at])) ++at;
    if (at == start || (at < text.Length && (text[at] == '.' || text[at] == 'e' || text[at] == 'E')))
      throw new FormatException("JSON: only whole numbers are known, at " + start);
    return long.Parse(text.Substring(start, at - start), CultureInfo.InvariantCulture);
  }

  static string Text(string text, ref int at) {
    if (at >= text.Length || text[at] != '"') throw new FormatException("JSON: a text expected at " + at);
    var result = new StringBuilder();
    for (++at; at < text.Length; ++at) {
      char c = text[at];
      if (c == '"') { ++at; return result.ToString(); }
      if (c != '\\') { result.Append(c); continue; }
      char escaped = text[++at];
      switch (escaped) {
        case 'n': result.Append('\n'); break;
        case 'r': result.Append('\r'); break;
        case 't': result.Append('\t'); break;
        case 'b': result.Append('\b'); break;
        case 'f': result.Append('\f'); break;
        case 'u':
          result.Append((char)int.Parse(text.Substring(at + 1, 4), NumberStyles.HexNumber));
          at += 4;
          break;
        default: result.Append(escaped); break;
      }
    }
    throw new FormatException("JSON: unterminated text");
  }

  static void Write(StringBuilder output, object value) {
    if (value == null) { output.Append("null"); return; }
    if (value is bool) { output.Append((bool)value ? "true" : "false"); return; }
    if (value is int || value is long) { output.Append(Convert.ToInt64(value).ToString(CultureInfo.InvariantCulture)); return; }
    var text = value as string;
    if (text != null) {
      output.Append('"');
      foreach (char c in text) {
        if (c == '"' || c == '\\') output.Append('\\').Append(c);
        else if (c == '\n') output.Append("\\n");
        else if (c == '\r') output.Append("\\r");
        else if (c == '\t') output.Append("\\t");
        else if (c < ' ') output.AppendFormat("\\u{0:x4}", (int)c);
        else output.Append(c);
      }
      output.Append('"');
      return;
    }
    var obj = value as JsonObject;
    if (obj != null) {
      output.Append('{');
      for (int i = 0; i < obj.Count; ++i) {
        if (i > 0) output.Append(", ");
        Write(output, obj[i].Key);
        output.Append(": ");
        Write(output, obj[i].Value);
      }
      output.Append('}');
      return;
    }
    var list = value as List<object>;
    if (list != null) {
      output.Append('[');
      for (int i = 0; i < list.Count; ++i) {
        if (i > 0) output.Append(", ");
        Write(output, list[i]);
      }
      output.Append(']');
      return;
    }
    throw new ArgumentException("JSON: no form for " + value.GetType());
  }
}

}
