#include <gtest/gtest.h>

#include <cstring>
#include <string>
#include <vector>

#include "model/byte_io.h"
#include "model/json_line.h"
#include "model/model_file.h"
#include "model/sha256.h"
#include "model/trained_model.h"
#include "sound/sound_classifier.h"
#include "tests/model/model_test_support.h"
#include "tests/support/test_support.h"

namespace {

using model_testing::STrainedRun;
using model_testing::TrainAndClassify;

TEST(Sha256, KnownDigests) {
  EXPECT_EQ(CSha256::Hex(CSha256::Of("")), "e3b0c44298fc1c149afbf4c8996fb92427ae41e4649b934ca495991b7852b855");
  EXPECT_EQ(CSha256::Hex(CSha256::Of("abc")), "ba7816bf8f01cfea414140de5dae2223b00361a396177a9cb410ff61f20015ad");
  // Two blocks, fed in uneven pieces.
  const std::string text = "abcdbcdecdefdefgefghfghighijhijkijkljklmklmnlmnomnopnopq";
  CSha256 pieces;
  for (size_t at = 0; at < text.size(); at += 7) pieces.Update(std::string_view(text).substr(at, 7));
  EXPECT_EQ(CSha256::Hex(pieces.Finish()), "248d6a61d20638b8e5c026930c3e6039a33ce45964ff2167f6ecedd419db06c1");
  EXPECT_EQ(CSha256::Hex(CSha256::Of(std::string(1000000, 'a'))),
            "cdc76e5c9914fb9281a1c7e284d73e67f1809a48a497200e046d39ccc7112cd0");
}

// Every test record judged by the loaded model as by the run that trained
// it: the same category string, the same ranked scores.
void ExpectSameJudgements(const STrainedRun& run) {
  ASSERT_FALSE(run.bytes.empty());
  const SModelLoad load = DecodeModel(run.bytes);
  ASSERT_TRUE(load.Ok()) << load.detail;
  size_t differing = 0;
  for (size_t i = 0; i < run.texts.size(); ++i) {
    const SDocumentScores scores = load.model->Score(run.texts[i]);
    bool same = scores.decision == run.decisions[i] && scores.ranked.size() == run.scores[i].ranked.size();
    for (size_t j = 0; same && j < scores.ranked.size(); ++j) {
      same = scores.ranked[j].category == run.scores[i].ranked[j].category &&
             scores.ranked[j].score == run.scores[i].ranked[j].score;
    }
    if (!same && ++differing <= 3) ADD_FAILURE() << "record " << i << ": " << scores.decision << " / " << run.decisions[i];
  }
  EXPECT_EQ(differing, 0u) << "of " << run.texts.size();
}

struct SClassifierCase {
  bool knn;
  bool sound;
};

class ModelRoundTrip : public testing::TestWithParam<SClassifierCase> {};

TEST_P(ModelRoundTrip, DemoCorpus) {
  testing_support::CScopedWorkDir dir;
  testing_support::CopyDemoCorpus(dir.path());
  ExpectSameJudgements(TrainAndClassify(dir.path(), 0, GetParam().knn, GetParam().sound));
}

TEST_P(ModelRoundTrip, ReutersAndMedline) {
  SORTILO_REQUIRE_CORPORA();
  for (const int dataset : {0, 1}) {
    SCOPED_TRACE(dataset);
    ExpectSameJudgements(TrainAndClassify(testing_support::CorporaDir(), dataset, GetParam().knn, GetParam().sound));
  }
}

INSTANTIATE_TEST_SUITE_P(AllFour, ModelRoundTrip,
                         testing::Values(SClassifierCase{false, false}, SClassifierCase{true, false},
                                         SClassifierCase{false, true}, SClassifierCase{true, true}),
                         [](const testing::TestParamInfo<SClassifierCase>& info) {
                           return std::string(info.param.knn ? "Knn" : "Bayes") + (info.param.sound ? "Sound" : "Faithful");
                         });

// The sections of a model file: (tag, offset of its header, payload size).
struct SSectionAt {
  std::string tag;
  size_t header;
  size_t size;
};

std::vector<SSectionAt> Sections(const std::string& bytes) {
  std::vector<SSectionAt> sections;
  CByteReader in(std::string_view(bytes).substr(12, bytes.size() - 12 - 32));
  const uint32_t count = in.U32();
  size_t at = 16;
  for (uint32_t s = 0; s < count; ++s) {
    const std::string tag(in.Take(4));
    const uint64_t size = in.U64();
    in.Take(size);
    sections.push_back({tag, at, static_cast<size_t>(size)});
    at += 12 + static_cast<size_t>(size);
  }
  return sections;
}

// Puts a fresh checksum at the end: the file passes for undamaged, so the
// checks behind the checksum are reached.
std::string Rechecksummed(std::string bytes) {
  bytes.resize(bytes.size() - 32);
  const CSha256::Digest digest = CSha256::Of(bytes);
  bytes.append(reinterpret_cast<const char*>(digest.data()), digest.size());
  return bytes;
}

void PutU32(std::string& bytes, size_t at, uint32_t value) {
  for (int i = 0; i < 4; ++i) bytes[at + static_cast<size_t>(i)] = static_cast<char>((value >> (8 * i)) & 0xFF);
}

// The model file with the line of `key` taken out of its sound options, as a
// model written before that setting existed has it; checksummed anew.
std::string WithoutOptionLine(const std::string& good, const std::string& key) {
  std::string old;
  for (const auto& section : Sections(good)) {
    if (section.tag != "SNDS") continue;
    // The payload opens with the options text (u32 length, bytes).
    const size_t at = section.header + 12;
    uint32_t length = 0;
    std::memcpy(&length, good.data() + at, 4);
    std::string options = good.substr(at + 4, length);
    const size_t line = options.find(key);
    EXPECT_NE(line, std::string::npos) << key;
    if (line == std::string::npos) return {};
    options.erase(line, options.find('\n', line) + 1 - line);
    std::string payload = good.substr(at + 4 + length, section.size - 4 - length);
    CByteWriter writer;
    writer.Str(options);
    payload = writer.Bytes() + payload;
    CByteWriter header;
    header.U64(payload.size());
    old = good.substr(0, section.header + 4) + header.Bytes() + payload + good.substr(at + section.size);
  }
  return old.empty() ? old : Rechecksummed(old);
}

// A sound model written before a setting existed has no line for it among
// its options: it loads as it was trained. k-NN written before category
// centroids scores by the votes alone; naive Bayes written before
// standardised scores keeps its raw scores (its thresholds are for them).
TEST(ModelFile, SoundModelsWithoutNewerSettingsLoadAsBefore) {
  testing_support::CScopedWorkDir dir;
  testing_support::CopyDemoCorpus(dir.path());
  for (const bool knn : {true, false}) {
    const char* const key = knn ? "knn.centroid=" : "bayes.scores=";
    SCOPED_TRACE(key);
    const std::string old = WithoutOptionLine(TrainAndClassify(dir.path(), 0, knn, true).bytes, key);
    ASSERT_FALSE(old.empty());
    const SModelLoad load = DecodeModel(old);
    ASSERT_TRUE(load.Ok()) << load.detail;
    ASSERT_NE(load.model->sound, nullptr);
    if (knn) {
      EXPECT_EQ(load.model->sound->ChosenOptions().knnCentroid, 0);
      EXPECT_EQ(load.model->sound->Choice().find("centroid"), std::string::npos);
    } else {
      EXPECT_EQ(load.model->sound->ChosenOptions().bayesStandardise, SSoundOptions::Toggle::Off);
      EXPECT_EQ(load.model->sound->Choice().find("standardizirane"), std::string::npos);
    }
  }
}

// A sound model written before words could be runs of letters read its
// words as the faithful classifiers do: loaded, it still does, and decides
// every record and text as the run that trained it. A model of the letter
// rule keeps its rule.
TEST(ModelFile, SoundModelWithoutAWordRuleReadsItsWordsAsBefore) {
  testing_support::CScopedWorkDir dir;
  testing_support::WriteFile("MedlineTrainingK31.txt", testing_support::kCharmEmbersTraining);
  testing_support::WriteFile("MedlineTestK31.txt", testing_support::kCharmEmbersTest);
  testing_support::WriteFile("english.stop.txt", "i\r\n");
  SSoundOptions options;
  options.bayesModel = SSoundOptions::BayesModel::Multinomial;
  options.alpha = 1.0;
  options.bayesTfIdf = SSoundOptions::Toggle::Off;
  options.bayesMinOccurrences = 1;
  options.decision = SSoundOptions::Decision::Single;
  for (const EWordRule words : {EWordRule::Faithful, EWordRule::Letters}) {
    SCOPED_TRACE(WordRuleName(words));
    options.words = words;
    STrainedRun run = TrainAndClassify(dir.path(), 2, false, true, options);
    ASSERT_EQ(run.decisions.size(), 2u);
    EXPECT_EQ(run.decisions[0], words == EWordRule::Letters ? "vatra" : "kultura");
    ExpectSameJudgements(run);
    if (words == EWordRule::Letters) continue;
    run.bytes = WithoutOptionLine(run.bytes, "words=");
    ExpectSameJudgements(run);
    const SModelLoad load = DecodeModel(run.bytes);
    ASSERT_TRUE(load.Ok()) << load.detail;
    EXPECT_EQ(load.model->sound->ChosenOptions().words, EWordRule::Faithful);
  }
}

// A naive Bayes model written before the idf could be left out weighed its
// tf-idf by it: loaded without that line, it still does, and judges every
// record as the run that trained it.
TEST(ModelFile, SoundBayesModelWithoutTheIdfSettingKeepsTheIdf) {
  testing_support::CScopedWorkDir dir;
  testing_support::CopyDemoCorpus(dir.path());
  SSoundOptions options;
  options.bayesModel = SSoundOptions::BayesModel::Complement;
  options.alpha = 0.3;
  options.bayesTfIdf = SSoundOptions::Toggle::On;
  options.bayesIdf = SSoundOptions::Toggle::On;
  options.bayesMinOccurrences = 1;
  STrainedRun run = TrainAndClassify(dir.path(), 2, false, true, options);
  run.bytes = WithoutOptionLine(run.bytes, "bayes.idf=");
  ASSERT_FALSE(run.bytes.empty());
  ExpectSameJudgements(run);
  const SModelLoad load = DecodeModel(run.bytes);
  ASSERT_TRUE(load.Ok()) << load.detail;
  EXPECT_EQ(load.model->sound->ChosenOptions().bayesIdf, SSoundOptions::Toggle::On);
  EXPECT_NE(load.model->sound->Choice().find("tf-idf"), std::string::npos);
}

// A k-NN model keeps the weights of its words: one of chi-square weights
// judges every record as the run that trained it; one written before the
// weights could be chosen (no "knn.weights=" line) weighs by the idf alone.
TEST(ModelFile, SoundKnnModelKeepsItsWordWeights) {
  testing_support::CScopedWorkDir dir;
  testing_support::CopyDemoCorpus(dir.path());
  SSoundOptions options;
  for (const auto weights : {SSoundOptions::Toggle::On, SSoundOptions::Toggle::Off}) {
    SCOPED_TRACE(KnnWeightsName(weights));
    options.knnChiWeights = weights;
    STrainedRun run = TrainAndClassify(dir.path(), 0, true, true, options);
    ExpectSameJudgements(run);
    const SModelLoad load = DecodeModel(run.bytes);
    ASSERT_TRUE(load.Ok()) << load.detail;
    EXPECT_EQ(load.model->sound->ChosenOptions().knnChiWeights, weights);
    EXPECT_EQ(load.model->sound->Choice().find("ln(1 + hi-kvadrat)") != std::string::npos, weights == SSoundOptions::Toggle::On);
    if (weights == SSoundOptions::Toggle::On) continue;
    run.bytes = WithoutOptionLine(run.bytes, "knn.weights=");
    ASSERT_FALSE(run.bytes.empty());
    ExpectSameJudgements(run);
    EXPECT_EQ(DecodeModel(run.bytes).model->sound->ChosenOptions().knnChiWeights, SSoundOptions::Toggle::Off);
  }
}

// A k-NN model of word pairs judges every test record with them, as the run
// that trained it; one written before pairs existed (no "word-pairs=" line)
// loads without them and decides as before.
TEST(ModelFile, SoundModelKeepsItsWordPairs) {
  testing_support::CScopedWorkDir dir;
  testing_support::CopyDemoCorpus(dir.path());
  SSoundOptions options;
  for (const auto pairs : {SSoundOptions::Toggle::On, SSoundOptions::Toggle::Off}) {
    SCOPED_TRACE(WordPairsName(pairs));
    options.wordPairs = pairs;
    STrainedRun run = TrainAndClassify(dir.path(), 0, true, true, options);
    ExpectSameJudgements(run);
    const SModelLoad load = DecodeModel(run.bytes);
    ASSERT_TRUE(load.Ok()) << load.detail;
    const CTermVocabulary& vocabulary = load.model->sound->Vocabulary();
    EXPECT_EQ(vocabulary.size() > vocabulary.WordTerms(), pairs == SSoundOptions::Toggle::On);
    if (pairs == SSoundOptions::Toggle::On) continue;
    run.bytes = WithoutOptionLine(run.bytes, "word-pairs=");
    ExpectSameJudgements(run);
    EXPECT_EQ(DecodeModel(run.bytes).model->sound->ChosenOptions().wordPairs, SSoundOptions::Toggle::Off);
  }
}

TEST(ModelFile, DamagedFilesAreRefusedSayingWhy) {
  testing_support::CScopedWorkDir dir;
  testing_support::CopyDemoCorpus(dir.path());
  for (const bool knn : {false, true}) {
    SCOPED_TRACE(knn ? "k-NN" : "naive Bayes");
    const std::string good = TrainAndClassify(dir.path(), 0, knn, false).bytes;
    ASSERT_TRUE(DecodeModel(good).Ok());
    const std::vector<SSectionAt> sections = Sections(good);
    ASSERT_GE(sections.size(), 4u);

    struct Case {
      std::string name;
      std::string bytes;
      EModelError expected;
    };
    std::vector<Case> cases;
    // Cut inside the header, at every section's header and in the middle
    // of its payload, and just before the checksum.
    cases.push_back({"empty", "", EModelError::Truncated});
    cases.push_back({"signature only", good.substr(0, 8), EModelError::Truncated});
    for (const auto& section : sections) {
      cases.push_back({"cut at " + section.tag, good.substr(0, section.header + 6), EModelError::Truncated});
      cases.push_back({"cut in " + section.tag, good.substr(0, section.header + 12 + section.size / 2),
                       EModelError::Truncated});
    }
    cases.push_back({"checksum cut", good.substr(0, good.size() - 5), EModelError::Truncated});
    // One flipped byte in each section's payload and in the checksum.
    for (const auto& section : sections) {
      std::string flipped = good;
      flipped[section.header + 12 + section.size / 2] ^= 0x10;
      cases.push_back({"flip in " + section.tag, flipped, EModelError::Damaged});
    }
    std::string flippedSum = good;
    flippedSum.back() ^= 1;
    cases.push_back({"flip in checksum", flippedSum, EModelError::Damaged});
    std::string wrongSignature = good;
    wrongSignature[1] = 'X';
    cases.push_back({"signature", wrongSignature, EModelError::NotAModel});
    cases.push_back({"text file", ".I 1\r\n.C\r\nearn\r\n", EModelError::NotAModel});
    std::string newer = good;
    PutU32(newer, 8, kModelFormatVersion + 1);
    cases.push_back({"newer version", newer, EModelError::NewerVersion});
    // Declared sizes far beyond the file: a section length, and with a
    // fresh checksum element counts of every section.
    std::string hugeSection = good;
    hugeSection[sections.back().header + 4 + 7] = 0x7F;
    cases.push_back({"huge section", hugeSection, EModelError::Truncated});
    for (const auto& section : sections) {
      if (section.tag == "INFO") continue;
      std::string huge = good;
      // SETS declares its stop words after 13 bytes and 3 strings... the
      // other sections start with their count.
      const size_t countAt = section.header + 12 + (section.tag == "SETS" ? 13 + 4 : 0);
      if (section.tag == "SETS") {
        uint32_t optionsLength = 0;
        std::memcpy(&optionsLength, good.data() + section.header + 12 + 13, 4);
        PutU32(huge, countAt + optionsLength, 0xFFFFFFFFu);
      } else {
        PutU32(huge, countAt, 0xFFFFFFFFu);
      }
      cases.push_back({"huge count in " + section.tag, Rechecksummed(huge), EModelError::Inconsistent});
    }
    // A category index past the list, behind a valid checksum.
    if (!knn) {
      const SSectionAt& words = sections.back();
      std::string bytes = good;
      CByteReader in(std::string_view(good).substr(words.header + 12));
      in.U32();
      const uint32_t length = in.U32();
      PutU32(bytes, words.header + 12 + 4 + 4 + length + 4, 1000000);
      cases.push_back({"unknown category", Rechecksummed(bytes), EModelError::Inconsistent});
    }

    for (const auto& c : cases) {
      SCOPED_TRACE(c.name);
      const SModelLoad load = DecodeModel(c.bytes);
      EXPECT_FALSE(load.Ok());
      EXPECT_EQ(load.error, c.expected) << load.detail;
      EXPECT_FALSE(ModelErrorMessage("m.model", load).empty());
    }
  }
}

TEST(JsonDocumentLine, ParsesTheDocumentsAndNamesTheFault) {
  struct Case {
    std::string line;
    bool ok;
    std::string id;
    std::string text;
  };
  const std::vector<Case> cases = {
      {R"({"id": "a1", "text": "Oil \u010De\u0161\u0107i\n"})", true, R"("a1")", "Oil \xC4\x8D" "e\xC5\xA1\xC4\x87i\n"},
      {R"( {"text":"x","meta":{"a":[1,2,{"b":null}],"c":true},"id":-12.5e3} )", true, "-12.5e3", "x"},
      {R"({"id":"\"q\"","text":"\ud83d\ude00"})", true, R"("\"q\"")", "\xF0\x9F\x98\x80"},
      {R"({"id":1})", false, "", ""},
      {R"({"text":"x"})", false, "", ""},
      {R"({"id":1,"text":5})", false, "", ""},
      {R"({"id":[1],"text":"x"})", false, "", ""},
      {R"({"id":1,"text":"x"} x)", false, "", ""},
      {R"({"id":1,"text":"x)", false, "", ""},
      {R"({"id":1,"id":2,"text":"x"})", false, "", ""},
      {R"({"id":01,"text":"x"})", false, "", ""},
      {R"({"id":1,"text":"\ud800"})", false, "", ""},
      {"{\"id\":1,\"text\":\"a\x01\"}", false, "", ""},
      {"{\"id\":1,\"text\":\"\xC3\x28\"}", false, "", ""},
      {"{\"id\":1,\"text\":\"\xED\xA0\x80\"}", false, "", ""},
      {std::string(100, '[') + std::string(100, ']'), false, "", ""},
      {R"({"id":1,"x":)" + std::string(100, '[') + std::string(100, ']') + R"(,"text":"x"})", false, "", ""},
      {"", false, "", ""},
      {"[1,2]", false, "", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.line);
    SJsonDocument document;
    std::string error;
    EXPECT_EQ(ParseJsonDocument(c.line, document, error), c.ok) << error;
    if (c.ok) {
      EXPECT_EQ(document.id, c.id);
      EXPECT_EQ(document.text, c.text);
    } else {
      EXPECT_FALSE(error.empty());
    }
  }
  std::string out;
  AppendJsonString(out, "a\"b\\c\n\x01\xC4\x8D");
  EXPECT_EQ(out, "\"a\\\"b\\\\c\\n\\u0001\xC4\x8D\"");
}

}  // namespace
