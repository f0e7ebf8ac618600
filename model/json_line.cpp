/*
 * Parses one line of JSON lines input into an SJsonDocument with a small recursive-descent reader
 * over a string_view cursor, and writes strings back out as escaped JSON. Document walks the
 * top-level object itself, decoding "id" and "text" and handing every other member to Value, which
 * only checks its syntax and nesting. String, Number and Literal all advance the shared position
 * m_pos; String and Value record their own failure reason in m_error, which Document copies into
 * the caller's error or replaces with a general message when it is empty. ParseJsonDocument clears
 * both fields before parsing, so on failure they hold only what was read up to the error.
 */
#include "model/json_line.h"

#include <cstdint>

namespace {

// Member values of the document object are at depth 1 and each enclosing array or object adds one.
// Value refuses a value at depth 65 whatever its kind, though an empty container at depth 64 is
// still accepted because its contents are never visited.
constexpr int kMaxDepth = 64;

class CJsonParser {
 public:
  // Holds only a view, so the parsed text must outlive the parser, as it does inside
  // ParseJsonDocument.
  explicit CJsonParser(std::string_view text) : m_text(text) {}

  // Whitespace is skipped around every token. An empty object parses but then fails the presence
  // checks at the end, because "id" and "text" are both required.
  bool Document(SJsonDocument& document, std::string& error) {
    SkipSpace();
    if (!Peek('{')) return Fail(error, "redak nije JSON objekt");
    ++m_pos;
    bool haveId = false, haveText = false;
    SkipSpace();
    if (Peek('}')) {
      ++m_pos;
    } else {
      for (;;) {
        SkipSpace();
        std::string key;
        if (!String(&key)) return Fail(error, m_error.empty() ? "o\xC4\x8D" "ekivano ime \xC4\x8Dlana" : m_error);
        SkipSpace();
        if (!Peek(':')) return Fail(error, "nedostaje \":\"");
        ++m_pos;
        SkipSpace();
        if (key == "id") {
          if (haveId) return Fail(error, "\"id\" je naveden dvaput");
          haveId = true;
          // from marks where a numeric id starts, so its text can be copied verbatim after Number
          // has moved past it.
          const size_t from = m_pos;
          if (Peek('"')) {
            std::string id;
            if (!String(&id)) return Fail(error, m_error);
            // The decoded id is escaped again, so document.id keeps its quotes; the input "a\/b"
            // becomes "a/b" with the needless escape dropped.
            document.id.clear();
            AppendJsonString(document.id, id);
          } else if (Peek('-') || (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9')) {
            if (!Number()) return Fail(error, "neispravan broj");
            // A number is kept exactly as written, so -1.5e3 stays -1.5e3 rather than becoming
            // -1500.
            document.id.assign(m_text.substr(from, m_pos - from));
          } else {
            return Fail(error, "\"id\" mora biti niz ili broj");
          }
        } else if (key == "text") {
          if (haveText) return Fail(error, "\"text\" je naveden dvaput");
          haveText = true;
          if (!Peek('"')) return Fail(error, "\"text\" mora biti niz");
          // String clears document.text and fills it in place, already decoded to UTF-8.
          if (!String(&document.text)) return Fail(error, m_error);
        } else if (!Value(1)) {
          return Fail(error, m_error.empty() ? "neispravna vrijednost" : m_error);
        }
        SkipSpace();
        if (Peek(',')) {
          ++m_pos;
          continue;
        }
        if (Peek('}')) {
          ++m_pos;
          break;
        }
        return Fail(error, "o\xC4\x8D" "ekivano \",\" ili \"}\"");
      }
    }
    SkipSpace();
    // Only whitespace may follow the closing brace.
    if (m_pos != m_text.size()) return Fail(error, "iza objekta ima jo\xC5\xA1 teksta");
    // Presence is checked last, so a syntax error anywhere in the line is reported ahead of a
    // missing member.
    if (!haveId) return Fail(error, "nedostaje \"id\"");
    if (!haveText) return Fail(error, "nedostaje \"text\"");
    return true;
  }

 private:
  bool Fail(std::string& error, std::string_view what) {
    error = what;
    return false;
  }
  bool Peek(char c) const { return m_pos < m_text.size() && m_text[m_pos] == c; }
  void SkipSpace() {
    while (m_pos < m_text.size() &&
           (m_text[m_pos] == ' ' || m_text[m_pos] == '\t' || m_text[m_pos] == '\r' || m_text[m_pos] == '\n')) {
      ++m_pos;
    }
  }
  // std::string_view::substr clamps at the end, so a word cut off by the end of the line simply
  // compares unequal.
  bool Literal(std::string_view word) {
    if (m_text.substr(m_pos, word.size()) != word) return false;
    m_pos += word.size();
    return true;
  }
  bool Digits() {
    const size_t from = m_pos;
    while (m_pos < m_text.size() && m_text[m_pos] >= '0' && m_text[m_pos] <= '9') ++m_pos;
    return m_pos > from;
  }
  // Follows the JSON number grammar. A leading 0 cannot be followed by more integer digits, so in
  // "012" only "0" is consumed and the caller then fails on the stray "1". A '.' or an exponent
  // must be followed by at least one digit.
  bool Number() {
    if (Peek('-')) ++m_pos;
    if (Peek('0')) {
      ++m_pos;
    } else if (!Digits()) {
      return false;
    }
    if (Peek('.')) {
      ++m_pos;
      if (!Digits()) return false;
    }
    if (Peek('e') || Peek('E')) {
      ++m_pos;
      if (Peek('+') || Peek('-')) ++m_pos;
      if (!Digits()) return false;
    }
    return true;
  }
  // Returns false without setting m_error for plain syntax errors, leaving the caller to supply a
  // general message; only excessive depth and string errors set it.
  bool Value(int depth) {
    if (depth > kMaxDepth) {
      m_error = "preduboko ugnije\xC5\xBE\xC4\x91" "eno";
      return false;
    }
    SkipSpace();
    if (m_pos >= m_text.size()) return false;
    const char c = m_text[m_pos];
    if (c == '"') return String(nullptr);
    // Objects and arrays share one loop. For objects, each element is a key string and ':' before
    // the value, and the same close character ends both an empty and a filled container.
    if (c == '{' || c == '[') {
      const char close = c == '{' ? '}' : ']';
      ++m_pos;
      SkipSpace();
      if (Peek(close)) {
        ++m_pos;
        return true;
      }
      for (;;) {
        SkipSpace();
        if (c == '{') {
          if (!String(nullptr)) return false;
          SkipSpace();
          if (!Peek(':')) return false;
          ++m_pos;
        }
        if (!Value(depth + 1)) return false;
        SkipSpace();
        if (Peek(',')) {
          ++m_pos;
          continue;
        }
        if (Peek(close)) {
          ++m_pos;
          return true;
        }
        return false;
      }
    }
    // A leading t, f or n must start the exact literal; any other character is tried as a number,
    // so an unexpected byte fails in Number.
    if (c == 't') return Literal("true");
    if (c == 'f') return Literal("false");
    if (c == 'n') return Literal("null");
    return Number();
  }
  // Encodes one code point as 1 to 4 bytes chosen by its range. For example, 0xE9 gives 0xC3 0xA9:
  // its top bits after the 110 prefix and its low six bits after 10.
  static void AppendUtf8(std::string& out, uint32_t code) {
    if (code < 0x80) {
      out += static_cast<char>(code);
    } else if (code < 0x800) {
      out += static_cast<char>(0xC0 | (code >> 6));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else if (code < 0x10000) {
      out += static_cast<char>(0xE0 | (code >> 12));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    } else {
      out += static_cast<char>(0xF0 | (code >> 18));
      out += static_cast<char>(0x80 | ((code >> 12) & 0x3F));
      out += static_cast<char>(0x80 | ((code >> 6) & 0x3F));
      out += static_cast<char>(0x80 | (code & 0x3F));
    }
  }
  // Reads four hex digits of either case into value, most significant first, so "00e9" gives 0xE9.
  // The remaining length is checked first, so the indexing stays inside m_text.
  bool Hex4(uint32_t& value) {
    if (m_text.size() - m_pos < 4) return false;
    value = 0;
    for (int i = 0; i < 4; ++i) {
      const char c = m_text[m_pos++];
      value <<= 4;
      if (c >= '0' && c <= '9') value |= static_cast<uint32_t>(c - '0');
      else if (c >= 'a' && c <= 'f') value |= static_cast<uint32_t>(c - 'a' + 10);
      else if (c >= 'A' && c <= 'F') value |= static_cast<uint32_t>(c - 'A' + 10);
      else return false;
    }
    return true;
  }
  // The length of a valid UTF-8 sequence at m_pos (not ASCII), or 0.
  size_t Utf8Sequence() const {
    // The caller guarantees at least one byte at m_pos; later bytes are read only after the length
    // check below.
    const auto byte = [this](size_t i) { return static_cast<unsigned char>(m_text[m_pos + i]); };
    const unsigned char b0 = byte(0);
    size_t n = 0;
    uint32_t code = 0;
    // Lead bytes 0xC0, 0xC1 and anything above 0xF4 are refused outright, since they can only
    // start overlong or out-of-range sequences.
    if (b0 >= 0xC2 && b0 <= 0xDF) n = 2, code = b0 & 0x1Fu;
    else if (b0 >= 0xE0 && b0 <= 0xEF) n = 3, code = b0 & 0x0Fu;
    else if (b0 >= 0xF0 && b0 <= 0xF4) n = 4, code = b0 & 0x07u;
    else return 0;
    if (m_text.size() - m_pos < n) return 0;
    for (size_t i = 1; i < n; ++i) {
      if ((byte(i) & 0xC0) != 0x80) return 0;
      code = (code << 6) | (byte(i) & 0x3Fu);
    }
    // After assembly, this refuses overlong three- and four-byte forms, UTF-16 surrogates and code
    // points past 0x10FFFF. For example, E0 80 80 decodes to 0 and is rejected.
    if ((n == 3 && (code < 0x800 || (code >= 0xD800 && code <= 0xDFFF))) || (n == 4 && (code < 0x10000 || code > 0x10FFFF))) {
      return 0;
    }
    return n;
  }
  // A string at m_pos; its UTF-8 value into `out` when given.
  bool String(std::string* out) {
    if (!Peek('"')) return false;
    ++m_pos;
    // With out null the string is only validated, as for keys and values that are skipped.
    if (out != nullptr) out->clear();
    for (;;) {
      if (m_pos >= m_text.size()) {
        m_error = "niz nije zatvoren";
        return false;
      }
      const auto c = static_cast<unsigned char>(m_text[m_pos]);
      if (c == '"') {
        ++m_pos;
        return true;
      }
      if (c < 0x20) {
        m_error = "kontrolni znak u nizu";
        return false;
      }
      if (c == '\\') {
        ++m_pos;
        if (m_pos >= m_text.size()) {
          m_error = "niz nije zatvoren";
          return false;
        }
        const char e = m_text[m_pos++];
        char plain = 0;
        switch (e) {
          case '"': plain = '"'; break;
          case '\\': plain = '\\'; break;
          case '/': plain = '/'; break;
          case 'b': plain = '\b'; break;
          case 'f': plain = '\f'; break;
          case 'n': plain = '\n'; break;
          case 'r': plain = '\r'; break;
          case 't': plain = '\t'; break;
          case 'u': {
            uint32_t code = 0;
            if (!Hex4(code)) {
              m_error = "neispravan \\u";
              return false;
            }
            if (code >= 0xD800 && code <= 0xDBFF) {
              uint32_t low = 0;
              if (!Literal("\\u") || !Hex4(low) || low < 0xDC00 || low > 0xDFFF) {
                m_error = "neispravan par surogata";
                return false;
              }
              code = 0x10000 + ((code - 0xD800) << 10) + (low - 0xDC00);
            } else if (code >= 0xDC00 && code <= 0xDFFF) {
              m_error = "neispravan par surogata";
              return false;
            }
            if (out != nullptr) AppendUtf8(*out, code);
            continue;
          }
          default:
            m_error = "neispravan izlazni niz";
            return false;
        }
        if (out != nullptr) *out += plain;
        continue;
      }
      if (c < 0x80) {
        if (out != nullptr) *out += static_cast<char>(c);
        ++m_pos;
        continue;
      }
      // Bytes of 0x80 and above must form a whole valid UTF-8 sequence, which is copied unchanged.
      const size_t n = Utf8Sequence();
      if (n == 0) {
        m_error = "neispravan UTF-8";
        return false;
      }
      if (out != nullptr) out->append(m_text.substr(m_pos, n));
      m_pos += n;
    }
  }

  std::string_view m_text;
  size_t m_pos = 0;
  std::string m_error;
};

}  // namespace

// Both fields are cleared first so a reused document starts empty; on failure they may be partly
// filled.
bool ParseJsonDocument(std::string_view line, SJsonDocument& document, std::string& error) {
  CJsonParser parser(line);
  document.id.clear();
  document.text.clear();
  return parser.Document(document, error);
}

void AppendJsonString(std::string& out, std::string_view text) {
  static constexpr char kHex[] = "0123456789abcdef";
  out += '"';
  for (const char ch : text) {
    const auto c = static_cast<unsigned char>(ch);
    switch (c) {
      case '"': out += "\\\""; break;
      case '\\': out += "\\\\"; break;
      case '\n': out += "\\n"; break;
      case '\r': out += "\\r"; break;
      case '\t': out += "\\t"; break;
      default:
        if (c < 0x20 || c == 0x7F) {
          out += "\\u00";
          out += kHex[c >> 4];
          out += kHex[c & 15];
        } else {
          out += ch;
        }
    }
  }
  out += '"';
}
