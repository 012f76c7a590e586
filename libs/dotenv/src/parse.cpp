/*
 * Parses .env text into ordered KEY=VALUE entries. One Parser walks the text once, keeping a byte
 * offset and a line counter. run() handles one line per turn: it skips blank and comment lines and
 * hands every other line to entry(). entry() reads a key, an optional "export " prefix, "=" and
 * then an unquoted, single-quoted or double-quoted value. Only quoted values may span lines.
 * Unquoted and double-quoted values substitute $NAME and ${NAME} from earlier entries or the
 * environment, within a byte budget, and every fault throws Error through fail().
 */
#include "dotenv/parse.hpp"

#include <unordered_map>

#include "system.hpp"

namespace dotenv {
namespace {

bool is_blank(char c) {
  return c == ' ' || c == '\t';
}
bool is_letter(char c) {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || c == '_';
}
bool is_digit(char c) {
  return c >= '0' && c <= '9';
}
bool is_name_char(char c) {
  return is_letter(c) || is_digit(c);
}
bool is_key_char(char c) {
  return is_name_char(c) || c == '.';
}

// Keys (and names inside "${...}"): a letter or underscore, then letters, digits, "_" and ".".
bool is_key(std::string_view text) {
  // Every character is already a key character when this is called from read_key, so there the
  // only way to fail is a first character that is a digit or '.'.
  if (text.empty() || !is_letter(text[0])) return false;
  for (char c : text) {
    if (!is_key_char(c)) return false;
  }
  return true;
}

std::string describe(char c) {
  // Printable ASCII other than space is quoted as is; anything else, including bytes above 0x7F
  // that are negative in a signed char, goes through the unsigned cast below, e.g. a tab gives
  // "byte 0x09".
  if (c >= 0x21 && c < 0x7F) return std::string("'") + c + "'";
  static constexpr char hex[] = "0123456789ABCDEF";
  auto byte = static_cast<unsigned char>(c);
  return std::string("byte 0x") + hex[byte >> 4] + hex[byte & 0xF];
}

class Parser {
 public:
  Parser(std::string_view text, std::string source)
      : text_(text),
        source_(std::move(source)),
        substitution_budget_(64 * text.size() + (1 << 20)) {
    if (text_.starts_with("\xEF\xBB\xBF")) pos_ = 3;
  }

  std::vector<Entry> run() {
    while (pos_ < text_.size()) {
      skip_blanks();
      // At this point pos_ sits on a line end, a '#' or the first character of an entry; entry()
      // may stop early at a trailing comment, which skip_to_line_end then passes over.
      if (!at_line_end() && text_[pos_] != '#') entry();
      skip_to_line_end();
      next_line();
    }
    return std::move(entries_);
  }

 private:
  void entry() {
    int line = line_;
    std::string key = read_key();
    // "export" is a prefix only when a blank follows it, so "export=1" defines a key named export
    // while "export FOO=1" defines FOO.
    if (key == "export" && pos_ < text_.size() && is_blank(text_[pos_])) {
      skip_blanks();
      key = read_key();
    }
    skip_blanks();
    if (at_line_end()) fail(line, "expected '=' after the key '" + key + "'");
    if (text_[pos_] != '=') {
      fail(line, "invalid character " + describe(text_[pos_]) + " after the key '" + key + "'");
    }
    ++pos_;
    std::string value = read_value(line);
    // The value is stored only after it is read, so "A=$A" sees the previous A or the environment,
    // never itself; a repeated key overwrites the map but keeps both entries in the list.
    values_[key] = value;
    entries_.push_back(Entry{std::move(key), std::move(value)});
  }

  std::string read_key() {
    std::size_t start = pos_;
    while (pos_ < text_.size() && is_key_char(text_[pos_]))
      ++pos_;
    std::string key(text_.substr(start, pos_ - start));
    if (key.empty()) {
      fail(line_,
           at_line_end() ? "expected a key" : "expected a key, found " + describe(text_[pos_]));
    }
    if (!is_key(key)) fail(line_, "the key '" + key + "' starts with a digit");
    return key;
  }

  std::string read_value(int line) {
    bool blank_before = skip_blanks() > 0;
    if (at_line_end()) return "";
    char c = text_[pos_];
    // A '#' starts a comment only after a blank, so "A=#x" yields "#x" and "A= #x" yields an empty
    // value.
    if (c == '#' && blank_before) return "";
    if (c != '"' && c != '\'') return unquoted();
    std::string value = quoted(line);
    skip_blanks();
    // After the closing quote only blanks and an optional comment may follow, and a '#' right
    // after the quote is accepted.
    if (!at_line_end() && text_[pos_] != '#') {
      fail(line_, "unexpected " + describe(text_[pos_]) + " after the closing quote");
    }
    return value;
  }

  std::string unquoted() {
    std::string out;
    std::size_t kept = 0;  // length without trailing blanks
    bool after_blank = false;
    while (!at_line_end()) {
      char c = text_[pos_];
      // Text from substitution counts as non-blank, so kept keeps it even when it ends in spaces;
      // for "A=x  # c", out becomes "x  " with kept 1, which gives "x".
      if (c == '#' && after_blank) break;
      if (c == '$') {
        substitute(out);
        after_blank = false;
      } else {
        out += c;
        ++pos_;
        after_blank = is_blank(c);
      }
      if (!after_blank) kept = out.size();
    }
    out.resize(kept);
    return out;
  }

