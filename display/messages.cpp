/*
 * Shows short texts for a limited time using a fixed pool of text layers. Showing a message claims
 * a record and sets its remaining time, and ticks count that down and hide the layer at zero. A
 * remaining time of 0 marks a record as free.
 */
#include "display/messages.h"

#include <cstring>

#include "display/sprite_objects.h"

namespace {

struct MessageModule {
  TextLayer records[MessageLayerCount];
};
MessageModule g_messages;

void FillTemplate() {
  for (int32_t i = 0; i < MessageLayerCount; ++i) {
    TextLayer& t = g_messages.records[i];
    std::memset(&t, 0, sizeof t);
    t.slot = t.object = uint32_t(MessageLayerFirst + i);
    t.x = 0;
    t.y = 100;
    t.width = 200;
    t.height = 20;
    t.layer = TextLayerTopLayer;
    t.font = FontAt(FontBig);
  }
}

struct MessageInit {
  MessageInit() { FillTemplate(); }
} g_messageInit;

}  // namespace

TextLayer* MessageLayers() { return g_messages.records; }

void TimedMessagesReset() { FillTemplate(); }

int MessagesCreate() {
  FillTemplate();
  int ok = 1;
  // A failed layer does not stop the loop; the others are still created and the result is 0.
  for (TextLayer& t : g_messages.records)
    if (!TextLayerCreate(&t)) ok = 0;
  return ok;
}

void MessageShow(const char* text, int32_t x, int32_t y, int32_t layer, uint32_t timeMs) {
  TextLayer* pick = nullptr;
  for (TextLayer& t : g_messages.records)
    if (t.remainingMs == 0) {
      pick = &t;
      break;
    }
  if (!pick) {
    // With all records busy, the message closest to expiring is replaced; on a tie the lowest
    // index wins.
    pick = &g_messages.records[0];
    for (TextLayer& t : g_messages.records)
      if (t.remainingMs < pick->remainingMs) pick = &t;
  }
  TextLayerHide(pick);
  TextLayerClear(pick);
  TextLayerPrint(pick, 1, 1, text, TextAlignLeft, 0);
  pick->x = x;
  pick->y = y;
  pick->layer = layer;
  TextLayerShow(pick);
  SpriteObjectPlace(SpriteObjectAt(int32_t(pick->object)), x, y, layer);
  // A time of 0 leaves the text visible but its record free: ticks skip it until it is reused or
  // hidden.
  pick->remainingMs = timeMs;
}

void MessagesTick(uint32_t elapsedMs) {
  for (TextLayer& t : g_messages.records) {
    if (t.remainingMs == 0 || t.layer <= 0) continue;
    // Compared before subtracting because the times are unsigned: 30 left minus 50 elapsed would
    // wrap to a huge value.
    if (t.remainingMs <= elapsedMs) {
      t.remainingMs = 0;
      TextLayerHide(&t);
    } else {
      t.remainingMs -= elapsedMs;
    }
  }
}

void MessagesHideAll() {
  for (TextLayer& t : g_messages.records) {
    t.remainingMs = 0;
    TextLayerHide(&t);
  }
}
