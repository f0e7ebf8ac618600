// sortilo-cli import: other formats to a training and a test corpus file.
#include "cli/cli_import.h"

#include <charconv>
#include <map>
#include <string>

#include "cli/cli_run.h"
#include "cli/files_named_twice.h"
#include "cli/gnu_options.h"
#include "cli/standard_output.h"
#include "corpus_import/corpus_import.h"

namespace {

using corpus_import::ImportFailure;
using corpus_import::ImportOptions;
using corpus_import::ImportResult;
using corpus_import::SkipReason;
using corpus_import::SourceFormat;
using corpus_import::TextEncoding;

// Short usage line that the `bad` lambda appends after every argument error.
const char* const kImportUsage =
    "Upotreba: sortilo-cli import FORMAT IZVOR... --out MAPA [OPCIJE]   (sortilo-cli import --help)\n";

// Full help, printed to standard output only when every option has been applied without error.
const char* const kImportHelp =
    "Upotreba: sortilo-cli import FORMAT IZVOR... --out MAPA [OPCIJE]\n"
    "\n"
    "Pretvara ozna\xC4\x8D" "eni tekst u korpus: zapisuje MAPA/<IME>Training.txt i\n"
    "MAPA/<IME>Test.txt u obliku zapisa koji program \xC4\x8D" "ita (kodna stranica 1250,\n"
    "CR LF, zapisi \".I broj\", \".C\", redak kategorija, \".W\", redci teksta) i\n"
    "ispisuje \xC5\xA1to je u\xC4\x8Dinio. Obje datoteke nastaju zajedno ili nijedna: pi\xC5\xA1u se u\n"
    "privremene datoteke u MAPI i preimenuju tek kad su obje potpune.\n"
    "\n"
    "Formati:\n"
    "  folders        IZVOR je mapa s jednom podmapom po kategoriji i jednim\n"
    "                 dokumentom po datoteci; s podmapama train/ i test/ podjela je\n"
    "                 njihova. Ista datoteka (ime i tekst) u vi\xC5\xA1" "e mapa kategorija\n"
    "                 jedan je dokument svih tih kategorija.\n"
    "  csv            IZVOR je CSV datoteka (RFC 4180: polja pod navodnicima smiju\n"
    "                 sadr\xC5\xBE" "avati zareze, nove retke i udvostru\xC4\x8D" "ene navodnike) s\n"
    "                 retkom zaglavlja.\n"
    "  reuters-sgml   IZVORI su datoteke reut2-*.sgm zbirke Reuters-21578; podjela\n"
    "                 ModApte, kategorije TOPICS koje imaju i dokument za u\xC4\x8D" "enje i\n"
    "                 testni dokument.\n"
    "  smart          IZVORI su zbirka SMART (.ALL) i datoteka relevantnosti (.REL):\n"
    "                 dokument dobiva kategoriju K<q> za svaki upit q za koji je\n"
    "                 relevantan, a K<najve\xC4\x87i upit + 1> ako nije ni za jedan.\n"
    "\n"
    "Opcije:\n"
    "  --out MAPA              izlazna mapa (obavezna; stvara se ako ne postoji)\n"
    "  --name IME              ime korpusa u imenima datoteka; zadano Corpus\n"
    "  --encoding KODIRANJE    kodiranje izvora folders, csv i smart: utf-8 (zadano),\n"
    "                          cp1250 ili latin1. Datoteka s bajtom koji kodiranje ne\n"
    "                          dopu\xC5\xA1ta presko\xC4\x8Di se uz poruku s pozicijom bajta.\n"
    "  --part DIO              reuters-sgml: tekst dokumenta je naslov i tijelo (all,\n"
    "                          zadano), samo naslov (title) ili samo tijelo (body);\n"
    "                          dokument bez tog dijela presko\xC4\x8D" "i se kao prazan\n"
    "  --test-share UDIO       udio testnih dokumenata kad izvor nema svoju podjelu,\n"
    "                          od 0 do manje od 1; zadano 0.3. Dijeli se unutar svake\n"
    "                          skupine dokumenata istog retka kategorija, a svaka\n"
    "                          skupina zadr\xC5\xBEi barem jedan dokument za u\xC4\x8D" "enje.\n"
    "  --seed N                sjeme te podjele (cijeli broj); zadano 1. Isto sjeme\n"
    "                          daje istu podjelu.\n"
    "  --text-column IME       csv: stupac teksta; zadano text\n"
    "  --label-column IME      csv: stupac kategorija; zadano label\n"
    "  --label-separator ZNAKOVI\n"
    "                          csv: razdjelnik vi\xC5\xA1" "e kategorija u jednom polju; bez\n"
    "                          njega cijelo je polje jedna kategorija\n"
    "  --split-column IME      csv: stupac podjele s vrijednostima train ili test\n"
    "                          (umjesto --test-share)\n"
    "  --leave-out BROJEVI     brojevi dokumenata odvojeni zarezima koji se izostavljaju\n"
    "  --list-skipped          navedi svaki presko\xC4\x8D" "eni dokument (ina\xC4\x8D" "e prvih 20)\n"
    "  -h, --help              ova pomo\xC4\x87\n"
    "\n"
    "Ispis (standardni izlaz): za svaku datoteku broj dokumenata i kategorija,\n"
    "broj presko\xC4\x8D" "enih dokumenata po razlogu, broj znakova koje kodna stranica 1250\n"
    "ne mo\xC5\xBE" "e prikazati (zapisani su kao \"?\") i broj izostavljenih znakova (pravila\n"
    "formata reuters-sgml: kontrolni znakovi i bajtovi izvan ASCII-ja). Presko\xC4\x8D" "eni\n"
    "dokumenti s razlogom idu na standardni izlaz za pogre\xC5\xA1ke. Znak imena kategorije\n"
    "koji kodna stranica 1250 ne mo\xC5\xBE" "e prikazati zapisuje se kao \\uXXXX, pa dva\n"
    "razli\xC4\x8Dita imena ostaju razli\xC4\x8Dita; ispis ka\xC5\xBE" "e koliko je takvih imena.\n"
    "\n"
    "Primjer: sortilo-cli import reuters-sgml reut2-*.sgm --out korpusi --name Reuters\n"
    "         --leave-out 1199\n"
    "\n"
    "Izlazni status:\n"
    "  0  uspjeh\n"
    "  1  neispravni argumenti\n"
    "  2  izvor nije mogu\xC4\x87" "e pro\xC4\x8Ditati (ne postoji, nije obi\xC4\x8Dna datoteka, prazan je\n"
    "     ili nije u svom formatu), ili je izvor jedna od datoteka koje uvoz pi\xC5\xA1" "e\n"
    "  3  izlaznu datoteku nije mogu\xC4\x87" "e zapisati\n"
    "  4  nijedan dokument nije ostao za datoteku za u\xC4\x8D" "enje\n"
    "  7  standardni izlaz nije mogu\xC4\x87" "e zapisati (pun disk, zatvoren izlaz)\n";

// Option table for ParseGnuOptions: long name, short letter (0 for none) and whether a value
// follows. Only help has a short form, and only list-skipped and help take no value.
constexpr SOptionSpec kImportSpecs[] = {
    {"out", 0, true},          {"name", 0, true},         {"encoding", 0, true},
    {"test-share", 0, true},   {"seed", 0, true},         {"text-column", 0, true},
    {"label-column", 0, true}, {"label-separator", 0, true}, {"split-column", 0, true},
    {"leave-out", 0, true},    {"list-skipped", 0, false}, {"help", 'h', false},
    {"part", 0, true},
};

// The first positional argument must name one of the four formats; anything else gives nullopt and
// the caller reports the name.
std::optional<SourceFormat> FormatNamed(std::string_view name) {
  if (name == "folders") return SourceFormat::Folders;
  if (name == "csv") return SourceFormat::Csv;
  if (name == "reuters-sgml") return SourceFormat::ReutersSgml;
  if (name == "smart") return SourceFormat::Smart;
  return std::nullopt;
}

// Accepts only a whole-string decimal in [0, 1): "0.3" gives 0.3, while "1", "0.3x" and "-0.1"
// give nullopt. The range test is written negated so that a parsed NaN is also rejected, because
// every comparison with NaN is false.
std::optional<double> ParseShare(std::string_view text) {
  double value = 0.0;
  const auto got = std::from_chars(text.data(), text.data() + text.size(), value);
  if (got.ec != std::errc() || got.ptr != text.data() + text.size() || !(value >= 0.0 && value < 1.0)) {
    return std::nullopt;
  }
  return value;
}

// Appends each comma-separated number in 0..2147483647, so "1199,1200" adds 1199 and 1200. A
// trailing comma such as "5," fails through the empty check after remove_prefix. Numbers from
// earlier --leave-out options stay in `numbers`, so repeated options accumulate, and an empty
// value fails only when nothing was added before.
bool ParseLeaveOut(std::string_view text, std::vector<int32_t>& numbers) {
  while (!text.empty()) {
    const size_t comma = text.find(',');
    const auto number = ParseIntInRange(text.substr(0, comma), 0, 2147483647);
    if (!number) return false;
    numbers.push_back(*number);
    if (comma == std::string_view::npos) break;
    text.remove_prefix(comma + 1);
    if (text.empty()) return false;
  }
  return !numbers.empty();
}

// Applies one option; false with `error` for a bad value.
bool ApplyImportOption(const SParsedOption& option, ImportOptions& options, bool& listAll, bool& partGiven,
                       std::string& error) {
  // Options arrive in command-line order, so a repeated option keeps its last value, except
  // --leave-out, whose numbers accumulate. The help option matches no branch and gives true.
  const std::string_view name = option.name;
  const std::string& value = option.value;
  if (name == "out") {
    options.outputDir = value;
  } else if (name == "name") {
    options.name = value;
  } else if (name == "encoding") {
    // Each encoding has two accepted spellings mapped to one enum value.
    if (value == "utf-8" || value == "utf8") options.encoding = TextEncoding::Utf8;
    else if (value == "cp1250" || value == "windows-1250") options.encoding = TextEncoding::Cp1250;
    else if (value == "latin1" || value == "iso-8859-1") options.encoding = TextEncoding::Latin1;
    else {
      error = "opcija --encoding prima utf-8, cp1250 ili latin1";
      return false;
    }
  } else if (name == "part") {
    if (value == "all") options.part = corpus_import::StoryPart::All;
    else if (value == "title") options.part = corpus_import::StoryPart::Title;
    else if (value == "body") options.part = corpus_import::StoryPart::Body;
    else {
      error = "opcija --part prima all, title ili body";
      return false;
    }
    // Recorded so RunImportCommand can refuse --part for formats other than reuters-sgml, even
    // when the value is the default "all".
    partGiven = true;
  } else if (name == "test-share") {
    const auto share = ParseShare(value);
    if (!share) {
      error = "opcija --test-share prima broj od 0 do manje od 1 (npr. 0.3)";
      return false;
    }
    options.testShare = *share;
  } else if (name == "seed") {
    // Parsing into an unsigned 64-bit value means a leading minus sign, trailing text or a number
    // above 2^64-1 fails.
    uint64_t seed = 0;
    const auto got = std::from_chars(value.data(), value.data() + value.size(), seed);
    if (got.ec != std::errc() || got.ptr != value.data() + value.size()) {
      error = "opcija --seed prima cijeli broj";
      return false;
    }
    options.seed = seed;
  } else if (name == "text-column") {
    options.textColumn = value;
  } else if (name == "label-column") {
    options.labelColumn = value;
  } else if (name == "label-separator") {
    options.labelSeparator = value;
  } else if (name == "split-column") {
    options.splitColumn = value;
  } else if (name == "leave-out") {
    if (!ParseLeaveOut(value, options.leaveOut)) {
      error = "opcija --leave-out prima brojeve dokumenata odvojene zarezima (npr. 1199,1200)";
      return false;
    }
  } else if (name == "list-skipped") {
    listAll = true;
  }
  return true;
}

// Croatian label per skip reason for the summary; the final return covers a value outside the
// listed enumerators.
const char* ReasonLabel(SkipReason reason) {
  switch (reason) {
    case SkipReason::InvalidEncoding:
      return "neispravno kodiranje";
    case SkipReason::EmptyText:
      return "prazan tekst";
    case SkipReason::NoCategory:
      return "bez kategorije";
    case SkipReason::BadCategoryName:
      return "neispravno ime kategorije";
    case SkipReason::Unreadable:
      return "ne\xC4\x8Ditljiva datoteka";
    case SkipReason::BadRow:
      return "pogre\xC5\xA1" "an broj polja";
    case SkipReason::UnterminatedQuote:
      return "nezatvoren navodnik";
    case SkipReason::BadSplitValue:
      return "neispravna vrijednost podjele";
    case SkipReason::NotInCategory:
      return "izvan mape kategorije";
    case SkipReason::LeftOut:
      return "izostavljen na zahtjev";
    case SkipReason::BadNumber:
      return "neispravan broj dokumenta";
  }
  return "";
}

// Prints the training file, then the test file, each with its path, document count and category
// count. Then comes the skip total and one line per reason, ordered by the enum's values because
// std::map sorts its keys. The replaced and dropped character counts follow, and the escaped-name
// count appears only when nonzero.
void PrintSummary(const ImportResult& result, std::FILE* out) {
  for (const auto* file : {&result.training, &result.test}) {
    std::fprintf(out, "%s: %d dokumenata, %d kategorija\n", file->path.string().c_str(), file->documents,
                 file->categories);
  }
  std::map<SkipReason, int> byReason;
  for (const auto& skipped : result.skipped) ++byReason[skipped.reason];
  std::fprintf(out, "Presko\xC4\x8D" "eno: %zu\n", result.skipped.size());
  for (const auto& [reason, count] : byReason) std::fprintf(out, "  %s: %d\n", ReasonLabel(reason), count);
  std::fprintf(out, "Zamijenjenih znakova (\"?\"): %lld\n", static_cast<long long>(result.replacedCharacters));
  std::fprintf(out, "Izostavljenih znakova: %lld\n", static_cast<long long>(result.droppedCharacters));
  if (result.escapedCategoryNames > 0) {
    std::fprintf(out, "Imena kategorija sa znakovima izvan kodne stranice 1250 (zapisani kao \\uXXXX): %d\n",
                 result.escapedCategoryNames);
  }
}

// Lists skipped documents on standard error: all of them with --list-skipped, otherwise at most
// 20, then a line with how many were left out. For example, 25 skipped documents print 20 lines
// and then a count of 5.
void PrintSkipped(const ImportResult& result, bool listAll, std::FILE* err) {
  constexpr size_t kShown = 20;
  const size_t shown = listAll ? result.skipped.size() : std::min(result.skipped.size(), kShown);
  for (size_t i = 0; i < shown; ++i) {
    std::fprintf(err, "Presko\xC4\x8D" "eno: %s\n", corpus_import::Describe(result.skipped[i]).c_str());
  }
  if (shown < result.skipped.size()) {
    std::fprintf(err, "... i jo\xC5\xA1 %zu presko\xC4\x8D" "enih (--list-skipped ih navodi sve)\n",
                 result.skipped.size() - shown);
  }
}

}  // namespace