  // A quoted value from its opening quote; double quotes also take escapes and substitutions.
  std::string quoted(int line) {
    char quote = text_[pos_++];
    bool expands = quote == '"';
    std::string out;
    for (;;) {
      if (pos_ >= text_.size()) {
        fail(line,
             std::string("unterminated ") + (expands ? "double" : "single") + "-quoted value");
      }
      char c = text_[pos_];
      if (c == quote) break;
      if (expands && c == '\\') {
        out += escape(line);
      } else if (expands && c == '$') {
        substitute(out);
      } else if (!quoted_line_break(out)) {
        out += c;
        ++pos_;
      }
    }
    ++pos_;
    return out;
  }

  // Inside quotes an LF or CRLF line break becomes one LF of the value.
  bool quoted_line_break(std::string& out) {
    if (!at_line_end()) return false;
    out += '\n';
    next_line();
    return true;
  }

  char escape(int line) {
    if (pos_ + 1 >= text_.size()) fail(line, "unterminated double-quoted value");
    char c = text_[pos_ + 1];
    pos_ += 2;
    switch (c) {
      case 'n':
        return '\n';
      case 't':
        return '\t';
      case '\\':
      case '"':
      case '$':
        return c;
      default:
        break;
    }
    fail(line_, "unknown escape '\\" + std::string(1, c) + "' in a double-quoted value");
  }

  // Appends the value of "${NAME}" or "$NAME" at pos_; a "$" before anything else is literal.
  void substitute(std::string& out) {
    ++pos_;
    if (pos_ < text_.size() && text_[pos_] == '{') {
      std::size_t start = ++pos_;
      // The search for '}' stops at the line end, so "${" cannot span lines, and "${}" fails the
      // is_key check on its empty name.
      while (!at_line_end() && text_[pos_] != '}')
        ++pos_;
      if (at_line_end()) fail(line_, "unterminated '${' in the value");
      std::string name(text_.substr(start, pos_ - start));
      ++pos_;
      if (!is_key(name)) fail(line_, "invalid variable name '${" + name + "}'");
      append_value(out, name);
      return;
    }
    std::size_t start = pos_;
    // Bare names allow no '.', so "$A.b" yields A's value followed by ".b", and "$1" yields a
    // literal "$" followed by "1".
    if (pos_ < text_.size() && is_letter(text_[pos_])) {
      while (pos_ < text_.size() && is_name_char(text_[pos_]))
        ++pos_;
    }
    if (start == pos_) {
      out += '$';
      return;
    }
    append_value(out, std::string(text_.substr(start, pos_ - start)));
  }

  // Values can repeat each other ("A=$A$A" line after line), so what substitution copies is
  // bounded by the text's size.
  void append_value(std::string& out, const std::string& name) {
    auto found = values_.find(name);
    std::string from_environment;
    if (found == values_.end()) from_environment = detail::environment_variable(name).value_or("");
    // An earlier entry wins over the environment even when its value is empty.
    std::string_view value = found != values_.end() ? found->second : from_environment;
    if (value.size() > substitution_budget_) fail(line_, "substituted values grow too large");
    substitution_budget_ -= value.size();
    out += value;
  }

  std::size_t skip_blanks() {
    std::size_t start = pos_;
    while (pos_ < text_.size() && is_blank(text_[pos_]))
      ++pos_;
    return pos_ - start;
  }

  bool at_line_end() const {
    if (pos_ >= text_.size() || text_[pos_] == '\n') return true;
    // A lone '\r' is not a line end and stays in the value, e.g. "A=x\ry" gives "x\ry".
    return text_[pos_] == '\r' && pos_ + 1 < text_.size() && text_[pos_ + 1] == '\n';
  }

  void skip_to_line_end() {
    while (!at_line_end())
      ++pos_;
  }

  void next_line() {
    // This is called only at a line end, where a '\r' is always the start of a CRLF pair, so two
    // bytes are skipped; at the end of the text only the counter moves.
    if (pos_ < text_.size()) pos_ += text_[pos_] == '\r' ? 2 : 1;
    ++line_;
  }

  [[noreturn]] void fail(int line, const std::string& what) const {
    std::string where = source_.empty() ? "" : " in '" + source_ + "'";
    throw Error("invalid .env entry" + where + " on line " + std::to_string(line) + ": " + what);
  }

  std::string_view text_;
  std::string source_;
  std::size_t pos_ = 0;
  int line_ = 1;
  std::size_t substitution_budget_;
  std::vector<Entry> entries_;
  std::unordered_map<std::string, std::string> values_;
};

}  // namespace

std::vector<Entry> parse(std::string_view text) {
  return Parser(text, "").run();
}

std::vector<Entry> parse_file(const std::filesystem::path& path) {
  std::string text = detail::read_file(path);
  // text_ is only a view, so the local string must outlive the Parser, which holds because run()
  // finishes within this statement.
  return Parser(text, path.string()).run();
}

}  // namespace dotenv
