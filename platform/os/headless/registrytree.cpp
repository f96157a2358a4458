// Whole registry keys and typed values over the in-memory registry, for the protection beyond the
// vaccine value.
#include <cwctype>
#include <memory>
#include <set>
#include <utility>

#include "platform/base/errors.h"
#include "platform/base/names.h"
#include "platform/os/headless/registrykeys.h"

namespace kv {
namespace {

using backend::RegistryRoot;
using backend::RegistryView;
using headless::RegistryFailure;
using headless::internal::FailIfAsked;
using headless::internal::ResolveKey;
using headless::internal::Store;
using headless::internal::WriteLost;

// True only for a strict descendant, and an empty parent (the root) has every key below it. "ab\c"
// is not below "a" because the character after "a" is 'b', not a backslash.
bool Below(const std::wstring& key, const std::wstring& parent) {
  return parent.empty() ||
         (key.size() > parent.size() && key.compare(0, parent.size(), parent) == 0 && key[parent.size()] == L'\\');
}

// A key counts as present when it is listed or when any key below it is, since parents need no
// entry of their own. The root is always present.
bool KeyPresent(const headless::RegistryStore& store, const std::wstring& key) {
  if (key.empty() || store.count(key)) return true;
  auto it = store.upper_bound(key + L"\\");
  return it != store.end() && Below(it->first, key);
}

// A key reached without links: each part is looked at in the store itself, never resolved.
class HeadlessKey : public backend::RegistryKeyHandle {
 public:
  // Keeps the path as the caller spelled it for error messages, and the lower-case key for
  // lookups.
  HeadlessKey(RegistryRoot root, std::wstring subKey, std::wstring key, RegistryView view)
      : root_(root), subKey_(std::move(subKey)), key_(std::move(key)), view_(view) {}
  // Reads the store fresh on each call and follows no links. The set removes duplicates and sorts,
  // so entries "a\b", "a\b\c" and "a\d" under "a" give {"b", "d"}, in lower case.
  std::vector<std::wstring> Subkeys() override {
    FailIfAsked(RegistryFailure::kRead, L"Cannot read", root_, subKey_, view_);
    const auto& store = Store(root_, view_);
    std::set<std::wstring> names;
    const std::wstring prefix = key_.empty() ? L"" : key_ + L"\\";
    // The store is sorted, so all descendants follow the prefix in one run and the loop stops at
    // the first entry that is not below.
    for (auto it = store.lower_bound(prefix); it != store.end() && Below(it->first, key_); ++it) {
      const std::wstring rest = it->first.substr(prefix.size());
      names.insert(rest.substr(0, rest.find(L'\\')));
    }
    return std::vector<std::wstring>(names.begin(), names.end());
  }
  bool DeleteSubtree(const std::wstring& name) override {
    const std::wstring shown = subKey_.empty() ? name : subKey_ + L"\\" + name;
    // Exactly one part is accepted; an empty name or one holding a backslash would reach outside
    // this key's children.
    if (name.empty() || name.find(L'\\') != std::wstring::npos)
      Raise(kErrInvalidCall, backend::RegistryError(L"Cannot delete", root_, shown, view_, L"not one key's name"));
    FailIfAsked(RegistryFailure::kDelete, L"Cannot delete", root_, shown, view_);
    auto& store = Store(root_, view_);
    const std::wstring key = key_.empty() ? Lower(name) : key_ + L"\\" + Lower(name);
    // The key and every descendant go; the result is true if any entry was erased, including
    // descendants of an unlisted parent.
    bool any = store.erase(key) > 0;
    // erase returns the next iterator, which keeps the walk valid while entries are removed.
    for (auto it = store.lower_bound(key + L"\\"); it != store.end() && Below(it->first, key);) {
      it = store.erase(it);
      any = true;
    }
    return any;
  }

