// The dialogs under test: a script per template runs when a dialog of that
// template opens, and feeds clicks, keys, typed text and trackbar moves
// through the platform's input paths, so the dialog procedures run as they
// do for a player. Records which dialogs opened and the picture each
// template showed the first time it opened.
#pragma once
#include <cstdint>
#include <functional>
#include <map>
#include <string>
#include <vector>

#include "platform/dialogs/dialog_manager.h"

inline constexpr uint32_t DialogProbeMessage = WM_USER + 0x3F00;

class DialogDriver {
 public:
  using Script = std::function<void(WindowId dialog)>;

  DialogDriver();
  ~DialogDriver();
  DialogDriver(const DialogDriver&) = delete;
  DialogDriver& operator=(const DialogDriver&) = delete;

  // The script run each time a dialog of this template ("OPTIONS") opens.
  void On(const std::string& name, Script script) { scripts_[name] = std::move(script); }

  // Input, queued as the backend would queue it.
  static void Click(WindowId dialog, int32_t id);
  static void ClickAt(int32_t x, int32_t y);
  static void Key(uint32_t vk);
  static void ShiftKey(uint32_t vk);
  static void CtrlKey(uint32_t vk);
  static void AltKey(uint32_t vk);
  static void Type(const char* text);
  // Drags the trackbar's thumb to pos.
  static void TrackbarTo(WindowId dialog, int32_t id, int32_t pos);
  static void Close();
  // Queues DialogProbeMessage (wParam = tag) for the dialog's procedure in
  // line with the input above, so a test sees the state between two keys.
  static void Probe(WindowId dialog, uint32_t tag);

  // The templates opened, in order, and what was on the screen then.
  const std::vector<std::string>& Opened() const { return opened_; }
  int Count(const std::string& name) const;
  struct Picture {
    std::vector<uint8_t> rgb;
    int32_t width = 0, height = 0;
  };
  const Picture& Shown(const std::string& name) const { return shown_.at(name); }

 private:
  static void Hook(WindowId dialog, const DialogLayout& layout, void* context);
  std::map<std::string, Script> scripts_;
  std::vector<std::string> opened_;
  std::map<std::string, Picture> shown_;
};
