/*
 * Lists a folder's files that match a pattern in a system list box, sorted case-insensitively.
 * Refresh rereads the folder and reselects the previously selected name when it is still there. A
 * selection by the user, or a SetListIndex to a file, raises Click through TryStep.
 */
#include "platform/runtime/filelistbox.h"

#include <algorithm>
#include <cwctype>

#include "platform/base/errors.h"
#include "platform/base/names.h"
#include "platform/gfx/paths.h"
#include "platform/gfx/units.h"
#include "platform/os/files.h"

namespace kv {

namespace {

constexpr int kErrPathNotFound = 76;

}  // namespace

namespace {

// "C:\themes", "c:\Themes\": one folder. "C:\" keeps its separator ("C:" is another folder).
bool SameFolder(const std::wstring& a, const std::wstring& b) {
  // Strips trailing separators unless a colon precedes them, turns slashes into backslashes, then
  // lowercases. Example: "c:/Themes/" becomes "c:\themes", and "C:\" stays "c:\".
  auto key = [](std::wstring s) {
    while (s.size() > 1 && (s.back() == L'\\' || s.back() == L'/') && s[s.size() - 2] != L':') s.pop_back();
    for (auto& c : s)
      if (c == L'/') c = L'\\';
    return Lower(s);
  };
  return key(a) == key(b);
}

}  // namespace

FileListBox::FileListBox(NativeWindow& parent, double left, double top, double width, double height, const Font& font)
    : peer_(CreateListBoxPeer(parent, [this] { RaiseClick(); })) {
  place_ = {&parent, left, top, width, height, font};
  place_.Apply(*peer_);
}

void FileListBox::SetPath(const std::wstring& path) {
  if (!backend::FolderExists(path)) Raise(kErrPathNotFound, L"Path not found");
  // The folder it already shows keeps the list and its selection; another one starts unselected.
  if (!SameFolder(path, path_)) {
    files_.clear();
    peer_->SetItems(files_);
  }
  path_ = path;
  Refresh();
}

void FileListBox::SetPattern(const std::wstring& pattern) {
  pattern_ = pattern;
  if (!path_.empty()) Refresh();
}

void FileListBox::Refresh() {
  // The selected name is read before the items are replaced, then reselected by name, so it
  // survives reordering. A name no longer listed is not reselected.
  const std::wstring selected = FileName();
  std::vector<std::wstring> files;
  if (!path_.empty()) files = backend::FindFiles(JoinPath(path_, pattern_), false);
  std::stable_sort(files.begin(), files.end(),
                   [](const std::wstring& a, const std::wstring& b) { return Lower(a) < Lower(b); });
  files_ = std::move(files);
  peer_->SetItems(files_);
  auto it = std::find(files_.begin(), files_.end(), selected);
  if (!selected.empty() && it != files_.end()) peer_->SetSelected(static_cast<int>(it - files_.begin()));
}

std::wstring FileListBox::List(int index) const {
  if (index < 0 || index >= ListCount()) return L"";
  return files_[static_cast<size_t>(index)];
}

// An index of -1 clears the selection. Choosing the current index again does nothing, so Click is
// raised only for a new selection of a file.
void FileListBox::SetListIndex(int index) {
  if (index < -1 || index >= ListCount()) Raise(kErrInvalidProperty);
  if (index == peer_->Selected()) return;
  peer_->SetSelected(index);
  if (index >= 0) RaiseClick();
}

std::wstring FileListBox::FileName() const { return List(peer_->Selected()); }

void FileListBox::RaiseClick() {
  if (Click) TryStep([&] { Click(); });
}

}  // namespace kv
