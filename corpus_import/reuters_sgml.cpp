// Reuters-21578 (reut2-*.sgm): the ModApte split restricted to the TOPICS
// categories that occur in both its training and its test candidates.

#include <algorithm>
#include <map>
#include <set>

#include "corpus_import/import_context.h"

namespace corpus_import {

namespace {

struct Story {
  int32_t newId = 0;
  bool training = false;
  bool badTopic = false;  // an empty name, or one that cannot stand in a category line
  std::vector<std::string> topics;
  std::string text;  // lines joined by '\n'
};

std::string_view Between(std::string_view text, std::string_view open, std::string_view close, bool& found) {
  const size_t start = text.find(open);
  found = start != std::string_view::npos;
  if (!found) return {};
  const size_t from = start + open.size();
  const size_t end = text.find(close, from);
  return text.substr(from, end == std::string_view::npos ? std::string_view::npos : end - from);
}

std::string_view Attribute(std::string_view tag, std::string_view name) {
  std::string key(1, ' ');
  key.append(name).append("=\"");
  const size_t at = tag.find(key);
  if (at == std::string_view::npos) return {};
  const size_t from = at + key.size();
  const size_t end = tag.find('"', from);
  return end == std::string_view::npos ? std::string_view{} : tag.substr(from, end - from);
}

// Decodes &lt; &gt; &amp;, drops numeric character references (control
// codes in this collection) and every byte outside printable ASCII but tab
// and line feed; all but CR are counted in `dropped`.
std::string CleanText(std::string_view text, int64_t& dropped) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '&') {
      const std::string_view rest = text.substr(i);
      if (rest.substr(0, 4) == "&lt;") {
        out.push_back('<');
        i += 3;
        continue;
      }
      if (rest.substr(0, 4) == "&gt;") {
        out.push_back('>');
        i += 3;
        continue;
      }
      if (rest.substr(0, 5) == "&amp;") {
        out.push_back('&');
        i += 4;
        continue;
      }
      if (rest.size() > 2 && rest[1] == '#') {
        size_t k = 2;
        while (k < rest.size() && rest[k] >= '0' && rest[k] <= '9') ++k;
        if (k > 2 && k < rest.size() && rest[k] == ';') {
          i += k;
          continue;
        }
      }
    }
    const auto byte = static_cast<unsigned char>(c);
    if ((byte >= 0x20 && byte <= 0x7E) || c == '\t' || c == '\n') {
      out.push_back(c);
    } else if (c != '\r') {  // a copy with CR LF line ends reads as the original
      ++dropped;
    }
  }
  return out;
}

std::vector<std::string> Lines(std::string_view text) {
  std::vector<std::string> lines;
  size_t from = 0;
  for (;;) {
    const size_t lf = text.find('\n', from);
    lines.emplace_back(text.substr(from, lf == std::string_view::npos ? std::string_view::npos : lf - from));
    if (lf == std::string_view::npos) break;
    from = lf + 1;
  }
  TrimBlankLines(lines);
  return lines;
}

char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

std::string_view RightTrimmed(std::string_view line) {
  while (!line.empty() && (line.back() == ' ' || line.back() == '\t')) line.remove_suffix(1);
  return line;
}

// The sign-off: the last line loses a closing word "Reuter" (any case,
// perhaps followed by "...", a literal "^M" or both), and goes when nothing else
// is left on it.
void DropSignOff(std::vector<std::string>& lines) {
  if (lines.empty()) return;
  std::string_view line = RightTrimmed(lines.back());
  if (line.ends_with("^M")) line.remove_suffix(2);
  if (line.ends_with("...")) line.remove_suffix(3);
  constexpr std::string_view kWord = "reuter";
  if (line.size() < kWord.size()) return;
  const std::string_view tail = line.substr(line.size() - kWord.size());
  for (size_t i = 0; i < kWord.size(); ++i) {
    if (Lower(tail[i]) != kWord[i]) return;
  }
  line.remove_suffix(kWord.size());
  if (!line.empty() && line.back() != ' ' && line.back() != '\t') return;  // part of a longer word
  lines.back() = std::string(RightTrimmed(line));
  TrimBlankLines(lines);
}

// The text of a story: title lines then body lines; a story without either
// gives the whole of its TEXT element (as its body).
std::vector<std::string> StoryLines(std::string_view text, StoryPart part, int64_t& dropped) {
  bool hasTitle = false;
  bool hasBody = false;
  const std::string_view title = Between(text, "<TITLE>", "</TITLE>", hasTitle);
  const std::string_view body = Between(text, "<BODY>", "</BODY>", hasBody);
  if (!hasTitle && !hasBody) {
    if (part == StoryPart::Title) return {};
    auto lines = Lines(CleanText(text, dropped));
    DropSignOff(lines);
    return lines;
  }
  std::vector<std::string> lines;
  if (part != StoryPart::Body) lines = Lines(CleanText(title, dropped));
  if (hasBody && part != StoryPart::Title) {
    auto bodyLines = Lines(CleanText(body, dropped));
    DropSignOff(bodyLines);
    for (auto& line : bodyLines) lines.push_back(std::move(line));
  }
  return lines;
}

// A topic name as it may stand in a category line: printable ASCII (as
// the collection's names are) without ';', after trimming; nothing otherwise.
std::optional<std::string> TopicName(std::string_view text) {
  bool bad = false;
  auto name = CategoryName(text, bad);
  if (!name || bad) return std::nullopt;
  for (const char c : *name) {
    if (static_cast<unsigned char>(c) < 0x20 || static_cast<unsigned char>(c) > 0x7E) return std::nullopt;
  }
  return name;
}

