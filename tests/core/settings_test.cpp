/*
 * Checks the binary settings record CPostavke: SerializeSettings and DeserializeSettings place
 * each field at a fixed byte offset, followed by a length-prefixed stop-word file name. Wide names
 * are converted to code page 1250, and a cut-off input keeps the fields read before the cut while
 * the switches and name change only on a complete read. LoadSettingsFile and SaveSettingsFile
 * report opened, truncated and created. The cp1250 helpers are checked for byte round trips and
 * for replacing invalid UTF-8 with question marks.
 */
#include <gtest/gtest.h>

#include <filesystem>
#include <string>
#include <vector>

#include "settings/codepage.h"
#include "settings/settings_file.h"
#include "tests/support/test_support.h"

namespace {

using testing_support::CScopedWorkDir;
using testing_support::ReadFile;
using testing_support::WriteFile;

// Turns the byte vector into a std::string so that substr and equality checks can be written
// directly.
std::string Bytes(const CPostavke& record) {
  const auto bytes = SerializeSettings(record);
  return std::string(bytes.begin(), bytes.end());
}

// The expected image of a default record is compared whole, so any change to a default value or to
// the layout fails here.
const unsigned char kDefaultFile[83] = {
    0x03, 0x00, 0x04, 0x00, 0x00, 0x00, 0x03, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00,  //
    0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00,  //
    0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x01, 0x00, 0x00, 0x00, 0x02, 0x00, 0x00, 0x00, 0x01, 0x00,  //
    0x00, 0x00, 0x10, 0x65, 0x6E, 0x67, 0x6C, 0x69, 0x73, 0x68, 0x2E, 0x73, 0x74, 0x6F, 0x70, 0x2E,  //
    0x74, 0x78, 0x74};

TEST(SettingsFile, DefaultsSaveAsTheKnown83Bytes) {
  EXPECT_EQ(Bytes(CPostavke()), std::string(reinterpret_cast<const char*>(kDefaultFile), sizeof kDefaultFile));
}

TEST(SettingsFile, EveryFieldSitsAtItsOffset) {
  CPostavke record;
  record.m_nK = -2;
  record.m_nMinWordLength = 0x01020304;
  record.m_nMinOccurrences = 7;
  record.m_bKnnTimeClassification = true;  // offset 10
  record.m_bNbShowResults = false;         // offset 54
  record.m_nDataset = -1;
  record.m_bUseStopWords = 0;
  const std::string b = Bytes(record);
  // k takes the first two bytes, so -2 appears as its little-endian two's complement. The word
  // length follows in four bytes, lowest first.
  EXPECT_EQ(b.substr(0, 2), std::string("\xFE\xFF", 2));
  EXPECT_EQ(b.substr(2, 4), std::string("\x04\x03\x02\x01", 4));
  EXPECT_EQ(b[10], '\x01');
  EXPECT_EQ(b[54], '\x00');
  EXPECT_EQ(b.substr(58, 4), std::string("\xFF\xFF\xFF\xFF", 4));
  CPostavke back;
  // The default name is cleared first, so the equality below proves the empty stored name was read
  // back and not kept from the defaults.
  back.m_strStopWordsFile.clear();
  ASSERT_TRUE(DeserializeSettings(b, back));
  EXPECT_EQ(back, record);
}

TEST(SettingsFile, StringLengthPrefixes) {
  const std::vector<std::pair<size_t, std::string>> cases = {
      {0, std::string("\x00", 1)},
      {254, std::string("\xFE", 1)},
      {255, std::string("\xFF\xFF\x00", 3)},
      {65533, std::string("\xFF\xFD\xFF", 3)},
      {65534, std::string("\xFF\xFF\xFF\xFE\xFF\x00\x00", 7)},
  };
  // The name always begins at offset 66. Its prefix grows from one byte at 254 to three bytes at
  // 255 and 65533, and to seven bytes at 65534.
  for (const auto& [length, prefix] : cases) {
    CPostavke record;
    record.m_strStopWordsFile.assign(length, 'x');
    const std::string b = Bytes(record);
    EXPECT_EQ(b.substr(66, prefix.size()), prefix) << length;
    // Nothing follows the name, so the size is the fixed part plus the prefix plus the characters.
    EXPECT_EQ(b.size(), 66 + prefix.size() + length);
    CPostavke back;
    ASSERT_TRUE(DeserializeSettings(b, back)) << length;
    EXPECT_EQ(back.m_strStopWordsFile.size(), length);
  }
}

TEST(SettingsFile, NonZeroSwitchesLoadAsSetAndSaveAsOne) {
  std::string b = Bytes(CPostavke());
  // The switches at offsets 10 and 14 are four bytes wide, and 2 and -1 must both load as true.
  b.replace(10, 4, std::string("\x02\x00\x00\x00", 4));
  b.replace(14, 4, std::string("\xFF\xFF\xFF\xFF", 4));
  // Bytes after a complete record are ignored and not an error.
  b += "trailing bytes";
  CPostavke record;
  ASSERT_TRUE(DeserializeSettings(b, record));
  EXPECT_TRUE(record.m_bKnnTimeClassification);
  EXPECT_TRUE(record.m_bNbTimeClassification);
  const std::string again = Bytes(record);
  // Saving again writes each set switch as 1, and the trailing bytes are not kept.
  EXPECT_EQ(again.size(), 83u);
  EXPECT_EQ(again.substr(10, 8), std::string("\x01\x00\x00\x00\x01\x00\x00\x00", 8));
}

TEST(SettingsFile, WideStringsAreConvertedToTheCodePage) {
  std::string b = Bytes(CPostavke()).substr(0, 66);
  // 0xFF, 0xFFFE: UTF-16 follows; 3 characters: 'š', 'a', '€'.
  b += std::string("\xFF\xFE\xFF\x03\x61\x01\x61\x00\xAC\x20", 10);
  CPostavke record;
  ASSERT_TRUE(DeserializeSettings(b, record));
  // Each UTF-16 character becomes one code page 1250 byte.
  EXPECT_EQ(record.m_strStopWordsFile, "\x9A" "a\x80");
}

TEST(SettingsFile, CutOffFilesKeepWhatWasRead) {
  CPostavke stored;
  stored.m_nK = 9;
  stored.m_nMinWordLength = 6;
  stored.m_nMinOccurrences = 5;
  stored.m_nDataset = 0;
  stored.m_bUseStopWords = 0;
  stored.m_bNbWriteLearnedDiag = true;
  stored.m_bNbShowLearned = false;
  stored.m_strStopWordsFile = "stop.txt";
  const std::string full = Bytes(stored);

  struct Case {
    const char* name;
    std::string bytes;
    bool ok;
  };
  // The prefix claims a huge length, but only three bytes follow, so the read must fail instead of
  // trying to reserve that length.
  std::string hugeLength = full.substr(0, 66) + std::string("\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 7) + "abc";
  const std::vector<Case> cases = {
      {"empty", "", false},
      {"one byte", full.substr(0, 1), false},
      {"inside the switches", full.substr(0, 20), false},
      {"inside the string", full.substr(0, full.size() - 2), false},
      {"claims a huge string", hugeLength, false},
      {"whole", full, true},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.name);
    // Each case starts from the defaults: k 3, occurrences 3, dataset 2, NbShowLearned true and
    // english.stop.txt.
    CPostavke record;  // defaults
    EXPECT_EQ(DeserializeSettings(c.bytes, record), c.ok);
    const size_t size = c.bytes.size();
    // A field is kept once all its bytes are present. k needs 2 bytes, occurrences 10 and the
    // dataset 62, so the 20-byte cut keeps 9 and 5 but leaves the dataset at 2.
    EXPECT_EQ(record.m_nK, size >= 2 ? 9 : 3);
    EXPECT_EQ(record.m_nMinOccurrences, size >= 10 ? 5 : 3);
    EXPECT_EQ(record.m_nDataset, size >= 62 ? 0 : 2);
    // The switches change only once the whole record was read.
    EXPECT_EQ(record.m_bNbWriteLearnedDiag, c.ok);
    EXPECT_EQ(record.m_bNbShowLearned, c.ok ? false : true);
    EXPECT_EQ(record.m_strStopWordsFile, c.ok ? "stop.txt" : "english.stop.txt");
  }
}

TEST(SettingsFile, LoadAndSaveOnDisk) {
  CScopedWorkDir dir;
  CPostavke record;
  // With no file, opened is false and the record is left as it is.
  EXPECT_FALSE(LoadSettingsFile(kSettingsFileName, record).opened);

  record.m_nK = 11;
  const SettingsSaveResult saved = SaveSettingsFile(kSettingsFileName, record);
  EXPECT_TRUE(saved.created);
  EXPECT_TRUE(saved.errorMessage.empty());
  CPostavke loaded;
  const SettingsLoadResult load = LoadSettingsFile(kSettingsFileName, loaded);
  EXPECT_TRUE(load.opened);
  EXPECT_FALSE(load.truncated);
  EXPECT_EQ(loaded, record);

  // A string that claims far more bytes than the file holds.
  WriteFile(kSettingsFileName, Bytes(record).substr(0, 66) + std::string("\xFF\xFF\xFF\xFF\xFF\xFF\x7F", 7) + "abc");
  // The file opens but the oversized string marks the load as truncated.
  EXPECT_TRUE(LoadSettingsFile(kSettingsFileName, loaded).truncated);

  WriteFile(kSettingsFileName, "");
  const SettingsLoadResult empty = LoadSettingsFile(kSettingsFileName, loaded);
  EXPECT_TRUE(empty.opened);
  EXPECT_TRUE(empty.truncated);
  // The empty file gives nothing to read, so the 11 from the earlier load remains.
  EXPECT_EQ(loaded.m_nK, 11);  // nothing changed
}

TEST(SettingsFile, SavingWhereNoFileCanBeCreatedDoesNothing) {
  CScopedWorkDir dir;
  // A folder in the way cannot be opened for writing, not even by root.
  std::filesystem::create_directory(kSettingsFileName);
  // A save that cannot create the file reports created false and leaves the message empty.
  const SettingsSaveResult saved = SaveSettingsFile(kSettingsFileName, CPostavke());
  EXPECT_FALSE(saved.created);
  EXPECT_TRUE(saved.errorMessage.empty());
  // The directory in the way stays as it was.
  EXPECT_TRUE(std::filesystem::is_directory(kSettingsFileName));
}

TEST(CodePage, AllBytesRoundTripThroughUnicode) {
  for (int b = 0; b < 256; ++b) {
    const auto byte = static_cast<unsigned char>(b);
    // Every byte must survive the trips through a Unicode code point and through UTF-8.
    EXPECT_EQ(cp1250::FromUnicode(cp1250::ToUnicode(byte)), byte) << b;
    const std::string one(1, static_cast<char>(byte));
    EXPECT_EQ(cp1250::FromUtf8(cp1250::ToUtf8(one)), one) << b;
  }
  // The Croatian letters with diacritics map to their own code points in both cases.
  EXPECT_EQ(cp1250::ToUtf8("\x8A\x9A\xC8\xE8\xC6\xE6\xD0\xF0\x8E\x9E"), "\u0160\u0161\u010C\u010D\u0106\u0107\u0110\u0111\u017D\u017E");
  EXPECT_EQ(cp1250::ToLower(0xC8), 0xE8);
  EXPECT_EQ(cp1250::ToLower(0x8A), 0x9A);
  // ToLower leaves characters without case unchanged.
  EXPECT_EQ(cp1250::ToLower(0xD7), 0xD7);  // the multiplication sign has no case
}

TEST(CodePage, FormsThatAreNoCharacterBecomeQuestionMarks) {
  // Overlong forms of ';' and of a control byte, a surrogate, past U+10FFFF:
  // none may turn into the byte it spells.
  for (const std::string_view bad : {"\xC0\xBB", "\xE0\x80\xBB", "\xC0\x81", "\xED\xA0\x80", "\xF4\x90\x80\x80"}) {
    const std::string converted = cp1250::FromUtf8(bad);
    EXPECT_EQ(converted.find_first_not_of('?'), std::string::npos) << converted;
  }
  // A valid two-byte letter converts, the ';' survives, and a four-byte character outside the code
  // page becomes a single '?'.
  EXPECT_EQ(cp1250::FromUtf8("\xC5\xA1;\xF0\x9F\x98\x80"), "\x9A;?");
}

}  // namespace
