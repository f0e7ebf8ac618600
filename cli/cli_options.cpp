/*
 * Turns a run command's arguments into a CliOptions value and holds that command's usage and help
 * texts. ParseCliOptions passes the arguments and the kRunSpecs table to ParseGnuOptions and
 * rejects any positional argument. It then hands each parsed option, in command-line order, to
 * ApplyRunOption, which checks that one value and stores it, or passes names it does not know to
 * ParseSoundFlag. Rules that span several options are checked only after every option is applied,
 * by CheckRunOptions: the k range, which depends on the variant, and how --train, --test, --name
 * and --dataset combine. These checks are skipped when help or version is requested.
 */
#include "cli/cli_options.h"

#include <limits>

#include "evaluation/report_files.h"

// One-line usage text that points to --help. Non-ASCII characters are written as hex escapes, so
// the source itself stays ASCII.
const char* const kCliUsage =
    "Upotreba: sortilo-cli [OPCIJE]   (sortilo-cli --help za pomo\xC4\x87)\n";

// Full help text. Where a hex escape is followed by a letter that is also a hex digit, the literal
// is split, as in "\xC4\x8D" "e". A hex escape consumes every hex digit after it and would
// otherwise swallow the letter; the compiler joins adjacent literals back together. The options,
// ranges and defaults listed here must stay in step with kRunSpecs, ApplyRunOption and
// CheckRunOptions.
const char* const kCliHelp =
    "Upotreba: sortilo-cli [OPCIJE]\n"
    "          sortilo-cli NAREDBA [OPCIJE] ...   (sortilo-cli NAREDBA --help za pojedinosti)\n"
    "\n"
    "U\xC4\x8Di naivni Bayesov ili k-NN klasifikator na datoteci za u\xC4\x8D" "enje odabranog\n"
    "korpusa, klasificira njegovu datoteku za testiranje i ispisuje sa\xC5\xBE" "etak na\n"
    "standardni izlaz. Poruke i napredak idu na standardni izlaz za pogre\xC5\xA1ke.\n"
    "Polazi od postavki iz \"postavke.data\" u radnoj mapi, ako je ima, ina\xC4\x8D" "e od\n"
    "zadanih vrijednosti; svaka opcija nadja\xC4\x8D" "ava svoju postavku. Vrijednost iz\n"
    "\"postavke.data\" izvan raspona zamjenjuje se najbli\xC5\xBEom dopu\xC5\xA1tenom (nepoznati\n"
    "korpus zadanim) uz jedan redak upozorenja.\n"
    "\n"
    "Opcije vrijednosti pi\xC5\xA1u se kao --k 3 ili --k=3; dovoljan je jednozna\xC4\x8D" "an\n"
    "po\xC4\x8D" "etak imena opcije.\n"
    "\n"
    "Korpus:\n"
    "  -C, --directory MAPA    radi u mapi MAPA (korpusi, stop rije\xC4\x8Di, postavke i\n"
    "                          izlazne datoteke su ondje)\n"
    "  --dataset N             imenovani korpus: 0 Reuters (ReutersTraining.txt,\n"
    "                          ReutersTest.txt), 1 Medline (MedlineTraining.txt,\n"
    "                          MedlineTest.txt), 2 Medline bez K31\n"
    "                          (MedlineTrainingK31.txt, MedlineTestK31.txt);\n"
    "                          zadano 2\n"
    "  --train DATOTEKA        vlastiti korpus: datoteka za u\xC4\x8D" "enje (uz --test)\n"
    "  --test DATOTEKA         vlastiti korpus: datoteka za testiranje (uz --train)\n"
    "  --name IME              ime vlastitog korpusa u sa\xC5\xBE" "etku i datotekama; zadano\n"
    "                          ime datoteke za u\xC4\x8D" "enje bez nastavka\n"
    "\n"
    "Rije\xC4\x8Di:\n"
    "  --rule length|stopwords pravilo parsera: odbaci rije\xC4\x8Di ne dulje od najmanje\n"
    "                          duljine, ili rije\xC4\x8Di s popisa stop rije\xC4\x8Di; zadano\n"
    "                          stopwords (popis \"english.stop.txt\" ili datoteka\n"
    "                          navedena u postavkama)\n"
    "  --min-word-length N     najmanja duljina rije\xC4\x8Di za pravilo length, 2 do 10;\n"
    "                          zadano 4\n"
    "  --min-occurrences N     najmanji broj pojavljivanja rije\xC4\x8Di, 1 do 7; zadano 3\n"
    "\n"
    "Klasifikator:\n"
    "  --algorithm nb|knn      naivni Bayes (nb, zadano) ili k najbli\xC5\xBEih susjeda\n"
    "  --k N                   broj susjeda za k-NN, 1 do 15 (pobolj\xC5\xA1" "ana ina\xC4\x8Dica:\n"
    "                          1 do 1000); zadano 3\n"
    "  --knn-plain             k-NN uspore\xC4\x91uje svaki testni dokument sa svakim\n"
    "                          vektorom za u\xC4\x8D" "enje (referentna pretraga; isti\n"
    "                          rezultati, sporije)\n"
    "\n"
    "Izlaz:\n"
    "  --write-learned         zapi\xC5\xA1i datoteku nau\xC4\x8D" "enih podataka\n"
    "                          (NauceniPodaciDijagnostikaNB.txt ili\n"
    "                          NauceniPodaciDijagnostikaKNN.txt)\n"
    "  --write-results         zapi\xC5\xA1i \"Rezultati.txt\"\n"
    "  --time                  izmjeri trajanje u\xC4\x8D" "enja i klasifikacije u satima,\n"
    "                          minutama i sekundama, kao prozori programa\n"
    "  --save-settings         prije rada spremi postavke u \"postavke.data\"\n"
    "                          (83 bajta)\n"
    "  --report DATOTEKA       zapi\xC5\xA1i potpunu procjenu: po kategoriji podr\xC5\xA1ka, TP,\n"
    "                          FP, FN, preciznost, odaziv i F1, mikro i makro\n"
    "                          prosjeci, matrica zabune; CSV ili JSON po nastavku\n"
    "                          .csv ili .json (UTF-8, stupci u docs/reports.md)\n"
    "  --predictions DATOTEKA  zapi\xC5\xA1i CSV s retkom po testnom dokumentu:\n"
    "                          number,true,decided (UTF-8; imena spojena s \";\")\n"
    "  --allow-empty           radi i bez stop rije\xC4\x8Di (kad datoteka stop rije\xC4\x8Di\n"
    "                          nedostaje) i na korpusu bez ijednog zapisa\n"
    "\n"
    "Ina\xC4\x8Dice klasifikatora:\n"
    "  --variant faithful|sound\n"
    "                          faithful (zadano): izvorna ina\xC4\x8Dica, klasifikatori\n"
    "                          kakvi su uvijek bili; sound: pobolj\xC5\xA1" "ana ina\xC4\x8Dica,\n"
    "                          naivni Bayes u logaritmima i k-NN s kosinusnom\n"
    "                          sli\xC4\x8Dno\xC5\xA1\xC4\x87u. Njezine opcije \xC4\x8Ditaju se iz\n"
    "                          \"postavke-varijante.ini\" ako postoji (--save-settings\n"
    "                          ga zapisuje), ina\xC4\x8D" "e vrijede zadane: pravilo\n"
    "                          stopwords, a postavke naivnog Bayesa (model, alfa,\n"
    "                          tf-idf, najmanji broj pojavljivanja), k-NN (k, glas,\n"
    "                          rije\xC4\x8Di) i odluku bira unakrsna provjera samo na\n"
    "                          datoteci za u\xC4\x8D" "enje (auto); --rule, --min-word-length,\n"
    "                          --min-occurrences i --k ih nadja\xC4\x8D" "avaju kad su zadani.\n"
    "                          Sa\xC5\xBE" "etak broji parove (dokument, kategorija), imenuje\n"
    "                          odabrane postavke i odluku i dodaje mikro F1 unakrsne\n"
    "                          provjere.\n"
    "  --bayes-model auto|one-vs-rest|complement|multinomial\n"
    "                          model naivnog Bayesa pobolj\xC5\xA1" "ane ina\xC4\x8Dice: jedan protiv\n"
    "                          ostalih, komplementarni ili multinomni; zadano auto\n"
    "                          (bira unakrsna provjera)\n"
    "  --alpha auto|X          Lidstoneovo izgla\xC4\x91ivanje, X > 0; zadano auto (0.01,\n"
    "                          0.03, 0.1, 0.3 ili 1)\n"
    "  --tfidf, --no-tfidf     ln(1 + tf) * idf, normirano na duljinu, u naivnom\n"
    "                          Bayesu, ili broj pojavljivanja; bez njih bira\n"
    "                          unakrsna provjera\n"
    "  --bayes-idf auto|on|off\n"
    "                          tf-idf naivnog Bayesa s idf (on) ili samo ln(1 + tf)\n"
    "                          normiran na duljinu (off: idf iz malog skupa za\n"
    "                          u\xC4\x8D" "enje zna biti nepouzdan); zadano auto (bira\n"
    "                          unakrsna provjera)\n"
    "  --bayes-scores auto|raw|standardised\n"
    "                          ocjene naivnog Bayesa: raw logaritmi vjerojatnosti;\n"
    "                          standardised za svaki dokument umanjene za svoj\n"
    "                          prosjek po kategorijama i podijeljene sa svojim\n"
    "                          standardnim odstupanjem, pa prag zna\xC4\x8Di isto za kratak\n"
    "                          i dug dokument; zadano auto (unakrsna provjera bira\n"
    "                          kad odluku daju pragovi, ina\xC4\x8D" "e raw)\n"
    "  --sublinear-tf, --no-sublinear-tf\n"
    "                          1 + ln(tf) umjesto tf u k-NN; zadano uklju\xC4\x8D" "eno\n"
    "  --knn-vote auto|similarity|squared\n"
    "                          glas svakog od k susjeda: njegova sli\xC4\x8Dnost ili njezin\n"
    "                          kvadrat; zadano auto\n"
    "  --decision auto|multi|single\n"
    "                          multi: svaka kategorija \xC4\x8Dija ocjena dosegne njezin\n"
    "                          prag, nau\xC4\x8D" "en unakrsnom provjerom na datoteci za\n"
    "                          u\xC4\x8D" "enje, i barem najbolja; single: samo najbolja;\n"
    "                          auto (zadano): multi ako neki dokument za u\xC4\x8D" "enje ima\n"
    "                          vi\xC5\xA1" "e kategorija, ina\xC4\x8D" "e single\n"
    "  --folds N               broj preklopa unakrsne provjere, 2 do 20; zadano 5\n"
    "  --words spaced|letters|faithful\n"
    "                          rije\xC4\x8Di pobolj\xC5\xA1" "ane ina\xC4\x8Dice: spaced (zadano)\n"
    "                          dijeli na razmacima i s rubova skida sve osim slova\n"
    "                          kodne stranice 1250 i znamenki (od \"no\xC4\x87,\" ostaje\n"
    "                          \"no\xC4\x87\"); faithful kao izvorna ina\xC4\x8Dica (a-z i 0-9\n"
    "                          izme\xC4\x91u razmaka, od \"no\xC4\x87,\" ostaje \"no\");\n"
    "                          letters nizovi slova kodne stranice 1250 (i \xC5\xA1, \xC4\x91,\n"
    "                          \xC4\x8D, \xC4\x87, \xC5\xBE) i znamenki, a svaki drugi znak osim\n"
    "                          apostrofa izme\xC4\x91u dva slova ih dijeli\n"
    "  --word-pairs auto|yes|no\n"
    "                          parovi rije\xC4\x8Di: dvije susjedne rije\xC4\x8Di dokumenta\n"
    "                          (nakon izbacivanja stop rije\xC4\x8Di) i kao jedan pojam,\n"
    "                          ako se u datoteci za u\xC4\x8D" "enje pojave barem dvaput;\n"
    "                          auto (zadano): za k-NN bira unakrsna provjera kad\n"
    "                          dokumenti za u\xC4\x8D" "enje u prosjeku imaju najvi\xC5\xA1" "e 20\n"
    "                          rije\xC4\x8Di (naslovi), naivni Bayes ih ne koristi\n"
    "  --knn-features auto|all|N\n"
    "                          rije\xC4\x8Di u vektorima k-NN: all sve; N samo N rije\xC4\x8Di\n"
    "                          najja\xC4\x8D" "e vezanih uz neku kategoriju (hi-kvadrat na\n"
    "                          skupu za u\xC4\x8D" "enje); auto (zadano): unakrsna provjera\n"
    "                          bira izme\xC4\x91u svih, 5000 i 10000 najboljih\n"
    "  --knn-centroid auto|X   udio centroida kategorije u ocjeni k-NN, od 0 do 1:\n"
    "                          ocjena je (1 - X) puta udio glasova susjeda plus X\n"
    "                          puta kosinusna sli\xC4\x8Dnost dokumenta i centroida\n"
    "                          (zbroja vektora dokumenata kategorije); 0 samo\n"
    "                          glasovi; zadano auto (0, 0.5, 0.75 ili 0.9)\n"
    "  --knn-weights auto|idf|idf-chi\n"
    "                          te\xC5\xBEine rije\xC4\x8Di u vektorima k-NN: idf; idf-chi idf\n"
    "                          puta ln(1 + hi-kvadrat rije\xC4\x8Di uz kategoriju s kojom\n"
    "                          je najja\xC4\x8D" "e vezana), pa rije\xC4\x8Di tipi\xC4\x8Dne za neku\n"
    "                          kategoriju vi\xC5\xA1" "e te\xC5\xBE" "e; zadano auto (bira unakrsna\n"
    "                          provjera)\n"
    "  --knn-centroid-scale auto|on|off\n"
    "                          on: kosinusna sli\xC4\x8Dnost s centroidom svake kategorije\n"
    "                          pomno\xC5\xBE" "ena je drugim korijenom omjera prosje\xC4\x8Dne\n"
    "                          bliskosti dokumenata njihovim centroidima i te\n"
    "                          bliskosti za tu kategoriju (na dokumentima za\n"
    "                          u\xC4\x8D" "enje, svaki prema centroidu ostalih), pa mala\n"
    "                          kategorija vrlo sli\xC4\x8Dnih dokumenata ne privla\xC4\x8Di\n"
    "                          sve \xC5\xA1to s njom dijeli koju rije\xC4\x8D; zadano auto\n"
    "                          (bira unakrsna provjera)\n"
    "  --threads N             pobolj\xC5\xA1" "ana ina\xC4\x8Dica radi na najvi\xC5\xA1" "e N dretvi, 1 do\n"
    "                          256; zadano onoliko koliko ra\xC4\x8Dunalo ima jezgri\n"
    "                          (rezultati su isti za svaki N)\n"
    "Bez --min-occurrences naivni Bayes bira 1, 2, 3 ili 5 pojavljivanja, bez --k k-NN\n"
    "bira k od 5, 10, 20, 30, 45 i 60.\n"
    "\n"
    "Ostalo:\n"
    "  -h, --help              ova pomo\xC4\x87\n"
    "  --version               ina\xC4\x8Dica programa\n"
    "\n"
    "Izlazne datoteke pi\xC5\xA1u se u privremenu datoteku u istoj mapi i zamjenjuju\n"
    "staru tek kad su potpune. Ako korpus nije mogu\xC4\x87" "e pro\xC4\x8Ditati, ne pi\xC5\xA1" "e se\n"
    "nijedna izlazna datoteka. \xC4\x8Citaju se samo obi\xC4\x8Dne datoteke: korpus do 2 GiB,\n"
    "popis stop rije\xC4\x8Di i postavke do 64 MiB.\n"
    "\n"
    "Izlazni status:\n"
    "  0  uspjeh\n"
    "  1  neispravni argumenti\n"
    "  2  datoteku korpusa nije mogu\xC4\x87" "e pro\xC4\x8Ditati (ne postoji, nije obi\xC4\x8Dna\n"
    "     datoteka, prevelika je ili ne\xC4\x8Ditljiva), ili je jedna datoteka navedena\n"
    "     kao dva izlaza ili kao izlaz i ulaz (tada se ni\xC5\xA1ta ne pi\xC5\xA1" "e)\n"
    "  3  izlaznu datoteku nije mogu\xC4\x87" "e zapisati\n"
    "  4  nema stop rije\xC4\x8Di ili korpus nema nijednog zapisa (bez --allow-empty)\n"
    "  5  nema dovoljno memorije\n"
    "  7  standardni izlaz nije mogu\xC4\x87" "e zapisati (pun disk, zatvoren izlaz)\n";