// The candidate stories of one file (TOPICS="YES", LEWISSPLIT TRAIN or TEST);
// false when the file holds no REUTERS element at all.
// `progress` hears of the offset reached every hundred stories; when it
// returns false the reading stops there.
bool ReadStories(std::string_view file, StoryPart part, std::vector<Story>& stories, int64_t& dropped,
                 const std::function<bool(size_t)>& progress) {
  size_t from = 0;
  bool any = false;
  for (int64_t seen = 1;; ++seen) {
    if (seen % 100 == 0 && !progress(from)) return any;
    const size_t start = file.find("<REUTERS", from);
    if (start == std::string_view::npos) return any;
    const size_t tagEnd = file.find('>', start);
    if (tagEnd == std::string_view::npos) return any;
    any = true;
    size_t end = file.find("</REUTERS>", tagEnd);
    if (end == std::string_view::npos) end = file.size();
    from = end;
    const std::string_view tag = file.substr(start, tagEnd - start);
    const std::string_view split = Attribute(tag, "LEWISSPLIT");
    if (Attribute(tag, "TOPICS") != "YES" || (split != "TRAIN" && split != "TEST")) continue;
    const std::string_view story = file.substr(tagEnd + 1, end - tagEnd - 1);

    Story entry;
    const std::string_view id = Attribute(tag, "NEWID");
    for (const char c : id) {
      if (c < '0' || c > '9' || entry.newId > 100000000) break;
      entry.newId = entry.newId * 10 + (c - '0');
    }
    entry.training = split == "TRAIN";
    bool found = false;
    std::string_view topics = Between(story, "<TOPICS>", "</TOPICS>", found);
    for (;;) {
      const std::string_view name = Between(topics, "<D>", "</D>", found);
      if (!found) break;
      if (auto topic = TopicName(name)) AddCategory(entry.topics, std::move(*topic));
      else entry.badTopic = true;
      topics.remove_prefix(static_cast<size_t>(name.data() - topics.data()) + name.size());
    }
    const size_t textStart = story.find("<TEXT");
    if (textStart != std::string_view::npos) {
      const size_t open = story.find('>', textStart);
      const size_t close = story.find("</TEXT>", textStart);
      if (open != std::string_view::npos) {
        const size_t last = close == std::string_view::npos ? story.size() : close;
        if (open < last) entry.text = JoinLines(StoryLines(story.substr(open + 1, last - open - 1), part, dropped));
      }
    }
    stories.push_back(std::move(entry));
  }
}

}  // namespace

bool ReadReutersSgml(ImportContext& context) {
  const ImportOptions& options = context.options();
  std::vector<Story> stories;
  for (size_t i = 0; i < options.sources.size(); ++i) {
    const std::string shown = ShowPath(options.sources[i]);
    if (!context.ReportReading(i, options.sources.size(), 0.0, shown)) return false;
    std::string reason;
    const auto bytes = ReadSourceFile(options.sources[i], options.maxFileBytes, reason);
    if (!bytes) return context.Fail("Datoteka " + shown + ": " + reason + ".");
    if (bytes->empty()) return context.Fail("Datoteka " + shown + " je prazna.");
    const auto storyProgress = [&](size_t offset) {
      return context.ReportReading(i, options.sources.size(), static_cast<double>(offset) / static_cast<double>(bytes->size()), shown);
    };
    const bool any = ReadStories(*bytes, options.part, stories, context.result().droppedCharacters, storyProgress);
    if (context.result().cancelled) return false;
    if (!any) {
      return context.Fail("Datoteka " + ShowPath(options.sources[i]) +
                          " nije datoteka zbirke Reuters-21578 (nema nijednog elementa <REUTERS>).");
    }
  }
  if (!context.ReportReading(options.sources.size(), options.sources.size())) return false;

  // The categories with at least one training and one test candidate.
  std::set<std::string> inTraining;
  std::set<std::string> inTest;
  for (const auto& story : stories) {
    if (story.badTopic) continue;
    for (const auto& topic : story.topics) (story.training ? inTraining : inTest).insert(topic);
  }
  std::sort(stories.begin(), stories.end(), [](const Story& a, const Story& b) { return a.newId < b.newId; });
  for (auto& story : stories) {
    if (story.badTopic) {
      context.Skip("NEWID " + std::to_string(story.newId), SkipReason::BadCategoryName);
      continue;
    }
    ImportedDocument document;
    document.number = story.newId;
    std::vector<std::string> kept;
    for (auto& topic : story.topics) {
      if (inTraining.count(topic) != 0 && inTest.count(topic) != 0) kept.push_back(std::move(topic));
    }
    if (kept.empty()) {
      context.Skip("NEWID " + std::to_string(story.newId), SkipReason::NoCategory);
      continue;
    }
    if (story.text.empty() && options.part != StoryPart::All) {
      context.Skip("NEWID " + std::to_string(story.newId), SkipReason::EmptyText);
      continue;
    }
    document.categories = context.CategoryLine(kept);
    document.text = std::move(story.text);
    document.split = story.training ? Split::Training : Split::Test;
    context.documents().push_back(std::move(document));
  }
  return true;
}

}  // namespace corpus_import