// The order is fixed. Every option is validated before help is honoured, help returns before the
// positional checks, and the check against overwriting a source runs before anything is read or
// written.
int RunImportCommand(const std::vector<std::string>& args, std::FILE* out, std::FILE* err) {
  std::string error;
  const auto parsed = ParseGnuOptions(args, kImportSpecs, error);
  // Every argument error prints its message plus the usage line and gives kCliBadArguments.
  const auto bad = [&](const std::string& text) {
    std::fprintf(err, "sortilo-cli import: %s\n%s", text.c_str(), kImportUsage);
    return static_cast<int>(kCliBadArguments);
  };
  if (!parsed) return bad(error);
  ImportOptions options;
  bool listAll = false;
  bool partGiven = false;
  bool help = false;
  for (const auto& option : parsed->options) {
    // Help is only noted here, so a bad option later on the line still produces an error instead
    // of the help text.
    if (option.name == "help") help = true;
    if (!ApplyImportOption(option, options, listAll, partGiven, error)) return bad(error);
  }
  if (help) {
    std::fputs(kImportHelp, out);
    return kCliOk;
  }
  if (parsed->positional.empty()) return bad("nedostaje format (folders, csv, reuters-sgml ili smart)");
  const auto format = FormatNamed(parsed->positional.front());
  if (!format) return bad("nepoznat format " + parsed->positional.front() + " (folders, csv, reuters-sgml, smart)");
  options.format = *format;
  // Every positional argument after the format is a source path.
  for (size_t i = 1; i < parsed->positional.size(); ++i) options.sources.emplace_back(parsed->positional[i]);
  if (options.sources.empty()) return bad("nedostaje izvor");
  if (options.outputDir.empty()) return bad("nedostaje opcija --out MAPA");
  // The name becomes part of both output file names, so an empty name or one containing '/' is
  // refused.
  if (options.name.empty() || options.name.find('/') != std::string::npos) {
    return bad("opcija --name tra\xC5\xBEi neprazno ime bez znaka /");
  }
  if (partGiven && options.format != SourceFormat::ReutersSgml) return bad("opcija --part vrijedi samo za reuters-sgml");
  // The smart format needs exactly two sources, the collection and the relevance file, in that
  // order of use by the importer.
  if (options.format == SourceFormat::Smart && options.sources.size() != 2) {
    return bad("format smart tra\xC5\xBEi dvije datoteke: .ALL i .REL");
  }

  // A source among the files the import replaces.
  std::vector<SNamedFile> files;
  // Sources are listed as read and outputDir/<name>Training.txt and outputDir/<name>Test.txt as
  // written, the third field marking which. FileNamedTwiceRefused can then stop a run that names
  // one file in both roles.
  for (const auto& source : options.sources) files.push_back({source.string(), "izvor", false});
  for (const char* part : {"Training.txt", "Test.txt"}) {
    files.push_back({(options.outputDir / (options.name + part)).string(), "--out", true});
  }
  if (FileNamedTwiceRefused(files, err)) return kCliFileNamedTwice;

  const ImportResult result = corpus_import::ImportCorpus(options);
  // Skipped documents are reported even when the import fails, before the failure message.
  PrintSkipped(result, listAll, err);
  if (!result.ok) {
    std::fprintf(err, "sortilo-cli import: %s Ni\xC5\xA1ta nije zapisano.\n", result.error.c_str());
    // Each failure kind maps to an exit status; any kind not listed here becomes
    // kCliCorpusMissing.
    switch (result.failure) {
      case ImportFailure::BadOptions:
        return kCliBadArguments;
      case ImportFailure::NoDocuments:
        return kCliEmptyInput;
      case ImportFailure::Write:
        return kCliWriteFailed;
      default:
        return kCliCorpusMissing;
    }
  }
  // The summary is written to `out` only after a successful import.
  PrintSummary(result, out);
  FlushOut(out);
  return kCliOk;
}
