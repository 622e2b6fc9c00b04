/*
 * Ties scripts to dialogs through one open hook, which logs the template's name, keeps its first
 * picture and then runs the script filed under that name. The input helpers touch no driver state;
 * they post events in order, each press before its release.
 */
#include "platform/headless/dialog_driver.h"

#include <algorithm>

#include "platform/input.h"
#include "platform/message_queue.h"

DialogDriver::DialogDriver() { DialogSetOpenHook(&DialogDriver::Hook, this); }

// The hook holds a raw pointer to this object, so it must be cleared before the object goes.
DialogDriver::~DialogDriver() { DialogSetOpenHook(nullptr, nullptr); }

void DialogDriver::Hook(WindowId dialog, const DialogLayout& layout, void* context) {
  DialogDriver* self = static_cast<DialogDriver*>(context);
  const std::string name = layout.name ? layout.name : "";
  self->opened_.push_back(name);
  if (!self->shown_.count(name)) {
    Picture& p = self->shown_[name];
    DialogsRender(&p.rgb, &p.width, &p.height);
  }
  // Looked up with find, since operator[] would add an empty script, and calling that throws.
  auto it = self->scripts_.find(name);
  if (it != self->scripts_.end()) it->second(dialog);
}

int DialogDriver::Count(const std::string& name) const {
  return int(std::count(opened_.begin(), opened_.end(), name));
}

void DialogDriver::ClickAt(int32_t x, int32_t y) {
  InputPostMouseMove(x, y);
  InputPostButton(MouseButton::Left, 1, x, y);
  InputPostButton(MouseButton::Left, 0, x, y);
}

void DialogDriver::Click(WindowId dialog, int32_t id) {
  const DialogRect r = DialogItemRect(dialog, id);
  // Check boxes and radios take clicks on their box, buttons anywhere.
  ClickAt(r.left + std::min<int32_t>(6, (r.right - r.left) / 2), (r.top + r.bottom) / 2);
}

void DialogDriver::Key(uint32_t vk) {
  InputPostKey(vk, 1, 0);
  InputPostKey(vk, 0, 0);
}

void DialogDriver::ShiftKey(uint32_t vk) {
  InputPostKey(VK_SHIFT, 1, 0);
  Key(vk);
  // Without this release Shift would still be down for the keys posted next.
  InputPostKey(VK_SHIFT, 0, 0);
}

void DialogDriver::CtrlKey(uint32_t vk) {
  InputPostKey(VK_CONTROL, 1, 0);
  Key(vk);
  InputPostKey(VK_CONTROL, 0, 0);
}

void DialogDriver::AltKey(uint32_t vk) {
  InputPostKey(VK_MENU, 1, 0);
  Key(vk);
  InputPostKey(VK_MENU, 0, 0);
}

void DialogDriver::Type(const char* text) {
  // The cast keeps bytes above 127 positive where char is signed: 0xE9 goes out as 233, not -23.
  for (const char* p = text; p && *p; ++p) InputPostChar(static_cast<unsigned char>(*p));
}

void DialogDriver::TrackbarTo(WindowId dialog, int32_t id, int32_t pos) {
  int32_t x = 0, y = 0;
  // Press and release both land on this point, with no move between them.
  TrackbarPointForPos(dialog, id, pos, &x, &y);
  InputPostMouseMove(x, y);
  InputPostButton(MouseButton::Left, 1, x, y);
  InputPostButton(MouseButton::Left, 0, x, y);
}

void DialogDriver::Close() { InputPostClose(); }

void DialogDriver::Probe(WindowId dialog, uint32_t tag) {
  QueueInput(QueuedInputKind::Plain, dialog, DialogProbeMessage, tag, 0);
}