namespace {

// Each entry gives the long name, a one-letter short form (0 for none) and whether the option
// takes a value. Only directory (-C) and help (-h) have short forms. Every name needs a branch in
// ApplyRunOption or must be taken by ParseSoundFlag. Otherwise ApplyRunOption returns NotMine and
// ParseCliOptions fails on that option.
constexpr SOptionSpec kRunSpecs[] = {
    {"directory", 'C', true},       {"algorithm", 0, true},
    {"dataset", 0, true},           {"rule", 0, true},
    {"min-word-length", 0, true},   {"min-occurrences", 0, true},
    {"k", 0, true},                 {"train", 0, true},
    {"test", 0, true},              {"name", 0, true},
    {"write-learned", 0, false},    {"write-results", 0, false},
    {"time", 0, false},             {"save-settings", 0, false},
    {"knn-plain", 0, false},        {"allow-empty", 0, false},
    {"help", 'h', false},           {"version", 0, false},
    {"report", 0, true},            {"predictions", 0, true},
    {"variant", 0, true},           {"bayes-model", 0, true},
    {"alpha", 0, true},             {"tfidf", 0, false},
    {"no-tfidf", 0, false},         {"sublinear-tf", 0, false},
    {"no-sublinear-tf", 0, false},  {"decision", 0, true},
    {"folds", 0, true},             {"knn-features", 0, true},
    {"knn-vote", 0, true},          {"knn-centroid", 0, true},
    {"bayes-scores", 0, true},      {"words", 0, true},
    {"word-pairs", 0, true},        {"bayes-idf", 0, true},
    {"threads", 0, true},           {"knn-weights", 0, true},
    {"knn-centroid-scale", 0, true},
};

}  // namespace

