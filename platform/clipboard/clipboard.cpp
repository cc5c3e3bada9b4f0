/*
 * Keeps one metafile picture in a single shared store, filled through an open, empty, put, close
 * sequence, and converts it on request to a placeable metafile or a PNG. Emptying makes the opener
 * the owner and is what permits a put. Both steps advance the sequence number and call the change
 * hook. Reading does not need the clipboard open.
 */
#include "platform/clipboard/clipboard.h"

#include <algorithm>
#include <cmath>

#include "platform/gfx/gfx.h"
#include "platform/wmf/wmf.h"

namespace plat {

namespace {

struct Store {
  bool open = false;
  bool emptiedByOpener = false;
  std::uintptr_t opener = 0;
  std::uintptr_t owner = 0;
  bool hasPicture = false;
  ClipboardPicture picture;
  std::uint64_t sequence = 0;
  ClipboardFailures failures;
  ClipboardChangedHook hook = nullptr;
  void* hookContext = nullptr;
};

Store& S() {
  static Store s;
  return s;
}

// The number rises before the hook runs, so a hook that reads the sequence sees the new value.
void Changed() {
  ++S().sequence;
  if (S().hook) S().hook(S().hookContext);
}

}  // namespace

bool OpenClipboard(std::uintptr_t owner) {
  Store& s = S();
  if (s.failures.open || s.open || owner == 0) return false;
  s.open = true;
  s.opener = owner;
  s.emptiedByOpener = false;
  return true;
}

bool EmptyClipboard() {
  Store& s = S();
  if (s.failures.empty || !s.open) return false;
  s.hasPicture = false;
  s.picture = {};
  s.owner = s.opener;
  s.emptiedByOpener = true;
  Changed();
  return true;
}

// OpenClipboard clears emptiedByOpener, so each session must empty before it can put. Validation
// comes before any store, so a rejected metafile leaves the contents unchanged.
bool SetClipboardPicture(ClipboardPicture picture) {
  Store& s = S();
  if (s.failures.put || !s.open || !s.emptiedByOpener || picture.metafile.empty()) return false;
  if (InspectMetafile(picture.metafile, nullptr) != WmfStatus::Ok) return false;
  s.picture = std::move(picture);
  s.hasPicture = true;
  Changed();
  return true;
}

bool CloseClipboard() {
  Store& s = S();
  if (s.failures.close || !s.open) return false;
  s.open = false;
  s.opener = 0;
  return true;
}

bool ClipboardIsOpen() { return S().open; }

bool GetClipboardPicture(ClipboardPicture* out) {
  if (!S().hasPicture) return false;
  *out = S().picture;
  return true;
}

std::uintptr_t GetClipboardOwner() { return S().owner; }
std::uint64_t GetClipboardSequence() { return S().sequence; }

std::vector<std::uint8_t> ClipboardPlaceableMetafile() {
  const Store& s = S();
  if (!s.hasPicture) return {};
  // Extents must fit a signed 16-bit field: 40000 becomes 32767.
  auto clamp16 = [](int v) { return static_cast<std::int16_t>(std::clamp(v, 0, 32767)); };
  auto h = MakePlaceableHeader(0, 0, clamp16(s.picture.xExt), clamp16(s.picture.yExt), 96);
  std::vector<std::uint8_t> out(h.begin(), h.end());
  out.insert(out.end(), s.picture.metafile.begin(), s.picture.metafile.end());
  return out;
}

std::vector<std::uint8_t> ClipboardPng() {
  const Store& s = S();
  if (!s.hasPicture) return {};
  double w = std::max(1, std::abs(s.picture.xExt)), h = std::max(1, std::abs(s.picture.yExt));
  // Only ever shrinks, keeping proportions: 8192 by 2048 gives k = 0.5 and a 4096 by 1024 image.
  double k = std::min(1.0, 4096.0 / std::max(w, h));
  Image img;
  img.resize(std::max(1, static_cast<int>(w * k)), std::max(1, static_cast<int>(h * k)));
  if (PlayMetafile(s.picture.metafile, &img) != WmfStatus::Ok) return {};
  return EncodeImagePng(img);
}

void SetClipboardChangedHook(ClipboardChangedHook hook, void* context) {
  S().hook = hook;
  S().hookContext = context;
}

// Unlike EmptyClipboard, this needs no open session and does not call the hook.
void DropClipboardContents() {
  Store& s = S();
  s.hasPicture = false;
  s.picture = {};
  s.owner = 0;
  ++s.sequence;
}

void SetClipboardFailures(const ClipboardFailures& failures) { S().failures = failures; }

void ResetClipboard() {
  Store& s = S();
  ClipboardChangedHook hook = s.hook;
  void* ctx = s.hookContext;
  // Also clears the failure switches and restarts the sequence at 0; the hook is carried across so
  // its listener stays registered.
  s = Store{};
  s.hook = hook;
  s.hookContext = ctx;
}

}  // namespace plat