 private:
  RegistryRoot root_;
  std::wstring subKey_, key_;
  RegistryView view_;
};

}  // namespace

namespace backend {

// Builds the lower-case key part by part, checking each step in the store itself: a part that is
// not present gives null, and a link at any step, the last one included, raises.
std::unique_ptr<RegistryKeyHandle> RegistryOpenNoLinks(RegistryRoot root, const std::wstring& subKey,
                                                       RegistryView view) {
  FailIfAsked(RegistryFailure::kRead, L"Cannot read", root, subKey, view);
  const auto& store = Store(root, view);
  std::wstring walked, key;
  // The `<=` lets an empty path run once. Its empty part is skipped, so the handle opens the root.
  // Empty parts from doubled or trailing backslashes are skipped the same way.
  for (size_t at = 0; at <= subKey.size();) {
    size_t end = subKey.find(L'\\', at);
    if (end == std::wstring::npos) end = subKey.size();
    const std::wstring part = subKey.substr(at, end - at);
    at = end + 1;
    if (part.empty()) continue;
    walked += (walked.empty() ? L"" : L"\\") + part;
    key += (key.empty() ? L"" : L"\\") + Lower(part);
    if (!KeyPresent(store, key)) return nullptr;
    auto it = store.find(key);
    if (it != store.end() && it->second.link)
      Raise(kErrRegistryLink, RegistryError(L"Cannot open", root, walked, view, kRegistryLinkReason));
  }
  return std::make_unique<HeadlessKey>(root, walked, key, view);
}

std::optional<std::vector<std::wstring>> RegistrySubkeys(RegistryRoot root, const std::wstring& subKey,
                                                         RegistryView view) {
  FailIfAsked(RegistryFailure::kRead, L"Cannot read", root, subKey, view);
  // Unlike the no-links open, links are followed here, the last part's included, and an absent key
  // gives nullopt rather than an empty list.
  const auto at = ResolveKey(root, subKey, view, true);
  const auto& store = *at.store;
  const std::wstring& key = at.key;
  if (!KeyPresent(store, key)) return std::nullopt;
  std::set<std::wstring> names;
  const std::wstring prefix = key.empty() ? L"" : key + L"\\";
  for (auto it = store.lower_bound(prefix); it != store.end() && Below(it->first, key); ++it) {
    const std::wstring rest = it->first.substr(prefix.size());
    names.insert(rest.substr(0, rest.find(L'\\')));
  }
  return std::vector<std::wstring>(names.begin(), names.end());
}

std::vector<std::wstring> RegistryValueNames(RegistryRoot root, const std::wstring& subKey, RegistryView view) {
  FailIfAsked(RegistryFailure::kRead, L"Cannot read", root, subKey, view);
  std::vector<std::wstring> names;
  const auto at = ResolveKey(root, subKey, view, true);
  // Only a listed key has values; one present only through its subkeys gives an empty list. Names
  // come in map order and in lower case.
  auto it = at.store->find(at.key);
  if (it != at.store->end())
    for (const auto& value : it->second.values) names.push_back(value.first);
  return names;
}

void RegistryWrite(RegistryRoot root, const std::wstring& subKey, const std::wstring& name, const RegistryValue& value,
                   RegistryView view) {
  FailIfAsked(RegistryFailure::kCreate, L"Cannot create", root, subKey, view);
  FailIfAsked(RegistryFailure::kWrite, L"Cannot write", root, subKey, view);
  // A lost write returns after the failure checks and before resolving, so the store is untouched.
  if (WriteLost(view)) return;
  const auto at = ResolveKey(root, subKey, view, true);
  (*at.store)[at.key].values[Lower(name)] = value;
}

bool RegistryDeleteValue(RegistryRoot root, const std::wstring& subKey, const std::wstring& name, RegistryView view) {
  // Only the kWrite failure applies, and no lost-write check is made. The result is false when the
  // key or the value is not there.
  FailIfAsked(RegistryFailure::kWrite, L"Cannot write", root, subKey, view);
  const auto at = ResolveKey(root, subKey, view, true);
  auto it = at.store->find(at.key);
  return it != at.store->end() && it->second.values.erase(Lower(name)) > 0;
}

}  // namespace backend
}  // namespace kv