// The array has static storage duration, so the returned span stays valid for the whole run.
std::span<const SOptionSpec> RunOptionSpecs() { return kRunSpecs; }

// Returns Applied once the value is stored, Invalid with error set when the value is rejected, and
// NotMine when neither this function nor ParseSoundFlag knows the name. Each branch simply
// assigns, so a repeated option keeps its last value: "--k 3 --k 5" leaves k at 5.
EOptionUse ApplyRunOption(const SParsedOption& option, CliOptions& options, std::string& error) {
  const std::string_view name = option.name;
  const std::string& value = option.value;
  // Parses the value as an integer within [lowest, highest]. On failure the target is left empty,
  // and the error names the option and its bounds. For example, "--dataset 3" makes
  // ParseIntInRange("3", 0, 2) fail, giving "opcija --dataset prima broj od 0 do 2".
  const auto number = [&](std::optional<int>& target, int lowest, int highest) {
    target = ParseIntInRange(value, lowest, highest);
    if (!target) {
      error = "opcija --" + std::string(name) + " prima broj od " + std::to_string(lowest) + " do " +
              std::to_string(highest);
      return EOptionUse::Invalid;
    }
    return EOptionUse::Applied;
  };
  // Stored as given. An empty value is rejected by the check after the branches.
  if (name == "directory") {
    options.directory = value;
  } else if (name == "algorithm") {
    // Only the exact strings "nb" and "knn" are accepted; anything else, including a different
    // letter case, is Invalid.
    if (value == "nb") options.knn = false;
    else if (value == "knn") options.knn = true;
    else {
      error = "opcija --algorithm prima nb ili knn";
      return EOptionUse::Invalid;
    }
  } else if (name == "dataset") {
    // Only the range 0 to 2 is checked here. Whether --dataset may be combined with --train is
    // decided in CheckRunOptions.
    return number(options.dataset, 0, 2);
  } else if (name == "rule") {
    // "length" turns off stop words and "stopwords" turns them on; any other value is rejected.
    if (value == "length") options.useStopWords = false;
    else if (value == "stopwords") options.useStopWords = true;
    else {
      error = "opcija --rule prima length ili stopwords";
      return EOptionUse::Invalid;
    }
  } else if (name == "min-word-length") {
    // The bounds 2 to 10 here, and 1 to 7 for min-occurrences below, are the ranges the help text
    // states.
    return number(options.minWordLength, 2, 10);
  } else if (name == "min-occurrences") {
    return number(options.minOccurrences, 1, 7);
  } else if (name == "k") {
    // Its range depends on the variant, which a later option may choose:
    // CheckKRange checks it with the whole set.
    options.k = ParseIntInRange(value, std::numeric_limits<int>::min(), std::numeric_limits<int>::max());
    // Only a value that is not an integer fails here, because the full int range is allowed. "--k
    // 0" and "--k 500" pass this step and are judged by CheckKRange. The message uses the variant
    // chosen by the options applied so far.
    if (!options.k) {
      error = KRangeText(options.sound.sound, false);
      return EOptionUse::Invalid;
    }
  } else if (name == "train") {
    // The train, test and name paths are stored as given. Pairing and emptiness are checked after
    // the branches and in CheckRunOptions.
    options.trainFile = value;
  } else if (name == "test") {
    options.testFile = value;
  } else if (name == "name") {
    options.name = value;
  } else if (name == "write-learned") {
    // Switches that take no value only set their field to true, so giving one twice changes
    // nothing.
    options.writeLearned = true;
  } else if (name == "write-results") {
    options.writeResults = true;
  } else if (name == "time") {
    options.time = true;
  } else if (name == "save-settings") {
    options.saveSettings = true;
  } else if (name == "knn-plain") {
    options.knnPlain = true;
  } else if (name == "allow-empty") {
    options.allowEmpty = true;
  } else if (name == "report") {
    // The file extension is checked through ReportFormatFor before the path is stored, so
    // reportPath only ever holds a name that ReportFormatFor accepts.
    if (!ReportFormatFor(value)) {
      error = "opcija --report prima ime datoteke s nastavkom .csv ili .json";
      return EOptionUse::Invalid;
    }
    options.reportPath = value;
  } else if (name == "predictions") {
    // Any name is stored here. An empty one is rejected by the check after the branches.
    options.predictionsPath = value;
  } else if (name == "threads") {
    // 1 to 256 threads, the range the help text gives for the sound variant.
    return number(options.threads, 1, 256);
  } else if (name == "help") {
    // help and version only set flags. ParseCliOptions returns straight after applying all options
    // when either is set, skipping the cross-option checks.
    options.help = true;
  } else if (name == "version") {
    options.version = true;
  } else {
    // ParseSoundFlag may fill options.sound and error. Taken becomes Applied, Bad becomes Invalid,
    // and NotMine falls through to NotMine. Every path in this branch returns, so options handled
    // here never reach the empty-value check below.
    switch (ParseSoundFlag(name, value, options.sound, error)) {
      case SoundFlagResult::Taken:
        return EOptionUse::Applied;
      case SoundFlagResult::Bad:
        return EOptionUse::Invalid;
      case SoundFlagResult::NotMine:
        break;
    }
    return EOptionUse::NotMine;
  }
  // Only options whose branch fell through reach this point, because the number branches return
  // early. Of those, only train, test, directory and predictions must be non-empty; name and
  // report are not checked here. The empty value has already been stored, but on Invalid the
  // caller discards the whole CliOptions. For example, "--train=" stores "" and then fails with
  // "opcija --train tra\xC5\xBEi ime".
  if ((name == "train" || name == "test" || name == "directory" || name == "predictions") && value.empty()) {
    error = "opcija --" + std::string(name) + " tra\xC5\xBEi ime";
    return EOptionUse::Invalid;
  }
  return EOptionUse::Applied;
}

