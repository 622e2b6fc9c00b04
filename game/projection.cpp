/*
 * Holds the one play camera and maps play-plane points linearly onto the table's world between two
 * opposite corners.
 */
#include "game/projection.h"

#include "game/projection_testing.h"
#include "game/state.h"

namespace {
// Play-plane corners and the world corners they map to.
constexpr float PlaneX1 = 24.0f, PlaneY1 = -669.0f, PlaneX2 = 933.0f, PlaneY2 = 1261.0f;
constexpr float WorldX1 = -906.215f, WorldY1 = 3034.822f, WorldX2 = 788.68f, WorldY2 = -566.636f;
constexpr float TableHeight = 20.0f;

CameraRecord g_camera;

}  // namespace

int PlayCameraLoad(const char* file) { return CameraLoad(file, &g_camera); }
const CameraRecord& PlayCameraView() { return g_camera; }
CameraRecord& PlayCameraStateForTest() { return g_camera; }

WorldPoint PlayfieldToWorld(float x, float y, float height) {
  const float sx = (WorldX2 - WorldX1) / (PlaneX2 - PlaneX1);
  // Negative: world y falls from 3034.822 to -566.636 as plane y grows from -669 to 1261.
  const float sy = (WorldY2 - WorldY1) / (PlaneY2 - PlaneY1);
  WorldPoint w;
  // PlaneXCFake is in plane units, so it is added before scaling.
  w.x = (x + GameState().PlaneXCFake - PlaneX1) * sx + WorldX1;
  w.y = (y - PlaneY1) * sy + WorldY1;
  w.z = TableHeight + height;
  return w;
}
