/*
 * Paints the game's flat pictures in code, from simple shapes filled in layers on a canvas. A name
 * is looked up in a table of painter functions, and the match runs afresh on each request, as
 * nothing is cached here. Names outside the table can still give an age badge or a plain
 * background by their prefix or suffix. Canvas coordinates have y pointing up and count the
 * shorter side as 1, so a 128 by 256 canvas is 1 wide and 2 high. Later fills cover earlier ones,
 * which makes the order of the calls part of the drawing.
 */
#include "presentation/GamePictures.h"

#include <algorithm>
#include <cmath>
#include <functional>
#include <map>

#include "platform/render/PictureCanvas.h"

namespace curb {

namespace {

using namespace paint;

const Color kInk{0.08f, 0.08f, 0.12f, 1};
const Color kWhiteInk{1, 1, 1, 1};
const Color kGold{1.0f, 0.8f, 0.18f, 1};
const Color kDeepGold{0.85f, 0.55f, 0.05f, 1};

// The hook is an arc from -60 to 189 degrees. Its lower end is at 0.15 * cos(-60) = 0.075 across
// and 0.12 - 0.13 = -0.01 up, which is where the first capsule starts. Changing the arc's radius
// or start angle means moving that capsule too, or the stroke breaks.
Shape QuestionMark(Vector2 c, float s) {
  return Union({Arc(c + Vector2(0, 0.12f) * s, 0.15f * s, 0.055f * s, -kPi / 3, kPi * 1.05f),
                Capsule(c + Vector2(0.075f, -0.01f) * s, c + Vector2(0, -0.08f) * s, 0.055f * s),
                Capsule(c + Vector2(0, -0.08f) * s, c + Vector2(0, -0.13f) * s, 0.055f * s),
                Circle(c + Vector2(0, -0.27f) * s, 0.065f * s)});
}

// The body's top edge is at -0.08 + 0.2 = 0.12, the height of the shackle's centre, so the two
// feet of the half circle land on the body.
Shape Padlock(Vector2 c, float s) {
  return Union({RoundedBox(c + Vector2(0, -0.08f) * s, Vector2(0.26f, 0.2f) * s, 0.05f * s),
                Arc(c + Vector2(0, 0.12f) * s, 0.16f * s, 0.05f * s, 0, kPi)});
}

Shape Gear(Vector2 c, float s) {
  std::vector<Shape> teeth{Circle(c, 0.27f * s)};
  for (int i = 0; i < 8; ++i) {
    // Eight teeth, 45 degrees apart. Each starts at 0.2 from the centre, inside the 0.27 disc, so
    // that it joins the disc without a gap, and reaches out to 0.34 + 0.07 = 0.41.
    const float a = kPi * static_cast<float>(i) / 4;
    const Vector2 dir(std::cos(a), std::sin(a));
    teeth.push_back(Capsule(c + dir * 0.2f * s, c + dir * 0.34f * s, 0.07f * s));
  }
  // The hole is cut after the teeth are joined. At 0.11 it stays clear of their rounded inner
  // ends, which reach in to 0.13.
  return Subtract(Union(std::move(teeth)), Circle(c, 0.11f * s));
}

// Here s is half the distance between the stroke ends and thickness is not scaled by it, so the
// shape reaches s + thickness from the centre on either axis. With 0.15 and 0.055 that is 0.205.
Shape Cross(Vector2 c, float s, float thickness) {
  return Union({Capsule(c + Vector2(-s, -s), c + Vector2(s, s), thickness),
                Capsule(c + Vector2(-s, s), c + Vector2(s, -s), thickness)});
}

// Placed by the feet rather than the centre, so figures of different scale can stand on one line.
// The body ends at 0.22 + 0.24 = 0.46, exactly where the head begins, and the head tops out at
// 0.78 times s.
Shape Person(Vector2 feet, float s) {
  return Union({Circle(feet + Vector2(0, 0.62f) * s, 0.16f * s),
                RoundedBox(feet + Vector2(0, 0.22f) * s, Vector2(0.2f, 0.24f) * s, 0.12f * s)});
}

Shape CarSide(Vector2 c, float s) {
  return Union({RoundedBox(c, Vector2(0.36f, 0.1f) * s, 0.06f * s),
                RoundedBox(c + Vector2(-0.04f, 0.14f) * s, Vector2(0.2f, 0.1f) * s, 0.07f * s)});
}

// Kept apart from CarSide so that the wheels can have their own ink. Pass the same centre and
// scale as for the car and fill them after it, or they will not sit on its lower edge.
Shape Wheels(Vector2 c, float s) {
  return Union({Circle(c + Vector2(-0.2f, -0.11f) * s, 0.08f * s), Circle(c + Vector2(0.2f, -0.11f) * s, 0.08f * s)});
}

Shape Play(Vector2 c, float s) {
  return Polygon({c + Vector2(-0.13f, -0.17f) * s, c + Vector2(0.2f, 0) * s, c + Vector2(-0.13f, 0.17f) * s});
}

// The outline goes round from the base to the right spike, then in and out through two valleys at
// 0.02 and the middle spike at 0.24. The points must stay in this order or the edges would cross.
Shape Crown(Vector2 c, float s) {
  return Polygon({c + Vector2(-0.3f, -0.18f) * s, c + Vector2(0.3f, -0.18f) * s, c + Vector2(0.34f, 0.18f) * s,
                  c + Vector2(0.16f, 0.02f) * s, c + Vector2(0, 0.24f) * s, c + Vector2(-0.16f, 0.02f) * s,
                  c + Vector2(-0.34f, 0.18f) * s});
}

// A button face with a darker lip along its bottom.
Picture ButtonFace(Color face, Color lip) {
  PictureCanvas canvas(256, 128);
  const Vector2 e = canvas.extent();
  // The lip spans 0.02 to 0.92 in height and the face 0.14 to 0.94, so 0.12 of the lip shows below
  // and 0.02 at either side. The faint white bar, filled last, lies across the upper part of the
  // face as a gloss.
  canvas.Fill(RoundedBox(Vector2(e.x * 0.5f, 0.47f), Vector2(e.x * 0.5f - 0.02f, 0.45f), 0.22f), lip);
  canvas.Fill(RoundedBox(Vector2(e.x * 0.5f, 0.54f), Vector2(e.x * 0.5f - 0.04f, 0.4f), 0.2f), face);
  canvas.Fill(RoundedBox(Vector2(e.x * 0.5f, 0.78f), Vector2(e.x * 0.5f - 0.14f, 0.06f), 0.06f), {1, 1, 1, 0.25f});
  return canvas.Finish({1, 1}, 48);
}

// The cream face sits higher than the orange one behind it, which leaves a lip of 0.07 at the
// bottom against 0.03 at the sides. The icon callback runs last, on top of both, and is finished
// before this returns, so it may refer to the caller's locals.
Picture PropFace(const std::function<void(PictureCanvas&)>& icon) {
  PictureCanvas canvas(192, 192);
  canvas.Fill(RoundedBox({0.5f, 0.48f}, {0.47f, 0.46f}, 0.16f), {0.85f, 0.45f, 0.08f, 1});
  canvas.Fill(RoundedBox({0.5f, 0.52f}, {0.44f, 0.43f}, 0.14f), {0.99f, 0.96f, 0.88f, 1});
  icon(canvas);
  return canvas.Finish();
}

// The circles pack a centre into x and y and a radius into z: {0.4, 0.45, 0.2} is a disc of radius
// 0.2 around (0.4, 0.45).
Picture Puffs(std::vector<Vector3> circles, Color colour, Vector2 worldSize) {
  PictureCanvas canvas(128, 128);
  for (const Vector3& c : circles) canvas.Fill(Circle({c.x, c.y}, c.z), colour, 0.06f);
  return canvas.Finish(worldSize);
}

// The disc stops 0.02 short of the canvas edge so that its outline is not clipped.
Picture RoundIcon(Color background, const std::function<void(PictureCanvas&)>& icon) {
  PictureCanvas canvas(128, 128);
  canvas.Fill(Circle({0.5f, 0.5f}, 0.48f), background);
  icon(canvas);
  return canvas.Finish();
}

// A yellow face in a speech bubble; `mood` draws the eyes and mouth.
Picture EmojiBubble(const std::function<void(PictureCanvas&)>& mood) {
  PictureCanvas c(128, 128);
  // The tail's top edge at 0.2 lies inside the circle, whose lowest point is 0.16. Joining them as
  // one shape before filling keeps the rim from running between bubble and tail.
  const Shape bubble = Union({Circle({0.5f, 0.56f}, 0.4f), Polygon({{0.38f, 0.2f}, {0.5f, 0.2f}, {0.36f, 0.04f}})});
  c.FillRimmed(bubble, {1, 1, 1, 1}, 0.03f, {0.2f, 0.2f, 0.25f, 0.8f});
  c.Fill(Circle({0.5f, 0.56f}, 0.3f), {1.0f, 0.82f, 0.25f, 1});
  mood(c);
  return c.Finish({1.3f, 1.3f});
}

// The eyes lie 0.1 to either side of x 0.5, the middle of the face in EmojiBubble. Moving that
// face means moving these as well.
void Eyes(PictureCanvas& c, float radius = 0.04f) {
  c.Fill(Union({Circle({0.4f, 0.62f}, radius), Circle({0.6f, 0.62f}, radius)}), kInk);
}

// Reward card icons: drawn on the card, no face of their own.
Picture Icon(const std::function<void(PictureCanvas&)>& draw) {
  PictureCanvas c(128, 128);
  draw(c);
  return c.Finish();
}

using Painter = std::function<Picture()>;

// The table is made once, on first use, and stores functions, so nothing is painted until one is
// called. Keys must be unique, since a map holds one entry per key. Lookups by string_view work
// without a temporary string because of std::less<>. In the entries below, the size given to
// Finish is the one used in the scene.
const std::map<std::string, Painter, std::less<>>& Painters() {
  static const std::map<std::string, Painter, std::less<>> painters = {
      // --- in the 3D scene
      // Bold, at the front of the roof: the way the vehicle will drive. A
      // dark rim inside a light halo: one of the two stands out from any body.
      {"Arrow",
       [] {
         PictureCanvas c(128, 128);
         const Shape arrow = Polygon({{0.5f, 0.88f}, {0.86f, 0.53f}, {0.65f, 0.53f}, {0.65f, 0.14f}, {0.35f, 0.14f},
                                      {0.35f, 0.53f}, {0.14f, 0.53f}});
         // The grown copy goes down first, so what remains visible around the arrow is the halo.
         // Growing by 0.085 takes its sides from 0.14 to 0.055, still on the canvas; a larger
         // value must keep that margin.
         c.Fill(Grow(arrow, 0.085f), {1, 1, 1, 0.95f});
         c.FillRimmed(arrow, {1, 1, 1, 1}, 0.05f, {0.05f, 0.05f, 0.09f, 1});
         return c.Finish({1.0f, 1.0f});
       }},
      // Over the passenger at the head of the queue: the next to board.
      {"QueueHead",
       [] {
         PictureCanvas c(128, 128);
         // The tip is the low point at y 0.12 and the flat side is at 0.78, so the marker points
         // down at whoever stands below it.
         c.FillRimmed(Polygon({{0.5f, 0.12f}, {0.88f, 0.78f}, {0.12f, 0.78f}}), {1.0f, 0.82f, 0.15f, 1}, 0.06f,
                      {0.1f, 0.08f, 0.05f, 0.9f});
         return c.Finish({0.9f, 0.9f});
       }},
      // Behind the count of passengers still to come: a dark pill with a person on its left.
      {"CountBadge",
       [] {
         PictureCanvas c(288, 112);
         // The height counts as 1, so the width is the pixel ratio, about 2.57. It must follow the
         // canvas size above: the pill is centred on half of it and ends 0.06 from the sides.
         const float w = 288.0f / 112.0f;
         c.FillRimmed(RoundedBox({w * 0.5f, 0.5f}, {w * 0.5f - 0.06f, 0.42f}, 0.4f), {0.12f, 0.16f, 0.26f, 0.92f},
                      0.04f, {1, 1, 1, 0.9f});
         c.Fill(Person({0.42f, 0.1f}, 0.95f), {1, 1, 1, 1});
         return c.Finish({2.6f, 1.0f});
       }},
      // Left of the queue's head: the next colours, each a chip with its count.
      {"NextColours",
       [] {
         PictureCanvas c(576, 112);
         const float w = 576.0f / 112.0f;
         // Just the empty pill is painted, in the same style as the count badge; the chips and
         // their numbers are not part of this picture.
         c.FillRimmed(RoundedBox({w * 0.5f, 0.5f}, {w * 0.5f - 0.06f, 0.42f}, 0.4f), {0.12f, 0.16f, 0.26f, 0.92f},
                      0.04f, {1, 1, 1, 0.9f});
         return c.Finish({6.0f, 1.15f});
       }},
      // Tinted with a passenger colour; the dark rim keeps a light colour apart from the pill.
      {"ColourChip",
       [] {
         PictureCanvas c(96, 96);
         // The disc is white so that a tint gives it its full colour, while the figure on top is
         // partly transparent and shows as a darker shade of that same tint.
         c.FillRimmed(Circle({0.5f, 0.5f}, 0.4f), {1, 1, 1, 1}, 0.08f, {0.05f, 0.05f, 0.08f, 1});
         c.Fill(Person({0.5f, 0.2f}, 0.62f), {0.05f, 0.05f, 0.08f, 0.55f});
         return c.Finish({1.0f, 1.0f});
       }},
      {"UnKnowCarTag",
       [] {
         PictureCanvas c(128, 128);
         c.FillRimmed(Circle({0.5f, 0.5f}, 0.44f), {0.98f, 0.84f, 0.22f, 1});
         c.Fill(QuestionMark({0.5f, 0.52f}, 1.1f), kInk);
         return c.Finish({1.1f, 1.1f});
       }},
      {"HelicopterTag",
       [] {
         PictureCanvas c(128, 128);
         c.FillRimmed(Circle({0.5f, 0.5f}, 0.44f), {0.2f, 0.52f, 0.95f, 1});
         // An H from two uprights and a bar. The bar runs from 0.36 to 0.64, into both uprights,
         // whose inner edges are at 0.41 and 0.59, so the letter has no gaps.
         c.Fill(Union({RoundedBox({0.36f, 0.5f}, {0.05f, 0.22f}, 0.02f), RoundedBox({0.64f, 0.5f}, {0.05f, 0.22f}, 0.02f),
                       RoundedBox({0.5f, 0.5f}, {0.14f, 0.045f}, 0.01f)}),
                kWhiteInk);
         return c.Finish({1.1f, 1.1f});
       }},
      {"Hand",
       [] {
         PictureCanvas c(128, 128);
         // The long capsule is a finger pointing down; with its radius its tip reaches y 0.1 -
         // 0.075 = 0.025, so it can hardly go lower on this canvas.
         const Shape hand = Union({Capsule({0.52f, 0.56f}, {0.52f, 0.1f}, 0.075f),
                                   RoundedBox({0.56f, 0.64f}, {0.2f, 0.15f}, 0.08f),
                                   Capsule({0.38f, 0.66f}, {0.26f, 0.5f}, 0.06f)});
         c.FillRimmed(hand, {1.0f, 0.9f, 0.78f, 1}, 0.035f);
         // The cuff begins at 0.86 - 0.07 = 0.79, the very height at which the palm ends. It is a
         // separate fill because it has its own colour.
         c.FillRimmed(RoundedBox({0.57f, 0.86f}, {0.2f, 0.07f}, 0.03f), {0.25f, 0.5f, 0.95f, 1}, 0.03f);
         return c.Finish({1.4f, 1.4f});
       }},
      {"Smoke", [] { return Puffs({{0.4f, 0.45f, 0.2f}, {0.62f, 0.52f, 0.18f}, {0.5f, 0.66f, 0.16f}}, {0.85f, 0.85f, 0.86f, 0.75f}, {0.9f, 0.9f}); }},
      {"DestroySmoke",
       [] {
         return Puffs({{0.3f, 0.4f, 0.2f}, {0.55f, 0.35f, 0.22f}, {0.72f, 0.55f, 0.2f}, {0.45f, 0.62f, 0.22f}, {0.62f, 0.75f, 0.15f}},
                      {0.92f, 0.92f, 0.9f, 0.85f}, {2.6f, 2.6f});
       }},
      {"HitFx",
       [] {
         PictureCanvas c(128, 128);
         c.Fill(Polygon(StarPoints({0.5f, 0.5f}, 8, 0.48f, 0.22f)), {1.0f, 0.55f, 0.1f, 0.95f});
         // The smaller star starts 0.2 radians, about 11 degrees, past straight up, which sets its
         // points off from the vertical and makes the flash look less regular.
         c.Fill(Polygon(StarPoints({0.5f, 0.5f}, 8, 0.3f, 0.14f, kPi / 2 + 0.2f)), {1.0f, 0.95f, 0.5f, 1});
         return c.Finish({1.4f, 1.4f});
       }},
      {"UnlockFx",
       [] {
         PictureCanvas c(128, 128);
         c.Fill(Outline(Circle({0.5f, 0.5f}, 0.38f), 0.035f), {1.0f, 0.85f, 0.3f, 0.9f}, 0.02f);
         // Four sparkles, 0.4 from the centre, just outside the ring's 0.38. Their radius of 0.09
         // takes them to 0.99, so they just fit.
         for (Vector2 at : {Vector2(0.5f, 0.9f), Vector2(0.1f, 0.5f), Vector2(0.9f, 0.5f), Vector2(0.5f, 0.1f)})
           c.Fill(Polygon(StarPoints(at, 4, 0.09f, 0.025f)), {1, 1, 0.8f, 1});
         return c.Finish({3.0f, 3.0f});
       }},
      {"SpotFree",
       [] {
         PictureCanvas c(128, 256);
         // This canvas is twice as high as it is wide, so its middle is at y 1.0 and the slot
         // leaves 0.06 free on every side.
         const Shape slot = RoundedBox({0.5f, 1.0f}, {0.44f, 0.94f}, 0.12f);
         c.Fill(slot, {1, 1, 1, 0.12f});
         c.Fill(Outline(slot, 0.03f), {1, 1, 1, 0.9f});
         return c.Finish({1.8f, 4.0f});
       }},
      {"SpotVip",
       [] {
         PictureCanvas c(128, 256);
         // The same slot shape and scene size as SpotFree, so one picture can replace the other
         // without a jump. Keep the two in step.
         const Shape slot = RoundedBox({0.5f, 1.0f}, {0.44f, 0.94f}, 0.12f);
         c.Fill(slot, {1.0f, 0.8f, 0.2f, 0.25f});
         c.Fill(Outline(slot, 0.035f), kGold);
         c.FillRimmed(Crown({0.5f, 1.0f}, 0.9f), kGold, 0.03f, {0.45f, 0.3f, 0.0f, 0.9f});
         return c.Finish({1.8f, 4.0f});
       }},
      {"SpotLock",
       [] {
         PictureCanvas c(128, 128);
         c.Fill(RoundedBox({0.5f, 0.5f}, {0.46f, 0.46f}, 0.12f), {0.1f, 0.1f, 0.14f, 0.55f});
         c.FillRimmed(Padlock({0.5f, 0.5f}, 1.2f), {0.92f, 0.92f, 0.95f, 1});
         return c.Finish({1.6f, 1.6f});
       }},
      {"VideoIcon",
       [] {
         PictureCanvas c(128, 128);
         c.FillRimmed(RoundedBox({0.5f, 0.5f}, {0.42f, 0.32f}, 0.1f), {0.25f, 0.72f, 0.35f, 1}, 0.03f);
         c.Fill(Play({0.5f, 0.5f}, 1.2f), kWhiteInk);
         return c.Finish({1.0f, 1.0f});
       }},
      {"CounterPanel",
       [] {
         Picture p = Board(256, 128, {0.12f, 0.14f, 0.2f, 0.92f}, {0.95f, 0.8f, 0.25f, 1}, 0.2f, 0, 0.05f);
         p.worldSize = {1.6f, 0.8f};
         return p;
       }},
      // --- on the widget canvases
      {"Coin",
       [] {
         PictureCanvas c(128, 128);
         c.Fill(Circle({0.5f, 0.5f}, 0.47f), kDeepGold);
         // The gold disc is smaller and 0.03 higher than the dark one, which leaves an edge of
         // 0.08 at the bottom and 0.02 at the top. This makes the coin look raised.
         c.Fill(Circle({0.5f, 0.53f}, 0.42f), kGold);
         c.Fill(Outline(Circle({0.5f, 0.53f}, 0.3f), 0.025f), kDeepGold);
         c.Fill(Polygon(StarPoints({0.5f, 0.53f}, 5, 0.18f, 0.08f)), kDeepGold);
         return c.Finish();
       }},
      {"CoinBar", [] { return Board(256, 96, {0, 0, 0, 0.45f}, {0, 0, 0, 0.6f}, 0.5f, 46, 0.02f); }},
      {"Setting",
       [] {
         return RoundIcon({0, 0, 0, 0.4f}, [](PictureCanvas& c) { c.FillRimmed(Gear({0.5f, 0.5f}, 1.0f), {0.97f, 0.97f, 0.97f, 1}); });
       }},
      {"Restart",
       [] {
         return RoundIcon({0, 0, 0, 0.4f}, [](PictureCanvas& c) {
           // The arc runs from 81 to 378 degrees, which is 18 degrees past a full turn, so the gap
           // is at the upper right. The triangle has its flat side at x 0.5, near the 81 degree
           // end, and points right into the gap, which makes the arrow turn clockwise.
           const Shape arrow = Union({Arc({0.5f, 0.5f}, 0.24f, 0.055f, kPi * 0.45f, kPi * 2.1f),
                                      Polygon({{0.5f, 0.84f}, {0.5f, 0.6f}, {0.68f, 0.74f}})});
           c.FillRimmed(arrow, {0.97f, 0.97f, 0.97f, 1}, 0.03f);
         });
       }},
      {"Close",
       [] {
         return RoundIcon({1, 1, 1, 1}, [](PictureCanvas& c) {
           // The red disc of 0.41 over the white one of 0.48 leaves a white ring 0.07 wide.
           c.Fill(Circle({0.5f, 0.5f}, 0.41f), {0.9f, 0.27f, 0.25f, 1});
           c.Fill(Cross({0.5f, 0.5f}, 0.15f, 0.055f), kWhiteInk);
         });
       }},
      {"PropButtonVisitorRefresh",
       [] {
         return PropFace([](PictureCanvas& c) {
           c.FillRimmed(Person({0.36f, 0.3f}, 0.7f), {0.95f, 0.45f, 0.6f, 1}, 0.025f);
           c.FillRimmed(Person({0.62f, 0.26f}, 0.8f), {0.3f, 0.55f, 0.95f, 1}, 0.025f);
           // From 27 to 135 degrees the arc passes over the two figures; the vehicle button's arc,
           // from 207 to 333, passes under the car.
           c.Fill(Arc({0.5f, 0.5f}, 0.36f, 0.03f, kPi * 0.15f, kPi * 0.75f), {0.85f, 0.45f, 0.08f, 1});
         });
       }},
      {"PropButtonVehicleRefresh",
       [] {
         return PropFace([](PictureCanvas& c) {
           c.FillRimmed(CarSide({0.5f, 0.5f}, 1.0f), {0.92f, 0.3f, 0.25f, 1}, 0.025f);
           c.Fill(Wheels({0.5f, 0.5f}, 1.0f), kInk);
           c.Fill(Arc({0.5f, 0.5f}, 0.36f, 0.03f, kPi * 1.15f, kPi * 1.85f), {0.85f, 0.45f, 0.08f, 1});
         });
       }},
      {"PropButtonVipParcking",
       [] {
         return PropFace([](PictureCanvas& c) {
           c.FillRimmed(Crown({0.5f, 0.56f}, 1.0f), kGold, 0.03f, {0.55f, 0.35f, 0.0f, 1});
           // The band tops out at 0.35 and the crown's base is at 0.56 - 0.18 = 0.38, so a thin
           // strip of the face shows between them.
           c.Fill(RoundedBox({0.5f, 0.3f}, {0.26f, 0.05f}, 0.03f), kDeepGold);
         });
       }},
      {"PropUnLock", [] { return PictureCanvas(4, 4).Finish(); }},
      {"PropCount",
       [] {
         PictureCanvas c(96, 96);
         c.Fill(Circle({0.5f, 0.5f}, 0.48f), {1, 1, 1, 1});
         // The smaller red disc leaves 0.06 of the white one showing as a ring.
         c.Fill(Circle({0.5f, 0.5f}, 0.42f), {0.8f, 0.1f, 0.12f, 1});  // white numbers at 4.5 : 1
         return c.Finish();
       }},
      {"PropUse", [] { return ButtonFace({0.3f, 0.75f, 0.32f, 1}, {0.15f, 0.45f, 0.18f, 1}); }},
      {"PropLock",
       [] {
         PictureCanvas c(192, 192);
         c.Fill(RoundedBox({0.5f, 0.5f}, {0.47f, 0.47f}, 0.16f), {0.1f, 0.1f, 0.14f, 0.6f});
         // At this scale the lock spans about 0.59 to 0.92 in height, which keeps the lower half
         // of the button clear.
         c.FillRimmed(Padlock({0.5f, 0.74f}, 0.55f), {0.92f, 0.92f, 0.95f, 1}, 0.025f);
         return c.Finish();
       }},
      {"VisitorComingNormal", [] { return Board(512, 160, {1.0f, 0.6f, 0.15f, 0.95f}, {1, 1, 1, 0.95f}, 0.3f, 64); }},
      {"VisitorComingHard", [] { return Board(512, 160, {0.88f, 0.2f, 0.22f, 0.95f}, {1, 0.9f, 0.4f, 0.95f}, 0.3f, 64); }},
      {"PanelBoard", [] { return Board(256, 256, {0.17f, 0.24f, 0.42f, 0.98f}, {0.5f, 0.66f, 0.95f, 1}, 0.14f, 48, 0.03f); }},
      {"PanelMask", [] { return WhitePicture(); }},
      // Compact notes in the HUD: what is in effect, what the player is choosing.
      {"HudChip", [] { return Board(256, 72, {0.09f, 0.13f, 0.25f, 0.9f}, {0.55f, 0.7f, 1.0f, 0.9f}, 0.5f, 34, 0.05f); }},
      {"HudChipGold", [] { return Board(256, 72, {0.09f, 0.13f, 0.25f, 0.92f}, kGold, 0.5f, 34, 0.06f); }},
      {"CelebrationRibbon", [] { return Board(256, 96, {0.1f, 0.16f, 0.36f, 0.9f}, kGold, 0.3f, 40, 0.05f); }},
      // A star burst over the stop when a level is won.
      {"Burst",
       [] {
         PictureCanvas c(160, 160);
         std::vector<Vector2> star;
         for (int i = 0; i < 16; ++i) {
           // Sixteen points 22.5 degrees apart take turns between the radii 0.48 and 0.2, giving
           // eight spikes. The quarter turn puts the first one straight up: i = 0 lands on (0.5,
           // 0.98), and i = 1 on about (0.42, 0.68). The number of points must stay even for the
           // turns to close.
           const float angle = kPi * 2 * static_cast<float>(i) / 16 + kPi / 2;
           const float r = i % 2 ? 0.2f : 0.48f;
           star.push_back({0.5f + r * std::cos(angle), 0.5f + r * std::sin(angle)});
         }
         c.Fill(Polygon(star), {1.0f, 0.85f, 0.25f, 0.95f});
         c.Fill(Circle({0.5f, 0.5f}, 0.14f), {1, 1, 0.9f, 1});
         return c.Finish();
       }},
      {"LastChanceBoard", [] { return Board(256, 96, {0.16f, 0.06f, 0.08f, 0.9f}, {1.0f, 0.45f, 0.3f, 1}, 0.22f, 40, 0.04f); }},
      {"DownArrow",
       [] {
         PictureCanvas c(96, 96);
         // Arrow and shaft are one polygon, so the rim follows the outside and does not cross
         // where the shaft meets the head.
         c.FillRimmed(Polygon({{0.5f, 0.08f}, {0.92f, 0.5f}, {0.66f, 0.5f}, {0.66f, 0.92f}, {0.34f, 0.92f},
                               {0.34f, 0.5f}, {0.08f, 0.5f}}),
                      kGold, 0.05f);
         return c.Finish();
       }},
      {"TipBanner", [] { return Board(256, 128, {0, 0, 0, 0.62f}, {1, 1, 1, 0.5f}, 0.3f, 48, 0.02f); }},
      // Deep enough for white labels at 4.5 : 1 (the yellow coin button takes dark ones).
      {"Button", [] { return ButtonFace({0.8f, 0.26f, 0.04f, 1}, {0.55f, 0.15f, 0.02f, 1}); }},
      {"VideoButton", [] { return ButtonFace({0.12f, 0.52f, 0.2f, 1}, {0.06f, 0.32f, 0.1f, 1}); }},
      {"PropButton", [] { return ButtonFace({0.33f, 0.33f, 0.82f, 1}, {0.18f, 0.18f, 0.5f, 1}); }},
      {"EmojiHappy",
       [] {
         return EmojiBubble([](PictureCanvas& c) {
           Eyes(c);
           // Angles run anticlockwise from the right with y up, so 207 to 333 degrees is the lower
           // part of the circle and reads as a smile. The upper part, 36 to 144 degrees, serves as
           // the frown in the angry and sad faces.
           c.Fill(Arc({0.5f, 0.54f}, 0.14f, 0.025f, kPi * 1.15f, kPi * 1.85f), kInk);
         });
       }},
      {"EmojiLaugh",
       [] {
         return EmojiBubble([](PictureCanvas& c) {
           // Two upper arcs stand in for the round eyes, so Eyes is not called here.
           c.Fill(Union({Arc({0.4f, 0.6f}, 0.05f, 0.02f, 0.2f, kPi - 0.2f), Arc({0.6f, 0.6f}, 0.05f, 0.02f, 0.2f, kPi - 0.2f)}),
                  kInk);
           // The box removes the part of the circle from 0.46 upward. As 0.46 is also the circle's
           // centre, an open mouth with a flat top is left. The box is wider than the circle, so
           // its sides leave no mark.
           c.Fill(Subtract(Circle({0.5f, 0.46f}, 0.13f), RoundedBox({0.5f, 0.56f}, {0.2f, 0.1f}, 0.0f)), {0.55f, 0.12f, 0.12f, 1});
         });
       }},
      {"EmojiImpatient",
       [] {
         return EmojiBubble([](PictureCanvas& c) {
           Eyes(c, 0.035f);
           c.Fill(RoundedBox({0.5f, 0.44f}, {0.12f, 0.022f}, 0.02f), kInk);
           // A drop made from a circle and a triangle with its tip up. The triangle's base lies
           // inside the circle, so the two read as one shape.
           c.Fill(Union({Circle({0.72f, 0.68f}, 0.045f), Polygon({{0.68f, 0.69f}, {0.76f, 0.69f}, {0.72f, 0.8f}})}),
                  {0.35f, 0.65f, 1.0f, 1});
         });
       }},
      {"EmojiAngry",
       [] {
         return EmojiBubble([](PictureCanvas& c) {
           // Covers the yellow face with a red disc of the same centre and radius. It has to come
           // before the eyes, which it would otherwise hide.
           c.Fill(Circle({0.5f, 0.56f}, 0.3f), {0.95f, 0.4f, 0.25f, 1});
           Eyes(c, 0.035f);
           // The brows fall from 0.74 at the outer ends to 0.69 near the middle; turning that
           // slope round would make the face look worried instead.
           c.Fill(Union({Capsule({0.32f, 0.74f}, {0.45f, 0.69f}, 0.022f), Capsule({0.68f, 0.74f}, {0.55f, 0.69f}, 0.022f)}),
                  kInk);
           c.Fill(Arc({0.5f, 0.38f}, 0.12f, 0.022f, kPi * 0.2f, kPi * 0.8f), kInk);
         });
       }},
      {"EmojiSad",
       [] {
         return EmojiBubble([](PictureCanvas& c) {
           Eyes(c);
           c.Fill(Arc({0.5f, 0.36f}, 0.12f, 0.022f, kPi * 0.2f, kPi * 0.8f), kInk);
           // The tear's tip is at 0.6 and the eye's lower edge at 0.62 - 0.04 = 0.58, so the tear
           // hangs from the left eye without a gap.
           c.Fill(Union({Circle({0.38f, 0.5f}, 0.035f), Polygon({{0.35f, 0.51f}, {0.41f, 0.51f}, {0.38f, 0.6f}})}),
                  {0.35f, 0.65f, 1.0f, 1});
         });
       }},
      {"EmojiSleepy",
       [] {
         return EmojiBubble([](PictureCanvas& c) {
           c.Fill(Union({Capsule({0.35f, 0.6f}, {0.45f, 0.6f}, 0.018f), Capsule({0.55f, 0.6f}, {0.65f, 0.6f}, 0.018f)}), kInk);
           c.Fill(Circle({0.5f, 0.44f}, 0.045f), kInk);
           // Three strokes that share their end points make a Z: the top bar, the diagonal down to
           // the left and the bottom bar.
           c.Fill(Union({Capsule({0.7f, 0.86f}, {0.8f, 0.86f}, 0.015f), Capsule({0.8f, 0.86f}, {0.7f, 0.76f}, 0.015f),
                         Capsule({0.7f, 0.76f}, {0.8f, 0.76f}, 0.015f)}),
                  {0.3f, 0.35f, 0.6f, 1});
         });
       }},
      {"CoinButton", [] { return ButtonFace({1.0f, 0.8f, 0.2f, 1}, {0.8f, 0.5f, 0.05f, 1}); }},
      {"RankRow", [] { return Board(256, 96, {1, 1, 1, 0.12f}, {1, 1, 1, 0.25f}, 0.2f, 30, 0.02f); }},
      {"RankRowMe", [] { return Board(256, 96, {1.0f, 0.8f, 0.2f, 0.45f}, kGold, 0.2f, 30, 0.03f); }},
      {"RankViewport", [] { return Board(256, 256, {0, 0, 0, 0.25f}, {1, 1, 1, 0.2f}, 0.12f, 32, 0.015f); }},
      {"RewardCardBase", [] { return Board(256, 384, {0.2f, 0.3f, 0.55f, 1}, {0.55f, 0.7f, 1.0f, 1}, 0.12f, 40, 0.03f); }},
      {"RewardCardHigher", [] { return Board(256, 384, {0.42f, 0.22f, 0.6f, 1}, {0.85f, 0.6f, 1.0f, 1}, 0.12f, 40, 0.035f); }},
      {"RewardCardTop", [] { return Board(256, 384, {0.62f, 0.3f, 0.08f, 1}, kGold, 0.12f, 40, 0.04f); }},
      {"RewardCardSelected",
       [] {
         PictureCanvas c(256, 384);
         const Vector2 e = c.extent();
         // Only an outline is filled, so the card underneath stays visible. The 0.05 inset leaves
         // room for the line's outer half.
         c.Fill(Outline(RoundedBox(e * 0.5f, e * 0.5f - Vector2(0.05f), 0.12f), 0.035f), {1, 1, 1, 1}, 0.02f);
         return c.Finish({1, 1}, 48);
       }},
      // The dimming over a card not chosen: the card's own rounded shape.
      {"RewardCardMask",
       [] {
         PictureCanvas c(256, 384);
         const Vector2 e = c.extent();
         // The corner radius of 0.12 is the one given to the reward card boards. Change them
         // together, or the dimming will stick out at the corners or leave them bright.
         c.Fill(RoundedBox(e * 0.5f, e * 0.5f - Vector2(0.01f), 0.12f), {1, 1, 1, 1});
         return c.Finish({1, 1}, 40);
       }},
      {"StoreItem", [] { return Board(256, 256, {0.24f, 0.33f, 0.55f, 1}, {0.6f, 0.75f, 1.0f, 1}, 0.14f, 40, 0.03f); }},
      {"RewardIcon/VisitorRefresh",
       [] {
         return Icon([](PictureCanvas& c) {
           c.FillRimmed(Person({0.36f, 0.24f}, 0.75f), {0.95f, 0.45f, 0.6f, 1});
           c.FillRimmed(Person({0.64f, 0.2f}, 0.85f), {0.3f, 0.6f, 0.95f, 1});
         });
       }},
      {"RewardIcon/VehicleRefresh",
       [] {
         return Icon([](PictureCanvas& c) {
           // Body and wheels take the same centre and scale, here 1.15, and the wheels come second
           // so that they lie over the body.
           c.FillRimmed(CarSide({0.5f, 0.5f}, 1.15f), {0.92f, 0.3f, 0.25f, 1});
           c.Fill(Wheels({0.5f, 0.5f}, 1.15f), kInk);
         });
       }},
      {"RewardIcon/VipParcking", [] { return Icon([](PictureCanvas& c) { c.FillRimmed(Crown({0.5f, 0.5f}, 1.2f), kGold); }); }},
      {"RewardIcon/Helicopter",
       [] {
         return Icon([](PictureCanvas& c) {
           // Cabin, tail, rotor, mast and skid are joined first, so that a single rim runs around
           // the whole machine. The mast goes from the cabin top at 0.58 to the rotor at 0.75 and
           // holds the two together.
           const Shape body = Union({RoundedBox({0.45f, 0.45f}, {0.2f, 0.13f}, 0.12f), Capsule({0.6f, 0.5f}, {0.88f, 0.56f}, 0.035f),
                                     Capsule({0.2f, 0.75f}, {0.7f, 0.75f}, 0.02f), Capsule({0.45f, 0.58f}, {0.45f, 0.75f}, 0.02f),
                                     Capsule({0.3f, 0.25f}, {0.6f, 0.25f}, 0.02f)});
           c.FillRimmed(body, {1.0f, 0.8f, 0.2f, 1});
           c.Fill(RoundedBox({0.37f, 0.47f}, {0.07f, 0.06f}, 0.04f), {0.3f, 0.6f, 0.9f, 1});
         });
       }},
      {"RewardIcon/QueueCutting",
       [] {
         return Icon([](PictureCanvas& c) {
           c.FillRimmed(Person({0.3f, 0.2f}, 0.6f), {0.6f, 0.6f, 0.65f, 1});
           c.FillRimmed(Person({0.7f, 0.2f}, 0.6f), {0.6f, 0.6f, 0.65f, 1});
           // The green figure stands at 0.42 against 0.2 for the grey ones and is drawn after
           // them, so it appears above and in front of the gap it enters.
           c.FillRimmed(Person({0.5f, 0.42f}, 0.7f), {0.3f, 0.75f, 0.35f, 1});
           c.FillRimmed(Polygon({{0.5f, 0.98f}, {0.62f, 0.86f}, {0.38f, 0.86f}}), kWhiteInk);
         });
       }},
      {"RewardIcon/FewerVehicles",
       [] {
         return Icon([](PictureCanvas& c) {
           c.FillRimmed(CarSide({0.45f, 0.45f}, 1.0f), {0.5f, 0.55f, 0.65f, 1});
           c.Fill(Wheels({0.45f, 0.45f}, 1.0f), kInk);
           // A flat red bar, a minus sign beside the car.
           c.FillRimmed(RoundedBox({0.78f, 0.75f}, {0.14f, 0.05f}, 0.02f), {0.95f, 0.3f, 0.3f, 1});
         });
       }},
      {"RewardIcon/Luck",
       [] {
         return Icon([](PictureCanvas& c) {
           // Four discs and a stem form a clover. Neighbouring centres are about 0.25 apart, less
           // than the 0.28 of two radii, so the leaves overlap and share one outline.
           c.FillRimmed(Union({Circle({0.5f, 0.68f}, 0.14f), Circle({0.32f, 0.5f}, 0.14f), Circle({0.68f, 0.5f}, 0.14f),
                               Circle({0.5f, 0.34f}, 0.14f), Capsule({0.5f, 0.4f}, {0.6f, 0.1f}, 0.03f)}),
                        {0.3f, 0.75f, 0.35f, 1});
         });
       }},
      {"RewardIcon/FreeUse",
       [] {
         return Icon([](PictureCanvas& c) {
           c.FillRimmed(Circle({0.5f, 0.5f}, 0.34f), kGold);
           c.Fill(Cross({0.5f, 0.5f}, 0.16f, 0.05f), {0.9f, 0.25f, 0.25f, 1});
         });
       }},
      {"RewardIcon/UnlockSlot",
       [] {
         return Icon([](PictureCanvas& c) {
           // The shackle's centre is 0.12 to the right of the body's, unlike in Padlock. Its left
           // foot still meets the body near x 0.47, while the right end hangs at about 0.77, past
           // the body's edge at 0.76, so the lock reads as open.
           c.FillRimmed(Union({RoundedBox({0.5f, 0.38f}, {0.26f, 0.2f}, 0.05f),
                               Arc({0.62f, 0.62f}, 0.15f, 0.045f, 0.1f, kPi)}),
                        {0.95f, 0.85f, 0.35f, 1});
         });
       }},
      {"Shop",
       [] {
         return RoundIcon({0, 0, 0, 0.4f}, [](PictureCanvas& c) {
           // The handle is a half circle centred at 0.62, the height of the bag's top edge, so its
           // ends sit on the bag.
           const Shape bag = Union({RoundedBox({0.5f, 0.42f}, {0.24f, 0.2f}, 0.05f),
                                    Arc({0.5f, 0.62f}, 0.11f, 0.035f, 0, kPi)});
           c.FillRimmed(bag, {0.97f, 0.97f, 0.97f, 1}, 0.03f);
           c.Fill(Polygon(StarPoints({0.5f, 0.42f}, 5, 0.1f, 0.045f)), kDeepGold);
         });
       }},
      {"SliderBack", [] { return Board(256, 64, {0, 0, 0, 0.45f}, {1, 1, 1, 0.6f}, 0.5f, 30, 0.06f); }},
      {"SliderFill",
       [] {
         PictureCanvas c(256, 64);
         const Vector2 e = c.extent();
         // The canvas is 4 wide and 1 high. The box is 0.42 high on either side of its middle, the
         // same as the corner radius, so the ends are full half circles.
         c.Fill(RoundedBox(e * 0.5f, e * 0.5f - Vector2(0.08f), 0.42f), {1, 1, 1, 1});
         return c.Finish({1, 1}, 30);
       }},
      {"TitleBackground",
       [] {
         PictureCanvas c(128, 256);
         c.Gradient({0.33f, 0.7f, 0.95f, 1}, {0.55f, 0.85f, 0.62f, 1});
         // The cloud discs carry their radius in z. The canvas is 2 high, so heights from 1.35 to
         // 1.74 place them in the upper part of the sky.
         for (Vector3 cloud : {Vector3(0.25f, 1.7f, 0.12f), Vector3(0.42f, 1.74f, 0.15f), Vector3(0.6f, 1.7f, 0.11f),
                               Vector3(0.72f, 1.35f, 0.09f), Vector3(0.86f, 1.38f, 0.11f)})
           c.Fill(Circle({cloud.x, cloud.y}, cloud.z), {1, 1, 1, 0.7f}, 0.01f);
         // The road's half width of 0.6 exceeds the canvas's 0.5, so it runs off both sides and
         // its rounded corners are not seen.
         c.Fill(RoundedBox({0.5f, 0.25f}, {0.6f, 0.12f}, 0.02f), {0.36f, 0.37f, 0.4f, 1});
         // Lane dashes 0.1 long at x 0.1, 0.3 and so on to 0.9, on the road's centre line at y
         // 0.25. They must follow the road fill or it would cover them.
         for (int i = 0; i < 5; ++i)
           c.Fill(RoundedBox({0.1f + 0.2f * static_cast<float>(i), 0.25f}, {0.05f, 0.008f}, 0.004f), {1, 1, 1, 0.9f});
         return c.Finish();
       }},
      {"BusStopSign",
       [] {
         PictureCanvas c(128, 128);
         c.FillRimmed(RoundedBox({0.5f, 0.5f}, {0.4f, 0.4f}, 0.1f), {0.15f, 0.45f, 0.9f, 1}, 0.035f, {1, 1, 1, 1});
         c.Fill(RoundedBox({0.5f, 0.54f}, {0.24f, 0.2f}, 0.06f), kWhiteInk);
         // The window has the sign's own blue, so it looks like an opening in the white bus. If
         // the sign changes colour, this must change with it.
         c.Fill(RoundedBox({0.5f, 0.6f}, {0.19f, 0.07f}, 0.02f), {0.15f, 0.45f, 0.9f, 1});
         // The wheels reach up to 0.37 and the bus body down to 0.34, so they join it and their
         // lower parts show beneath.
         c.Fill(Union({Circle({0.36f, 0.32f}, 0.05f), Circle({0.64f, 0.32f}, 0.05f)}), kWhiteInk);
         return c.Finish({1.2f, 1.2f});
       }},
  };
  return painters;
}

// Draws a white symbol with the same rim width for every index, so that symbols differ by outline
// alone. An index other than 0 to 7 falls to the default, a ring; case 0 is a smaller filled disc,
// which keeps the two apart.
void SymbolShape(PictureCanvas& c, int index) {
  const Vector2 m(0.5f, 0.5f);
  switch (index) {
    case 0: c.FillRimmed(Circle(m, 0.18f), kWhiteInk, 0.06f); break;
    case 1: c.FillRimmed(Polygon({{0.5f, 0.86f}, {0.15f, 0.2f}, {0.85f, 0.2f}}), kWhiteInk, 0.06f); break;
    case 2: c.FillRimmed(RoundedBox(m, {0.31f, 0.31f}, 0.03f), kWhiteInk, 0.06f); break;
    case 3: c.FillRimmed(Polygon({{0.5f, 0.9f}, {0.12f, 0.5f}, {0.5f, 0.1f}, {0.88f, 0.5f}}), kWhiteInk, 0.06f); break;
    case 4: c.FillRimmed(Polygon(StarPoints({0.5f, 0.47f}, 5, 0.45f, 0.19f)), kWhiteInk, 0.06f); break;
    case 5:
      c.FillRimmed(Union({RoundedBox(m, {0.34f, 0.1f}, 0.02f), RoundedBox(m, {0.1f, 0.34f}, 0.02f)}), kWhiteInk, 0.06f);
      break;
    case 6: c.FillRimmed(Polygon(HeartPoints({0.5f, 0.47f}, 0.78f)), kWhiteInk, 0.06f); break;
    // A diagonal cross, while case 5 is upright. It reaches 0.22 + 0.085 = 0.305 from the middle.
    case 7: c.FillRimmed(Cross(m, 0.22f, 0.085f), kWhiteInk, 0.06f); break;
    default: c.FillRimmed(Outline(Circle(m, 0.27f), 0.075f), kWhiteInk, 0.06f); break;
  }
}

}  // namespace

// Exact names are tried first, and that order matters: TitleBackground has a painter of its own
// but also ends in Background, so an earlier suffix test would turn it into a plain area. A match
// is painted again on every call, so a caller that needs it often should keep the result.
std::optional<Picture> GamePictures::Paint(std::string_view name) {
  const auto& painters = Painters();
  if (const auto found = painters.find(name); found != painters.end()) return found->second();
  // An age rating badge with the age written on it.
  if (name.starts_with(kAgeBadgePrefix)) {
    Picture badge = Board(128, 128, {0.2f, 0.65f, 0.35f, 1}, {1, 1, 1, 1}, 0.2f, 0, 0.05f);
    // What follows the prefix becomes the caption: an ending of 12 gives 12+. The text is taken as
    // it stands, without a check that it is a number.
    badge.caption = std::string(name.substr(kAgeBadgePrefix.size())) + "+";
    return badge;
  }
  // A background is a plain area its colour tints.
  if (name.ends_with("Background")) return WhitePicture();
  // A name that fits none of the rules gives an empty optional rather than a blank picture, so
  // callers can tell the two apart.
  return std::nullopt;
}

Picture GamePictures::Symbol(int index) {
  PictureCanvas canvas(96, 96);
  // An index out of range is pulled to the nearest end: -1 paints symbol 0, and kSymbolCount
  // paints the last one. The clamp needs kSymbolCount to be at least 1.
  SymbolShape(canvas, std::clamp(index, 0, kSymbolCount - 1));
  return canvas.Finish();
}

// Lists the table's keys in sorted order without painting anything. Age badges and plain
// backgrounds are missing from the list although Paint accepts them, since they are recognised by
// pattern.
std::vector<std::string> GamePictures::KnownNames() {
  std::vector<std::string> names;
  for (const auto& [name, painter] : Painters()) names.push_back(name);
  return names;
}

}  // namespace curb