// range switches the wording between "raspon A-B (ili broj)" and "broj"; every call in this file
// passes false. The upper bounds 15 and 1000 are written out here and must agree with what
// KMaximum returns for each variant.
std::string KRangeText(bool sound, bool range) {
  // "opcija --k prima broj od 1 do 15 (izvorna inačica)", "... do 1000 (poboljšana inačica)"
  return std::string("opcija --k prima ") + (range ? "raspon A-B (ili broj)" : "broj") + " od 1 do " +
         (sound ? "1000 (pobolj\xC5\xA1" "ana ina\xC4\x8Dica)" : "15 (izvorna ina\xC4\x8Dica)");
}

// An unset k always passes. A set k must be at least 1 and at most KMaximum for the final variant,
// so "--k 0" fails under either variant. This runs only once every option is applied, so the
// variant chosen by a later --variant is the one used.
bool CheckKRange(const CliOptions& options, std::string& error) {
  if (!options.k || (*options.k >= 1 && *options.k <= KMaximum(options.sound.sound))) return true;
  error = KRangeText(options.sound.sound, false);
  return false;
}

// Checks run in a fixed order, and the first failure sets error and stops. The train/test test
// compares the two emptiness results, so it fails when exactly one is given. For example, "--train
// a.txt" alone gives true != false. The --name check relies on that pairing: a non-empty trainFile
// here also means testFile is non-empty. --dataset is rejected only when it holds a value and a
// training file is also given.
bool CheckRunOptions(const CliOptions& options, std::string& error) {
  if (!CheckKRange(options, error)) return false;
  if (options.trainFile.empty() != options.testFile.empty()) {
    error = "opcije --train i --test dolaze zajedno";
    return false;
  }
  if (!options.name.empty() && options.trainFile.empty()) {
    error = "opcija --name vrijedi samo uz --train i --test";
    return false;
  }
  if (options.dataset && !options.trainFile.empty()) {
    error = "opcija --dataset ne ide uz --train i --test";
    return false;
  }
  return true;
}

// Returns the options, or nullopt with error set. Only the first positional argument is named in
// the error. All options are applied before help or version short-circuit the checks. So "--help
// --k 99" returns options without a k error, but "--help --dataset 9" still fails, because
// ApplyRunOption rejects the value first.
std::optional<CliOptions> ParseCliOptions(const std::vector<std::string>& args, std::string& error) {
  const auto parsed = ParseGnuOptions(args, RunOptionSpecs(), error);
  if (!parsed) return std::nullopt;
  if (!parsed->positional.empty()) {
    error = "neo\xC4\x8D" "ekivan argument " + parsed->positional.front();
    return std::nullopt;
  }
  CliOptions options;
  for (const auto& option : parsed->options) {
    if (ApplyRunOption(option, options, error) != EOptionUse::Applied) return std::nullopt;
  }
  if (options.help || options.version) return options;
  if (!CheckRunOptions(options, error)) return std::nullopt;
  return options;
}
