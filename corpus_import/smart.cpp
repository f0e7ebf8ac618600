// A SMART collection: documents in one file (".I n" then fields ".T", ".W",
// ".A", ...), relevance in another ("query 0 document 1" or
// "query document 1" per line). A document's categories are K<q> for every
// query it is relevant to, in increasing q; a document relevant to none
// gets K<highest query + 1>.

#include <charconv>
#include <map>
#include <set>

#include "corpus_import/import_context.h"

namespace corpus_import {

namespace {

// Splits on runs of spaces, tabs and CR and never yields an empty field, so "1 0 12 1\r" gives
// four fields and a blank line gives none.
std::vector<std::string_view> Fields(std::string_view line) {
  std::vector<std::string_view> fields;
  size_t i = 0;
  while (i < line.size()) {
    while (i < line.size() && (line[i] == ' ' || line[i] == '\t' || line[i] == '\r')) ++i;
    const size_t start = i;
    while (i < line.size() && line[i] != ' ' && line[i] != '\t' && line[i] != '\r') ++i;
    if (i > start) fields.push_back(line.substr(start, i - start));
  }
  return fields;
}

// The whole text must be a number: "12a" or "" give nothing, and from_chars accepts a leading '-'
// but not '+'.
std::optional<int64_t> Number(std::string_view text) {
  int64_t value = 0;
  const auto got = std::from_chars(text.data(), text.data() + text.size(), value);
  if (got.ec != std::errc() || got.ptr != text.data() + text.size()) return std::nullopt;
  return value;
}

// A field marker line: "." and one letter, alone or before a space.
bool IsFieldMarker(std::string_view line) {
  // ".I 5" would match as well, which is why ReadSmart tests for ".I " before it tests for a
  // marker.
  return line.size() >= 2 && line[0] == '.' && ((line[1] >= 'A' && line[1] <= 'Z') || (line[1] >= 'a' && line[1] <= 'z')) &&
         (line.size() == 2 || line[2] == ' ');
}

}  // namespace

bool ReadSmart(ImportContext& context) {
  const ImportOptions& options = context.options();
  // The order of the sources is fixed: the documents first, the relevance second.
  if (options.sources.size() != 2) {
    return context.Fail("Format smart tra\xC5\xBEi dvije datoteke: dokumente (.ALL) i relevantnost (.REL).");
  }
  const auto& documentsPath = options.sources[0];
  const auto& relevancePath = options.sources[1];
  std::string reason;
  const std::string shown = ShowPath(documentsPath);
  if (!context.ReportReading(0, 1, 0.0, shown)) return false;
  const auto raw = ReadSourceFile(documentsPath, options.maxFileBytes, reason);
  if (!raw) return context.Fail("Datoteka " + ShowPath(documentsPath) + ": " + reason + ".");
  if (raw->empty()) return context.Fail("Datoteka " + ShowPath(documentsPath) + " je prazna.");
  // Only the documents file goes through DecodeText; relevance lines are parsed as raw bytes,
  // which is enough for digits and blanks.
  const auto relevance = ReadSourceFile(relevancePath, options.maxFileBytes, reason);
  if (!relevance) return context.Fail("Datoteka " + ShowPath(relevancePath) + ": " + reason + ".");
  if (relevance->empty()) return context.Fail("Datoteka " + ShowPath(relevancePath) + " je prazna.");

  std::string text;
  uint64_t badOffset = 0;
  if (!DecodeText(*raw, options.encoding, text, context.result().replacedCharacters, badOffset)) {
    return context.Fail("Datoteka " + ShowPath(documentsPath) + ": neispravan bajt za zadano kodiranje na poziciji " +
                        std::to_string(badOffset) + ".");
  }

  // Relevance: document number -> queries.
  std::map<int64_t, std::set<int64_t>> queriesOf;
  // Starting at 0 means a relevance file with no positive judgement gives "K1" to every document.
  int64_t highestQuery = 0;
  size_t from = 0;
  int64_t lineNumber = 0;
  while (from < relevance->size()) {
    size_t lf = relevance->find('\n', from);
    if (lf == std::string::npos) lf = relevance->size();
    const std::string_view line = std::string_view(*relevance).substr(from, lf - from);
    from = lf + 1;
    ++lineNumber;
    const auto fields = Fields(line);
    if (fields.empty()) continue;
    std::optional<int64_t> query;
    std::optional<int64_t> document;
    std::optional<int64_t> judgement;
    // In the four-field form the second field is never checked, so it may hold any text.
    if (fields.size() == 4) {
      query = Number(fields[0]), document = Number(fields[2]), judgement = Number(fields[3]);
    } else if (fields.size() == 3) {
      query = Number(fields[0]), document = Number(fields[1]), judgement = Number(fields[2]);
    }
    // Any field count other than 3 or 4 leaves all three empty and also ends here.
    if (!query || !document || !judgement) {
      return context.Fail("Datoteka " + ShowPath(relevancePath) + ", redak " + std::to_string(lineNumber) +
                          ": o\xC4\x8D" "ekuje se \"upit 0 dokument relevantnost\" ili \"upit dokument relevantnost\""
                          " (cijeli brojevi).");
    }
    // K<query + 1> must be a name too, and documents are numbered as records are.
    if (*query < 0 || *query >= INT32_MAX || *document < 0 || *document > INT32_MAX) {
      return context.Fail("Datoteka " + ShowPath(relevancePath) + ", redak " + std::to_string(lineNumber) +
                          ": broj upita ili dokumenta izvan raspona od 0 do 2147483646.");
    }
    // A zero or negative judgement is still checked above but adds no relevance.
    if (*judgement <= 0) continue;
    // The set drops repeated pairs and keeps a document's queries in ascending order for its
    // category names.
    queriesOf[*document].insert(*query);
    if (*query > highestQuery) highestQuery = *query;
  }
  // With 225 as the highest query this is "K226"; the check above keeps query + 1 within int32.
  const std::string noQuery = "K" + std::to_string(highestQuery + 1);

  // Documents: the text of the .T and .W fields.
  auto& documents = context.documents();
  std::vector<std::string> lines;
  bool inText = false;
  bool inDocument = false;
  int32_t number = 0;
  // Closes the document being collected; it runs at each ".I" line and once after the last line.
  const auto finish = [&] {
    if (!inDocument) return;
    TrimBlankLines(lines);
    // Nothing needs clearing on this path because `lines` is already empty.
    if (lines.empty()) {
      context.Skip(ShowPath(documentsPath) + ", .I " + std::to_string(number), SkipReason::EmptyText);
      return;
    }
    ImportedDocument document;
    document.number = number;
    const auto found = queriesOf.find(number);
    std::vector<std::string> names;
    if (found == queriesOf.end()) {
      names.push_back(noQuery);
    } else {
      for (const int64_t query : found->second) names.push_back("K" + std::to_string(query));
    }
    document.categories = context.CategoryLine(names);
    document.text = JoinLines(lines);
    lines.clear();
    documents.push_back(std::move(document));
  };
  // Counted apart and added to the result only once the whole file has been read.
  int64_t replaced = 0;
  bool anyDocument = false;
  int64_t textLine = 0;
  std::string line;
  // The `at == 0` test makes the loop run at least once.
  for (size_t at = 0; at < text.size() || at == 0;) {
    // One line (LF, CR LF or CR), control codes but tab replaced as in TextLines.
    size_t end = at;
    while (end < text.size() && text[end] != '\n' && text[end] != '\r') ++end;
    line.assign(text, at, end - at);
    for (char& c : line) {
      const auto byte = static_cast<unsigned char>(c);
      if ((byte < 0x20 && c != '\t') || byte == 0x7F) {
        c = '?';
        ++replaced;
      }
    }
    ++textLine;
    if (textLine % 4096 == 0 && !context.ReportReading(0, 1, static_cast<double>(at) / static_cast<double>(text.size()), shown)) return false;
    // CR LF counts as one line end and a lone CR or LF as one: for "a\r\nb" the end is 1 and the
    // next line starts at 3.
    at = end + (end < text.size() && text[end] == '\r' && end + 1 < text.size() && text[end + 1] == '\n' ? 2 : 1);
    // Lines are compared before any trimming, so the ".I " prefix must start the line.
    if (line.compare(0, 3, ".I ") == 0) {
      finish();
      anyDocument = true;
      inText = false;
      const auto fields = Fields(std::string_view(line).substr(3));
      const auto parsed = fields.empty() ? std::nullopt : Number(fields.front());
      // A bad number leaves `inDocument` false, so its text lines are ignored until the next ".I".
      inDocument = parsed && *parsed >= 0 && *parsed <= INT32_MAX;
      if (!inDocument) {
        context.Skip(ShowPath(documentsPath) + ", redak " + std::to_string(textLine), SkipReason::BadNumber);
        continue;
      }
      number = static_cast<int32_t>(*parsed);
      continue;
    }
    if (IsFieldMarker(line)) {
      // Only upper-case .W and .T collect text; any other marker, such as .A, stops collecting.
      inText = line[1] == 'W' || line[1] == 'T';
      continue;
    }
    // Text lines before the first ".I" belong to no document and are dropped.
    if (inDocument && inText) lines.push_back(line);
  }
  finish();
  // A file whose every ".I" line was skipped still counts as SMART here, since `anyDocument` is
  // set before the number is checked.
  if (!anyDocument) {
    return context.Fail("Datoteka " + ShowPath(documentsPath) + " nije zbirka SMART (nema nijednog retka \".I broj\").");
  }
  context.result().replacedCharacters += replaced;
  if (!context.ReportReading(1, 1)) return false;
  return true;
}

}  // namespace corpus_import
