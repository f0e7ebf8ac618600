// Folders: SOURCE/<category>/<file>, or SOURCE/train/<category>/<file> and
// SOURCE/test/<category>/<file> when the source splits itself. A file found
// with the same name and text in several category folders of one side is one
// document of all those categories.

#include <algorithm>
#include <map>

#include "corpus_import/import_context.h"
#include "settings/codepage.h"

namespace corpus_import {

namespace {

// One file to read. Its category is the name of the first-level folder under the side's root, so
// files in nested subfolders take the category of that top folder.
struct FoundFile {
  std::filesystem::path path;
  std::string category;  // the folder name, UTF-8
  Split split;
};

// A name starting with '.' is hidden; an empty file name is not.
bool IsHidden(const std::filesystem::path& path) {
  const std::string name = path.filename().string();
  return !name.empty() && name[0] == '.';
}

// The files of one side: every file under each category folder, in name order.
bool CollectSide(ImportContext& context, const std::filesystem::path& root, Split split, std::vector<FoundFile>& files) {
  std::error_code ec;
  std::vector<std::filesystem::path> entries;
  // The iteration stops at the first listing error, which the check after the loop turns into a
  // failure of the import.
  for (std::filesystem::directory_iterator it(root, ec), end; !ec && it != end; it.increment(ec)) {
    if (!IsHidden(it->path())) entries.push_back(it->path());
  }
  if (ec) return context.Fail("Mapa " + ShowPath(root) + " ne mo\xC5\xBE" "e se \xC4\x8Ditati (" + SystemReason(ec.value()) + ").");
  // Sorting fixes the order of the files, so document numbers do not depend on the order the
  // system lists entries in.
  std::sort(entries.begin(), entries.end());
  for (const auto& entry : entries) {
    // A plain file beside the category folders belongs to no category and is skipped.
    if (!std::filesystem::is_directory(entry, ec)) {
      context.Skip(ShowPath(entry), SkipReason::NotInCategory);
      continue;
    }
    std::vector<std::filesystem::path> inside;
    // A hidden folder is neither collected nor entered, and its contents are left out. Every other
    // non-folder entry at any depth is taken as a document of this category.
    for (std::filesystem::recursive_directory_iterator it(entry, ec), end; !ec && it != end; it.increment(ec)) {
      if (IsHidden(it->path())) {
        if (it->is_directory(ec)) it.disable_recursion_pending();
        continue;
      }
      if (!it->is_directory(ec)) inside.push_back(it->path());
    }
    if (ec) return context.Fail("Mapa " + ShowPath(entry) + " ne mo\xC5\xBE" "e se \xC4\x8Ditati (" + SystemReason(ec.value()) + ").");
    std::sort(inside.begin(), inside.end());
    // Each file's category is the top-level folder's name, as the filesystem narrow string gives
    // it.
    for (auto& path : inside) files.push_back({std::move(path), entry.filename().string(), split});
  }
  return true;
}

}  // namespace

bool ReadFolders(ImportContext& context) {
  const ImportOptions& options = context.options();
  std::vector<FoundFile> files;
  for (const auto& source : options.sources) {
    std::error_code ec;
    // A source that is missing fails with a different message from one that exists but is not a
    // folder.
    if (!std::filesystem::is_directory(source, ec)) {
      return context.Fail(std::filesystem::exists(source, ec) ? "Izvor " + ShowPath(source) + " nije mapa."
                                                              : "Mapa " + ShowPath(source) + " ne postoji.");
    }
    // Both train/ and test/ must exist. With only one of them, the source is read as ordinary
    // category folders, and "train" or "test" becomes a category name.
    const bool ownSplit =
        std::filesystem::is_directory(source / "train", ec) && std::filesystem::is_directory(source / "test", ec);
    const size_t before = files.size();
    if (ownSplit) {
      // Anything beside train/ and test/ (a stray file, hidden or not) is named.
      std::vector<std::filesystem::path> strays;
      // Unlike CollectSide, hidden entries here are reported as skipped too.
      for (std::filesystem::directory_iterator it(source, ec), end; !ec && it != end; it.increment(ec)) {
        const std::string name = it->path().filename().string();
        if (name != "train" && name != "test") strays.push_back(it->path());
      }
      std::sort(strays.begin(), strays.end());
      for (const auto& stray : strays) context.Skip(ShowPath(stray), SkipReason::NotInCategory);
      if (!CollectSide(context, source / "train", Split::Training, files)) return false;
      if (!CollectSide(context, source / "test", Split::Test, files)) return false;
    } else if (!CollectSide(context, source, Split::Unassigned, files)) {
      return false;
    }
    // Each source must give at least one file, or the whole import fails.
    if (files.size() == before) {
      return context.Fail("Mapa " + ShowPath(source) +
                          " ne sadr\xC5\xBEi nijedan dokument (nijednu datoteku u podmapi kategorije).");
    }
  }

  auto& documents = context.documents();
  // (side, file name) -> the document read from it, for files filed under several categories.
  std::map<std::pair<Split, std::string>, std::vector<size_t>> byName;
  int32_t number = 0;
  for (size_t i = 0; i < files.size(); ++i) {
    const FoundFile& file = files[i];
    const std::string shown = ShowPath(file.path);
    if (!context.ReportReading(i, files.size(), 0.0, shown)) return false;
    std::string reason;
    const auto bytes = ReadSourceFile(file.path, options.maxFileBytes, reason);
    // An unreadable file is skipped with its reason as detail, and the import goes on.
    if (!bytes) {
      context.Skip(shown, SkipReason::Unreadable, 0, reason);
      continue;
    }
    std::string text;
    uint64_t badOffset = 0;
    int64_t replaced = 0;
    if (!DecodeText(*bytes, options.encoding, text, replaced, badOffset)) {
      context.Skip(shown, SkipReason::InvalidEncoding, badOffset);
      continue;
    }
    std::string lines = DocumentText(text, replaced);
    if (lines.empty()) {
      context.Skip(shown, SkipReason::EmptyText);
      continue;
    }
    // The folder's name (UTF-8), with what code page 1250 cannot hold escaped.
    bool bad = false;
    const auto source = CategoryName(file.category, bad);
    std::optional<std::string> category;
    int64_t escaped = 0;
    if (source && !bad) {
      category.emplace();
      uint64_t nameOffset = 0;
      bad = !DecodeText(*source, TextEncoding::Utf8, *category, escaped, nameOffset, true);
      // A name of a byte-order mark alone decodes to nothing.
      bad = bad || category->empty();
    }
    // A bad name is skipped as BadCategoryName, and a name that is blank after trimming as
    // NoCategory.
    if (!category || bad) {
      context.Skip(shown, bad ? SkipReason::BadCategoryName : SkipReason::NoCategory);
      continue;
    }
    // Two folder names that would be written the same way fail the whole import.
    if (!context.NoteCategoryName(*category, *source, escaped > 0)) return false;
    // The key is the side and the bare file name, not the full path. Same-named files with
    // identical text in different category folders of one side become one document of all those
    // categories.
    auto& sameName = byName[{file.split, file.path.filename().string()}];
    bool merged = false;
    for (const size_t at : sameName) {
      // Compares the cleaned text, so files that differ only in line ends or blank lines at either
      // end still merge.
      if (documents[at].text == lines) {
        // The merged list is interned again, so the document may get a new category line id; the
        // old list stays interned.
        std::vector<std::string> names = context.CategoryNames(documents[at].categories);
        AddCategory(names, *category);
        documents[at].categories = context.CategoryLine(names);
        merged = true;
        break;
      }
    }
    // A merged file takes no number, and its replaced characters are not counted.
    if (merged) continue;
    context.result().replacedCharacters += replaced;
    ImportedDocument document;
    // Numbers go up by one only for new documents, from 1, in file order.
    document.number = ++number;
    document.categories = context.CategoryLine({*category});
    document.text = std::move(lines);
    document.split = file.split;
    // The index is taken before push_back, so it is the new document's position.
    sameName.push_back(documents.size());
    documents.push_back(std::move(document));
  }
  // Index equal to the count reports the reading stage as complete.
  return context.ReportReading(files.size(), files.size());
}

}  // namespace corpus_import
